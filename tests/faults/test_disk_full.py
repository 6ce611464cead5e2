"""The real self-extractor on a disk that fills in the middle of a member:
the file size limit of the process stands for the full disk (with SIGXFSZ
ignored, a write beyond it comes up short)."""
import os
import random
import resource
import signal
import subprocess
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from sfx import Workspace, all_paths, build, console_env  # noqa: E402

random.seed(3)
BIG = bytes(random.getrandbits(8) for _ in range(120000))
LIMIT = 50000


def limited(limit):
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


class DiskFull(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def test_a_full_disk_ends_with_the_write_error_and_keeps_earlier_members(self):
        for compression in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED):
            with self.subTest(compression=compression):
                zip_path = self.ws / ("a%d.zip" % compression)
                with zipfile.ZipFile(zip_path, "w", compression) as z:
                    z.writestr("first.txt", b"written before the disk filled\n")
                    z.writestr("data/big.bin", BIG)
                    z.writestr("last.txt", b"never reached\n")
                sfx = build(zip_path, self.ws / ("setup%d" % compression))
                out = self.ws / ("out%d" % compression)
                before = [p for p in all_paths(self.ws.path) if not p.startswith("out")]
                result = subprocess.run([sfx, out], input=b"y", capture_output=True, env=console_env(),
                                        preexec_fn=limited(LIMIT), timeout=300)
                text = result.stdout.decode("utf-8", "replace")
                self.assertEqual(result.returncode, 1, text)
                target = os.path.join(out, "data", "big.bin")
                self.assertTrue(text.endswith("Error writing to %s.  Possible cause: disk full.\n\n\n"
                                              % target.replace("/", "\\")), text[-300:])
                with open(os.path.join(out, "first.txt"), "rb") as f:
                    self.assertEqual(f.read(), b"written before the disk filled\n")
                with open(target, "rb") as f:
                    partial = f.read()
                self.assertTrue(0 < len(partial) <= LIMIT)
                self.assertEqual(partial, BIG[:len(partial)])
                self.assertFalse(os.path.exists(os.path.join(out, "last.txt")))
                after = [p for p in all_paths(self.ws.path) if not p.startswith("out")]
                self.assertEqual(after, before)


if __name__ == "__main__":
    unittest.main()

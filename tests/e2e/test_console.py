"""The console self-extractor end to end: archives made by Info-ZIP zip and
python's zipfile, built into self-extractors, run with the answer on standard
input, compared with what unzip extracts."""
import io
import os
import random
import struct
import subprocess
import unittest
import zipfile

from sfx import (BUILDER, END_DAMAGED, HEADER_CORRUPT, STUB, Workspace, all_paths, build, console_env,
                 file_tree, run_sfx, unzip_into, write_files)

random.seed(1)
TEXT = b"".join(b"line %d of a text that compresses well\n" % i for i in range(3000))
NOISE = bytes(random.getrandbits(8) for _ in range(70000))
FILES = {
    "readme.txt": b"Read me first.\n",
    "docs/guide.txt": TEXT,
    "docs/deep/er/noise.bin": NOISE,
    "empty.dat": b"",
    "exact2048.bin": NOISE[:2048],
    "exact2049.bin": NOISE[:2049],
}
# Runs that end in long matches just past a 32 KB window: their decoder has
# taken all its input while the last window is still being written.
RUNS = {
    "a32769.txt": b"a" * 32769,
    "a65537.txt": b"a" * 65537,
    "cycle.txt": bytes(b"abcdefg"[i % 7] for i in range(32769)),
    "match-past.txt": b"a" * (32768 + 258),
}


def elf_sections(data):
    """Section name -> (file offset, size), read from the ELF section headers."""
    shoff, = struct.unpack_from("<Q", data, 0x28)
    entsize, count, names = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQ", data, shoff + i * entsize) for i in range(count)]
    strtab = headers[names][4]
    found = {}
    for name, _type, _flags, _addr, offset, size in headers:
        end = data.index(b"\0", strtab + name)
        found[data[strtab + name:end].decode()] = (offset, size)
    return found


def info_zip(ws, name, *options, comment=None, files=FILES):
    src = ws / ("src-" + name)
    write_files(src, files)
    out = ws / name
    cmd = ["zip", "-q", "-r", "-X", *options, out, "."]
    subprocess.run(cmd, cwd=src, check=True,
                   input=comment.encode() if comment is not None else None)
    if comment is not None:
        subprocess.run(["zip", "-q", "-z", out], input=comment.encode(), check=True)
    return out


def info_zip_streamed(ws, name, files=FILES):
    """zip writing to a pipe cannot seek back, so it writes data descriptors."""
    src = ws / ("src-" + name)
    write_files(src, files)
    names = sorted(files)
    data = subprocess.run(["zip", "-q", "-X", "-", *names], cwd=src, check=True, capture_output=True).stdout
    out = ws / name
    with open(out, "wb") as f:
        f.write(data)
    return out


def python_zip(ws, name, compression, streamed=False):
    out = ws / name
    buffer = io.BytesIO()

    class Unseekable(io.RawIOBase):
        def writable(self):
            return True

        def write(self, b):
            buffer.write(b)
            return len(b)

    target = Unseekable() if streamed else buffer
    with zipfile.ZipFile(target, "w", compression=compression) as z:
        for member, data in FILES.items():
            info = zipfile.ZipInfo(member, date_time=(2020, 2, 29, 23, 59, 58))
            info.compress_type = compression
            z.writestr(info, data)
        z.writestr(zipfile.ZipInfo("only-a-folder/", date_time=(2020, 1, 1, 0, 0, 0)), b"")
    with open(out, "wb") as f:
        f.write(buffer.getvalue())
    return out


class ConsoleExtraction(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def assert_same_as_unzip(self, zip_path):
        sfx = build(zip_path, self.ws / "setup")
        out = self.ws / "ours"
        status, text = run_sfx(sfx, args=[out])
        self.assertEqual(status, 0, text)
        unzip_into(zip_path, self.ws / "theirs")
        ours, theirs = file_tree(out), file_tree(self.ws / "theirs")
        self.assertEqual(sorted(ours), sorted(theirs))
        for name in theirs:
            self.assertEqual(ours[name][0], theirs[name][0], name)
            self.assertEqual(ours[name][1], theirs[name][1], "mtime of " + name)
        return text

    def test_archives_of_real_tools_extract_like_unzip(self):
        cases = {
            "stored": lambda: info_zip(self.ws, "stored.zip", "-0"),
            "deflated": lambda: info_zip(self.ws, "deflated.zip", "-9"),
            "long runs past a window": lambda: info_zip(self.ws, "runs.zip", "-9", files=RUNS),
            "long runs, fastest": lambda: info_zip(self.ws, "runs1.zip", "-1", files=RUNS),
            "no directory entries": lambda: info_zip(self.ws, "nodirs.zip", "-D"),
            "comment": lambda: info_zip(self.ws, "comment.zip", comment="a comment\nover lines\n"),
            "zip data descriptors": lambda: info_zip_streamed(self.ws, "streamed.zip"),
            "python stored": lambda: python_zip(self.ws, "py0.zip", zipfile.ZIP_STORED),
            "python deflated": lambda: python_zip(self.ws, "py8.zip", zipfile.ZIP_DEFLATED),
            "python data descriptors": lambda: python_zip(self.ws, "pydd.zip", zipfile.ZIP_DEFLATED, True),
        }
        for label, make in cases.items():
            with self.subTest(label):
                self.ws.close()
                self.ws = Workspace()
                self.assert_same_as_unzip(make())

    def test_transcript(self):
        zip_path = info_zip(self.ws, "t.zip", "-9", files={"a/small.txt": b"hi\n", "big.bin": NOISE[:25000]})
        sfx = build(zip_path, self.ws / "setup", "--message", "Welcome to the demo.")
        status, text = run_sfx(sfx, args=[self.ws / "out"])
        self.assertEqual(status, 0)
        # zip stores in the order given by its walk of the folder.
        order = subprocess.run(["unzip", "-Z1", zip_path], capture_output=True, text=True).stdout.split()
        lines = {"a/small.txt": "Unzipping small.txt", "big.bin": "Unzipping big.bin.."}
        expected = ("Packly Self-Extractor 1.0\n"
                    "Unzips the archive carried in this file.\n\n"
                    "Welcome to the demo.\n"
                    "Unzip files? [Y|N] y\n")
        for name in order:
            if name in lines:
                expected += lines[name] + "\n"
        self.assertEqual(text, expected)

    def test_dots_carry_over_between_members(self):
        files = {"one.bin": NOISE[:25000], "two.bin": NOISE[:4000], "three.bin": NOISE[:2000]}
        zip_path = self.ws / "dots.zip"
        with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_STORED) as z:
            for name in ["one.bin", "two.bin", "three.bin"]:
                z.writestr(name, files[name])
        status, text = run_sfx(build(zip_path, self.ws / "setup"), args=[self.ws / "out"])
        self.assertEqual(status, 0)
        members = text.split("Unzip files? [Y|N] y\n")[1]
        # 25,000 bytes: dots after 10,000 and 20,000; 5,000 carry, +4,000 = 9,000
        # is no dot yet, +2,000 passes 10,000.
        self.assertEqual(members, "Unzipping one.bin..\nUnzipping two.bin\nUnzipping three.bin.\n")

    def test_a_dot_for_each_10000_bytes_strictly_passed(self):
        # Columns of the table: the member, its size; the running total after
        # it (as the dots leave it); its line.
        table = [("a.bin", 10000, 10000, "Unzipping a.bin"),     # exactly 10,000: no dot yet
                 ("b.bin", 1, 1, "Unzipping b.bin."),           # 10,001: the first
                 ("c.bin", 9999, 10000, "Unzipping c.bin"),
                 ("d.bin", 2, 2, "Unzipping d.bin."),
                 ("e.bin", 10001, 3, "Unzipping e.bin."),
                 ("f.bin", 20000, 3, "Unzipping f.bin..")]
        zip_path = self.ws / "dots.zip"
        with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_STORED) as z:
            for name, size, _total, _line in table:
                z.writestr(name, NOISE[:size])
        status, text = run_sfx(build(zip_path, self.ws / "setup"), args=[self.ws / "out"])
        self.assertEqual(status, 0)
        self.assertEqual(text.split("Unzip files? [Y|N] y\n")[1], "".join(line + "\n" for *_rest, line in table))

    def test_answers_other_than_yes_write_nothing(self):
        zip_path = info_zip(self.ws, "a.zip")
        sfx = build(zip_path, self.ws / "setup")
        # answer, the echo the terminal shows (Escape as the glyph a DOS screen draws)
        # (No key at all is no answer: test_console_scripts.)
        for answer, echo in [(b"n", "n"), (b"N", "N"), (b"\n", "\n"), (b"\x1b", "\u2190"), (b"1", "1")]:
            with self.subTest(answer=answer):
                status, text = run_sfx(sfx, answer=answer, args=[self.ws / "out"])
                self.assertEqual(status, 0)
                self.assertTrue(text.endswith("Unzip files? [Y|N] " + echo + "\n"), repr(text))
                self.assertFalse(os.path.exists(self.ws / "out"))
        status, _ = run_sfx(sfx, answer=b"Y", args=[self.ws / "out"])
        self.assertTrue(os.path.exists(self.ws / "out/readme.txt"))

    def test_help_switches(self):
        sfx = build(info_zip(self.ws, "h.zip"), self.ws / "setup")
        for switch in ["/?", "/HELP", "/Help", "?anything"]:
            with self.subTest(switch):
                status, text = run_sfx(sfx, answer=b"", args=[switch])
                self.assertEqual(status, 0)
                self.assertNotIn("Unzip files?", text)
                self.assertIn("Packly Self-Extractor", text)
        status, text = run_sfx(sfx, answer=b"n", args=["-?"])
        self.assertIn("Unzip files?", text)

    def test_without_folder_extracts_into_the_current_folder(self):
        zip_path = python_zip(self.ws, "rel.zip", zipfile.ZIP_DEFLATED)
        sfx = build(zip_path, self.ws / "setup")
        cwd = self.ws / "here"
        os.makedirs(cwd)
        status, text = run_sfx(os.path.abspath(sfx), cwd=cwd)
        self.assertEqual(status, 0, text)
        self.assertEqual(sorted(file_tree(cwd)), sorted(FILES))
        self.assertTrue(os.path.isdir(os.path.join(cwd, "only-a-folder")))


class MembersLeftOut(unittest.TestCase):
    """A member that cannot be written where it belongs is named on a line of
    its own and fails the run, which still unzips the rest."""

    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def test_each_member_left_out_is_named_and_the_status_is_1(self):
        # A folder name that leaves a member below it too little room.
        folder = self.ws / ("f" * 200)
        deep = "deep/" + "n" * 80
        zip_path = self.ws / "left.zip"
        with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as z:
            for name in ("first.txt", "../evil.txt", deep, "a/../../evil2.txt", "last.txt"):
                z.writestr(name, b"member " + name.encode() + b"\n")
        sfx = build(zip_path, self.ws / "setup")
        status, text = run_sfx(sfx, args=[folder])
        self.assertEqual(status, 1, text)
        self.assertEqual(text.split("Unzip files? [Y|N] y\n")[1],
                         "Unzipping first.txt\n"
                         "Skipped ../evil.txt: name leads outside the folder\n"
                         "Skipped %s: name or path too long\n"
                         "Skipped a/../../evil2.txt: name leads outside the folder\n"
                         "Unzipping last.txt\n" % deep)
        self.assertEqual(sorted(file_tree(folder)), ["first.txt", "last.txt"])
        self.assertEqual(sorted(os.listdir(self.ws.path)), sorted(["f" * 200, "left.zip", "setup"]))

    def test_a_name_the_host_cannot_hold_is_left_out(self):
        # 90 characters of code page 437, each three bytes as the host spells
        # them: a file name of 270 bytes, where the host holds 255. The line
        # names the member, as every other skip line does.
        shade = "\u2591" * 90
        zip_path = self.ws / "shade.zip"
        with zipfile.ZipFile(zip_path, "w") as z:
            for name in ("first.txt", "s" * 90, "last.txt"):
                z.writestr(name, b"member\n")
        with open(zip_path, "rb") as f:
            data = f.read().replace(b"s" * 90, shade.encode("cp437"))
        with open(zip_path, "wb") as f:
            f.write(data)
        status, text = run_sfx(build(zip_path, self.ws / "setup"), args=[self.ws / "out"])
        self.assertEqual(status, 1, text)
        self.assertEqual(text.split("Unzip files? [Y|N] y\n")[1],
                         "Unzipping first.txt\nSkipped %s: name or path too long\nUnzipping last.txt\n" % shade)
        self.assertEqual(sorted(file_tree(self.ws / "out")), ["first.txt", "last.txt"])


class ConsoleFailures(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        self.zip_path = self.ws / "a.zip"
        with zipfile.ZipFile(self.zip_path, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("first.txt", TEXT)
            z.writestr("second.txt", b"second member\n")

    def tearDown(self):
        self.ws.close()

    def assert_fails(self, sfx, message, args=None, answer=b"y", as_user=False):
        outside = lambda: [p for p in all_paths(self.ws.path) if not p.startswith("out")]
        before = outside()
        status, text = run_sfx(sfx, answer=answer, args=args if args is not None else [self.ws / "out"],
                               as_user=as_user)
        self.assertEqual(status, 1, text)
        self.assertTrue(text.endswith(message + "\n\n\n"), repr(text[-300:]))
        self.assertEqual(outside(), before)
        return text

    def patched(self, change):
        sfx = build(self.zip_path, self.ws / "setup", "--message", "hi")
        with open(sfx, "rb") as f:
            data = bytearray(f.read())
        change(data)
        with open(sfx, "wb") as f:
            f.write(data)
        return sfx

    def record(self, data):
        at = data.find(b"qjx\x01sfx\x02")
        zip_start, settings = struct.unpack_from("<II", data, at + 12)
        return at, zip_start, settings

    def test_a_changed_prefix_byte_is_header_corrupt(self):
        # Bytes that the loader does not need, so that the program starts and
        # its own check is what finds the change.
        def position(data, where):
            at, zip_start, settings = self.record(data)
            sections = elf_sections(data)
            return {"note name": at - 8, "magic": at + 3, "crc": at + 9, "total size": at + 25,
                    "comment section": sections[".comment"][0] + sections[".comment"][1] // 2,
                    "section headers": settings - 3, "settings block": settings + 1,
                    "last prefix byte": zip_start - 1}[where]

        for where in ["note name", "magic", "crc", "total size", "comment section", "section headers",
                      "settings block", "last prefix byte"]:
            with self.subTest(where):
                def change(data):
                    data[position(data, where)] ^= 0x04
                sfx = self.patched(change)
                self.assert_fails(sfx, "Internal error 3" if where == "magic" else HEADER_CORRUPT)

    def test_header_corrupt_also_when_help_was_asked_for(self):
        def change(data):
            data[elf_sections(data)[".comment"][0] + 2] ^= 1
        sfx = self.patched(change)
        self.assert_fails(sfx, HEADER_CORRUPT, args=["/?"])

    def test_a_file_cut_short(self):
        sfx = build(self.zip_path, self.ws / "setup")
        with open(sfx, "rb") as f:
            data = f.read()
        with open(sfx, "wb") as f:
            f.write(data[:-30])
        self.assert_fails(sfx, END_DAMAGED)
        unchecked = build(self.zip_path, self.ws / "setup2", "--no-end-check")
        with open(unchecked, "rb") as f:
            data = f.read()
        _at, zip_start, _s = self.record(bytearray(data))
        with open(unchecked, "wb") as f:
            f.write(data[:zip_start + 200])
        self.assert_fails(unchecked, "Error reading %s.  Possible cause: bad disk or file transfer error."
                          % unchecked.replace("/", "\\"))

    def test_unsupported_method_and_bad_crc(self):
        sfx = build(self.zip_path, self.ws / "setup")
        with open(sfx, "rb") as f:
            data = bytearray(f.read())
        _at, zip_start, _s = self.record(data)
        method6 = bytearray(data)
        struct.pack_into("<H", method6, zip_start + 8, 6)
        with open(self.ws / "m6", "wb") as f:
            f.write(method6)
        os.chmod(self.ws / "m6", 0o755)
        text = self.assert_fails(self.ws / "m6", "Unsupported compression method")
        self.assertNotIn("Unzipping", text)
        self.assertEqual(os.path.getsize(self.ws / "out/first.txt"), 0)

        badcrc = bytearray(data)
        struct.pack_into("<I", badcrc, zip_start + 14, 0xDEADBEEF)
        with open(self.ws / "crc", "wb") as f:
            f.write(badcrc)
        os.chmod(self.ws / "crc", 0o755)
        import zlib
        message = ("ZIP damaged: file %s: Bad CRC %08x (should be deadbeef).  Possible cause: file transfer error."
                   % ((self.ws / "out").replace("/", "\\") + "\\first.txt", zlib.crc32(TEXT)))
        text = self.assert_fails(self.ws / "crc", message)
        # The message starts on the member's line, right after its dots.
        self.assertEqual(text.split("Unzip files? [Y|N] y\n")[1],
                         "Unzipping first.txt" + "." * ((len(TEXT) - 1) // 10000) + message + "\n\n\n")

    def test_read_only_target_file(self):
        sfx = build(self.zip_path, self.ws / "setup")
        os.makedirs(self.ws / "out")
        with open(self.ws / "out/second.txt", "w") as f:
            f.write("keep me")
        os.chmod(self.ws / "out/second.txt", 0o444)
        expected = "Can't create output file: %s" % (self.ws / "out").replace("/", "\\") + "\\second.txt"
        # Root may write read-only files, so the run drops to an ordinary user.
        self.assert_fails(sfx, expected, as_user=True)
        with open(self.ws / "out/second.txt") as f:
            self.assertEqual(f.read(), "keep me")

    # Root may write any file, so it is the layer that must refuse.
    @unittest.skipUnless(os.geteuid() == 0, "only root can write a read-only file")
    def test_read_only_target_file_when_run_as_root(self):
        sfx = build(self.zip_path, self.ws / "setup")
        os.makedirs(self.ws / "out")
        with open(self.ws / "out/second.txt", "w") as f:
            f.write("keep me")
        os.chmod(self.ws / "out/second.txt", 0o444)
        expected = "Can't create output file: %s" % (self.ws / "out").replace("/", "\\") + "\\second.txt"
        text = self.assert_fails(sfx, expected)
        self.assertEqual(text.split("Unzip files? [Y|N] y\n")[1],
                         "Unzipping first.txt" + "." * (len(TEXT) // 10000) + "\n" + expected + "\n\n\n")
        with open(self.ws / "out/second.txt") as f:
            self.assertEqual(f.read(), "keep me")
        self.assertEqual(os.stat(self.ws / "out/second.txt").st_mode & 0o777, 0o444)

    def test_output_path_that_is_a_folder(self):
        sfx = build(self.zip_path, self.ws / "setup")
        os.makedirs(self.ws / "out/second.txt")
        expected = "Can't create output file: %s" % (self.ws / "out").replace("/", "\\") + "\\second.txt"
        self.assert_fails(sfx, expected)


if __name__ == "__main__":
    unittest.main()

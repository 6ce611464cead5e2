"""What today's writers store, through the builder: one source tree (names
beyond ASCII, a private file, a script, an empty folder, a relative link)
zipped by each writer under a non-UTC zone, built into a self-extractor and
compared with what unzip makes of the same archive: what the stub extracts
(names as bytes, contents, times, modes, empty folders and links) and what
the rewritten local headers and --list say of it.
Then the shapes only some writers make (an APK's signing block, macOS's old
Unix time field), a size bomb, --verify on what zlib holds back and on a
central directory in another order, and outputs that must not be replaced."""
import io
import os
import pty
import shutil
import stat
import struct
import subprocess
import sys
import time
import unittest
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from sfx import BUILDER, Workspace, console_env, run_sfx, write_files  # noqa: E402

ZONE = "Asia/Tokyo"
MOMENT = 1600000000  # even: DOS times keep it exactly
MAGIC = b"qjx\x01sfx\x02"
FILES = {
    "caf\u00e9.txt": b"caf\xc3\xa9 au lait\n",
    "\u65e5\u672c/\u30c7\u30fc\u30bf.txt": b"".join(b"line %d\n" % i for i in range(3000)),
    "private.txt": b"not for everyone\n",
    "run.sh": b"#!/bin/sh\necho run\n",
}
MODES = {"private.txt": 0o600, "run.sh": 0o755}
LINK = ("link", "caf\u00e9.txt")
EMPTY = "empty"

GO_WRITER = r'''
package main

import (
	"archive/zip"
	"io"
	"io/fs"
	"os"
	"path/filepath"
	"time"
)

// Every entry of the tree as Go's archive/zip writes it with no time given
// (DOS date 0) and names marked as not UTF-8, as CreateRaw users store them.
func main() {
	out, _ := os.Create(os.Args[2])
	w := zip.NewWriter(out)
	filepath.WalkDir(os.Args[1], func(path string, d fs.DirEntry, err error) error {
		rel, _ := filepath.Rel(os.Args[1], path)
		if rel == "." {
			return nil
		}
		info, _ := os.Lstat(path)
		h, _ := zip.FileInfoHeader(info)
		h.Name, h.NonUTF8 = filepath.ToSlash(rel), true
		h.Modified, h.ModifiedTime, h.ModifiedDate = time.Time{}, 0, 0
		if d.IsDir() {
			h.Name += "/"
		} else {
			h.Method = zip.Deflate
		}
		f, _ := w.CreateHeader(h)
		if info.Mode()&fs.ModeSymlink != 0 {
			target, _ := os.Readlink(path)
			f.Write([]byte(target))
		} else if !d.IsDir() {
			in, _ := os.Open(path)
			io.Copy(f, in)
			in.Close()
		}
		return nil
	})
	if err := w.Close(); err != nil {
		panic(err)
	}
	out.Close()
}
'''

PERL_WRITER = ('use Archive::Zip qw(:ERROR_CODES); my $z = Archive::Zip->new(); $z->addTree(".", ""); '
               '$z->writeToFileNamed($ARGV[0]) == AZ_OK or die;')


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, **kw)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def make_source(root):
    write_files(root, {name: data for name, data in FILES.items()})
    for name, mode in MODES.items():
        os.chmod(os.path.join(root, name), mode)
    os.makedirs(os.path.join(root, EMPTY))
    os.symlink(LINK[1], os.path.join(root, LINK[0]))
    for base, dirs, names in os.walk(root):
        for n in dirs + names:
            os.utime(os.path.join(base, n), (MOMENT, MOMENT), follow_symlinks=False)
    os.utime(root, (MOMENT, MOMENT))
    return root


def writer_env():
    return dict(os.environ, TZ=ZONE)


# Writers: each makes `out` from the folder `src`, under ZONE.
def info_zip(src, out):
    run(["zip", "-q", "-r", "-y", out, "."], cwd=src, env=writer_env())


def bsdtar(src, out):
    run(["bsdtar", "-cf", out, "--format", "zip", "."], cwd=src, env=writer_env())


def seven_zip(src, out):
    run(["7z", "a", "-tzip", "-snl", out, "."], cwd=src, env=writer_env())


def go_zip(src, out):
    program = os.path.join(os.path.dirname(out), "writer.go")
    write(program, GO_WRITER.encode())
    home = os.path.join(os.path.dirname(out), "go-home")
    env = dict(writer_env(), HOME=home, GOCACHE=os.path.join(home, "cache"), GOPATH=os.path.join(home, "path"),
               GO111MODULE="off")
    run(["go", "run", program, src, out], env=env)


def perl_zip(src, out):
    run(["perl", "-e", PERL_WRITER, out], cwd=src, env=writer_env())


def macos_zip(src, out):
    """Archive Utility's shape, made by hand since no writer here makes it:
    decomposed UTF-8 names without flag bit 11, made on Unix, the times in
    the old Info-ZIP Unix field (0x5855) only, the DOS time another one."""
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for base, dirs, names in sorted(os.walk(src)):
            for n in sorted(dirs + names):
                path = os.path.join(base, n)
                st = os.lstat(path)
                name = os.path.relpath(path, src).replace("\u00e9", "e\u0301") + ("/" if stat.S_ISDIR(st.st_mode)
                                                                                    else "")
                info = zipfile.ZipInfo(name, (1999, 1, 1, 0, 0, 0))
                info.create_system = 3
                info.external_attr = st.st_mode << 16
                info.extra = struct.pack("<HHIIHH", 0x5855, 12, MOMENT, MOMENT, 501, 20)
                data = os.readlink(path).encode() if stat.S_ISLNK(st.st_mode) else (
                    b"" if stat.S_ISDIR(st.st_mode) else read(path))
                z.writestr(info, data)
    clear_utf8_flags(out)


def clear_utf8_flags(path):
    """zipfile sets bit 11 for every name beyond ASCII; Archive Utility does not."""
    data = bytearray(read(path))
    for signature, at_flags in ((b"PK\x03\x04", 6), (b"PK\x01\x02", 8)):
        at = data.find(signature)
        while at >= 0:
            flags, = struct.unpack_from("<H", data, at + at_flags)
            struct.pack_into("<H", data, at + at_flags, flags & ~0x0800)
            at = data.find(signature, at + 4)
    write(path, bytes(data))


# Columns: writer, how it makes the archive, whether it stores links as
# links, whether its times name the moment (Go writes DOS date 0).
WRITERS = [
    ("Info-ZIP zip -y", info_zip, True, True),
    ("bsdtar", bsdtar, True, True),
    ("7-Zip -snl", seven_zip, True, True),
    ("Go archive/zip", go_zip, True, False),
    ("Perl Archive::Zip", perl_zip, False, True),
    ("macOS Archive Utility (hand-made)", macos_zip, True, True),
]


def build(zip_path, out, *options):
    return subprocess.run([BUILDER, *options, zip_path, out], capture_output=True, text=True)


def tree(root):
    """Every path below root as bytes (folders without their '/') -> lstat."""
    found = {}
    for base, dirs, files in os.walk(os.fsencode(root)):
        for n in dirs + files:
            path = os.path.join(base, n)
            found[os.path.relpath(path, os.fsencode(root))] = os.lstat(path)
    return found


def canonical(name):
    """A member name as the path it makes: no "./" in front, no final '/'."""
    while name.startswith(b"./"):
        name = name[2:]
    return name.rstrip(b"/")


def local_headers(path):
    """The members of a self-extractor as its local headers say them."""
    data = read(path)
    at = struct.unpack_from("<I", data, data.index(MAGIC) + 12)[0]
    members = []
    while data[at:at + 4] == b"PK\x03\x04":
        flags, method, _t, _d, crc, csize, usize, n, e = struct.unpack_from("<HHHHIIIHH", data, at + 6)
        extra, records, p = data[at + 30 + n:at + 30 + n + e], [], 0
        while p + 4 <= len(extra):
            rid, size = struct.unpack_from("<HH", extra, p)
            records.append((rid, extra[p + 4:p + 4 + size]))
            p += 4 + size
        members.append(dict(name=data[at + 30:at + 30 + n], flags=flags, method=method, crc=crc, csize=csize,
                            usize=usize, records=records))
        at += 30 + n + e + csize
    return members


def asi_mode(member):
    for rid, data in member["records"]:
        if rid == 0x756E:
            assert len(data) == 14 and struct.unpack_from("<I", data)[0] == zlib.crc32(data[4:]), member
            return struct.unpack_from("<H", data, 4)[0]
    return None


def listing(sfx):
    """--list's member lines under ZONE: name -> (date and time, link target)."""
    out = subprocess.run([BUILDER, "--list", sfx], capture_output=True, env=console_env(TZ=ZONE), check=True).stdout
    lines = out.split(b"\n")
    first = lines.index(b"---------  ---------- -----   ----") + 1
    members = {}
    for line in lines[first:lines.index(b"---------                     -------")]:
        name, _, target = line[30:].partition(b" -> ")
        members[canonical(name)] = (line[11:27].decode(), target or None)
    return members


def minute(seconds):
    return time.strftime("%Y-%m-%d %H:%M", time.localtime(seconds))


class Writers(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        os.umask(0o022)
        self.zone = os.environ.get("TZ")
        os.environ["TZ"] = ZONE
        time.tzset()

    def tearDown(self):
        if self.zone is None:
            os.environ.pop("TZ", None)
        else:
            os.environ["TZ"] = self.zone
        time.tzset()
        self.ws.close()

    def check_local_headers(self, members):
        for m in members:
            with self.subTest(member=m["name"]):
                self.assertFalse(m["flags"] & 0x0008, "a data descriptor announced")
                ids = [rid for rid, _ in m["records"]]
                self.assertLessEqual(ids.count(0x5455), 1)
                self.assertFalse({0x5855, 0x000D, 0x000A, 0x7075} & set(ids), ids)
                if m["name"].endswith(b"/"):
                    self.assertEqual((m["method"], m["csize"], m["usize"], m["crc"]), (0, 0, 0, 0))
                if any(b >= 0x80 for b in m["name"]):
                    self.assertTrue(m["flags"] & 0x0800, "a UTF-8 name without bit 11")

    def test_each_writer_through_the_builder_as_unzip_reads_it(self):
        for label, make, links, dated in WRITERS:
            with self.subTest(label):
                ws = self.ws / label.split()[0]
                os.makedirs(ws)
                src, archive, sfx = make_source(os.path.join(ws, "src")), os.path.join(ws, "a.zip"), ws + "/setup"
                make(src, archive)
                result = build(archive, sfx)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                theirs, ours = os.path.join(ws, "theirs"), os.path.join(ws, "ours")
                subprocess.run(["unzip", "-q", "-o", archive, "-d", theirs], check=True, env=console_env(TZ=ZONE))
                status, text = run_sfx(sfx, args=[ours], env=console_env(TZ=ZONE))
                self.assertEqual(status, 0, text)
                members = local_headers(sfx)
                self.check_local_headers(members)
                self.compare(tree(theirs), tree(ours), theirs, ours, members, listing(sfx), links, dated)

    def compare(self, theirs, ours, their_root, our_root, members, listed, links, dated):
        by_name = {canonical(m["name"]): m for m in members}
        # Names as bytes: every path unzip makes, a member of ours.
        self.assertEqual(sorted(n for n in theirs if n), sorted(n for n in by_name if n))
        for name, st in theirs.items():
            m, shown = by_name[name], listed[name]
            mode = asi_mode(m)
            if stat.S_ISLNK(st.st_mode):
                self.assertTrue(links)
                self.assertEqual(stat.S_IFMT(mode), stat.S_IFLNK, name)
                target = os.readlink(os.path.join(os.fsencode(their_root), name))
                self.assertEqual(shown[1], target, name)
                self.assertEqual(os.readlink(os.path.join(os.fsencode(our_root), name)), target, name)
                continue
            if stat.S_ISDIR(st.st_mode):
                self.assertTrue(m["name"].endswith(b"/"), name)
                self.assertEqual(stat.S_IFMT(mode), stat.S_IFDIR, name)
                self.assertTrue(stat.S_ISDIR(ours[name].st_mode), name)
                continue
            self.assertEqual(stat.S_IFMT(mode), stat.S_IFREG, name)
            self.assertEqual(stat.S_IMODE(mode), stat.S_IMODE(st.st_mode), name)
            self.assertEqual(stat.S_IMODE(ours[name].st_mode), stat.S_IMODE(st.st_mode), name)
            path = os.path.join(os.fsencode(our_root), name)
            self.assertTrue(stat.S_ISREG(ours[name].st_mode), name)
            self.assertEqual(read(path), read(os.path.join(os.fsencode(their_root), name)), name)
            if dated:
                self.assertEqual(int(ours[name].st_mtime), int(st.st_mtime), name)
                self.assertEqual(shown[0], minute(st.st_mtime), name)
            else:
                self.assertEqual(shown[0], "1980-01-01 00:00", name)


def apk_shaped(src, out):
    """A zip with an APK's signing block between its last entry and its
    central directory, as apksigner leaves it."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in sorted(FILES.items()):
            z.writestr(zipfile.ZipInfo(name, (2020, 9, 13, 21, 26, 40)), data)
    data = bytearray(buffer.getvalue())
    end = data.rindex(b"PK\x05\x06")
    central, = struct.unpack_from("<I", data, end + 16)
    pairs = struct.pack("<QI", 12, 0x7109871A) + bytes(8)
    block = struct.pack("<Q", len(pairs) + 24) + pairs + struct.pack("<Q", len(pairs) + 24) + b"APK Sig Block 42"
    struct.pack_into("<I", data, end + 16, central + len(block))
    write(out, bytes(data[:central]) + block + bytes(data[central:]))
    return central, len(block)


class Shapes(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def test_an_apk_signing_block_is_left_out_and_named(self):
        archive = self.ws / "app.apk"
        at, size = apk_shaped(None, archive)
        sfx = self.ws / "setup"
        result = build(archive, sfx)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stderr, r"^packly-sfx-build: %s: %d bytes at offset %d, after member [^\n]+, belong "
                                        r"to no entry and are left out\n$" % (archive, size, at))
        self.assertIn("no problems", subprocess.run([BUILDER, "--verify", sfx], capture_output=True,
                                                    text=True).stdout)
        ours = self.ws / "ours"
        status, text = run_sfx(sfx, args=[ours])
        self.assertEqual(status, 0, text)
        for name, data in FILES.items():
            self.assertEqual(read(os.path.join(ours, name)), data)

    def test_a_jars_deflated_folders_become_folder_entries(self):
        """jar deflates its folder entries (2 bytes of data) behind data descriptors."""
        stream = Stream()
        with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in (("META-INF/", b""), ("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\r\n\r\n"),
                               ("empty/", b"")):
                info = zipfile.ZipInfo(name, (2020, 9, 13, 21, 26, 40))
                info.compress_type = zipfile.ZIP_DEFLATED
                with z.open(info, "w") as f:
                    f.write(data)
        archive, sfx = write(self.ws / "app.jar", bytes(stream.data)), self.ws / "setup"
        result = build(archive, sfx)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        members = local_headers(sfx)
        self.assertEqual([m["name"] for m in members], [b"META-INF/", b"META-INF/MANIFEST.MF", b"empty/"])
        for m in members:
            self.assertFalse(m["flags"] & 0x0008)
            if m["name"].endswith(b"/"):
                self.assertEqual((m["method"], m["csize"], m["usize"], m["crc"]), (0, 0, 0, 0))
        self.assertEqual(subprocess.run([BUILDER, "--verify", sfx], capture_output=True).returncode, 0)
        ours = self.ws / "ours"
        status, text = run_sfx(sfx, args=[ours])
        self.assertEqual(status, 0, text)
        self.assertEqual(read(os.path.join(ours, "META-INF", "MANIFEST.MF")), b"Manifest-Version: 1.0\r\n\r\n")

    def test_a_size_bomb_is_refused(self):
        """A member that declares 10 bytes and inflates to 256 MB."""
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("bomb.bin", bytes(256 << 20))
        data = bytearray(buffer.getvalue())
        for header, at in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
            struct.pack_into("<I", data, data.index(header) + at, 10)
        archive, sfx = write(self.ws / "bomb.zip", bytes(data)), self.ws / "setup"
        result = build(archive, sfx)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "packly-sfx-build: %s: member bomb.bin: unpacks to more than the 10 bytes "
                                        "its header says\n" % archive)
        self.assertFalse(os.path.exists(sfx))

    def test_verify_is_exact(self):
        # Columns: label, the members (name, data), whether the central
        # directory lists them in the reverse of the file's order.
        cases = [
            ("one letter, 262,144 + 3 bytes", [("a.txt", b"a" * (262144 + 3))], False),
            ("one letter, around 256 KiB", [("%d.txt" % n, b"b" * n) for n in range(262100, 262200, 9)], False),
            ("central directory in another order", [("1.txt", b"one\n"), ("2/", b""), ("3.txt", b"three\n" * 99)],
             True),
        ]
        for label, entries, reverse in cases:
            with self.subTest(label):
                buffer = io.BytesIO()
                with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
                    for name, data in entries:
                        z.writestr(name, data)
                data = buffer.getvalue()
                if reverse:
                    data = reversed_central_directory(data)
                archive, sfx = write(self.ws / "in.zip", data), self.ws / "setup"
                result = build(archive, sfx)
                self.assertEqual(result.returncode, 0, result.stderr)
                verified = subprocess.run([BUILDER, "--verify", sfx], capture_output=True, text=True)
                self.assertEqual(verified.returncode, 0, verified.stdout)
                listed = subprocess.run(["unzip", "-Z1", sfx], capture_output=True, text=True).stdout.split()
                self.assertEqual(listed, [n for n, _ in (reversed(entries) if reverse else entries)])
                self.assertEqual(subprocess.run(["unzip", "-tq", sfx], capture_output=True).returncode, 0)


class Stream:
    """A file that cannot tell its position, so zipfile writes data descriptors."""
    def __init__(self):
        self.data = bytearray()

    def write(self, b):
        self.data += b
        return len(b)

    def flush(self):
        pass


def reversed_central_directory(data):
    end = data.rindex(b"PK\x05\x06")
    count, size, central = struct.unpack_from("<HII", data, end + 10)
    records, at = [], central
    for _ in range(count):
        n, e, c = struct.unpack_from("<HHH", data, at + 28)
        records.append(data[at:at + 46 + n + e + c])
        at += 46 + n + e + c
    return data[:central] + b"".join(reversed(records)) + data[at:]


class Outputs(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w") as z:
            z.writestr("a.txt", b"alpha\n")
        self.archive = write(self.ws / "in.zip", buffer.getvalue())

    def tearDown(self):
        self.ws.close()

    def test_standard_output(self):
        reference = self.ws / "reference"
        self.assertEqual(build(self.archive, reference).returncode, 0)
        piped = subprocess.run("%s %s - | cat" % (BUILDER, self.archive), shell=True, capture_output=True)
        self.assertEqual(piped.returncode, 0, piped.stderr)
        self.assertEqual(piped.stdout, read(reference))
        self.assertFalse(os.path.exists(self.ws / "-"))
        leader, follower = pty.openpty()
        try:
            on_terminal = subprocess.run([BUILDER, self.archive, "-"], stdout=follower, stderr=subprocess.PIPE,
                                         text=True)
        finally:
            os.close(leader)
            os.close(follower)
        self.assertEqual(on_terminal.returncode, 1)
        self.assertIn("standard output is a terminal", on_terminal.stderr)

    def test_an_input_that_never_ends_is_refused(self):
        free = shutil.disk_usage(os.environ.get("TMPDIR", "/tmp")).free
        if free < 6 << 30:
            self.skipTest("less than 6 GiB free for the temporary copy of the input")
        result = build("/dev/zero", self.ws / "setup")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "packly-sfx-build: cannot keep /dev/zero: it gives more than 4 GiB, more than "
                                        "a self-extractor holds\n")
        self.assertFalse(os.path.exists(self.ws / "setup"))


if __name__ == "__main__":
    unittest.main()

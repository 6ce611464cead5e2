"""The builder with archives that real tools make, end to end: each built
into a self-extractor with the real stub, run at the console, and compared
with what unzip extracts; what each writer stores (names, times, modes,
folders, links) against what the rewritten local headers and --list say;
what the stub cannot extract, damaged data and unusable outputs refused
with their reason; --verify on sound and damaged files; times across time
zones; a script member run as the command when done."""
import io
import os
import stat
import struct
import subprocess
import sys
import unittest
import warnings
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from sfx import BUILDER, Workspace, console_env, file_tree, run_sfx, write_files  # noqa: E402

FILES = {
    "readme.txt": b"Read me first.\n",
    "docs/guide.txt": b"".join(b"line %d of a guide\n" % i for i in range(4000)),
    "bin/noise.bin": bytes((i * 7919 + i // 5) % 251 for i in range(50000)),
    "empty.dat": b"",
}
SCRIPT = b"#!/bin/sh\necho installed > installed.txt\n"


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, **kw)


SOURCE_MOMENT = 1600000001
# Writers whose UTC times are in an NTFS record only, which unzip 6.0 does
# not read: their files get the moment the source had, not the DOS time.
NTFS_TIMES = {"7-Zip"}


def source(ws, name, files=FILES, script=True):
    """A folder of files made at a fixed UTC moment, install.sh executable."""
    src = ws / ("src-" + name)
    write_files(src, files)
    if script:
        write_files(src, {"install.sh": SCRIPT})
        os.chmod(os.path.join(src, "install.sh"), 0o755)
    for base, dirs, names in os.walk(src):
        for n in dirs + names:
            os.utime(os.path.join(base, n), (SOURCE_MOMENT, SOURCE_MOMENT))
    return src


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


# Writers: each makes `out` from the folder `src`.
def info_zip(*options):
    return lambda src, out: run(["zip", "-q", "-r", *options, out, "."], cwd=src, env=console_env())


def info_zip_with_comment(src, out):
    run(["zip", "-q", "-r", "-z", out, "."], cwd=src, input=b"a comment\n", env=console_env())


def info_zip_to_pipe(src, out):
    write(out, run(["bash", "-c", "zip -q -r - . | cat"], cwd=src, env=console_env()).stdout)


def info_zip_from_stdin(src, out):
    data = read(os.path.join(src, "docs/guide.txt"))
    write(out, run(["zip", "-q", "-", "-"], input=data, cwd=src, env=console_env()).stdout)


def info_zip_split(src, out):
    run(["zip", "-q", "-r", "-s", "10m", out, "."], cwd=src, env=console_env())


class Stream:
    """A file that cannot tell its position, so zipfile writes data descriptors."""
    def __init__(self):
        self.data = bytearray()

    def write(self, b):
        self.data += b
        return len(b)

    def flush(self):
        pass


def python_zip(compression, streamed=False, zip64=False):
    def make(src, out):
        target = Stream() if streamed else io.BytesIO()
        with zipfile.ZipFile(target, "w", compression) as z:
            for base, _dirs, names in sorted(os.walk(src)):
                for n in sorted(names):
                    path = os.path.join(base, n)
                    info = zipfile.ZipInfo.from_file(path, os.path.relpath(path, src))
                    info.compress_type = compression
                    with z.open(info, "w", force_zip64=zip64) as f:
                        f.write(read(path))
        write(out, bytes(target.data) if streamed else target.getvalue())
    return make


def bsdtar_to_file(src, out):
    run(["bsdtar", "-cf", out, "--format", "zip", "."], cwd=src)


def bsdtar_to_pipe(src, out):
    write(out, run(["bash", "-c", "bsdtar -cf - --format zip ."], cwd=src).stdout)


def seven_zip(*options):
    return lambda src, out: run(["7z", "a", "-tzip", *options, out, "."], cwd=src)


def then(make, change):
    """A writer's archive, changed afterwards as a download or a packer would."""
    def both(src, out):
        make(src, out)
        write(out, change(read(out)))
    return both


def with_prefix_offsets_from_file(src, out):
    """An executable prefix, the offsets adjusted to count from the file (zip -A)."""
    info_zip()(src, out + ".plain")
    write(out, b"#!/bin/sh\nexec java -jar \"$0\" \"$@\"\n" + read(out + ".plain"))
    run(["zip", "-q", "-A", out])


def descriptors_without_signature(data):
    """Python's streamed archive with every data descriptor's signature cut
    out, and every offset behind it moved back, as some writers make them."""
    z = zipfile.ZipFile(io.BytesIO(data))
    infos = sorted(z.infolist(), key=lambda i: i.header_offset)
    cuts = []
    for info in infos:
        name_len, extra_len = struct.unpack_from("<HH", data, info.header_offset + 26)
        end = info.header_offset + 30 + name_len + extra_len + info.compress_size
        assert data[end:end + 4] == b"PK\x07\x08"
        cuts.append(end)
    out = bytearray()
    last = 0
    for cut in cuts:
        out += data[last:cut]
        last = cut + 4
    out += data[last:]

    def moved(offset):
        return offset - 4 * sum(1 for c in cuts if c < offset)
    eocd = out.rfind(b"PK\x05\x06")
    count, size, central = struct.unpack_from("<HII", out, eocd + 10)
    central = moved(central)
    struct.pack_into("<I", out, eocd + 16, central)
    at = central
    for _ in range(count):
        offset, = struct.unpack_from("<I", out, at + 42)
        struct.pack_into("<I", out, at + 42, moved(offset))
        n, e, c = struct.unpack_from("<HHH", out, at + 28)
        at += 46 + n + e + c
    return bytes(out)


WRITERS = {
    "zip": info_zip(),
    "zip -0": info_zip("-0"),
    "zip -fz": info_zip("-fz"),
    "zip to a pipe": info_zip_to_pipe,
    "zip from standard input": info_zip_from_stdin,
    "zip -s, one part": info_zip_split,
    "python stored": python_zip(zipfile.ZIP_STORED),
    "python deflated": python_zip(zipfile.ZIP_DEFLATED),
    "python streamed": python_zip(zipfile.ZIP_DEFLATED, streamed=True),
    "python ZIP64 records": python_zip(zipfile.ZIP_DEFLATED, zip64=True),
    "bsdtar to a file": bsdtar_to_file,
    "bsdtar to a pipe": bsdtar_to_pipe,
    "7-Zip": seven_zip(),
    "NUL padding": then(info_zip(), lambda d: d + bytes(4096)),
    "one byte after the comment": then(info_zip_with_comment, lambda d: d + b"!"),
    "prefix, offsets from the archive": then(info_zip(), lambda d: b"#!/bin/sh\nexit 0\n" + d),
    "prefix, offsets from the file": with_prefix_offsets_from_file,
    "descriptors without signature": then(python_zip(zipfile.ZIP_DEFLATED, streamed=True),
                                          descriptors_without_signature),
}


def build(zip_path, out, *options):
    return subprocess.run([BUILDER, *options, zip_path, out], capture_output=True, text=True)


def unzip_into(zip_path, folder, env):
    os.makedirs(folder, exist_ok=True)
    # unzip exits with 1 after a warning (data in front, bytes after the end).
    result = subprocess.run(["unzip", "-o", "-q", zip_path, "-d", folder], capture_output=True, env=env)
    assert result.returncode in (0, 1), result.stderr


def executable(path):
    return bool(os.stat(path).st_mode & stat.S_IXUSR)


class WritersAndShapes(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        os.umask(0o022)

    def tearDown(self):
        self.ws.close()

    def assert_extracts_like_unzip(self, zip_path, zone="UTC", moment=None):
        """`moment`: the time every file must get, where unzip ignores the
        archive's UTC time (7-Zip's NTFS record) and takes the DOS time."""
        env = console_env(TZ=zone)
        sfx = self.ws / ("setup-" + zone.replace("/", "-"))
        result = build(zip_path, sfx)
        self.assertEqual(result.returncode, 0, result.stderr)
        ours, theirs = self.ws / ("ours-" + zone.replace("/", "-")), self.ws / ("theirs-" + zone.replace("/", "-"))
        status, text = run_sfx(sfx, args=[ours], env=env)
        self.assertEqual(status, 0, text)
        unzip_into(zip_path, theirs, env)
        a, b = file_tree(ours), file_tree(theirs)
        self.assertEqual(sorted(a), sorted(b))
        for name in b:
            self.assertEqual(a[name][0], b[name][0], name)
            self.assertEqual(a[name][1], moment or b[name][1], "mtime of %s under %s" % (name, zone))
            self.assertEqual(executable(os.path.join(ours, name)), executable(os.path.join(theirs, name)), name)
        return a

    # Columns: writer (named for the tool and the shape), from WRITERS.
    def test_every_writer_and_shape_extracts_like_unzip(self):
        for label, make in WRITERS.items():
            with self.subTest(label):
                self.ws.close()
                self.ws = Workspace()
                out = self.ws / "archive.zip"
                make(source(self.ws, "src"), out)
                self.assert_extracts_like_unzip(out, moment=SOURCE_MOMENT if label in NTFS_TIMES else None)

    def test_times_under_other_zones_are_unzips(self):
        # Columns: writer, time zones extracted under; made with TZ=UTC.
        cases = [("zip, extended timestamps", info_zip(), ["Asia/Tokyo", "America/New_York"]),
                 ("zip -X, DOS times only", info_zip("-X"), ["Asia/Tokyo", "America/New_York"])]
        for label, make, zones in cases:
            with self.subTest(label):
                out = self.ws / (label.split(",")[0].replace(" ", "") + ".zip")
                make(source(self.ws, label), out)
                seen = set()
                for zone in zones:
                    tree = self.assert_extracts_like_unzip(out, zone)
                    seen.add(tree["readme.txt"][1])
                # The UTC field gives one moment everywhere, the DOS time one per zone.
                self.assertEqual(len(seen), 1 if "extended" in label else len(zones), seen)

    def test_a_script_member_runs_as_the_command_when_done(self):
        out = self.ws / "script.zip"
        info_zip()(source(self.ws, "script"), out)
        sfx = self.ws / "setup"
        self.assertEqual(build(out, sfx, "--run", "./install.sh").returncode, 0)
        env = console_env(PACKLY_SFX_UI="window", PACKLY_SFX_DISPLAY="headless", WINDIR=self.ws / "win",
                          XDG_DATA_HOME=self.ws / "xdg", XDG_CONFIG_HOME=self.ws / "xdg")
        target = self.ws / "target"
        result = subprocess.run([sfx, "-auto", target], capture_output=True, env=env, timeout=300,
                                stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(executable(os.path.join(target, "install.sh")))
        marker = os.path.join(target, "installed.txt")
        for _ in range(1000):
            if os.path.exists(marker):
                break
            subprocess.run(["sleep", "0.01"])
        self.assertEqual(read(marker), b"installed\n")


def sparse_archive(path, members):
    """Stored members of the given sizes whose data are holes of a sparse
    file, with ZIP64 records where an offset or size needs them."""
    with open(path, "wb") as f:
        central = b""
        for name, size in members:
            offset = f.tell()
            big = size >= 0xFFFFFFFF
            extra = struct.pack("<HHQQ", 1, 16, size, size) if big else b""
            f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 0, 0, 0x5A21, 0,
                                0xFFFFFFFF if big else size, 0xFFFFFFFF if big else size,
                                len(name), len(extra)) + name + extra)
            f.seek(size, 1)
            zextra = struct.pack("<HHQQQ", 1, 24, size, size, offset) if big or offset >= 0xFFFFFFFF else b""
            central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x031E, 45, 0, 0, 0, 0x5A21, 0,
                                   0xFFFFFFFF if zextra else size, 0xFFFFFFFF if zextra else size, len(name),
                                   len(zextra), 0, 0, 0, 0, 0xFFFFFFFF if zextra else offset) + name + zextra
        start = f.tell()
        f.write(central)
        end64 = f.tell()
        f.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, len(members), len(members),
                            len(central), start))
        f.write(struct.pack("<IIQI", 0x07064B50, 0, end64, 1))
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0))


class Refusals(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def test_what_the_stub_cannot_extract_is_refused_with_its_reason(self):
        files = {"a.txt": b"alpha\n" * 50, "secret.txt": b"a secret of some length\n" * 40}
        sparse = self.ws / "sparse"
        os.makedirs(sparse)
        # Columns: label, how the archive is made (from the folder and the
        # output path), the reason the refusal gives.
        cases = [
            ("zip -P", info_zip("-P", "pass"), ".txt is encrypted; the self-extractor cannot decrypt it"),
            ("7-Zip ZipCrypto", seven_zip("-pword", "-mem=ZipCrypto"), "is encrypted; the self-extractor cannot"),
            ("7-Zip AES", seven_zip("-pword", "-mem=AES256"), "is encrypted with AES"),
            ("bzip2", seven_zip("-mm=BZip2"), "is compressed with method 12 (bzip2); the self-extractor unpacks "
                                              "only stored and deflated members"),
            ("LZMA", seven_zip("-mm=LZMA"), "is compressed with method 14 (LZMA)"),
            ("Deflate64", seven_zip("-mm=Deflate64"), "is compressed with method 9 (Deflate64)"),
            ("PPMd", seven_zip("-mm=PPMd"), "is compressed with method 98 (PPMd)"),
            ("over 4 GiB in total", lambda src, out: sparse_archive(out, [(b"one.bin", 0xA0000000),
                                                                          (b"two.bin", 0xA0000000)]),
             "more than 4 GiB - 1 in total"),
            ("a member over 4 GiB", lambda src, out: sparse_archive(out, [(b"huge.bin", 0x140000000)]),
             "member huge.bin needs ZIP64: it is 5368709120 bytes"),
        ]
        for label, make, reason in cases:
            with self.subTest(label):
                out = self.ws / (label.replace(" ", "_") + ".zip")
                make(source(self.ws, label, files, script=False), out)
                setup = self.ws / "setup"
                result = build(out, setup)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertTrue(result.stderr.startswith("packly-sfx-build: %s: " % out), result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertFalse(os.path.exists(setup))
                self.assertEqual([n for n in os.listdir(self.ws.path) if n.startswith(".packly")], [])

    def test_members_that_cannot_all_land_are_refused_where_unzip_fails_or_overwrites(self):
        # Columns: label, the members in order (name, data, host made on:
        # 0 MS-DOS, 3 Unix), the reason, what unzip -o does with them:
        # "fails" (a non-zero status, a member not made), "overwrites" (status
        # 0, fewer files than members) or "keeps both" (a backslash is part of
        # a Unix name to unzip, a separator to the stub, as on every host).
        cases = [
            ("file then a member below it", [("a", b"1", 3), ("a/b", b"2", 3)],
             'member a and member a/b cannot both be unzipped: "a" is a file for the first', "fails"),
            ("member below then the file", [("a/b", b"2", 3), ("a", b"1", 3)],
             'member a/b and member a cannot both be unzipped: "a" is a folder for the first', "fails"),
            ("folder entry then the file", [("a/", b"", 3), ("a", b"1", 3)], '"a" is a folder for the first', "fails"),
            ("file then its folder entry", [("a", b"1", 3), ("a/", b"", 3)], '"a" is a file for the first', "fails"),
            ("MS-DOS separators", [("a\\b", b"2", 0), ("a", b"1", 0)], "member a\\b and member a cannot", "fails"),
            ("a backslash from Unix", [("a\\b", b"2", 3), ("a", b"1", 3)], "member a\\b and member a cannot",
             "keeps both"),
            ("a drive below a file", [("C:/a/b", b"2", 3), ("C:/a", b"1", 3)], '"C:/a" is a folder for the first',
             "fails"),
            ("the same path spelt twice", [("x//./y", b"1", 3), ("x/y", b"2", 3)], '"x/y" is a file for both',
             "overwrites"),
            ("absolute below a file", [("a", b"1", 3), ("/a/b", b"2", 3)], "member a and member /a/b cannot", "fails"),
            ("a name twice", [("a", b"1", 3), ("a", b"2", 3)],
             '"a" is a file for both, and the second would replace the first', "overwrites"),
        ]
        for label, members, reason, by_unzip in cases:
            with self.subTest(label):
                out = self.ws / (label.replace(" ", "_") + ".zip")
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")  # zipfile's "Duplicate name"
                    with zipfile.ZipFile(out, "w") as z:
                        for name, data, host in members:
                            info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
                            info.filename = name  # as given, without zipfile's clean-up
                            info.create_system = host
                            z.writestr(info, data)
                unzipped = self.ws / (label.replace(" ", "_") + "-unzip")
                os.makedirs(unzipped)
                status = subprocess.run(["unzip", "-o", "-q", out, "-d", unzipped], capture_output=True).returncode
                files = sum(len(names) for _, _, names in os.walk(unzipped))
                if by_unzip == "fails":
                    self.assertGreater(status, 1)
                else:
                    self.assertEqual((status, files), (0, 1 if by_unzip == "overwrites" else 2))
                setup = self.ws / "setup"
                result = build(out, setup)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertFalse(os.path.exists(setup))

    def test_an_existing_output_is_left_whole_by_a_refusal(self):
        out = self.ws / "enc.zip"
        info_zip("-P", "pass")(source(self.ws, "enc", script=False), out)
        setup = write(self.ws / "setup", b"the old self-extractor")
        self.assertEqual(build(out, setup).returncode, 1)
        self.assertEqual(read(setup), b"the old self-extractor")


class Verify(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        out = self.ws / "good.zip"
        info_zip()(source(self.ws, "good"), out)
        self.sfx = self.ws / "setup"
        self.assertEqual(build(out, self.sfx, "--message", "hello").returncode, 0)
        self.data = read(self.sfx)
        self.zip_start = struct.unpack_from("<I", self.data, self.data.index(b"qjx\x01sfx\x02") + 12)[0]

    def tearDown(self):
        self.ws.close()

    def verify(self, data):
        path = write(self.ws / "checked", data)
        result = subprocess.run([BUILDER, "--verify", path], capture_output=True, text=True)
        return result.returncode, result.stdout.splitlines()

    def test_sound_and_damaged_files(self):
        header = self.data.index(b"PK\x03\x04", self.data.index(b"docs/guide.txt") - 30)
        name_length, extra_length = struct.unpack_from("<HH", self.data, header + 26)
        guide = header + 30 + name_length + extra_length + 40  # inside its data
        # Columns: label, the file, expected status, a part of each line expected.
        cases = [
            ("good", self.data, 0, ["no problems, 7 members checked"]),
            ("flipped data byte", self.data[:guide] + bytes([self.data[guide] ^ 0x10]) + self.data[guide + 1:], 1,
             ["member docs/guide.txt: "]),
            ("flipped prefix byte", self.data[:100] + bytes([self.data[100] ^ 1]) + self.data[101:], 1,
             ["prefix CRC is "]),
            ("cut file", self.data[:len(self.data) - 300], 1,
             ["no end record at offset", " ends at byte "]),
        ]
        for label, data, status, parts in cases:
            with self.subTest(label):
                code, lines = self.verify(data)
                self.assertEqual(code, status, lines)
                self.assertEqual(len(lines), len(parts), lines)
                for line, part in zip(lines, parts):
                    self.assertIn(part, line)
                    self.assertTrue(line.startswith(self.ws / "checked: "), line)

    def test_list_shows_settings_and_members_as_unzip_does(self):
        result = subprocess.run([BUILDER, "--list", self.sfx], capture_output=True, text=True,
                                env=console_env(TZ="UTC"))
        self.assertEqual(result.returncode, 0, result.stderr)
        theirs = subprocess.run(["unzip", "-l", self.sfx], capture_output=True, text=True,
                                env=console_env(TZ="UTC")).stdout
        ours = result.stdout.splitlines()
        self.assertEqual(ours[:3], ["Archive:  " + self.sfx, "Message:  hello", "Options:  none"])
        self.assertEqual(sorted(ours[3:]), sorted(theirs.splitlines()[1:]))


class Install(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def test_an_installed_builder_finds_its_stub_and_its_manual_pages(self):
        build_dir = os.environ.get("PACKLY_BUILD_DIR")
        if not build_dir:
            self.skipTest("PACKLY_BUILD_DIR names no build folder")
        prefix = self.ws / "prefix"
        run(["cmake", "--install", build_dir, "--prefix", prefix])
        builder = os.path.join(prefix, "bin", "packly-sfx-build")
        self.assertTrue(os.path.isfile(os.path.join(prefix, "lib", "packly-sfx", "packly-sfx-stub")))
        demo = os.path.join(os.environ.get("PACKLY_SOURCE_DIR", "../.."), "samples", "demo.zip")
        setup = self.ws / "setup"
        run([builder, demo, setup])
        self.assertIn("no problems", run([builder, "--verify", setup]).stdout.decode())
        for page in ("packly-sfx-build", "packly-sfx"):
            found = run(["man", "-w", page], env=dict(os.environ, MANPATH=os.path.join(prefix, "share", "man")))
            self.assertEqual(found.stdout.decode().strip(),
                             os.path.join(prefix, "share", "man", "man1", page + ".1.gz"))


if __name__ == "__main__":
    unittest.main()

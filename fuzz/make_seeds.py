#!/usr/bin/env python3
"""Writes a seed corpus for every fuzz target into OUT/<target>/, made at run
time from real archives (Info-ZIP zip when it is there, python's zipfile
always) and from the formats each target reads."""
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

random.seed(5)
TEXT = b"".join(b"line %d of a text that compresses well\n" % i for i in range(400))
NOISE = bytes(random.getrandbits(8) for _ in range(5000))
# The archives' members are small, so that an archive fits the targets'
# -max_len (fuzz/run.sh) and each run is quick; the streams above are for
# the inflate target.
FILES = {"readme.txt": b"Read me first.\n", "docs/guide.txt": TEXT[:1500], "docs/noise.bin": NOISE[:600],
         "empty.dat": b"", "sub/": b""}


def raw_deflate(data, level=9, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
    return c.compress(data) + c.flush()


def python_zips():
    for compression in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED):
        for streamed in (False, True):
            buffer = io.BytesIO()

            class Unseekable(io.RawIOBase):
                def writable(self):
                    return True

                def write(self, b):
                    buffer.write(b)
                    return len(b)

            with zipfile.ZipFile(Unseekable() if streamed else buffer, "w", compression) as z:
                for name, data in FILES.items():
                    z.writestr(zipfile.ZipInfo(name, (2020, 2, 29, 23, 59, 58)), data, compression)
                z.comment = b"a comment"
            yield buffer.getvalue()
    hostile = io.BytesIO()
    with zipfile.ZipFile(hostile, "w") as z:
        for name in ["../up.txt", "a/../../up.txt", "/abs.txt", "C:/drive.txt", "dev/null", "ok.txt"]:
            info = zipfile.ZipInfo(name)
            info.filename = name  # as given, without zipfile's clean-up
            z.writestr(info, b"x")
    yield hostile.getvalue()


def asi_unix(mode):
    rest = struct.pack("<HIHH", mode, 0, 1000, 1000)
    return struct.pack("<HHI", 0x756E, 14, zlib.crc32(rest)) + rest


def unix_zip():
    """What the builder writes for a Unix tree: folder entries with their
    mode and UTC time, links (one inside, one leaving, one absolute) as ASi
    records, and a member whose path goes through a link's name."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, mode, data in [("d/", 0o40750, b""), ("d/e/", 0o40755, b""), ("d/link", 0o120777, b"../top.txt"),
                                 ("out", 0o120777, b"../x"), ("abs", 0o120777, b"/etc"), ("via", 0o120777, b"d"),
                                 ("via/x.txt", 0o100600, b"through"), ("top.txt", 0o100755, b"top\n")]:
            info = zipfile.ZipInfo(name, (2020, 9, 13, 14, 26, 40))
            info.create_system, info.external_attr = 3, mode << 16
            info.extra = asi_unix(mode) + struct.pack("<HHBI", 0x5455, 5, 1, 1600000000)
            z.writestr(info, data)
    return buffer.getvalue()


def crafted_size_zips():
    """Size fields that, taken as signed seeks, would send the walk round: a
    member left out for its name, whose size is 2 GiB, nearly 4 GiB, or lands
    back on the first local header."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        z.writestr("first.txt", b"first")
        info = zipfile.ZipInfo("../x.txt")
        info.filename = "../x.txt"
        z.writestr(info, b"xx")
    archive = buffer.getvalue()
    second = archive.index(b"PK\x03\x04", 4)
    data_start = second + 30 + len(b"../x.txt")
    for size in (0x80000000, 0xFFFFFFE0, (2 ** 32 - data_start) & 0xFFFFFFFF):
        crafted = bytearray(archive)
        struct.pack_into("<I", crafted, second + 18, size)
        yield bytes(crafted)


def builder_zips():
    """What the builder rewrites for the stub: links, Unix modes, UTF-8 names
    without the flag, folder entries, and members that cannot all land."""
    def unix(name, mode, data=b""):
        info = zipfile.ZipInfo(name, (2020, 2, 29, 23, 59, 58))
        info.create_system = 3
        info.external_attr = mode << 16
        return info, data
    shapes = [
        [unix("dir/", 0o40755), unix("dir/file.txt", 0o100600, b"private"), unix("link", 0o120777, b"dir/file.txt"),
         unix("up", 0o120777, b"../outside"), unix("caf\u00e9.txt", 0o100644, b"utf-8 name")],
        [unix("a", 0o100644, b"a file"), unix("a/b", 0o100644, b"below it")],
    ]
    for members in shapes:
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
            for info, data in members:
                z.writestr(info, data)
        archive = bytearray(buffer.getvalue())
        # As Info-ZIP on Unix writes non-ASCII names: UTF-8 without flag bit 11.
        for signature, flags_at in ((b"PK\x03\x04", 6), (b"PK\x01\x02", 8)):
            at = archive.find(signature)
            while at >= 0:
                struct.pack_into("<H", archive, at + flags_at,
                                 struct.unpack_from("<H", archive, at + flags_at)[0] & ~0x0800)
                at = archive.find(signature, at + 4)
        yield bytes(archive)


def info_zips(work):
    if not shutil.which("zip"):
        return
    src = os.path.join(work, "src")
    for name, data in FILES.items():
        path = os.path.join(src, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if not name.endswith("/"):
            with open(path, "wb") as f:
                f.write(data)
    for options in (["-0"], ["-9"], ["-1", "-D"]):
        out = os.path.join(work, "z.zip")
        if os.path.exists(out):
            os.remove(out)
        subprocess.run(["zip", "-q", "-r", "-X", *options, out, "."], cwd=src, check=True)
        with open(out, "rb") as f:
            yield f.read()
    piped = subprocess.run(["zip", "-q", "-X", "-", "readme.txt", "docs/guide.txt"], cwd=src,
                           check=True, capture_output=True).stdout
    yield piped


def members_compressed_data(archive):
    """The compressed bytes of every deflated member, read from the local headers."""
    found = []
    with zipfile.ZipFile(io.BytesIO(archive)) as z:
        for info in z.infolist():
            if info.compress_type != zipfile.ZIP_DEFLATED:
                continue
            at = info.header_offset
            name_length, extra_length = struct.unpack_from("<HH", archive, at + 26)
            start = at + 30 + name_length + extra_length
            found.append(archive[start:start + info.compress_size])
    return found


def write(out, target, index, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-%03d" % index), "wb") as f:
        f.write(data)


def dialog_template(controls, caption=b"Packly Self-Extractor", font=True):
    style = 0x80C800C0 if font else 0x80C80080
    t = struct.pack("<IBhhhh", style, len(controls), 10, 10, 200, 120) + b"\0" + b"\0" + caption + b"\0"
    if font:
        t += struct.pack("<H", 8) + b"MS Sans Serif\0"
    for i, (cls, text) in enumerate(controls):
        t += struct.pack("<hhhhHI", 5, 5 + 12 * i, 80, 10, 100 + i, 0x50010000)
        t += bytes([cls]) if isinstance(cls, int) else cls + b"\0"
        t += text if text.startswith(b"\xff") else text + b"\0"
        t += b"\0"  # no extra bytes
    return t


def main():
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    work = tempfile.mkdtemp(prefix="packly-seeds-")
    try:
        archives = list(python_zips()) + list(info_zips(work))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    n = 0
    for archive in archives + list(crafted_size_zips()) + [unix_zip()]:
        for choice in (0x01, 0x06):  # folder argument; current folder with settings and end check
            write(out, "console_run_fuzzer", n, bytes([choice]) + archive)
            n += 1
    streams = [raw_deflate(TEXT), raw_deflate(NOISE, 1), raw_deflate(TEXT * 90, 6),
               raw_deflate(b"", 9), raw_deflate(TEXT, 9, zlib.Z_FIXED), raw_deflate(NOISE, 0),
               raw_deflate(TEXT + NOISE, 9, zlib.Z_HUFFMAN_ONLY)]
    for archive in archives:
        streams += members_compressed_data(archive)
    for i, s in enumerate(streams[:24]):
        write(out, "inflate_fuzzer", i, struct.pack(">H", 0xFFFF if i % 3 else 40) + s[:0xFFFF])
    blocks = [b"C:\\OUT\0notepad readme.txt\0\0Welcome.\0", b"\0\0\0\0", b"X" * 300 + b"\0cmd\0\0" + b"M" * 600 + b"\0",
              b"folder only\0"]
    i = 0
    for block in blocks:
        write(out, "container_blocks_fuzzer", i, b"\0" + raw_deflate(block))
        i += 1
    texts = b"".join(b"text %d\0" % k for k in range(33)) + dialog_template([(0x80, b"OK"), (0x81, b"")])
    write(out, "container_blocks_fuzzer", i, b"\1" + raw_deflate(texts))
    write(out, "container_blocks_fuzzer", i + 1, b"\2" + raw_deflate(texts[:1409]))
    lines = [b"-auto", b"/AUTO C:\\OUT", b'-Auto "C:\\My Files" more', b"-auto C:\\My Files more",
             b'-auto "C:\\OUT', b"-autorun", b"-autoC:\\OUT", b"-aut", b"-auxo", b"C:/DIR -auto", b"folder",
             b"-auto " + b"L" * 300]
    for i, line in enumerate(lines):
        write(out, "command_line_fuzzer", i, line)
    templates = [dialog_template([(0x80, b"&Unzip"), (0x81, b""), (0x82, b"Unzip To &Folder:"),
                                  (b"Meter", b"")]),
                 dialog_template([], font=False), dialog_template([(0x80, b"\xff\x01\x00")])]
    for i, archive in enumerate(archives):
        write(out, "zip_layout_fuzzer", i, archive)
        write(out, "builder_stub_fuzzer", i, archive)
    write(out, "zip_layout_fuzzer", len(archives), unix_zip())
    for i, archive in enumerate(builder_zips()):
        write(out, "builder_stub_fuzzer", len(archives) + i, archive)
    for i, t in enumerate(templates):
        write(out, "dialog_template_fuzzer", i, t)
    # The dialog: the choice (target, Windows version, the overwrite box,
    # Unzip twice), the answers (yes, no, cancel, ok by their place), then
    # the archive; one archive holds a member named as the program's own file.
    own = io.BytesIO()
    with zipfile.ZipFile(own, "w") as z:
        z.writestr("setup.exe", b"not the program")
        z.writestr("readme.txt", b"Read me first.\n")
    n = 0
    for archive in archives[:4] + [own.getvalue(), unix_zip()]:
        for choice, answers in ((0x00, b""), (0x13, b"\x00\x01\x02"), (0x1B, b"\x01"), (0x11, b"\x00\x00\x00\x00")):
            write(out, "dialog_unzip_fuzzer", n, bytes([choice, len(answers)]) + answers + archive)
            n += 1
    # Names below the folder: the choice (the folder's name, whether it is
    # an argument, relative, there already, its sibling handed out), the
    # siblings made, then each member's flags (UTF-8, deflated, a look-alike
    # there in 437 or 1252, handed out) and its name up to a NUL.
    def members(*entries):
        return b"".join(bytes([flags]) + name + b"\0" for flags, name in entries)
    utf8 = lambda text: text.encode()
    names = [
        (0x49, 0x04, members((0x15, utf8("\u0141\u00f3d\u017a.txt")), (0x00, b"caf\x82.txt"), (0x02, b"docs/a.txt"),
                             (0x00, b"../up.txt"), (0x00, b"C:/drive.txt"), (0x01, b"./x"), (0x02, b"a\\b\\c.txt"),
                             (0x00, b"h" * 255), (0x00, b"h" * 256), (0x00, b"sub/"), (0x00, b"."), (0x00, b""))),
        (0x03, 0x30, members((0x00, b"/abs.txt"), (0x00, b"D:drive.txt"), (0x05, utf8("\u65e5\u672c/\u8a9e.txt")),
                             (0x01, utf8("\u2026\u2026/dots.txt")), (0x00, b"__/x"), (0x00, b"a/./b"),
                             (0x00, b"d" * 200 + b"/" + b"f" * 60), (0x00, b"d" * 200 + b"/" + b"f" * 61))),
        (0x5D, 0x21, members((0x0D, utf8("\u03a9mega \u2248/\u20ac.txt")), (0x00, b"\xea" + b"mega \xf7/x"),
                             (0x00, b"A.TXT"), (0x00, b"a.txt"), (0x12, b"\x01\x1b[2J\x7f"), (0x01, b"\xff\xfe bad utf-8"),
                             (0x00, b"x*"), (0x00, b"x?/y"), (0x00, b"a"), (0x00, b"a/b"))),
        (0x28, 0x00, members((0x00, b"same"), (0x02, b"same"), (0x01, b"same"), (0x00, b"//two.txt"), (0x00, b"..."),
                             (0x01, utf8("\u2024\u2024/x")), (0x01, utf8("a\u2215b")), (0x01, utf8("C\u2236x")))),
        # Directory entries: folders made, the folder itself, names of no
        # folder, then one where a file stands and a file where a folder does.
        (0x49, 0x00, members((0x00, b"d/"), (0x00, b"d/f.txt"), (0x00, b"e\\g/"), (0x00, b"./"), (0x00, b"/"),
                             (0x00, b"a//"), (0x00, b"a/./"), (0x00, b"../up/"), (0x01, utf8("\u0141/")),
                             (0x00, b"x"), (0x00, b"x/"))),
        (0x28, 0x01, members((0x00, b"/"), (0x00, b"k/"), (0x00, b"k"))),
    ]
    for i, (choice, siblings, entries) in enumerate(names):
        write(out, "unzip_names_fuzzer", i, bytes([choice, siblings]) + entries)
    # The terminal: the choice (a member, flagged UTF-8), the name's length,
    # the name, then the text, in which '*' stands for the target path.
    texts = [(0x00, b"", b"Unzip files? [Y|N] y\n"), (0x01, b"docs/a\nb.txt", b"Unzipping *\n"),
             (0x03, "d/\u65e5\u202e.txt".encode(), b"Skipped *: name leads outside the folder\n"),
             (0x01, b"\x1b[2J\r\n", b"Can't create output file: *\r\n\n"), (0x00, b"", b"a\x1b[31mred\x07\x7f\r")]
    for i, (choice, name, text) in enumerate(texts):
        write(out, "terminal_text_fuzzer", i, bytes([choice, len(name)]) + name + text)


if __name__ == "__main__":
    main()

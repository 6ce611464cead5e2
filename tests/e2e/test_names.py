"""Names reach the host exactly: folders given on the command line or in
TEMP with letters that code pages 437 and 1252 lack, members stored in
code page 437 (no bit 11) or in UTF-8 (bit 11), next to look-alike folders
that must stay untouched; the files land at exactly the names unzip and
python's zipfile write for the same archive. A name the host cannot hold
fails clearly; control bytes in names reach the terminal as glyphs only."""
import os
import shutil
import subprocess
import unittest
import zipfile

from sfx import Workspace, build, console_env, file_tree, write_files
from test_window import parse_boxes, window_env

CYRILLIC_80 = "\u0436" * 76 + ".txt"
UTF8_FILES = {
    "caf\u00e9.txt": b"1",
    "\u65e5\u672c\u8a9e.txt": b"2",
    "\u0141\u00f3d\u017a/\u017c.txt": b"3",
    "\u2026\u2026/dots.txt": b"4",
    CYRILLIC_80: b"5",
}
OEM_FILES = {"caf\u00e9 \u03b1.txt": b"6", "\u03a9mega \u2248/x.txt": b"7"}


def bsdtar_zip(ws, name, files, *options):
    src = ws / ("src-" + name)
    write_files(src, files)
    out = ws / name
    subprocess.run(["bsdtar", "--format", "zip", *options, "-cf", out, *sorted(files)], cwd=src, check=True)
    return out


def python_tree(zip_path, folder):
    """What python's zipfile extracts: bit 11 read as UTF-8, else as code page 437."""
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(folder)
    return file_tree(folder)


def unzip_tree(zip_path, folder):
    subprocess.run(["unzip", "-q", "-o", zip_path, "-d", folder], check=True, env=console_env())
    return file_tree(folder)


def contents(tree):
    return {name: data for name, (data, _mtime) in tree.items()}


# Columns: the folder named (below the workspace); a look-alike folder that
# exists beforehand and must stay as it is.
FOLDERS = [
    ("\u0141\u00f3d\u017a", "L\u00f3dz"),                      # Polish
    ("\u03a9\u03bc\u03ad\u03b3\u03b1", "\u03a9____"),         # Greek: omega alone in 437
    ("\u65e5\u672c", "__"),                                    # CJK
    ("keep/\u2026\u2026", "keep/__"),                          # ellipses, never ".."
]


class ExactNames(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace("win", "temp", "xdg")
        self.utf8_zip = bsdtar_zip(self.ws, "utf8.zip", UTF8_FILES)
        self.oem_zip = bsdtar_zip(self.ws, "oem.zip", OEM_FILES, "--options", "zip:hdrcharset=CP437")
        with zipfile.ZipFile(self.oem_zip) as z:
            self.assertFalse(any(i.flag_bits & 0x800 for i in z.infolist()))
        self.expected = {
            self.utf8_zip: contents(unzip_tree(self.utf8_zip, self.ws / "unzip")),
            self.oem_zip: contents(python_tree(self.oem_zip, self.ws / "python")),
        }
        self.assertEqual(self.expected[self.utf8_zip], contents(python_tree(self.utf8_zip, self.ws / "python8")))

    def tearDown(self):
        self.ws.close()

    # The routes a folder reaches the program by; each also hands the program
    # an unrelated look-alike of it, which must not matter: a second argument
    # at the console, another environment variable in the dialog.
    ROUTES = ("console argument", "dialog argument", "dialog TEMP", "dialog HOME default")

    def run_route(self, route, sfx, folder, decoy=None):
        """Runs sfx with the folder by the route; returns (status, output, the folder unzipped into)."""
        if route == "console argument":
            args = [sfx, folder] + ([decoy] if decoy else [])
            result = subprocess.run(args, input=b"y", capture_output=True, env=console_env(), timeout=60)
            return result.returncode, result.stdout.decode(), folder
        env = window_env(self.ws)
        if decoy:
            env["LOOK_ALIKE"] = decoy
        args = ["-AUTO", folder]
        target = folder
        if route == "dialog TEMP":
            env["TEMP"] = folder
            args = ["-AUTO"]
        elif route == "dialog HOME default":
            # An empty TEMP leaves the Windows directory, which HOME gives.
            env["TEMP"] = ""
            for name in ("WINDIR", "XDG_DATA_HOME"):
                env.pop(name)
            env["HOME"] = folder
            args = ["-AUTO"]
            target = os.path.join(folder, ".local", "share", "packly-sfx", "TEMP")
        result = subprocess.run([sfx, *args], capture_output=True, env=env, stdin=subprocess.DEVNULL, timeout=60)
        return result.returncode, parse_boxes(result.stderr.decode()), target

    def test_files_land_at_exactly_the_names_meant(self):
        for zip_path in (self.utf8_zip, self.oem_zip):
            sfx = build(zip_path, self.ws / "setup")
            for route in self.ROUTES:
                for name, look_alike in FOLDERS:
                    with self.subTest(os.path.basename(zip_path), route=route, folder=name):
                        folder = os.path.join(self.ws.path, "t", name)
                        decoy = os.path.join(self.ws.path, "t", look_alike)
                        subprocess.run(["rm", "-rf", self.ws / "t"], check=True)
                        write_files(decoy, {"decoy.txt": b"keep"})
                        status, shown, target = self.run_route(route, sfx, folder, decoy)
                        self.assertEqual(status, 0, shown)
                        self.assertEqual(contents(file_tree(target)), self.expected[zip_path])
                        self.assertEqual(contents(file_tree(decoy)), {"decoy.txt": b"keep"})
                        # Nothing anywhere else: only the folder meant and the decoy.
                        everything = contents(file_tree(self.ws / "t"))
                        self.assertEqual(len(everything), len(self.expected[zip_path]) + 1)

    def test_an_unused_look_alike_argument_blocks_nothing(self):
        # The second argument shows in code page 437 as the first does.
        sfx = build(self.oem_zip, self.ws / "setup")
        for first, second in (("a_b", "a\u65e5b"), ("a\u65e5b", "a_b"), ("L\u00f3dz", "\u0141\u00f3d\u017a")):
            with self.subTest(first=first, second=second):
                subprocess.run(["rm", "-rf", self.ws / "t"], check=True)
                status, text, target = self.run_route("console argument", sfx, self.ws / ("t/" + first),
                                                      self.ws / ("t/" + second))
                self.assertEqual(status, 0, text)
                self.assertEqual(contents(file_tree(self.ws / "t")),
                                 {os.path.join(first, name): data for name, data in self.expected[self.oem_zip].items()})

    def test_both_front_ends_show_utf8_names_as_the_host_spells_them(self):
        sfx = build(self.utf8_zip, self.ws / "setup")
        status, text, _ = self.run_route("console argument", sfx, self.ws / "out")
        self.assertEqual(status, 0)
        for name in UTF8_FILES:
            self.assertIn("Unzipping " + os.path.basename(name), text)
        # The dialog's text names the file in code page 1252, with look-alikes;
        # it draws the name the layer knows as the host spells it.
        write_files(self.ws / "out2", {"caf\u00e9.txt": b"old", "\u65e5\u672c\u8a9e.txt": b"old"})
        env = window_env(self.ws, "no,no")
        result = subprocess.run([sfx, "-AUTO", self.ws / "out2"], capture_output=True, env=env,
                                stdin=subprocess.DEVNULL, timeout=60)
        boxes = [box["text"] for box in parse_boxes(result.stderr.decode())]
        question = "File %s already exists.  Overwrite file?"
        folder = self.ws / "out2" + "/"
        self.assertEqual(sorted(boxes), sorted([question % (folder + "caf\u00e9.txt"),
                                                question % (folder + "\u65e5\u672c\u8a9e.txt")]))
        self.assertEqual(contents(file_tree(self.ws / "out2"))["\u65e5\u672c\u8a9e.txt"], b"old")

    def test_the_dialog_shows_each_look_alike_folder_by_its_own_name(self):
        # The program's folder and the unzip folder (from TEMP, which the
        # dialog reads after its own path) are siblings whose names code
        # page 1252 shows alike, so the unzip folder is told apart by "~1";
        # each question shows the host's own name, never the number.
        zip_path = self.ws / "one.zip"
        with zipfile.ZipFile(zip_path, "w") as z:
            z.writestr("a.txt", b"new")
        for own, target in (("\u65e5", "\u672c"), ("\u672c", "\u65e5"), ("\u4e0b.d", "\u8f7d.d")):
            with self.subTest(own=own, target=target):
                subprocess.run(["rm", "-rf", self.ws / "t"], check=True)
                os.makedirs(self.ws / ("t/" + own))
                sfx = build(zip_path, self.ws / ("t/%s/setup" % own))
                folder = self.ws / ("t/" + target)
                write_files(folder, {"a.txt": b"old"})
                env = window_env(self.ws, "no")
                env["TEMP"] = folder
                result = subprocess.run([sfx, "-AUTO"], capture_output=True, env=env, stdin=subprocess.DEVNULL,
                                        timeout=60)
                boxes = [box["text"] for box in parse_boxes(result.stderr.decode())]
                self.assertEqual(boxes, ["File %s/a.txt already exists.  Overwrite file?" % folder])
                self.assertEqual(contents(file_tree(folder)), {"a.txt": b"old"})

    def test_the_dialog_asks_about_the_file_it_creates(self):
        # alpha is in code page 437, not in 1252: the dialog's text has
        # "a.txt" (drawn as the host's name), and it must neither ask about
        # a.txt nor create it.
        zip_path = bsdtar_zip(self.ws, "alpha.zip", {"\u03b1.txt": b"new"}, "--options", "zip:hdrcharset=CP437")
        sfx = build(zip_path, self.ws / "setup")
        folder = self.ws / "out"
        question = "File %s already exists.  Overwrite file?" % (folder + "/\u03b1.txt")
        # Columns: the files there before, the answers, the questions expected, the files afterwards.
        cases = [({"a.txt": b"look-alike"}, "yes", [], {"a.txt": b"look-alike", "\u03b1.txt": b"new"}),
                 ({"\u03b1.txt": b"old"}, "no", [question], {"\u03b1.txt": b"old"}),
                 ({"\u03b1.txt": b"old", "a.txt": b"look-alike"}, "yes", [question],
                  {"\u03b1.txt": b"new", "a.txt": b"look-alike"})]
        for before, answers, questions, after in cases:
            with self.subTest(sorted(before)):
                subprocess.run(["rm", "-rf", folder], check=True)
                write_files(folder, before)
                result = subprocess.run([sfx, "-AUTO", folder], capture_output=True, env=window_env(self.ws, answers),
                                        stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual([box["text"] for box in parse_boxes(result.stderr.decode())], questions)
                self.assertEqual(contents(file_tree(folder)), after)

    def test_a_name_the_host_cannot_hold_is_left_out_and_named(self):
        # Columns: the member (UTF-8, at most 261 bytes). Each is left out and
        # named by its own name, as every other skip line names a member, the
        # run fails, and the member behind it is still unzipped.
        long_file = "\u65e5" * 86            # 258 bytes in one name
        long_folder = "\u0436" * 128 + "/x"   # 256 bytes in one folder name
        long_entry = "\u0436" * 128 + "/"     # the same as a directory entry
        for member in (long_file, long_folder, long_entry):
            with self.subTest(len(member.encode())):
                path = self.ws / "long.zip"
                with zipfile.ZipFile(path, "w") as z:
                    z.writestr(member, b"x")
                    z.writestr("after.txt", b"after")
                sfx = build(path, self.ws / "setup")
                status, text, _ = self.run_route("console argument", sfx, self.ws / "out")
                self.assertEqual(status, 1)
                self.assertTrue(text.endswith("Skipped %s: name or path too long\nUnzipping after.txt\n" % member), text)
                self.assertEqual(sorted(os.listdir(self.ws / "out")), ["after.txt"])


class ControlBytes(unittest.TestCase):
    """ESC, BEL, BS and CR in names, folders and the startup message never
    reach the terminal as controls; the program's line ends stay."""

    def setUp(self):
        self.ws = Workspace("win", "temp", "xdg")

    def tearDown(self):
        self.ws.close()

    def test_the_terminal_gets_glyphs_and_the_host_the_bytes(self):
        names = ["esc\x1b[2K\r.txt", "bell\x07.txt", "back\x08\x08.txt", "cr\rhidden.txt"]
        path = self.ws / "c.zip"
        with zipfile.ZipFile(path, "w") as z:
            for name in names:
                z.writestr(name, b"c")
        sfx = build(path, self.ws / "setup", "--message", "Hello\x1b]0;title\x07 there")
        folder = self.ws / "out\x1b[31m"
        result = subprocess.run([sfx, folder], input=b"y", capture_output=True, env=console_env(), timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout)
        for control in (b"\x1b", b"\x07", b"\x08", b"\r"):
            self.assertNotIn(control, result.stdout)
        text = result.stdout.decode()
        self.assertIn("Hello\u2190]0;title\u2022 there\n", text)
        self.assertIn("Unzipping esc\u2190[2K\u266a.txt\n", text)
        self.assertEqual(contents(file_tree(folder)), {name: b"c" for name in names})
        # The dialog's message boxes go to standard error under the same rule.
        # Its command line cannot carry a control byte, so it is given the
        # files in a folder without one.
        env = window_env(self.ws, "no,no,no,no")
        refused = subprocess.run([sfx, "-AUTO", folder], capture_output=True, env=env, stdin=subprocess.DEVNULL,
                                 timeout=60)
        self.assertEqual(refused.returncode, 1)
        self.assertNotIn(b"\x1b", refused.stderr)
        self.assertEqual(refused.stderr.count(b"\n"), 1, refused.stderr)
        shutil.copytree(folder, self.ws / "out2")
        result = subprocess.run([sfx, "-AUTO", self.ws / "out2"], capture_output=True, env=env,
                                stdin=subprocess.DEVNULL, timeout=60)
        for control in (b"\x1b", b"\x07", b"\x08", b"\r"):
            self.assertNotIn(control, result.stderr)
        boxes = parse_boxes(result.stderr.decode())
        self.assertEqual(boxes[0]["text"], "Hello\u2190]0;title\u2022 there")
        self.assertEqual(len(boxes), 1 + len(names))

    def test_a_skipped_member_is_named_by_its_own_name(self):
        # A line end in a name left out prints no line of its own, and a
        # bidirectional override shows as a stand-in; the files beside it land
        # at their exact names, override and all.
        path = self.ws / "s.zip"
        with zipfile.ZipFile(path, "w") as z:
            z.writestr("\u20ac.txt", b"euro")
            z.writestr("../_.txt", b"outside")
            z.writestr("../a\nUnzipping evil.txt", b"outside")
            z.writestr("\u202etxt.exe", b"override")
        sfx = build(path, self.ws / "setup")
        result = subprocess.run([sfx, self.ws / "out"], input=b"y", capture_output=True, env=console_env(), timeout=60)
        self.assertEqual(result.returncode, 1)
        lines = result.stdout.decode().split("\n")
        self.assertIn("Unzipping \u20ac.txt", lines)
        self.assertIn("Skipped ../_.txt: name leads outside the folder", lines)
        self.assertIn("Skipped ../a\u25d9Unzipping evil.txt: name leads outside the folder", lines)
        self.assertIn("Unzipping \ufffdtxt.exe", lines)
        self.assertNotIn("\u202e".encode(), result.stdout)
        self.assertEqual(sorted(os.listdir(self.ws / "out")), ["\u202etxt.exe", "\u20ac.txt"])


if __name__ == "__main__":
    unittest.main()

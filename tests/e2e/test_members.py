"""What an archive holds, made as unzip makes it. Each of today's writers
zips one source tree (names beyond ASCII, a private, a read-only, a set-id
file and a script, nested and empty folders with times of their own, links
within the tree), and what the self-extractor makes of it, at the console
and in the dialog's automatic mode, under umask 022 and 077 and a zone that
is not UTC, is compared with what `unzip -o -d` makes of the same archive:
names as bytes, contents, file and folder times, permission bits (unzip's
less the umask, which unzip does not apply) and links. Then the links that
no archive may make."""
import os
import stat
import subprocess
import time
import unittest
import zipfile

from sfx import BUILDER, Workspace, console_env

ZONE = "Europe/Berlin"
MOMENT = 1600000000         # even: the DOS time keeps it exactly
FOLDER_MOMENT = 1500000000
FILES = {
    "caf\u00e9.txt": b"caf\xc3\xa9 au lait\n",
    "docs/guide.txt": b"".join(b"line %d of a guide\n" % i for i in range(4000)),
    "docs/deep/noise.bin": bytes((i * 7919 + i // 5) % 251 for i in range(50000)),
    "private.txt": b"not for everyone\n",
    "readonly.txt": b"look, do not touch\n",
    "run.sh": b"#!/bin/sh\necho run\n",
    "setid.bin": b"no set-id bit comes out\n",
}
MODES = {"private.txt": 0o600, "readonly.txt": 0o444, "run.sh": 0o755, "setid.bin": 0o4755}
FOLDERS = {"empty": 0o755, "locked": 0o700}
LINKS = {"link": "caf\u00e9.txt", "docs/up": "../run.sh", "docs/deep/parent": ".."}


def make_source(root):
    for name, data in FILES.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, MODES.get(name, 0o644))
    for name, mode in FOLDERS.items():
        os.makedirs(os.path.join(root, name))
        os.chmod(os.path.join(root, name), mode)
    for name, target in LINKS.items():
        os.symlink(target, os.path.join(root, name))
    for base, dirs, names in os.walk(root):
        for n in dirs + names:
            path = os.path.join(base, n)
            moment = FOLDER_MOMENT if n in dirs and not os.path.islink(path) else MOMENT
            os.utime(path, (moment, moment), follow_symlinks=False)
    return root


def writer_env():
    return dict(os.environ, TZ=ZONE)


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, **kw)


# Writers: each makes the archive `out` from the folder `src`.
def info_zip(src, out):
    run(["zip", "-q", "-r", "-y", out, "."], cwd=src, env=writer_env())


def bsdtar(src, out):
    run(["bsdtar", "-cf", out, "--format", "zip", "."], cwd=src, env=writer_env())


def seven_zip(src, out):
    run(["7z", "a", "-tzip", "-snl", out, "."], cwd=src, env=writer_env())


def python_zipfile(src, out):
    """zipfile as a script writes a tree: folders, modes and links through
    the external attributes, local DOS times, no extra fields."""
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for base, dirs, names in sorted(os.walk(src)):
            for n in sorted(dirs + names):
                path = os.path.join(base, n)
                st = os.lstat(path)
                name = os.path.relpath(path, src) + ("/" if stat.S_ISDIR(st.st_mode) else "")
                info = zipfile.ZipInfo(name, time.localtime(st.st_mtime)[:6])
                info.create_system = 3
                info.external_attr = st.st_mode << 16
                if stat.S_ISLNK(st.st_mode):
                    z.writestr(info, os.readlink(path))
                elif stat.S_ISDIR(st.st_mode):
                    z.writestr(info, b"")
                else:
                    with open(path, "rb") as f:
                        z.writestr(info, f.read(), zipfile.ZIP_DEFLATED)


# Columns: writer, how it makes the archive, whether unzip reads the times
# it stores (7-Zip's are in an NTFS field unzip 6.0 passes over, so the
# moment the source had is what our files must have).
WRITERS = [
    ("Info-ZIP zip -y", info_zip, True),
    ("bsdtar", bsdtar, True),
    ("7-Zip -snl", seven_zip, False),
    ("python zipfile", python_zipfile, True),
]
# Columns: front end, what its environment adds; both run with -auto.
FRONT_ENDS = [
    ("console", dict(PACKLY_SFX_UI="console")),
    ("dialog", dict(PACKLY_SFX_DISPLAY="headless")),
]


def tree(root):
    """Every path below root, as bytes -> (type, permission bits, time, link
    target or contents); a link's own time is not compared."""
    found = {}
    for base, dirs, files in os.walk(os.fsencode(root)):
        for n in dirs + files:
            path = os.path.join(base, n)
            st = os.lstat(path)
            kind = stat.S_IFMT(st.st_mode)
            if stat.S_ISLNK(st.st_mode):
                found[os.path.relpath(path, os.fsencode(root))] = (kind, None, None, os.readlink(path))
                continue
            data = None
            if stat.S_ISREG(st.st_mode):
                with open(path, "rb") as f:
                    data = f.read()
            found[os.path.relpath(path, os.fsencode(root))] = (kind, stat.S_IMODE(st.st_mode), int(st.st_mtime), data)
    return found


def run_stub(sfx, ws, front_end, folder, mask):
    env = console_env(TZ=ZONE, WINDIR=ws / "win", TEMP=ws / "temp", XDG_DATA_HOME=ws / "xdg")
    env.pop("PACKLY_SFX_UI", None)
    env.update(dict(FRONT_ENDS)[front_end])
    old = os.umask(mask)
    try:
        result = subprocess.run([sfx, "-auto", folder], capture_output=True, stdin=subprocess.DEVNULL, env=env,
                                timeout=300)
    finally:
        os.umask(old)
    return result.returncode, result.stdout.decode("utf-8", "replace") + result.stderr.decode("utf-8", "replace")


class Members(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace("win", "temp", "xdg")

    def tearDown(self):
        self.ws.close()

    def build(self, archive, name="setup"):
        sfx = self.ws / name
        subprocess.run([BUILDER, archive, sfx], check=True, capture_output=True)
        return sfx

    def test_each_writer_as_unzip_makes_it(self):
        for label, make, unzip_reads_times in WRITERS:
            ws = self.ws / label.split()[0]
            os.makedirs(ws)
            src, archive = make_source(os.path.join(ws, "src")), os.path.join(ws, "a.zip")
            make(src, archive)
            sfx = self.build(archive, label.split()[0] + ".sfx")
            for mask in (0o022, 0o077):
                theirs = os.path.join(ws, "theirs-%o" % mask)
                old = os.umask(mask)
                try:
                    run(["unzip", "-q", "-o", archive, "-d", theirs], env=console_env(TZ=ZONE))
                finally:
                    os.umask(old)
                for front_end, _ in FRONT_ENDS:
                    with self.subTest(writer=label, umask="%03o" % mask, front_end=front_end):
                        ours = os.path.join(ws, "ours-%s-%o" % (front_end, mask))
                        status, text = run_stub(sfx, self.ws, front_end, ours, mask)
                        self.assertEqual(status, 0, text)
                        self.compare(tree(theirs), tree(ours), mask, unzip_reads_times)

    def compare(self, theirs, ours, mask, unzip_reads_times):
        self.assertEqual(sorted(ours), sorted(theirs))  # names as bytes, empty folders included
        for name, (kind, bits, moment, content) in theirs.items():
            with self.subTest(name=name):
                self.assertEqual(ours[name][0], kind)
                self.assertEqual(ours[name][3], content)  # contents, or a link's target
                if kind == stat.S_IFLNK:
                    continue
                self.assertEqual(ours[name][1], bits & ~mask)
                if unzip_reads_times:
                    self.assertEqual(ours[name][2], moment)
                else:
                    self.assertEqual(ours[name][2], FOLDER_MOMENT if kind == stat.S_IFDIR else MOMENT)
        self.assertFalse(any(bits & 0o7000 for _, bits, _, _ in ours.values() if bits is not None))

    def links_zip(self, members):
        """Members (name, target or None for a file) stored as Info-ZIP -y stores them."""
        path = self.ws / "links.zip"
        with zipfile.ZipFile(path, "w") as z:
            for name, target in members:
                info = zipfile.ZipInfo(name, (2020, 9, 13, 14, 26, 40))
                info.create_system = 3
                info.external_attr = ((stat.S_IFLNK | 0o777) if target is not None else (stat.S_IFREG | 0o644)) << 16
                z.writestr(info, target if target is not None else name.encode() + b"\n")
        return path

    def test_links_that_may_leave_the_folder_are_named_and_skipped(self):
        os.makedirs(self.ws / "secret")
        archive = self.links_zip([("abs", "/etc/passwd"), ("d/out", "../../secret"),
                                  ("d/climb", "x/../../../secret"), ("in", "d/kept.txt"), ("d/kept.txt", None)])
        sfx = self.build(archive)
        for front_end, _ in FRONT_ENDS:
            with self.subTest(front_end):
                out = self.ws / ("out-" + front_end)
                status, text = run_stub(sfx, self.ws, front_end, out, 0o022)
                self.assertEqual(status, 1, text)
                for name in ("abs", "d/out", "d/climb"):
                    if front_end == "console":  # the dialog's automatic mode shows no result box
                        self.assertIn("\nSkipped %s: link target may leave the folder\n" % name, text)
                    self.assertFalse(os.path.lexists(os.path.join(out, name)))
                self.assertEqual(os.readlink(os.path.join(out, "in")), "d/kept.txt")
                self.assertEqual(sorted(os.listdir(out)), ["d", "in"])
        self.assertEqual(os.listdir(self.ws / "secret"), [])

    def test_a_member_after_a_link_is_never_written_through_it(self):
        """Within one archive the builder refuses the pair, naming both; a
        link already in the folder (one an earlier run made, inside the
        folder or out of it) is not followed by a member written through its
        name: the member fails, the folder the link names stays empty."""
        refused = subprocess.run([BUILDER, self.links_zip([("sub", "in"), ("sub/x", None)]), self.ws / "refused"],
                                 capture_output=True, text=True)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("member sub and member sub/x cannot both be unzipped", refused.stderr)
        self.assertFalse(os.path.exists(self.ws / "refused"))
        sfx = self.build(self.links_zip([("sub/x", None), ("after.txt", None)]))
        for front_end, _ in FRONT_ENDS:
            for target in ("in", "../elsewhere"):
                with self.subTest(front_end=front_end, target=target):
                    out = self.ws / "out"
                    subprocess.run(["rm", "-rf", out, self.ws / "elsewhere"], check=True)
                    os.makedirs(os.path.join(out, "in"))
                    os.makedirs(self.ws / "elsewhere")
                    os.symlink(target, os.path.join(out, "sub"))
                    status, text = run_stub(sfx, self.ws, front_end, out, 0o022)
                    self.assertEqual(status, 1, text)
                    self.assertIn("Can't create output file: %s" % os.path.join(out, "sub/x").replace(
                        "/", "\\" if front_end == "console" else "/"), text)
                    self.assertEqual(os.listdir(os.path.join(out, "in")), [])
                    self.assertEqual(os.listdir(self.ws / "elsewhere"), [])
                    self.assertEqual(os.readlink(os.path.join(out, "sub")), target)

    def test_a_link_named_like_an_existing_folder(self):
        archive = self.links_zip([("dir", "target"), ("after.txt", None)])
        sfx = self.build(archive)
        for front_end, _ in FRONT_ENDS:
            with self.subTest(front_end):
                out = self.ws / ("out-" + front_end)
                os.makedirs(os.path.join(out, "dir"))
                status, text = run_stub(sfx, self.ws, front_end, out, 0o022)
                self.assertEqual(status, 1, text)
                self.assertIn("Can't create output file: ", text)
                self.assertTrue(os.path.isdir(os.path.join(out, "dir")) and not os.path.islink(os.path.join(out, "dir")))
                self.assertTrue(os.path.isfile(os.path.join(out, "after.txt")))

    def test_a_folder_entry_named_like_an_existing_file_fails_naming_it(self):
        """As unzip reports it: the file stays, no folder takes its place, and
        the run fails naming it."""
        path = self.ws / "folder.zip"
        with zipfile.ZipFile(path, "w") as z:
            z.writestr(zipfile.ZipInfo("taken/", (2020, 1, 1, 0, 0, 0)), b"")
            z.writestr(zipfile.ZipInfo("after.txt", (2020, 1, 1, 0, 0, 0)), b"after")
        sfx = self.build(path)
        for front_end, _ in FRONT_ENDS:
            with self.subTest(front_end):
                out = self.ws / ("out-" + front_end)
                os.makedirs(out)
                with open(os.path.join(out, "taken"), "wb") as f:
                    f.write(b"a file")
                status, text = run_stub(sfx, self.ws, front_end, out, 0o022)
                self.assertEqual(status, 1, text)
                shown = os.path.join(out, "taken").replace("/", "\\" if front_end == "console" else "/")
                self.assertIn("Could not create %s - aborting unzip operation" % shown, text)
                with open(os.path.join(out, "taken"), "rb") as f:
                    self.assertEqual(f.read(), b"a file")

    def test_folders_that_shut_out_their_owner_get_their_modes_and_times_last(self):
        """As an ordinary user: a folder whose entry takes away its owner's
        search bit still lets the folders below it get their times and
        modes, as unzip gives them, whatever the order of the entries."""
        entries = [("p/", 0o40600, (2001, 1, 1, 10, 0, 0)), ("p/c/", 0o40700, (2002, 2, 2, 10, 0, 0)),
                   ("p/c/f.txt", 0o100644, (2003, 3, 3, 10, 0, 0)), ("q/r/", 0o40755, (2004, 4, 4, 10, 0, 0)),
                   ("q/", 0o40500, (2005, 5, 5, 10, 0, 0))]
        archive = self.ws / "shut.zip"
        with zipfile.ZipFile(archive, "w") as z:
            for name, mode, moment in entries:
                info = zipfile.ZipInfo(name, moment)
                info.create_system = 3
                info.external_attr = mode << 16 | (0x10 if name.endswith("/") else 0)
                z.writestr(info, b"" if name.endswith("/") else b"inside\n")
        sfx = self.build(archive)
        os.chmod(self.ws.path, 0o777)
        nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        env = console_env(TZ=ZONE)
        old = os.umask(0o022)
        try:
            subprocess.run(nobody + ["unzip", "-q", "-d", self.ws / "theirs", archive], check=True, env=env)
            result = subprocess.run(nobody + [sfx, "-auto", self.ws / "ours"], capture_output=True,
                                    stdin=subprocess.DEVNULL, env=env, timeout=60)
        finally:
            os.umask(old)
        self.assertEqual(result.returncode, 0, result.stdout.decode())
        theirs, ours = tree(self.ws / "theirs"), tree(self.ws / "ours")
        self.assertEqual(theirs[b"p/c"][1], 0o700)
        self.assertLess(theirs[b"p/c"][2], 1100000000, "unzip gave p/c its time of 2002")
        self.assertEqual({k: v for k, v in ours.items() if k.startswith(b"p")},
                         {k: v for k, v in theirs.items() if k.startswith(b"p")})
        # unzip leaves a folder whose entry comes after its contents as the
        # run made it; its entry gives it its mode and time here.
        self.assertEqual(ours[b"q"][1], 0o500)
        self.assertGreater(ours[b"q"][2], ours[b"q/r"][2])
        self.assertLess(ours[b"q"][2], 1200000000)

    def test_an_archive_of_only_folders_makes_them(self):
        src = self.ws / "folders"
        for name in ("a/b", "c"):
            os.makedirs(os.path.join(src, name))
        archive = self.ws / "folders.zip"
        run(["zip", "-q", "-r", archive, "."], cwd=src)
        sfx = self.build(archive)
        for front_end, _ in FRONT_ENDS:
            with self.subTest(front_end):
                out = self.ws / ("out-" + front_end)
                status, text = run_stub(sfx, self.ws, front_end, out, 0o022)
                self.assertEqual(status, 0, text)
                self.assertEqual(sorted(tree(out)), [b"a", b"a/b", b"c"])

    def test_at_the_console_without_a_folder_the_root_entry_is_named_and_left_out(self):
        """"./" is the current folder, "/" the root: no folder to make there."""
        path = self.ws / "root.zip"
        with zipfile.ZipFile(path, "w") as z:
            for name in ("/", "./", "x/"):
                z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), b"")
        sfx = self.build(path)
        here = self.ws / "here"
        os.makedirs(here)
        result = subprocess.run([sfx], input=b"y", capture_output=True, cwd=here, env=console_env(), timeout=60)
        text = result.stdout.decode()
        self.assertEqual(result.returncode, 1, text)
        self.assertTrue(text.endswith("Unzip files? [Y|N] y\nSkipped /: not a name for a file\n"), text)
        self.assertEqual(os.listdir(here), ["x"])

    def test_the_console_names_a_link_when_it_is_made_and_nothing_for_a_folder(self):
        path = self.ws / "a.zip"
        with zipfile.ZipFile(path, "w") as z:
            z.writestr(zipfile.ZipInfo("folder/", (2020, 1, 1, 0, 0, 0)), b"")
            info = zipfile.ZipInfo("folder/link", (2020, 1, 1, 0, 0, 0))
            info.create_system = 3
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
            z.writestr(info, "../file.txt")
            z.writestr(zipfile.ZipInfo("file.txt", (2020, 1, 1, 0, 0, 0)), b"x" * 25000)
        sfx = self.build(path)
        status, text = run_stub(sfx, self.ws, "console", self.ws / "out", 0o022)
        self.assertEqual(status, 0, text)
        self.assertTrue(text.endswith("\nUnzipping file.txt..\nUnzipping link\n"), text)


if __name__ == "__main__":
    unittest.main()

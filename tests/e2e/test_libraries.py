"""What a run of the self-extractor loads. The window system's libraries
(SDL2, FreeType, fontconfig, libpng and all they pull in) are none of the
stub's own: a console run has none of them mapped when it asks its question,
whatever desktop the environment names; the dialog loads SDL2 only on a
desktop, the font and PNG libraries when it draws and saves; and a stub that
cannot find one of them still does what it can without it."""
import os
import re
import select
import shutil
import subprocess
import time
import unittest
import zipfile

from sfx import STUB, Workspace, build, console_env, file_tree, start_xvfb, unzip_into

SONAMES = ("libSDL2-2.0.so.0", "libfreetype.so.6", "libfontconfig.so.1", "libpng16.so.16")
FILES = {"readme.txt": b"Read me first.\n", "docs/guide.txt": b"a guide\n" * 500}


def shared_objects(path):
    """The real paths of the shared objects ldd says a file needs."""
    text = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    return {os.path.realpath(m) for m in re.findall(r"=> (/\S+)", text)}


def library_path(soname):
    text = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, check=True).stdout
    match = re.search(r"^\s*%s \(libc6,x86-64\) => (\S+)$" % re.escape(soname), text, re.MULTILINE)
    if not match:
        raise unittest.SkipTest("%s is not installed" % soname)
    return match.group(1)


# What a console run may map: the C and C++ runtimes, zlib, and the
# sanitizers' runtimes in a sanitized build.
RUNTIME = re.compile(r"^(ld-linux[-\w.]*|lib(c|m|z|dl|pthread|rt|stdc\+\+|gcc_s|asan|ubsan|lsan))\.so")


def window_system_files():
    """Every file of the four libraries and of what they pull in, but for the
    runtimes."""
    found = set()
    for soname in SONAMES:
        path = library_path(soname)
        found |= {os.path.realpath(path)} | shared_objects(path)
    return {path for path in found if not RUNTIME.match(os.path.basename(path))}


def mapped_files(pid):
    with open("/proc/%d/maps" % pid) as f:
        return {os.path.realpath(line.split(None, 5)[5].strip()) for line in f
                if len(line.split(None, 5)) == 6 and line.split(None, 5)[5].startswith("/")}


def loaded_names(log_prefix):
    """The objects LD_DEBUG=files reports loading, by the names asked for."""
    names = set()
    folder, stem = os.path.split(log_prefix)
    for name in os.listdir(folder):
        if name.startswith(stem + "."):
            with open(os.path.join(folder, name), errors="replace") as f:
                names |= set(re.findall(r"file=(\S+) \[", f.read()))
    return names


@unittest.skipUnless(shutil.which("ldd") and shutil.which("ldconfig") and shutil.which("readelf"),
                     "needs ldd, ldconfig and readelf")
class Libraries(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server, cls.display = start_xvfb() if shutil.which("Xvfb") else (None, None)

    @classmethod
    def tearDownClass(cls):
        if cls.server:
            cls.server.terminate()
            cls.server.wait()

    def setUp(self):
        self.ws = Workspace("win", "temp", "snaps", "runtime")
        self.zip = self.ws / "a.zip"
        with zipfile.ZipFile(self.zip, "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in FILES.items():
                z.writestr(name, data)
        unzip_into(self.zip, self.ws / "theirs")
        self.theirs = file_tree(self.ws / "theirs")
        self.sfx = build(self.zip, self.ws / "setup")

    def tearDown(self):
        self.ws.close()

    def env(self, desktop, **extra):
        """desktop: "none", "absent" (named, no server behind) or "xvfb"."""
        env = console_env(TZ="UTC", WINDIR=self.ws / "win", TEMP=self.ws / "temp")
        for name in ("PACKLY_SFX_UI", "PACKLY_SFX_DISPLAY", "PACKLY_SFX_ANSWERS", "PACKLY_SFX_SNAPSHOT_DIR",
                     "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR", "LD_DEBUG", "LD_DEBUG_OUTPUT"):
            env.pop(name, None)
        if desktop == "absent":
            env.update(DISPLAY=":251", WAYLAND_DISPLAY="wayland-9", XDG_RUNTIME_DIR=self.ws / "runtime")
        elif desktop == "xvfb":
            if not self.display:
                self.skipTest("needs Xvfb")
            env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def fresh(self, name):
        shutil.rmtree(self.ws / name, ignore_errors=True)
        return self.ws / name

    def console_run(self, sfx, env):
        """Runs the console, reading the process's maps while it waits for its
        answer: (status, standard output, standard error, mapped files)."""
        run = subprocess.Popen([sfx, self.fresh("out")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env, cwd=self.ws.path)
        shown = b""
        deadline = time.monotonic() + 60
        while b"[Y|N]" not in shown:
            ready, _, _ = select.select([run.stdout], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(run.stdout.fileno(), 4096) if ready else b""
            if not chunk:
                run.kill()
                run.communicate()
                self.fail("no question: %r" % shown)
            shown += chunk
        mapped = mapped_files(run.pid)
        out, err = run.communicate(b"y", timeout=60)
        return run.returncode, (shown + out).decode("utf-8", "replace"), err.decode("utf-8", "replace"), mapped

    def test_the_stub_needs_none_of_the_window_system(self):
        dynamic = subprocess.run(["readelf", "-d", STUB], capture_output=True, text=True, check=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+)\]", dynamic)
        self.assertIn("libc.so.6", needed)
        self.assertEqual([n for n in needed if n in SONAMES or re.match(r"lib(X|xcb|wayland|asound|pulse)", n)], [])

    def test_a_console_run_maps_none_of_it_when_it_asks(self):
        window_system = window_system_files()
        libc = {p for p in shared_objects(STUB) if "/libc.so" in p}
        # Columns: what the case shows; the desktop; further environment.
        cases = [("no desktop", "none", {}),
                 ("a desktop named that is not there", "absent", {}),
                 ("the console asked for on a desktop", "xvfb", {"PACKLY_SFX_UI": "console"}),
                 ("a desktop SDL is told not to use", "xvfb", {"SDL_VIDEODRIVER": "dummy"})]
        for label, desktop, extra in cases:
            with self.subTest(label):
                status, out, err, mapped = self.console_run(self.sfx, self.env(desktop, **extra))
                self.assertEqual(status, 0, out + err)
                self.assertEqual(err, "")
                self.assertTrue(libc & mapped, "the maps were read")
                self.assertEqual(sorted(window_system & mapped), [])
                self.assertEqual(file_tree(self.ws / "out"), self.theirs)

    def test_the_dialog_loads_what_it_uses(self):
        # Columns: what the case shows; environment; objects loaded; objects not loaded.
        cases = [("headless", self.env("none", PACKLY_SFX_DISPLAY="headless", PACKLY_SFX_SNAPSHOT_DIR=self.ws / "snaps"),
                  {"libfontconfig.so.1", "libfreetype.so.6", "libpng16.so.16"}, {"libSDL2-2.0.so.0"}),
                 ("on a desktop", self.env("xvfb"), {"libSDL2-2.0.so.0"}, set())]
        for label, env, loaded, not_loaded in cases:
            with self.subTest(label):
                log = self.ws / ("ld-" + label.replace(" ", "-"))
                env.update(LD_DEBUG="files", LD_DEBUG_OUTPUT=log)
                result = subprocess.run([self.sfx, "-AUTO", self.fresh("out")], env=env, capture_output=True,
                                        stdin=subprocess.DEVNULL, timeout=120)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(file_tree(self.ws / "out"), self.theirs)
                names = loaded_names(log)
                self.assertEqual(loaded - names, set())
                self.assertEqual(not_loaded & names, set())

    def without(self, soname):
        """A self-extractor whose stub asks for a library that is nowhere."""
        with open(STUB, "rb") as f:
            data = f.read()
        self.assertEqual(data.count(soname.encode()), 1, soname)
        stub = self.ws / ("stub-without-" + soname)
        with open(stub, "wb") as f:
            f.write(data.replace(soname.encode(), b"nil" + soname[3:].encode()))
        os.chmod(stub, 0o755)
        return build(self.zip, self.ws / ("setup-without-" + soname), "--stub", stub)

    def test_a_missing_library_leaves_what_works_without_it(self):
        # The window asked for without SDL fails with its message; left to
        # choose, the stub runs the console. The dialog draws with its own
        # font without FreeType, and runs without saving pictures without
        # libpng.
        sfx = self.without("libSDL2-2.0.so.0")
        result = subprocess.run([sfx, "-AUTO", self.fresh("out")], env=self.env("xvfb", PACKLY_SFX_UI="window"),
                                capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("PACKLY_SFX_UI=window, but no display can be opened for the dialog", result.stderr)
        self.assertIn("nilSDL2-2.0.so.0", result.stderr)
        self.assertFalse(os.path.exists(self.ws / "out"))
        status, out, err, _mapped = self.console_run(sfx, self.env("xvfb"))
        self.assertEqual((status, err), (0, ""))
        self.assertIn("Unzip files? [Y|N] y\n", out)
        self.assertEqual(file_tree(self.ws / "out"), self.theirs)
        for soname in ("libfreetype.so.6", "libpng16.so.16"):
            with self.subTest(soname):
                env = self.env("none", PACKLY_SFX_DISPLAY="headless", PACKLY_SFX_SNAPSHOT_DIR=self.ws / "snaps")
                result = subprocess.run([self.without(soname), "-AUTO", self.fresh("out")], env=env,
                                        capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(file_tree(self.ws / "out"), self.theirs)


if __name__ == "__main__":
    unittest.main()

"""What the dialog looks like, against reference pictures that were looked at
and kept in pictures/: at scale 1 and 2, an overwrite question for a
Japanese name, the caption and intro of a setup with a 70-character name,
and the meter at 49 % with a long name, drawn by the headless display; and
the dialog on a Wayland compositor (weston nested on Xvfb) with no X server
for the program, found on that desktop and compared with its picture.

Paths are relative to a folder of the test's own, so that no picture holds
anything that changes from run to run. The fonts are Debian's, fixed by the
packages; a picture may differ in a few pixels' shading (another FreeType
build), never in where things are. PACKLY_UPDATE_PICTURES=1 writes the
pictures anew, to be looked at before they are kept."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

import screens
from sfx import Workspace, build, start_xvfb

PICTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")
UPDATE = os.environ.get("PACKLY_UPDATE_PICTURES") == "1"
JAPANESE = "\u65e5\u672c\u8a9e\u306e\u8aac\u660e\u66f8.txt"
LONG_SETUP = "Ueberpruefung-" + "abcdefghij" * 5 + "-setup"
LONG_MEMBER = "a-member-with-a-name-far-too-long-for-the-bar-of-the-meter-" + "0123456789" * 8 + "-its-end.dat"
# Columns of a difference: how far a pixel's channel may be off before it
# counts, and how many such pixels a picture may have (the folder field's
# caret blinks on a desktop).
CHANNEL_SLACK = 24
PIXELS_ALLOWED = 40
# How much of the dialog may differ while it is only being looked for on the
# compositor's screen (drawn in part, the compositor's pointer over it).
FINDING_ALLOWED = 400


def differing(expected, actual):
    (w1, h1, a), (w2, h2, b) = expected, actual
    if (w1, h1) != (w2, h2):
        return w1 * h1
    count = 0
    for row_a, row_b in zip(a, b):
        for p, q in zip(row_a, row_b):
            if p != q and max(abs(((p >> s) & 255) - ((q >> s) & 255)) for s in (0, 8, 16)) > CHANNEL_SLACK:
                count += 1
    return count


FAILURES = os.path.join(os.environ.get("PACKLY_PICTURE_FAILURES", tempfile.gettempdir()), "packly-picture-failures")


def compare_with_kept(test, name, picture):
    """The picture against the one kept under that name; where they differ,
    the picture drawn is left in FAILURES."""
    path = os.path.join(PICTURES, name)
    if UPDATE:
        os.makedirs(PICTURES, exist_ok=True)
        screens.write_png(path, *picture)
        return
    with open(path, "rb") as f:
        expected = screens.read_png(f.read())
    wrong = differing(expected, picture)
    if wrong > PIXELS_ALLOWED:
        os.makedirs(FAILURES, exist_ok=True)
        screens.write_png(os.path.join(FAILURES, name), *picture)
    test.assertLessEqual(wrong, PIXELS_ALLOWED, "%s: %d pixels differ (the picture drawn is in %s)" %
                         (name, wrong, FAILURES))


class Pictures(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace("win", "temp", "snaps", "out")

    def tearDown(self):
        self.ws.close()

    def compare(self, name, picture):
        compare_with_kept(self, name, picture)

    def snapshots(self, sfx, scale, args=(), answers=None, **extra):
        snaps = self.ws / ("snaps%d" % scale)
        shutil.rmtree(snaps, ignore_errors=True)
        os.makedirs(snaps)
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "PACKLY_SFX_UI", "PACKLY_SFX_ANSWERS"):
            env.pop(name, None)
        env.update(PACKLY_SFX_DISPLAY="headless", PACKLY_SFX_SCALE=str(scale), PACKLY_SFX_SNAPSHOT_DIR=snaps,
                   TZ="UTC", WINDIR=self.ws / "win", TEMP="temp", **extra)
        if answers:
            env["PACKLY_SFX_ANSWERS"] = answers
        result = subprocess.run([sfx, *args], cwd=self.ws.path, env=env, capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=120)
        pictures = {}
        for name in sorted(os.listdir(snaps)):
            with open(os.path.join(snaps, name), "rb") as f:
                pictures[name] = screens.read_png(f.read())
        return result, pictures

    def archive(self, members):
        path = self.ws / "a.zip"
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in members:
                z.writestr(name, data)
        return path

    def test_an_overwrite_question_for_a_japanese_name(self):
        sfx = build(self.archive([(JAPANESE, b"new")]), self.ws / "setup")
        with open(os.path.join(self.ws / "out", JAPANESE), "wb") as f:
            f.write(b"old")
        for scale in (1, 2):
            with self.subTest(scale=scale):
                result, pictures = self.snapshots(sfx, scale, ["-AUTO", "out"], "no")
                self.assertIn(("> File out/%s already exists.  Overwrite file?" % JAPANESE).encode(), result.stderr)
                self.compare("japanese-question-%d.png" % scale, pictures["001-messagebox.png"])

    def test_the_caption_and_intro_of_a_setup_with_a_70_character_name(self):
        self.assertEqual(len(LONG_SETUP), 70)
        sfx = build(self.archive([("a.txt", b"a")]), self.ws / LONG_SETUP)
        for scale in (1, 2):
            with self.subTest(scale=scale):
                _result, pictures = self.snapshots(sfx, scale)
                self.compare("long-caption-%d.png" % scale, pictures["001-dialog-end.png"])

    def test_the_meter_at_49_percent_with_a_long_name(self):
        # The meter moves at each 65,536 bytes written: after the big member
        # it was last moved at 524,288 of 1,065,003, 49 %, when the question
        # about the next member opens.
        members = [(LONG_MEMBER, bytes(530000)), ("exists.txt", b"new"), ("filler.bin", bytes(535000))]
        sfx = build(self.archive(members), self.ws / "setup")
        for scale in (1, 2):
            with self.subTest(scale=scale):
                shutil.rmtree(self.ws / "out")
                os.makedirs(self.ws / "out")
                with open(self.ws / "out/exists.txt", "wb") as f:
                    f.write(b"old")
                _result, pictures = self.snapshots(sfx, scale, ["-AUTO", "out"], "cancel", PACKLY_SFX_METER="show")
                self.compare("meter-49-%d.png" % scale, pictures["001-messagebox.png"])


def _row_bytes(row):
    return b"".join(p.to_bytes(3, "big") for p in row)


def find_picture(screen, part, allowed):
    """Where `part` (width, height, rows) lies in `screen`, or None: found by
    its most varied row, then checked whole but for `allowed` pixels (a caret
    may blink, a pointer be over it)."""
    sw, sh, rows = screen
    pw, ph, prow = part
    lines = [_row_bytes(row) for row in rows]
    for key in sorted(range(ph), key=lambda i: -len(set(prow[i])))[:8]:
        wanted = _row_bytes(prow[key])
        for y in range(key, sh - ph + key + 1):
            at = lines[y].find(wanted)
            while at >= 0:
                if at % 3 == 0:
                    x, top = at // 3, y - key
                    candidate = (pw, ph, [r[x:x + pw] for r in rows[top:top + ph]])
                    if differing(part, candidate) <= allowed:
                        return x, top
                at = lines[y].find(wanted, at + 1)
    return None


def client_of(picture, backdrop, scale=1):
    """The inside of the dialog in a headless screen drawn at `scale` (what
    is not the backdrop, less its frame and caption, which show whether the
    desktop has given it the keyboard)."""
    w, h, rows = picture
    xs = [x for y in range(h) for x in range(w) if rows[y][x] != backdrop]
    ys = [y for y in range(h) for x in range(w) if rows[y][x] != backdrop]
    left, right = min(xs) + 6 * scale, max(xs) - 5 * scale
    top, bottom = min(ys) + 28 * scale, max(ys) - 5 * scale
    return right - left, bottom - top, [r[left:right] for r in rows[top:bottom]]


TOOLS = ("Xvfb", "weston", "xwd", "xdotool")


class WestonDesktop(unittest.TestCase):
    """The window backend on a Wayland compositor alone: the program is given
    WAYLAND_DISPLAY and no DISPLAY; the compositor shows its output, at
    SCALE pixels a unit, in a window of a private X server, which the test
    reads."""
    SCALE = 1
    OUTPUT = (1000, 760)  # the output's size in the compositor's units

    def setUp(self):
        self.ws = Workspace("win", "temp", "out", "snaps", "runtime")
        os.chmod(self.ws / "runtime", 0o700)
        width, height = (side * self.SCALE for side in self.OUTPUT)
        self.server, self.display = start_xvfb((max(1280, width), max(1024, height)))
        self.weston = subprocess.Popen(["weston", "--backend=x11-backend.so", "--socket=packly-wl",
                                        "--width=%d" % self.OUTPUT[0], "--height=%d" % self.OUTPUT[1],
                                        "--scale=%d" % self.SCALE, "--idle-time=0", "--use-pixman"],
                                       env=dict(os.environ, DISPLAY=self.display,
                                                XDG_RUNTIME_DIR=self.ws / "runtime"),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while not os.path.exists(self.ws / "runtime/packly-wl") and time.monotonic() < deadline:
            time.sleep(0.05)
        # Ready once its shell has drawn the desktop (the X server's own
        # screen is black).
        while time.monotonic() < deadline and self.screen()[2][40][40] == 0:
            time.sleep(0.1)
        if not os.path.exists(self.ws / "runtime/packly-wl") or self.screen()[2][40][40] == 0:
            self.tearDown()
            raise unittest.SkipTest("weston did not start")
        # The compositor draws its pointer over what is under it: the pointer
        # is put on the right end of its panel, where no window is placed.
        subprocess.run(["xdotool", "mousemove", str(width - 10), str(3 * self.SCALE)],
                       env=dict(os.environ, DISPLAY=self.display), check=True)
        time.sleep(0.5)

    def screen(self):
        shot = subprocess.run(["xwd", "-root", "-silent"], env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, check=True).stdout
        return screens.read_xwd(shot)

    def tearDown(self):
        self.weston.terminate()
        self.weston.wait()
        self.server.terminate()
        self.server.wait()
        self.ws.close()

    def start_dialog(self):
        """The program started on the compositor: (process, the dialog's
        inside as the compositor shows it once found there as the headless
        display draws it at SCALE, or None)."""
        zip_path = self.ws / "a.zip"
        with zipfile.ZipFile(zip_path, "w") as z:
            z.writestr("a.txt", b"a")
        sfx = build(zip_path, self.ws / "setup")
        env = dict(os.environ)
        for name in ("DISPLAY", "PACKLY_SFX_DISPLAY", "PACKLY_SFX_ANSWERS", "PACKLY_SFX_SCALE", "GDK_SCALE",
                     "SDL_VIDEODRIVER"):
            env.pop(name, None)
        env.update(XDG_RUNTIME_DIR=self.ws / "runtime", WAYLAND_DISPLAY="packly-wl", TZ="UTC",
                   WINDIR=self.ws / "win", TEMP="temp")
        headless_env = dict(env, PACKLY_SFX_DISPLAY="headless", PACKLY_SFX_SNAPSHOT_DIR=self.ws / "snaps",
                            PACKLY_SFX_SCALE=str(self.SCALE))
        subprocess.run([sfx], cwd=self.ws.path, env=headless_env, capture_output=True, stdin=subprocess.DEVNULL,
                       timeout=60)
        with open(self.ws / "snaps/001-dialog-end.png", "rb") as f:
            headless = screens.read_png(f.read())
        dialog = client_of(headless, headless[2][0][0], self.SCALE)

        run = subprocess.Popen([sfx], cwd=self.ws.path, env=dict(env, PACKLY_SFX_UI="window"),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        picture, last, screen = None, None, None
        deadline = time.monotonic() + 60
        # The picture is taken once two looks at the dialog agree: the
        # compositor has shown it whole and done with it.
        while picture is None and time.monotonic() < deadline and run.poll() is None:
            time.sleep(0.3)
            screen = self.screen()
            found = find_picture(screen, dialog, FINDING_ALLOWED * self.SCALE * self.SCALE)
            if found is None:
                last = None
                continue
            x, y = found
            look = (dialog[0], dialog[1], [r[x:x + dialog[0]] for r in screen[2][y:y + dialog[1]]])
            if last is not None and differing(last, look) <= PIXELS_ALLOWED * self.SCALE * self.SCALE:
                picture = look
            last = look
        if run.poll() is not None:
            self.fail(run.stderr.read())
        if picture is None and screen is not None:
            os.makedirs(FAILURES, exist_ok=True)
            screens.write_png(os.path.join(FAILURES, "weston-screen-%d.png" % self.SCALE), *screen)
        return run, picture


@unittest.skipUnless(all(shutil.which(t) for t in TOOLS), "needs Xvfb, weston, x11-apps and xdotool")
class OnWayland(WestonDesktop):
    PICTURE = "weston-dialog.png"

    def test_the_dialog_shows_and_works_with_no_x_server(self):
        run, picture = self.start_dialog()
        try:
            self.assertIsNotNone(picture, "the dialog is not on the compositor's screen as drawn at scale %d"
                                 % self.SCALE)
            compare_with_kept(self, self.PICTURE, picture)
            # It works: the compositor gave it the keyboard, and Escape is its
            # Close. (A pointer moved on the X server is not the compositor's.)
            subprocess.run(["xdotool", "key", "Escape"], env=dict(os.environ, DISPLAY=self.display), check=True)
            _out, errors = run.communicate(timeout=30)
        finally:
            if run.poll() is None:
                run.kill()
                run.communicate()
        self.assertEqual(run.returncode, 0)
        self.assertEqual(errors, b"")


class OnWaylandAtScale2(OnWayland):
    """An output of scale 2: the dialog is drawn at scale 2 once, pixel for
    pixel as the headless display draws it at that scale, neither stretched
    by the compositor from scale 1 nor scaled a second time."""
    SCALE = 2
    OUTPUT = (700, 520)
    PICTURE = "weston-dialog-2.png"


if __name__ == "__main__":
    unittest.main()

"""The dialog on a desktop, as a user meets it: on a private Xvfb server the
dialog and the message box over it are host windows of their own, titled in
UTF-8 and centred on the screen, the box kept above the dialog; the screen
shows exactly what the headless display draws for the same moment, with the
X server's own root around it instead of an imitation desktop, also with
the meter running from the start of the run; and a key pressed on the
desktop reaches the box."""
import os
import re
import shutil
import subprocess
import time
import unittest

import screens
from sfx import Workspace, build, start_xvfb

TITLE = "Packly Self-Extractor"
PROGRAM = "Caf\u00e9-setup"
SCREEN = (1280, 1024)
TOOLS = ("Xvfb", "xwininfo", "xprop", "xwd", "xdotool")


def top_windows(display):
    """The root's children, topmost first: (id, title, width, height, x, y)."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, check=True).stdout
    found = []
    for line in tree.splitlines():
        match = re.match(r'\s+(0x[0-9a-f]+) "(.*)": .*\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s', line + " ")
        if match:
            found.append((int(match.group(1), 16), match.group(2), *map(int, match.group(3, 4, 5, 6))))
    return found


def prop(display, window, name):
    return subprocess.run(["xprop", "-id", hex(window), name], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, check=True).stdout.strip()


@unittest.skipUnless(all(shutil.which(t) for t in TOOLS), "needs Xvfb, x11-utils, x11-apps and xdotool")
class Desktop(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        self.server, self.display = start_xvfb(SCREEN)
        src = self.ws / "src"
        os.makedirs(src)
        # Two bytes: a total this small never shows the meter, so the dialog
        # stands still while the question is open.
        with open(os.path.join(src, "exists.txt"), "wb") as f:
            f.write(b"ab")
        self.zip = self.ws / "a.zip"
        subprocess.run(["zip", "-q", "-X", self.zip, "exists.txt"], cwd=src, check=True)
        self.sfx = build(self.zip, self.ws / PROGRAM)
        self.out = self.ws / "out"
        os.makedirs(self.out)
        with open(os.path.join(self.out, "exists.txt"), "wb") as f:
            f.write(b"old")

    def tearDown(self):
        self.server.terminate()
        self.server.wait()
        self.ws.close()

    def env(self, **extra):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "PACKLY_SFX_UI", "PACKLY_SFX_DISPLAY", "PACKLY_SFX_ANSWERS",
                     "PACKLY_SFX_SNAPSHOT_DIR", "PACKLY_SFX_SCALE", "SDL_VIDEODRIVER"):
            env.pop(name, None)
        env.update(DISPLAY=self.display, TZ="UTC", WINDIR=self.ws / "win", TEMP=self.ws / "temp")
        env.update(extra)
        return env

    def headless_screen(self, scale, **extra):
        """The screen as the headless display draws it at that scale when the
        question opens."""
        snaps = self.ws / ("snaps%d" % scale)
        shutil.rmtree(snaps, ignore_errors=True)
        os.makedirs(snaps)
        subprocess.run([self.sfx, "-AUTO", self.out], env=self.env(PACKLY_SFX_DISPLAY="headless",
                                                                    PACKLY_SFX_ANSWERS="cancel",
                                                                    PACKLY_SFX_SCALE=str(scale),
                                                                    PACKLY_SFX_SNAPSHOT_DIR=snaps, **extra),
                       capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
        with open(os.path.join(snaps, "001-messagebox.png"), "rb") as f:
            return screens.read_png(f.read())

    def wait_for_windows(self, count):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            windows = [w for w in top_windows(self.display) if w[1].startswith(TITLE)]
            if len(windows) >= count:
                time.sleep(0.3)  # let the last refresh reach the server
                return [w for w in top_windows(self.display) if w[1].startswith(TITLE)]
            time.sleep(0.05)
        self.fail("the windows did not come: %r" % top_windows(self.display))

    def test_the_dialog_and_its_question_are_windows_of_their_own(self):
        # Columns: the scale the desktop is drawn at (1 from Xvfb's DPI; 2 as a
        # high-DPI desktop would have it). At 2 text is drawn at twice the
        # size, not enlarged: the headless picture at that scale is the same.
        for scale in (1, 2):
            with self.subTest(scale=scale):
                width, height, headless = self.headless_screen(scale)
                self.assertEqual((width, height), (640 * scale, 480 * scale))
                with open(os.path.join(self.out, "exists.txt"), "wb") as f:
                    f.write(b"old")
                self.check_windows(headless, scale)

    def test_the_meter_running_from_the_start_is_on_the_desktop(self):
        # The meter is shown as the run starts and moves as it goes; the
        # question about the second member stops the run at 49 %, and the
        # desktop shows the dialog with its meter as the headless display
        # draws it.
        src = self.ws / "src-meter"
        os.makedirs(src)
        for name, size in (("first.bin", 530000), ("exists.txt", 3), ("last.bin", 535000)):
            with open(os.path.join(src, name), "wb") as f:
                f.write(bytes(size) if size > 3 else b"new")
        meter_zip = self.ws / "meter.zip"
        subprocess.run(["zip", "-q", "-X", meter_zip, "first.bin", "exists.txt", "last.bin"], cwd=src, check=True)
        os.remove(self.sfx)
        self.sfx = build(meter_zip, self.ws / PROGRAM)
        _width, _height, headless = self.headless_screen(1, PACKLY_SFX_METER="show")
        os.remove(os.path.join(self.out, "first.bin"))
        self.check_windows(headless, 1, PACKLY_SFX_METER="show")

    def check_windows(self, headless, scale, **extra):
        if scale != 1:
            extra["PACKLY_SFX_SCALE"] = str(scale)
        run = subprocess.Popen([self.sfx, "-AUTO", self.out], env=self.env(PACKLY_SFX_UI="window", **extra),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        errors = b""
        try:
            box, dialog = self.wait_for_windows(2)[:2]
            # Topmost first: the question over the dialog.
            self.assertEqual(box[1], TITLE)
            self.assertEqual(dialog[1], "%s [%s]" % (TITLE, PROGRAM))
            self.assertIn('"%s [%s]"' % (TITLE, PROGRAM), prop(self.display, dialog[0], "_NET_WM_NAME"))
            self.assertIn(hex(dialog[0]), prop(self.display, box[0], "WM_TRANSIENT_FOR"))
            # Centred on the screen as the program centres them on its 640 x 480.
            origin = ((SCREEN[0] - 640 * scale) // 2, (SCREEN[1] - 480 * scale) // 2)
            for window in (dialog, box):
                _id, _title, w, h, x, y = window
                self.assertEqual((w % scale, h % scale), (0, 0), window)
                self.assertEqual((x, y), (origin[0] + (640 - w // scale) // 2 * scale,
                                          origin[1] + (480 - h // scale) // 2 * scale), window)

            shot = subprocess.run(["xwd", "-root", "-silent"], env=self.env(), capture_output=True,
                                  check=True).stdout
            _w, _h, root = screens.read_xwd(shot)
            left = min(dialog[4], box[4])
            top = min(dialog[5], box[5])
            right = max(dialog[4] + dialog[2], box[4] + box[2])
            bottom = max(dialog[5] + dialog[3], box[5] + box[3])
            differ = [(x, y) for y in range(top, bottom) for x in range(left, right)
                      if (dialog[4] <= x < dialog[4] + dialog[2] and dialog[5] <= y < dialog[5] + dialog[3] or
                          box[4] <= x < box[4] + box[2] and box[5] <= y < box[5] + box[3]) and
                      root[y][x] != headless[y - origin[1]][x - origin[0]]]
            if differ:
                screens.write_png(self.ws.path + "/../desktop-failure.png", SCREEN[0], SCREEN[1], root)
            self.assertEqual(differ[:5], [], "%d pixels differ from the headless picture" % len(differ))
            desktop = headless[0][0]
            around = [root[y][x] for y in (top - 3, bottom + 2) for x in range(left - 3, right + 3)]
            around += [root[y][x] for x in (left - 3, right + 2) for y in range(top - 3, bottom + 3)]
            self.assertNotIn(desktop, around, "the imitation desktop's colour around the windows")
            self.assertEqual(set(around), {root[0][0]}, "the server's root around the windows")

            # Escape on the desktop answers the question with Cancel: the file
            # stays and the run ends.
            subprocess.run(["xdotool", "key", "Escape"], env=self.env(), check=True)
            _out, errors = run.communicate(timeout=30)
        finally:
            if run.poll() is None:
                run.kill()
                run.communicate()
        with open(os.path.join(self.out, "exists.txt"), "rb") as f:
            self.assertEqual(f.read(), b"old")
        self.assertEqual(errors, b"")


if __name__ == "__main__":
    unittest.main()

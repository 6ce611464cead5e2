"""The console self-extractor as scripts, servers and containers meet it: an
answer or an error, switches where Linux users look for them, folders with
blanks, quotes and line ends on both front ends' command lines, file-size
limits and fatal signals that end in a message and the output gathered so
far."""
import fcntl
import os
import random
import re
import shutil
import signal
import subprocess
import time
import unittest
import zipfile

from sfx import Workspace, all_paths, build, console_env, file_tree, run_sfx, unzip_into
from test_window import parse_boxes, window_env

random.seed(5)
NOISE = bytes(random.getrandbits(8) for _ in range(30000))
F_SETPIPE_SZ = 1031
BANNER = "Packly Self-Extractor 1.0\nUnzips the archive carried in this file.\n\n"
QUESTION = "Unzip files? [Y|N] "
NO_ANSWER = ("No answer was given: standard input is closed or at its end.  To unzip from a script:  "
             "echo y | setup FOLDER  or  setup -auto FOLDER\n")
MEMBERS = {"a.txt": b"first\n", "sub/b.bin": NOISE, "c.txt": b"last\n"}


def small_zip(ws, members=MEMBERS, compression=zipfile.ZIP_DEFLATED):
    path = ws / "a.zip"
    with zipfile.ZipFile(path, "w", compression) as z:
        for name, data in members.items():
            z.writestr(name, data)
    return path


def dos(path):
    return path.replace("/", "\\")


class Answers(unittest.TestCase):
    """No key at all is no answer, and a script must be able to tell."""

    def setUp(self):
        self.ws = Workspace("cwd")
        self.sfx = build(small_zip(self.ws), self.ws / "setup")
        with open(self.sfx, "rb") as f:
            self.program = f.read()

    def tearDown(self):
        self.ws.close()

    def run_with_stdin(self, how, args):
        """Standard input at its end, /dev/null, closed, or open for writing only."""
        kwargs = {"input": b""} if how == "end of input" else {}
        if how == "/dev/null":
            kwargs["stdin"] = subprocess.DEVNULL
        if how == "write only":
            kwargs["stdin"] = open(self.ws / "sink", "wb")
        if how == "closed":
            kwargs["preexec_fn"] = lambda: os.close(0)
        result = subprocess.run([self.sfx, *args], capture_output=True, env=console_env(), cwd=self.ws / "cwd",
                                timeout=60, **kwargs)
        if "stdin" in kwargs and kwargs["stdin"] is not subprocess.DEVNULL:
            kwargs["stdin"].close()
        return result.returncode, result.stdout.decode()

    def test_no_key_is_an_error_that_says_how_to_answer(self):
        for how in ("end of input", "/dev/null", "closed", "write only"):
            with self.subTest(how):
                status, text = self.run_with_stdin(how, [self.ws / "out"])
                self.assertEqual(status, 1, text)
                self.assertEqual(text, BANNER + QUESTION + "\n" + NO_ANSWER)
                self.assertFalse(os.path.exists(self.ws / "out"))
                with open(self.sfx, "rb") as f:
                    self.assertEqual(f.read(), self.program, "the program's own file is no answer")

    def test_a_real_no_is_status_0_and_yes_from_a_pipe_unzips(self):
        status, text = run_sfx(self.sfx, answer=b"n", args=[self.ws / "out"])
        self.assertEqual((status, text), (0, BANNER + QUESTION + "n\n"))
        self.assertFalse(os.path.exists(self.ws / "out"))
        yes = subprocess.Popen(["yes"], stdout=subprocess.PIPE)
        result = subprocess.run([self.sfx, self.ws / "out"], stdin=yes.stdout, capture_output=True,
                                env=console_env(), timeout=60)
        yes.stdout.close()
        yes.wait()
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(sorted(file_tree(self.ws / "out")), sorted(MEMBERS))

    # With every standard descriptor closed, the files the program opens
    # (its own, the members) must not take their places.
    def test_closed_standard_descriptors_are_no_files_of_the_run(self):
        def close_all():
            for fd in (0, 1, 2):
                os.close(fd)
        result = subprocess.run([self.sfx, "-auto", self.ws / "out"], env=console_env(), preexec_fn=close_all,
                                timeout=60)
        self.assertEqual(result.returncode, 0)
        unzip_into(self.ws / "a.zip", self.ws / "theirs")
        self.assertEqual(file_tree(self.ws / "out"), file_tree(self.ws / "theirs"))
        with open(self.sfx, "rb") as f:
            self.assertEqual(f.read(), self.program)


class Switches(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace("cwd")
        self.sfx = build(small_zip(self.ws), self.ws / "setup", "--message", "Welcome.")

    def tearDown(self):
        self.ws.close()

    def run_in_cwd(self, args, answer=b""):
        before = all_paths(self.ws.path)
        result = subprocess.run([self.sfx, *args], input=answer, capture_output=True, env=console_env(),
                                cwd=self.ws / "cwd", timeout=60)
        return result.returncode, result.stdout.decode(), before

    def test_help_where_linux_users_look_for_it(self):
        for switch in ["-h", "-H", "--help", "--HELP", "/?", "/help", "?"]:
            with self.subTest(switch):
                status, text, before = self.run_in_cwd([switch])
                self.assertEqual(status, 0)
                # The about text and its line end first, then what the host adds.
                self.assertTrue(text.startswith("Packly Self-Extractor for DOS, version 1.0\n\n"
                                                "Unzips the archive carried in this file.\n"
                                                "Usage: PROGRAM [FOLDER]   unzips into FOLDER, or into the "
                                                "current folder.\n"), text)
                for part in ("-auto", "FOLDER", "/auto is a folder", "Exit status: 0", "\n             1",
                             "\n             2", "PACKLY_SFX_UI=console", "echo y | PROGRAM FOLDER"):
                    self.assertIn(part, text)
                self.assertNotIn("Unzip files?", text)
                self.assertTrue(text.endswith("\n"))
                self.assertEqual(all_paths(self.ws.path), before)

    def test_version(self):
        status, text, before = self.run_in_cwd(["--version"])
        self.assertEqual((status, text), (0, "Packly Self-Extractor 1.0\n"))
        self.assertEqual(all_paths(self.ws.path), before)

    def test_an_unknown_option_is_status_2_and_writes_nothing(self):
        # Columns: arguments; the option named.
        for args, option in [(["--helpme"], "--helpme"), (["--"], "--"), (["--auto", "out"], "--auto"),
                             (["-auto", "--out"], "--out"), (["--version=2"], "--version=2")]:
            with self.subTest(args):
                status, text, before = self.run_in_cwd(args, b"y")
                self.assertEqual(status, 2)
                self.assertEqual(text, "Unknown option: %s  (--help lists the options)\n" % option)
                self.assertEqual(all_paths(self.ws.path), before)

    def test_auto_unzips_without_the_question(self):
        lines = "Welcome.\nUnzipping a.txt\nUnzipping b.bin...\nUnzipping c.txt\n"
        # Columns: arguments; where the files go, below the workspace.
        for args, target in [(["-auto", self.ws / "out1"], "out1"), (["-AUTO"], "cwd"),
                             (["-Auto", "out2", "more"], "cwd/out2"), (["-auto", ""], "cwd")]:
            with self.subTest(args):
                shutil.rmtree(self.ws / "cwd")
                os.makedirs(self.ws / "cwd")
                status, text, _before = self.run_in_cwd(args)
                self.assertEqual(status, 0, text)
                self.assertEqual(text, BANNER + lines)
                self.assertEqual(sorted(file_tree(self.ws / target)), sorted(MEMBERS))

    def test_words_that_stay_folders(self):
        # /auto is an absolute path on the host: with drive C mapped to a
        # folder of the workspace, it is the folder auto there.
        env = console_env(PACKLY_SFX_DRIVE_C=self.ws / "root")
        os.makedirs(self.ws / "root")
        for args, target in [(["/auto"], "root/auto"), (["help"], "cwd/help"), (["-?"], "cwd/-?"),
                             (["-autox"], "cwd/-autox")]:
            with self.subTest(args):
                result = subprocess.run([self.sfx, *args], input=b"y", capture_output=True, env=env,
                                        cwd=self.ws / "cwd", timeout=60)
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertIn(QUESTION + "y\n", result.stdout.decode())
                self.assertEqual(sorted(file_tree(self.ws / target)), sorted(MEMBERS))


# Folder names that a Windows-style command line cannot all carry. Columns:
# label; the folder's last component; whether the dialog can be handed it.
FOLDERS = [
    ("blanks", "my  unzipped files ", True),
    ("a quote", 'a "b', False),
    ("a quote at the end", 'quoted"', False),
    ("a line end", "new\nline", False),
    ("a tab", "tab\there", False),
    ("an escape", "esc\x1b[31m", False),
    ("letters beyond ASCII", "gr\u00fcn \u00e9t\u00e9", True),
]


class CommandLineFolders(unittest.TestCase):
    """Any folder arrives exactly, at the console as an argument and in the
    dialog after -auto, or the dialog refuses it with one line and status 1."""

    def setUp(self):
        self.ws = Workspace("W", "win", "temp", "xdg")
        self.zip_path = small_zip(self.ws)
        self.sfx = build(self.zip_path, self.ws / "setup")
        unzip_into(self.zip_path, self.ws / "theirs")
        self.theirs = file_tree(self.ws / "theirs")

    def tearDown(self):
        self.ws.close()

    def assert_exactly_there(self, folder):
        self.assertEqual(os.listdir(self.ws / "W"), [os.path.basename(folder)])
        self.assertEqual(file_tree(folder), self.theirs)
        shutil.rmtree(folder)

    def test_the_console_takes_every_folder_as_it_stands(self):
        for label, name, _dialog in FOLDERS:
            for args in ([], ["-auto"]):
                with self.subTest(label, auto=bool(args)):
                    folder = os.path.join(self.ws / "W", name)
                    status, text = run_sfx(self.sfx, answer=b"y", args=[*args, folder])
                    self.assertEqual(status, 0, text)
                    self.assert_exactly_there(folder)

    def test_the_dialog_gets_every_folder_whole_or_refuses_it(self):
        env = window_env(self.ws)
        for label, name, dialog in FOLDERS:
            with self.subTest(label):
                folder = os.path.join(self.ws / "W", name)
                result = subprocess.run([self.sfx, "-auto", folder], capture_output=True, env=env,
                                        stdin=subprocess.DEVNULL, timeout=60)
                if dialog:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(parse_boxes(result.stderr.decode()), [])
                    self.assert_exactly_there(folder)
                else:
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr.decode(),
                                     "packly-sfx: argument 2 holds a double quote, a line end or another control "
                                     "character, which the dialog's command line cannot carry; nothing was "
                                     "unzipped (PACKLY_SFX_UI=console takes it as it stands)\n")
                    self.assertEqual(os.listdir(self.ws / "W"), [])
                    self.assertEqual(os.listdir(self.ws / "temp"), [])


def big_zip(ws, count, size):
    """Members that take the run a while to write: compressible, so that the
    archive stays small."""
    path = ws / "big.zip"
    block = b"".join(b"%08d block of a member that takes a while\n" % i for i in range(size // 44 + 1))[:size]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        for i in range(count):
            z.writestr("m%03d.bin" % i, block)
    return path


class LimitsAndSignals(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def test_a_file_size_limit_is_a_write_error_with_every_line_before_it(self):
        members = {"a.txt": b"first\n", "big.bin": NOISE * 100, "c.txt": b"never reached\n"}
        for compression in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED):
            with self.subTest(compression=compression):
                sfx = build(small_zip(self.ws, members, compression), self.ws / "setup")
                out = self.ws / ("out%d" % compression)
                result = subprocess.run(["prlimit", "--fsize=1000000", sfx, "-auto", out], capture_output=True,
                                        env=console_env(), timeout=120)
                text = result.stdout.decode()
                self.assertEqual(result.returncode, 1, text)
                message = "Error writing to %s.  Possible cause: disk full." % dos(os.path.join(out, "big.bin"))
                self.assertRegex(text, "^" + re.escape(BANNER + "Unzipping a.txt\nUnzipping big.bin") + r"\.+" +
                                 re.escape(message + "\n\n\n") + "$")
                with open(os.path.join(out, "big.bin"), "rb") as f:
                    partial = f.read()
                self.assertTrue(0 < len(partial) <= 1000000)
                self.assertEqual(partial, members["big.bin"][:len(partial)])
                self.assertEqual(sorted(os.listdir(out)), ["a.txt", "big.bin"])

    def run_until_signalled(self, sfx, sig, preexec=None):
        """Starts a run, waits for its first output and a little more (so
        that the console holds some of it), signals it; its status, all it
        wrote, and the members it made."""
        out = self.ws / "out"
        shutil.rmtree(out, ignore_errors=True)
        process = subprocess.Popen([sfx, "-auto", out], stdout=subprocess.PIPE, env=console_env(),
                                   preexec_fn=preexec)
        text = os.read(process.stdout.fileno(), 65536)
        time.sleep(0.03)
        process.send_signal(sig)
        text += process.stdout.read()
        process.wait(timeout=120)
        process.stdout.close()
        made = sorted(os.listdir(out)) if os.path.exists(out) else []
        return process.returncode, text.decode(), made

    def test_a_fatal_signal_writes_what_was_gathered_and_ends_with_its_status(self):
        sfx = build(big_zip(self.ws, 200, 1000000), self.ws / "setup")
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE):
            with self.subTest(sig=sig.name):
                status, text, made = self.run_until_signalled(sfx, sig)
                self.assertEqual(status, -sig)
                self.assertLess(len(made), 200, "the run was over before the signal came")
                named = re.findall(r"^Unzipping (m\d{3}\.bin)", text, re.MULTILINE)
                self.assertEqual(named, ["m%03d.bin" % i for i in range(len(named))])
                # A member's line follows its file's creation, so the signal may
                # fall between the two for the last one only.
                self.assertIn(len(named), (len(made), len(made) - 1), (named[-3:], made[-3:]))

    def one_big_member(self):
        """An archive of one member that takes the run a while to write, and
        that member's bytes."""
        block = b"".join(b"%09d of the member being written\n" % i for i in range(3000000))
        path = self.ws / "one.zip"
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
            z.writestr("big.bin", block)
        return build(path, self.ws / "setup-one"), block

    def wait_for_file(self, process, path, least=0):
        deadline = time.monotonic() + 60
        while not (os.path.exists(path) and os.path.getsize(path) >= least):
            self.assertIsNone(process.poll(), "the run ended before it wrote %s" % path)
            self.assertLess(time.monotonic(), deadline, "no %s after a minute" % path)
            time.sleep(0.001)

    def test_a_fatal_signal_leaves_every_byte_written_of_the_member_being_written(self):
        # Standard output is a pipe of one page that nobody reads until the
        # run stands still, held at a dot with some of the member gathered
        # (the file writes gather 128 KB). A dot follows the writes that took
        # the run past each 10,000 bytes, so the dots printed say how much
        # the file must hold at least, and one write of 2,048 bytes past the
        # next dot at most.
        sfx, member = self.one_big_member()
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(sig=sig.name):
                out = self.ws / ("out-" + sig.name)
                reader, writer = os.pipe()
                fcntl.fcntl(writer, F_SETPIPE_SZ, 4096)
                process = subprocess.Popen([sfx, "-auto", out], stdout=writer, env=console_env())
                os.close(writer)
                target = os.path.join(out, "big.bin")
                self.wait_until_it_stands_still(process, target)
                process.send_signal(sig)
                with os.fdopen(reader, "rb") as f:
                    text = f.read().decode()
                self.assertEqual(process.wait(timeout=120), -sig)
                self.assertRegex(text, r"^" + re.escape(BANNER + "Unzipping big.bin") + r"\.+$")
                dots = text.count(".", len(BANNER + "Unzipping big.bin"))
                with open(target, "rb") as f:
                    partial = f.read()
                self.assertLess(len(partial), len(member), "the member was written whole before the signal came")
                self.assertGreater(len(partial), dots * 10000, "bytes written before the signal are missing")
                self.assertLessEqual(len(partial), (dots + 1) * 10000 + 2048)
                self.assertTrue(partial == member[:len(partial)], "not a prefix of the member")

    def wait_until_it_stands_still(self, process, path):
        self.wait_for_file(process, path)
        size, still = -1, 0
        while still < 20:
            self.assertIsNone(process.poll(), "the run ended before it stood still")
            time.sleep(0.01)
            now = os.path.getsize(path)
            still = still + 1 if now == size else 0
            size = now

    def test_the_dialog_ended_by_a_signal_leaves_every_byte_written_of_the_member(self):
        # Stopped mid-member, the file holds what went to the host; resumed
        # into its signal's end, it gets what was gathered since. A stop that
        # comes during a host write of 128 KB takes effect when it is done,
        # with nothing gathered yet, and the run spends most of its time in
        # those writes (nine stops in ten here), so a run that found nothing
        # gathered is tried again, up to a hundred times.
        sfx, member = self.one_big_member()
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(sig=sig.name):
                for attempt in range(100):
                    out = self.ws / ("dialog-%s-%d" % (sig.name, attempt))
                    process = subprocess.Popen([sfx, "-auto", out], stdin=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL, env=window_env(self.ws))
                    target = os.path.join(out, "big.bin")
                    self.wait_for_file(process, target, least=300000)
                    time.sleep(0.003)  # not just after the host write that was seen
                    process.send_signal(signal.SIGSTOP)
                    time.sleep(0.01)
                    stopped = os.path.getsize(target)
                    process.send_signal(sig)
                    process.send_signal(signal.SIGCONT)
                    self.assertEqual(process.wait(timeout=120), -sig)
                    with open(target, "rb") as f:
                        partial = f.read()
                    self.assertLess(len(partial), len(member), "the member was written whole before the signal came")
                    self.assertTrue(partial == member[:len(partial)], "not a prefix of the member")
                    self.assertGreaterEqual(len(partial), stopped)
                    shutil.rmtree(out)
                    if len(partial) > stopped:
                        break
                self.assertGreater(len(partial), stopped, "what was gathered never reached the file")

    def test_a_closed_pipe_ends_the_run_as_a_pipe_does(self):
        sfx = build(big_zip(self.ws, 200, 1000000), self.ws / "setup")
        process = subprocess.Popen([sfx, "-auto", self.ws / "out"], stdout=subprocess.PIPE, env=console_env())
        self.assertTrue(os.read(process.stdout.fileno(), 100).startswith(b"Packly"))
        process.stdout.close()
        self.assertEqual(process.wait(timeout=120), -signal.SIGPIPE)
        self.assertLess(len(os.listdir(self.ws / "out")), 200)

    def test_a_signal_the_process_was_started_ignoring_stays_ignored(self):
        sfx = build(big_zip(self.ws, 60, 1000000), self.ws / "setup")
        status, text, made = self.run_until_signalled(sfx, signal.SIGHUP,
                                                      lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        self.assertEqual(status, 0, text[-200:])
        self.assertEqual(len(made), 60)


if __name__ == "__main__":
    unittest.main()

"""The programs the bench runs: our self-extractor in its front ends, the
peer extractors, the builder and a plain copy as its baseline, and the X
server the dialog runs on."""
import os
import re
import select
import shutil
import subprocess
import sys
import time

# The environment setting the dialog front end reads to show its meter from
# the start of a run ("show") or never ("hide"), so that the meter's cost can
# be measured apart from when the half-second tick happens to come.
METER_SETTING = "PACKLY_SFX_METER"


class Tool:
    """One way of producing an output from a shape. `argv(out)` is the
    command; `fresh_folder` says whether the tool needs its output folder to
    exist first; `peer` whether it competes for fastest peer, `floor`
    whether it is one of the floors (the least such a run can cost);
    `extracts` whether its tree is compared with unzip's."""

    def __init__(self, key, label, argv, env, stdin=os.devnull, fresh_folder=False, peer=False, floor=False,
                 extracts=True):
        self.key, self.label, self.argv, self.env = key, label, argv, env
        self.stdin, self.fresh_folder, self.peer, self.floor = stdin, fresh_folder, peer, floor
        self.extracts = extracts


def plain_environment():
    env = {k: v for k, v in os.environ.items() if not k.startswith("PACKLY_SFX_")}
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def resolve_wrapper(path):
    """p7zip installs `7z` as a shell script that execs the real program;
    run that program, so the peer is not charged for a shell."""
    try:
        with open(path, "rb") as f:
            head = f.read(512)
    except OSError:
        return path
    match = re.search(rb'^exec\s+(\S+)\s+"\$@"\s*$', head, re.M) if head.startswith(b"#!") else None
    return match.group(1).decode() if match and os.access(match.group(1), os.X_OK) else path


def version_of(argv, pattern):
    try:
        result = subprocess.run(argv, capture_output=True, text=True, timeout=20)
    except (OSError, subprocess.TimeoutExpired):
        return "?"
    match = re.search(pattern, result.stdout + result.stderr)
    return match.group(1) if match else "?"


class Peer:
    def __init__(self, key, program, command, version_argv, version_pattern, fresh_folder=False, what=""):
        self.key, self.program, self.command, self.what = key, program, command, what
        self.version_argv, self.version_pattern, self.fresh_folder = version_argv, version_pattern, fresh_folder


PEERS = [
    Peer("unzip", "unzip", lambda p, z, o: [p, "-o", "-q", z, "-d", o], ["-v"], r"UnZip (\S+)"),
    Peer("bsdtar", "bsdtar", lambda p, z, o: [p, "-x", "-f", z, "-C", o], ["--version"], r"bsdtar (\S+)",
         fresh_folder=True),
    Peer("7zz", "7zz", lambda p, z, o: [p, "x", "-y", "-bd", "-bso0", "-o" + o, z], [], r"7-Zip \(z\) (\S+)"),
    Peer("7z", "7z", lambda p, z, o: [p, "x", "-y", "-bd", "-bso0", "-o" + o, z], [], r"7-Zip \[64\] (\S+)"),
    Peer("python", sys.executable, lambda p, z, o: [p, "-m", "zipfile", "-e", z, o], ["--version"],
         r"Python (\S+)", what=" zipfile"),
]


def installed_peers():
    """(key, path, version) of each peer on this machine, and the keys of
    those that are not."""
    found, missing = [], []
    for peer in PEERS:
        path = shutil.which(peer.program)
        if not path:
            missing.append(peer.key)
            continue
        path = resolve_wrapper(os.path.realpath(path))
        found.append((peer, path, version_of([path, *peer.version_argv], peer.version_pattern)))
    return found, missing


def peer_tool(peer, path, version, zip_path):
    label = (peer.key if version == "?" else "%s %s" % (peer.key, version)) + peer.what
    return Tool(peer.key, label, lambda out: peer.command(path, zip_path, out), plain_environment(),
                fresh_folder=peer.fresh_folder, peer=True)


FLOOR_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor")


def build_floors(folder):
    """Compiles the floor programs into folder, linked statically so that
    no loader runs before them: returns name -> path of those that built,
    and the reason for any that did not."""
    compiler = shutil.which("cc") or shutil.which("gcc")
    if not compiler:
        return {}, "no C compiler (Debian package build-essential)"
    built, problems = {}, []
    for name, libraries in (("bare-unzip", ["-lz"]), ("hello", [])):
        source = os.path.join(FLOOR_SOURCES, name.replace("-", "_") + ".c")
        program = os.path.join(folder, name)
        result = subprocess.run([compiler, "-O2", "-static", source, "-o", program, *libraries],
                                capture_output=True, text=True)
        if result.returncode == 0:
            built[name] = program
        else:
            problems.append("%s: %s" % (name, (result.stderr.strip().splitlines() or ["?"])[-1]))
    return built, "; ".join(problems) or None


def floor_tools(programs, zip_path, shape_key):
    """The bare decoder on every shape, the static hello on the one-file
    archive, where start-up is all there is."""
    found = []
    if "bare-unzip" in programs:
        found.append(Tool("bare", "floor: bare zlib loop", lambda out: [programs["bare-unzip"], zip_path, out],
                          plain_environment(), floor=True))
    if "hello" in programs and shape_key == "tiny":
        found.append(Tool("hello", "floor: static hello", lambda out: [programs["hello"]], plain_environment(),
                          floor=True, extracts=False))
    return found


def console_tool(sfx, answer_file):
    env = plain_environment()
    env["PACKLY_SFX_UI"] = "console"
    return Tool("ours", "ours, console", lambda out: [sfx, out], env, stdin=answer_file)


def dialog_environment(scratch):
    env = plain_environment()
    for name, folder in (("WINDIR", "win"), ("TEMP", "temp")):
        env[name] = os.path.join(scratch, folder)
        os.makedirs(env[name], exist_ok=True)
    return env


def headless_tool(sfx, scratch):
    env = dialog_environment(scratch)
    env["PACKLY_SFX_DISPLAY"] = "headless"
    return Tool("headless", "ours, dialog headless", lambda out: [sfx, "-auto", out], env)


def xvfb_tool(sfx, scratch, display, meter):
    """The dialog on the X server; meter is "show", "hide" or None (as the
    dialog decides)."""
    env = dialog_environment(scratch)
    env["DISPLAY"] = display
    env["PACKLY_SFX_UI"] = "window"
    if meter:
        env[METER_SETTING] = meter
    key = "xvfb-" + (meter or "auto")
    label = "ours, dialog on Xvfb, " + {"show": "meter shown", "hide": "meter hidden", None: "meter as it comes"}[meter]
    return Tool(key, label, lambda out: [sfx, "-auto", out], env)


def weston_tool(sfx, scratch, compositor, meter):
    """The dialog on the Wayland compositor alone (no DISPLAY); meter is
    "show" or "hide"."""
    env = dialog_environment(scratch)
    env.update(WAYLAND_DISPLAY=compositor.socket, XDG_RUNTIME_DIR=compositor.runtime, PACKLY_SFX_UI="window")
    env[METER_SETTING] = meter
    label = "ours, dialog on weston, " + {"show": "meter shown", "hide": "meter hidden"}[meter]
    return Tool("weston-" + meter, label, lambda out: [sfx, "-auto", out], env)


def builder_tools(bin_dir, zip_path):
    builder = os.path.join(bin_dir, "packly-sfx-build")
    copy = shutil.which("cp")
    return [Tool("builder", "packly-sfx-build", lambda out: [builder, zip_path, out], plain_environment()),
            Tool("cp", "cp (the same bytes)", lambda out: [copy, zip_path, out], plain_environment(), peer=True)]


# Window managers the dialog rows run under when one is installed, as a
# desktop user's dialog does: the first found is started on the bench's
# X server.
WINDOW_MANAGERS = ["openbox", "xfwm4"]


def stop(process):
    """Ends a server the bench started: asked first, killed after 5 s."""
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Xvfb:
    """An X server of our own; it picks a free display number itself. With a
    window manager installed (WINDOW_MANAGERS), it runs one; `manager` names
    it, None without."""

    def __init__(self, log_path):
        self.log_path, self.process, self.display = log_path, None, None
        self.manager, self.manager_process = None, None

    def __enter__(self):
        program = shutil.which("Xvfb")
        if not program:
            raise OSError("Xvfb is not installed (Debian package xvfb)")
        reader, writer = os.pipe()
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([program, "-displayfd", str(writer), "-screen", "0", "1024x768x24",
                                             "-nolisten", "tcp", "-noreset"],
                                            pass_fds=(writer,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(writer)
        number = b""
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([reader], [], [], 15)
            chunk = os.read(reader, 16) if ready else b""
            if not chunk:
                os.close(reader)
                self.__exit__(None, None, None)
                raise OSError("Xvfb did not start; see " + self.log_path)
            number += chunk
        os.close(reader)
        self.display = ":" + number.decode().strip()
        self.start_window_manager()
        return self

    def start_window_manager(self):
        program = next((shutil.which(name) for name in WINDOW_MANAGERS if shutil.which(name)), None)
        if not program:
            return
        with open(self.log_path, "ab") as log:
            self.manager_process = subprocess.Popen([program], env=dict(os.environ, DISPLAY=self.display),
                                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.manager = os.path.basename(program)
        # It owns the screen once it has set its check window on the root.
        deadline = time.monotonic() + 10
        while shutil.which("xprop") and time.monotonic() < deadline and self.manager_process.poll() is None:
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True,
                                   env=dict(os.environ, DISPLAY=self.display))
            if "window id" in probe.stdout:
                return
            time.sleep(0.1)

    def __exit__(self, *exc):
        if self.manager_process and self.manager_process.poll() is None:
            self.manager_process.terminate()
            self.manager_process.wait()
        stop(self.process)
        return False


class Weston:
    """A Wayland compositor of our own, shown in a window of the bench's X
    server (its x11 backend, drawn without a GPU); `socket` and `runtime`
    are what a client is given."""

    def __init__(self, display, folder, log_path):
        self.display, self.runtime, self.log_path = display, os.path.join(folder, "runtime"), log_path
        self.socket, self.process = "packly-bench-wl", None

    def __enter__(self):
        program = shutil.which("weston")
        if not program:
            raise OSError("weston is not installed (Debian package weston)")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([program, "--backend=x11-backend.so", "--socket=" + self.socket,
                                             "--width=1000", "--height=740", "--idle-time=0", "--use-pixman"],
                                            env=dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime),
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        deadline = time.monotonic() + 15
        while not os.path.exists(os.path.join(self.runtime, self.socket)) and time.monotonic() < deadline:
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        if not os.path.exists(os.path.join(self.runtime, self.socket)):
            self.__exit__(None, None, None)
            raise OSError("weston did not start; see " + self.log_path)
        # Its shell and panel start after the socket.
        time.sleep(1)
        return self

    def __exit__(self, *exc):
        stop(self.process)
        return False

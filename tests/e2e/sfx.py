"""Helpers for end-to-end tests: make archives with real tools, build
self-extractors with our builder, run them as a user would."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

BIN = os.environ.get("PACKLY_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
STUB = os.path.join(BIN, "packly-sfx-stub")
BUILDER = os.path.join(BIN, "packly-sfx-build")

HEADER_CORRUPT = ("Packly Self-Extractor header corrupt.  Possible cause:  "
                  "bad disk or file transfer error")
END_DAMAGED = "ZIP is damaged or has been changed since it was created"


def console_env(**extra):
    env = dict(os.environ)
    env["PACKLY_SFX_UI"] = "console"
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.setdefault("TZ", "UTC")
    env.update(extra)
    return env


def build(zip_path, out_path, *options):
    result = subprocess.run([BUILDER, *options, zip_path, out_path], capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError("builder failed: " + result.stderr)
    return out_path


def run_sfx(sfx, answer=b"y\n", args=(), cwd=None, env=None, as_user=False):
    command = [sfx, *args]
    if as_user and os.geteuid() == 0:
        # An ordinary user, so that file permissions apply as they do for users.
        for base, dirs, files in os.walk(os.path.dirname(os.path.abspath(sfx))):
            for name in dirs:
                os.chmod(os.path.join(base, name), 0o777)
        os.chmod(os.path.dirname(os.path.abspath(sfx)), 0o777)
        command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *command]
    result = subprocess.run(command, input=answer, capture_output=True, cwd=cwd,
                            env=env or console_env(), timeout=600)
    return result.returncode, result.stdout.decode("utf-8", "replace")


def start_xvfb(screen=(1280, 1024)):
    """A private X server on a display number of its own choosing: (process, DISPLAY)."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % screen,
                               "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    deadline = time.monotonic() + 20
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.endswith(b"\n"):
        server.kill()
        raise unittest.SkipTest("Xvfb did not start")
    return server, ":" + number.decode().strip()


def unzip_into(zip_path, folder):
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["unzip", "-o", "-q", zip_path, "-d", folder], check=True, env=console_env())


def file_tree(root):
    """Every regular file under root: relative path -> (bytes, mtime)."""
    tree = {}
    for base, _dirs, files in os.walk(root):
        for name in files:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                tree[os.path.relpath(path, root)] = (f.read(), int(os.stat(path).st_mtime))
    return tree


def all_paths(root):
    found = []
    for base, dirs, files in os.walk(root):
        for name in dirs + files:
            found.append(os.path.relpath(os.path.join(base, name), root))
    return sorted(found)


def write_files(root, files):
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


class Workspace:
    def __init__(self, *folders):
        self.path = tempfile.mkdtemp(prefix="packly-e2e-")
        for folder in folders:
            os.makedirs(os.path.join(self.path, folder))

    def __truediv__(self, name):
        return os.path.join(self.path, name)

    def close(self):
        for base, dirs, _files in os.walk(self.path):
            for d in dirs:
                os.chmod(os.path.join(base, d), 0o755)
        shutil.rmtree(self.path, ignore_errors=True)

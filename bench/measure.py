"""Running one command the way the bench times it, and what a run needs
around it: a terminal to write to, the page cache dropped, the peak memory,
and a walk of the tree the run extracted.

Times are wall-clock from spawn to reaped exit. Peak memory comes from GNU
time's wait4 of its own child: a child spawned straight from this Python
process would inherit the interpreter's high-water mark at exec."""
import hashlib
import os
import shutil
import stat
import threading
import time

DROP_CACHES = "/proc/sys/vm/drop_caches"
GNU_TIME = "/usr/bin/time"


class Outcome:
    def __init__(self, seconds, user, system, status, peak_kib=None):
        self.seconds, self.user, self.system, self.status, self.peak_kib = seconds, user, system, status, peak_kib


class Terminal:
    """A pseudo-terminal whose far end is read and thrown away: programs that
    print progress write to a terminal, as they would for a user, and never
    stall on a full buffer."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.received = 0
        self.reader = threading.Thread(target=self.drain, daemon=True)
        self.reader.start()

    def drain(self):
        while True:
            try:
                data = os.read(self.master, 1 << 16)
            except OSError:
                return
            if not data:
                return
            self.received += len(data)

    def close(self):
        os.close(self.slave)
        self.reader.join(timeout=2)
        os.close(self.master)


class NullOutput:
    def __init__(self):
        self.slave = os.open(os.devnull, os.O_WRONLY)

    def close(self):
        os.close(self.slave)


def spawn_and_wait(argv, env, stdin_path, stdout_fd, stderr_path):
    actions = [(os.POSIX_SPAWN_OPEN, 0, stdin_path, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_DUP2, stdout_fd, 1),
               (os.POSIX_SPAWN_OPEN, 2, stderr_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.perf_counter() - start
    return Outcome(seconds, usage.ru_utime, usage.ru_stime, os.waitstatus_to_exitcode(status))


def gnu_time_available():
    try:
        with open(GNU_TIME, "rb") as f:
            return b"GNU" in f.read()
    except OSError:
        return False


def spawn_for_peak(argv, env, stdin_path, stdout_fd, stderr_path, report_path):
    """The run under GNU time; its times include GNU time's own start."""
    outcome = spawn_and_wait([GNU_TIME, "-f", "%M", "-o", report_path, *argv], env, stdin_path, stdout_fd, stderr_path)
    with open(report_path) as f:
        lines = f.read().split()
    outcome.peak_kib = int(lines[-1]) if lines and lines[-1].isdigit() else None
    return outcome


def cold_cache_available():
    if os.geteuid() != 0 or not os.access(DROP_CACHES, os.W_OK):
        return False
    try:
        drop_page_cache()
    except OSError:
        return False
    return True


def drop_page_cache():
    os.sync()
    with open(DROP_CACHES, "w") as f:
        f.write("3\n")


def remove(path):
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.unlink(path)


def file_digest(path):
    digest = hashlib.sha1()
    buffer = bytearray(1 << 20)
    view = memoryview(buffer)
    with open(path, "rb", buffering=0) as f:
        while True:
            count = f.readinto(buffer)
            if not count:
                return digest.hexdigest()
            digest.update(view[:count])


def tree_manifest(root):
    """Every entry under root that is not a folder: relative path -> size and
    SHA-1 for regular files, the file type for anything else."""
    found = {}
    for base, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(base, name)
            info = os.lstat(path)
            if stat.S_ISDIR(info.st_mode):
                continue
            relative = os.path.relpath(path, root)
            if stat.S_ISREG(info.st_mode):
                found[relative] = (info.st_size, file_digest(path))
            else:
                found[relative] = ("type", stat.S_IFMT(info.st_mode))
    return found


def manifest_difference(expected, found):
    """None when equal, else a short account of how they differ."""
    missing = sorted(set(expected) - set(found))
    extra = sorted(set(found) - set(expected))
    changed = sorted(name for name in set(expected) & set(found) if expected[name] != found[name])
    if not (missing or extra or changed):
        return None
    first = (missing + extra + changed)[0]
    return "%d missing, %d extra, %d different (first: %s)" % (len(missing), len(extra), len(changed), first)

#!/usr/bin/env python3
"""What showing the dialog's meter costs: the same run of the dialog, on a
private Xvfb server, with the meter shown and without it, alternating the
two, and the median times and their ratio printed (the console run of the
same archive for scale).

The meter is shown when, half a second into the run, less than a third of
the header's progress total is done, so a fast run would never show it. Both
runs are the same self-extractor with the total patched (and the prefix CRC
made anew): a thousand times the archive's size, so that the tick finds the
run in its first third and shows the meter, which is then repainted after
every 64 KB of output; and 1, so that the tick finds it past its third and
the status line names the members instead. The extraction is the same.
Processor time is printed beside wall time, and the best of the runs: they
stay steadier when other work shares the machine.

    bench/meter_cost.py [--runs N] [--megabytes M] [--work DIR]

Needs Xvfb (Debian package `xvfb`).
"""
import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "bin")
MAGIC = b"qjx\x01sfx\x02"


def compressible(size):
    line = b"".join(b"%08d the quick brown fox jumps over the lazy dog %d\n" % (i, i * 7919 % 1000)
                    for i in range(2000))
    out = bytearray()
    while len(out) < size:
        out += line
    return bytes(out[:size])


def build(work, megabytes):
    zip_path = os.path.join(work, "big.zip")
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr("big.txt", compressible(megabytes * 1024 * 1024))
    sfx = os.path.join(work, "setup")
    subprocess.run([os.path.join(BIN, "packly-sfx-build"), zip_path, sfx], check=True, stdout=subprocess.DEVNULL)
    return sfx


def with_total(sfx, total, name, work):
    """The same self-extractor with another progress total."""
    data = bytearray(open(sfx, "rb").read())
    at = data.find(MAGIC)
    zip_start = struct.unpack_from("<I", data, at + 12)[0]
    struct.pack_into("<I", data, at + 24, min(total, 0xFFFFFFFF))
    struct.pack_into("<I", data, at + 8, 0)
    struct.pack_into("<I", data, at + 8, zlib.crc32(bytes(data[:zip_start])) & 0xFFFFFFFF)
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, 0o755)
    return path


def start_xvfb():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def timed(command, env, stdin=None):
    """Wall time and the processor time the program used, in seconds."""
    start = time.perf_counter()
    child = subprocess.Popen(command, env=env, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL)
    if stdin:
        child.stdin.write(stdin)
        child.stdin.close()
    _pid, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit("%s ended with %d" % (command[0], child.returncode))
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime


def timed_dialog(sfx, out, display):
    shutil.rmtree(out, ignore_errors=True)
    env = dict(os.environ, DISPLAY=display, PACKLY_SFX_UI="window")
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("PACKLY_SFX_DISPLAY", None)
    return timed([sfx, "-AUTO", out], env)


def timed_console(sfx, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    return timed([sfx, out], dict(os.environ, PACKLY_SFX_UI="console"), stdin=b"y")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--megabytes", type=int, default=200)
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="packly-meter-", dir=args.work)
    server = None
    try:
        sfx = build(work, args.megabytes)
        meter = with_total(sfx, 1000 * args.megabytes * 1024 * 1024, "meter-setup", work)
        plain = with_total(sfx, 1, "plain-setup", work)
        server, display = start_xvfb()
        out = os.path.join(work, "out")
        times = {"meter shown": [], "no meter": [], "console": []}
        for _ in range(args.runs):
            times["meter shown"].append(timed_dialog(meter, out, display))
            times["no meter"].append(timed_dialog(plain, out, display))
            times["console"].append(timed_console(sfx, out))
        wall = {label: statistics.median(v[0] for v in values) for label, values in times.items()}
        cpu = {label: statistics.median(v[1] for v in values) for label, values in times.items()}
        best = {label: min(v[1] for v in values) for label, values in times.items()}
        for label in times:
            print("%-12s median %6.3f s wall, %6.3f s processor, best %6.3f s processor  (wall: %s)" %
                  (label, wall[label], cpu[label], best[label], ", ".join("%.3f" % v[0] for v in times[label])))
        print("meter shown / no meter: %.3f wall, %.3f processor, %.3f best processor" %
              (wall["meter shown"] / wall["no meter"], cpu["meter shown"] / cpu["no meter"],
               best["meter shown"] / best["no meter"]))
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Times console extraction of self-extractors against `unzip -o -q` of the
same ZIP into fresh folders on the same disk, alternating the two, and prints
the ratio of median times and the peak memory of each.

Cases: (a) one 200 MB compressible file deflated, (b) the same stored,
(c) 20,000 small files in 200 folders.

    bench/run.py [--runs N] [--scale FRACTION] [--work DIR]

Needs GNU time (Debian package `time`) for the peak memory.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "bin")


def compressible(size):
    line = b"".join(b"%08d the quick brown fox jumps over the lazy dog %d\n" % (i, i * 7919 % 1000)
                    for i in range(2000))
    out = bytearray()
    while len(out) < size:
        out += line
    return bytes(out[:size])


def make_inputs(work, scale):
    big = compressible(int(200 * 1024 * 1024 * scale))
    cases = {}
    for label, method in [("a: 200 MB deflated", zipfile.ZIP_DEFLATED), ("b: 200 MB stored", zipfile.ZIP_STORED)]:
        path = os.path.join(work, label[0] + ".zip")
        with zipfile.ZipFile(path, "w", method, compresslevel=6) as z:
            z.writestr("big.txt", big)
        cases[label] = path
    path = os.path.join(work, "c.zip")
    count = max(200, int(20000 * scale))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(count):
            z.writestr("folder%03d/file%05d.txt" % (i % 200, i), b"small file %d\n" % i * (1 + i % 40))
    cases["c: %d small files in 200 folders" % count] = path
    return cases


def timed(command, cwd, stdin=None):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, input=stdin, stdout=subprocess.DEVNULL, check=True,
                   env=dict(os.environ, PACKLY_SFX_UI="console"))
    return time.perf_counter() - start


def peak_of(command, cwd, stdin=None):
    """Peak resident memory in KB, as GNU time reports it (a small C program,
    so that the child's size before exec is not a Python interpreter's)."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M", *command], cwd=cwd, input=stdin,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True,
                            env=dict(os.environ, PACKLY_SFX_UI="console"))
    return int(result.stderr.decode().strip().splitlines()[-1])


def bench(label, zip_path, work, runs):
    sfx = os.path.join(work, "setup-" + os.path.basename(zip_path))
    subprocess.run([os.path.join(BIN, "packly-sfx-build"), zip_path, sfx], check=True)
    ours, theirs = [], []
    for run in range(runs):
        for tool in (["ours", "theirs"] if run % 2 == 0 else ["theirs", "ours"]):
            target = os.path.join(work, "out-%s-%d" % (tool, run))
            if tool == "ours":
                ours.append(timed([sfx, target], work, stdin=b"y"))
            else:
                theirs.append(timed(["unzip", "-o", "-q", zip_path, "-d", target], work))
            shutil.rmtree(target)
    peak_ours = peak_of([sfx, os.path.join(work, "peak-ours")], work, stdin=b"y")
    peak_theirs = peak_of(["unzip", "-o", "-q", zip_path, "-d", os.path.join(work, "peak-theirs")], work)
    shutil.rmtree(os.path.join(work, "peak-ours"))
    shutil.rmtree(os.path.join(work, "peak-theirs"))
    mo, mt = statistics.median(ours), statistics.median(theirs)
    print("%-36s ours %7.3f s  unzip %7.3f s  ratio %.2f  peak ours %6d KB  unzip %6d KB"
          % (label, mo, mt, mo / mt, peak_ours, peak_theirs))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="packly-bench-", dir=args.work)
    try:
        for label, path in make_inputs(work, args.scale).items():
            bench(label, path, work, args.runs)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

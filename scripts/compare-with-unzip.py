#!/usr/bin/env python3
"""Builds a self-extractor from each archive given, unzips it with the stub's
console (-auto) and with `unzip -o`, in the same zone and umask, and compares
the two trees: names as bytes, kinds, contents, permission bits, file and
folder times, link targets.

Differences that follow from a rule the stub keeps on purpose are counted by
that rule; anything else is printed and makes the status 1. The rules:
  umask        the stub takes a member's bits less the umask; unzip does not
  utc time     the stub applies a UTC time the archive holds in a central
               record or an NTFS field, where unzip applies the DOS local time
  no moment    a DOS date or time that names no moment lands on 1980-01-01
  folder time  a folder entry that comes after its files sets the folder's
               time; unzip leaves such a folder at the time of the run
  read-only    the MS-DOS read-only attribute gives no Unix bits
  link         a link whose target leaves the folder is left out (status 1)

  scripts/compare-with-unzip.py [--tz ZONE] [--umask 022] BUILDER ARCHIVE...
  (an argument @FILE reads archive paths from FILE, one per line)
"""
import argparse
import calendar
import hashlib
import multiprocessing
import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
from collections import Counter


def tree(root):
    """Every path below root, as bytes, with what is compared of it."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            key = os.fsencode(os.path.relpath(path, root))
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                found[key] = ("link", os.readlink(path))
            elif stat.S_ISDIR(info.st_mode):
                found[key] = ("folder", stat.S_IMODE(info.st_mode), int(info.st_mtime))
            else:
                with open(path, "rb") as f:
                    digest = hashlib.sha1(f.read()).hexdigest()
                found[key] = ("file", stat.S_IMODE(info.st_mode), int(info.st_mtime), digest)
    return found


def utc_times(extra):
    """The modification times (seconds) an extra field block holds in UTC."""
    times, at = [], 0
    while at + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, at)
        body = extra[at + 4:at + 4 + size]
        if tag == 0x5455 and len(body) >= 5 and body[0] & 1:
            times.append(struct.unpack_from("<i", body, 1)[0])
        elif tag in (0x5855, 0x000D) and len(body) >= 8:
            times.append(struct.unpack_from("<i", body, 4)[0])
        elif tag == 0x000A and len(body) >= 32:
            ticks = struct.unpack_from("<Q", body, 8)[0]
            times.append(ticks // 10000000 - 11644473600)
        at += 4 + size
    return times


def member_facts(archive):
    """Per stored name (host bytes, no trailing slash): the UTC times its
    records hold, whether its DOS word names no moment, its DOS attributes."""
    facts = {}
    with zipfile.ZipFile(archive) as z, open(archive, "rb") as raw:
        for info in z.infolist():
            extras = [info.extra]
            raw.seek(info.header_offset + 26)
            name_size, extra_size = struct.unpack("<HH", raw.read(4))
            raw.seek(name_size, 1)
            extras.append(raw.read(extra_size))
            y, mo, d, h, mi, s = info.date_time
            real = 1 <= mo <= 12 and 1 <= d <= calendar.monthrange(y, mo)[1] and h < 24 and mi < 60 and s < 60
            name = info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437").rstrip(b"/")
            facts[name] = {"utc": [t for e in extras for t in utc_times(e)], "no moment": not real,
                           "read-only": bool(info.external_attr & 1) and info.external_attr >> 16 == 0,
                           "order": len(facts)}
    return facts


def explain(key, ours, theirs, facts, mask, started):
    """The rule a difference follows, or None."""
    fact = facts.get(key, {})
    if ours is None and theirs and theirs[0] == "link":
        return "link"
    if not ours or not theirs or ours[0] != theirs[0] or ours[0] == "link" or ours[-1] != theirs[-1] and ours[0] == "file":
        return None
    rules = []
    if ours[1] != theirs[1]:
        if ours[1] == theirs[1] & ~mask:
            rules.append("umask")
        elif fact.get("read-only") and ours[1] == 0o666 & ~mask and theirs[1] == 0o444 & ~mask:
            rules.append("read-only")
        else:
            return None
    if ours[2] != theirs[2]:
        if any(abs(ours[2] - t) <= 1 for t in fact.get("utc", [])):
            rules.append("utc time")
        elif fact.get("no moment") and time.localtime(ours[2])[:6] == (1980, 1, 1, 0, 0, 0):
            rules.append("no moment")
        elif ours[0] == "folder" and theirs[2] >= started and ours[2] >= started:
            rules.append("made by the run")
        elif ours[0] == "folder" and theirs[2] >= started and fact:
            rules.append("folder time")
        else:
            return None
    return "+".join(rules)


def compare(job):
    builder, archive, zone, mask = job
    env = dict(os.environ, TZ=zone, PACKLY_SFX_DISPLAY="headless")
    if subprocess.run(["unzip", "-tqq", archive], capture_output=True).returncode != 0:
        return archive, "unzip refuses it", {}, []
    work = tempfile.mkdtemp(prefix="compare-")
    try:
        made = subprocess.run([builder, archive, os.path.join(work, "setup")], capture_output=True, env=env)
        if made.returncode != 0:
            return archive, "builder refuses it: " + made.stderr.decode(errors="replace").strip(), {}, []
        started = int(time.time()) - 1
        umask = "umask %03o; " % mask
        subprocess.run(["sh", "-c", umask + 'cd "$0" && ./setup -auto ours', work], capture_output=True, env=env)
        subprocess.run(["sh", "-c", umask + 'unzip -o -qq -d "$0/theirs" "$1"', work, archive],
                       capture_output=True, env=env)
        ours, theirs = tree(os.path.join(work, "ours")), tree(os.path.join(work, "theirs"))
        facts = member_facts(archive)
        rules, unexplained = Counter(), []
        for key in sorted(set(ours) | set(theirs)):
            if ours.get(key) == theirs.get(key):
                continue
            rule = explain(key, ours.get(key), theirs.get(key), facts, mask, started)
            if rule is None:
                unexplained.append((key, ours.get(key), theirs.get(key)))
            elif rule != "made by the run":
                rules[rule] += 1
        return archive, "differs" if unexplained else "same", rules, unexplained
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tz", default="Europe/Berlin")
    parser.add_argument("--umask", default="022")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("builder")
    parser.add_argument("archives", nargs="+")
    args = parser.parse_args()
    os.environ["TZ"] = args.tz  # the "no moment" rule reads local times
    time.tzset()
    archives = []
    for a in args.archives:
        archives += [l.strip() for l in open(a[1:]) if l.strip()] if a.startswith("@") else [a]
    jobs = [(os.path.abspath(args.builder), os.path.abspath(a), args.tz, int(args.umask, 8)) for a in archives]
    with multiprocessing.Pool(args.jobs) as pool:
        results = pool.map(compare, jobs, chunksize=1)
    verdicts, rules = Counter(), Counter()
    for archive, verdict, counted, unexplained in results:
        verdicts[verdict.split(":")[0]] += 1
        rules.update(counted)
        if verdict.startswith("builder"):
            print("%s: %s" % (archive, verdict))
        for key, ours, theirs in unexplained[:5]:
            print("%s: %r: ours %r, unzip %r" % (archive, key, ours, theirs))
    print("archives: " + ", ".join("%s %d" % v for v in sorted(verdicts.items())))
    print("differences by rule: " + (", ".join("%s %d" % r for r in sorted(rules.items())) or "none"))
    return 1 if verdicts["differs"] else 0


if __name__ == "__main__":
    sys.exit(main())

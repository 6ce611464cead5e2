"""Where the time goes (--where): for each tool on a shape, the system calls
of one run (strace -c, threads included) and the shared objects the dynamic
loader brought in (LD_DEBUG=files); for our console run also what is mapped
when it asks its question, before any extraction."""
import glob
import os
import re
import select
import shutil
import subprocess
import time

import report
import tools

GROUPS = [
    ("write calls", {"write", "writev", "pwrite64", "pwritev", "pwritev2"}),
    ("read calls", {"read", "readv", "pread64", "preadv", "preadv2"}),
    ("stat-like calls", {"stat", "lstat", "fstat", "newfstatat", "statx", "access", "faccessat", "faccessat2"}),
    ("opens", {"open", "openat", "openat2", "creat"}),
    ("mkdir", {"mkdir", "mkdirat"}),
]


def strace_counts(path):
    """syscall -> calls from an strace -c summary."""
    counts = {}
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and fields[3].isdigit() and fields[-1] != "total":
                counts[fields[-1]] = int(fields[3])
    return counts


def loaded_objects(prefix):
    names = set()
    for path in glob.glob(prefix + ".*"):
        with open(path, errors="replace") as f:
            names.update(re.findall(r"\bfile=(\S+) \[\d+\];\s+(?:needed|dynamically loaded) by", f.read()))
        os.unlink(path)
    return names


def wrapped(tool, key, prefix_argv, extra_env):
    env = dict(tool.env, **extra_env)
    return tools.Tool(tool.key + key, tool.label, lambda out: prefix_argv + tool.argv(out), env, tool.stdin,
                      tool.fresh_folder, tool.peer)


def explain(bench, label, tool_list, check):
    strace = shutil.which("strace")
    if not strace:
        return "Where the time goes, %s: strace is not installed (Debian package strace)." % label
    rows = []
    for tool in tool_list:
        summary = os.path.join(bench.scratch, "strace-" + tool.key)
        outcome, problem = bench.run(wrapped(tool, "-strace", [strace, "-f", "-c", "-o", summary, "--"], {}),
                                     False, check)
        if problem:
            rows.append([tool.label, "failed: " + problem] + ["–"] * (len(GROUPS) + 1))
            continue
        counts = strace_counts(summary)
        prefix = os.path.join(bench.scratch, "ld-debug")
        outcome, problem = bench.run(wrapped(tool, "-ld", [], {"LD_DEBUG": "files", "LD_DEBUG_OUTPUT": prefix}),
                                     False, check)
        objects = "–" if problem else str(len(loaded_objects(prefix)))
        rows.append([tool.label, "{:,}".format(sum(counts.values()))]
                    + ["{:,}".format(sum(counts.get(name, 0) for name in names)) for _, names in GROUPS] + [objects])
    header = ["tool", "system calls"] + [name for name, _ in GROUPS] + ["shared objects loaded"]
    return "Where the time goes, %s (one warm run each):\n\n%s" % (label, report.table(header, rows))


def at_the_question(console):
    """Starts the console run with nothing on standard input and looks at
    the process while it waits for the answer."""
    out = console.argv("/nonexistent-bench-folder")
    process = subprocess.Popen(out, env=console.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    seen = b""
    deadline = time.monotonic() + 10
    while b"[Y|N]" not in seen:
        ready, _, _ = select.select([process.stdout], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(process.stdout.fileno(), 4096) if ready else b""
        if not chunk:
            break
        seen += chunk
    try:
        with open("/proc/%d/maps" % process.pid) as f:
            mapped = sorted({line.split()[-1] for line in f if ".so" in line.split()[-1]})
        with open("/proc/%d/status" % process.pid) as f:
            resident = next((line.split(":", 1)[1].strip() for line in f if line.startswith("VmRSS")), "?")
    finally:
        process.communicate(b"N\n", timeout=10)
    names = ", ".join(os.path.basename(path) for path in mapped)
    return ("Our console at its question (\"Unzip files?\"): %d shared objects mapped, resident %s: %s."
            % (len(mapped), resident, names))

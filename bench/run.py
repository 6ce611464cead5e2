#!/usr/bin/env python3
"""Times our self-extractor against the peer ZIP extractors on five archive
shapes and prints the tables for the README's Speed section as Markdown on
standard output (progress goes to standard error).

    python3 bench/run.py [--quick] [--shapes text,stored,small,random,tiny]
        [--runs N] [--skip cold,dialog,builder,floor,PEER...] [--meter] [--where]
        [--work DIR] [--bin DIR] [--output terminal|null]

The shapes are made in a scratch folder: 200 MB of text deflated, the same
stored, 20,000 small files, 100 MB of random bytes deflated, one 100-byte
file (--quick: a tenth of each). Each becomes a self-extractor through
build/bin/packly-sfx-build. Our console run (PACKLY_SFX_UI=console, the
folder as argument, Y on standard input) and unzip, bsdtar, 7zz, 7z and
python's zipfile each extract the same archive into a fresh folder on the
same disk, with standard output on a terminal. The dialog in its headless
process mode (-auto FOLDER) is timed on the text shape, and the builder on
the largest archive against cp of the same bytes. Two floors, compiled here
from bench/floor/ and linked statically, show the least such a run can cost:
a bare decoder of the same members (zlib's raw inflate, 64 KB reads, one
write per MB, no CRC, no checks) on every shape, and a program that only
says hello on the one-file archive.

A first round runs every tool once under GNU time for its peak memory (max
RSS) and warms the cache; then rounds of timed runs, each round every tool
once, the next round in reverse order; then the same with the page cache
dropped before each run, where this process may (root, writable
/proc/sys/vm/drop_caches). Every run's tree is compared with unzip's (sizes
and SHA-1 of every file): a tool that fails or extracts anything else shows
"failed" and its reason, never a time. Tables give medians.

--meter also runs the dialog on an Xvfb of its own (under openbox or xfwm4
when one is installed) with the meter shown, as it comes and hidden, and on
weston (its x11 backend on that Xvfb, the program given no DISPLAY) shown
and hidden, against the console run in the same rounds; --where counts system calls (strace -c) and loaded shared objects.
--work keeps the shapes in DIR and reuses them on the next run.
"""
import argparse
import concurrent.futures
import datetime
import os
import platform
import shutil
import subprocess
import sys
import tempfile
import time

import measure
import report
import shapes
import tools
import where

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
START = time.monotonic()
SKIPPABLE = ["cold", "dialog", "builder", "floor"] + [peer.key for peer in tools.PEERS]


def log(text):
    print(text, file=sys.stderr, flush=True)


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    keys = [s.key for s in shapes.all_shapes(False)]
    parser.add_argument("--quick", action="store_true", help="shapes a tenth as large, one run each (a smoke check)")
    parser.add_argument("--shapes", default=",".join(keys), help="which shapes, of " + ",".join(keys))
    parser.add_argument("--runs", type=int, help="timed runs per tool, warm and cold each (default 3, --quick 1); "
                        "five times as many on shapes whose runs take under 0.1 s")
    parser.add_argument("--skip", default="", help="rows and peers to leave out, of " + ",".join(SKIPPABLE))
    parser.add_argument("--meter", action="store_true",
                        help="the dialog on Xvfb with the meter shown, as it comes and hidden, against the console")
    parser.add_argument("--where", action="store_true", help="system calls and shared objects of each tool (slow: strace)")
    parser.add_argument("--work", help="keep the shapes in this folder and reuse them")
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"), help="where packly-sfx-build is")
    parser.add_argument("--output", choices=["terminal", "null"], default="terminal",
                        help="standard output of the runs: a pseudo-terminal (default) or /dev/null")
    args = parser.parse_args()
    args.shapes = [key for key in args.shapes.split(",") if key]
    args.skip = {key for key in args.skip.split(",") if key}
    for key in args.shapes:
        if key not in keys:
            parser.error("unknown shape %r" % key)
    for key in args.skip:
        if key not in SKIPPABLE:
            parser.error("unknown row or peer %r" % key)
    if args.runs is None:
        args.runs = 1 if args.quick else 3
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    return args


class Bench:
    """What every measurement shares: the scratch folder, where standard
    output goes, the answer to the console's question, and whether peak
    memory and cold runs can be had."""

    def __init__(self, args, scratch):
        self.args, self.scratch = args, scratch
        self.output = measure.Terminal() if args.output == "terminal" else measure.NullOutput()
        self.answer = os.path.join(scratch, "answer-yes")
        with open(self.answer, "w") as f:
            f.write("Y\n")
        self.peak = measure.gnu_time_available()
        self.cold = "cold" not in args.skip and measure.cold_cache_available()
        self.meter_note = None
        self.floors, self.floor_note = ({}, "left out") if "floor" in args.skip else tools.build_floors(scratch)

    def run(self, tool, cold, check, under_time=False):
        """One run into a fresh output; returns the outcome and the problem
        found, if any."""
        out = os.path.join(self.scratch, "out-" + tool.key)
        measure.remove(out)
        if tool.fresh_folder:
            os.makedirs(out)
        if cold:
            measure.drop_page_cache()
        else:
            os.sync()
        errors = os.path.join(self.scratch, "stderr-" + tool.key)
        argv = tool.argv(out)
        try:
            if under_time:
                outcome = measure.spawn_for_peak(argv, tool.env, tool.stdin, self.output.slave, errors,
                                                 os.path.join(self.scratch, "peak"))
            else:
                outcome = measure.spawn_and_wait(argv, tool.env, tool.stdin, self.output.slave, errors)
        except OSError as error:
            return None, "cannot run %s: %s" % (argv[0], error)
        if outcome.status != 0:
            problem = "exit status %d%s" % (outcome.status, last_line_of(errors))
        else:
            problem = check(tool, out) if check and tool.extracts else None
        measure.remove(out)
        return outcome, problem

    def contest(self, label, tool_list, check):
        """Every tool of the list, alternating, warm and then cold. Our own
        runs are checked every time, a peer's or a floor's on its first run."""
        records = {tool.key: report.Record(tool) for tool in tool_list}
        slowest = 0.0
        for tool in tool_list:
            outcome, problem = self.run(tool, False, check, under_time=self.peak)
            record = records[tool.key]
            record.problem = problem
            if outcome:
                record.peak_kib = outcome.peak_kib
                slowest = max(slowest, outcome.seconds)
        runs = self.args.runs * (5 if slowest < 0.1 else 1)
        for phase in ["warm"] + (["cold"] if self.cold else []):
            for round_number in range(runs):
                log("  %s: %s round %d of %d (%.0f s)" % (label, phase, round_number + 1, runs, time.monotonic() - START))
                order = tool_list if round_number % 2 == 0 else tool_list[::-1]
                for tool in order:
                    record = records[tool.key]
                    if record.problem:
                        continue
                    mine = not (tool.peer or tool.floor)
                    outcome, record.problem = self.run(tool, phase == "cold", check if mine else None)
                    if not record.problem:
                        getattr(record, phase).append(outcome.seconds)
                        if phase == "warm":
                            record.system.append(outcome.system)
        return report.ShapeResult(label, records, runs)

    def close(self):
        self.output.close()


def last_line_of(path):
    try:
        with open(path, errors="replace") as f:
            lines = [line.strip() for line in f if line.strip()]
    except OSError:
        return ""
    return ": " + lines[-1][:200] if lines else ""


def tree_check(reference):
    def check(tool, out):
        difference = measure.manifest_difference(reference, measure.tree_manifest(out))
        return difference and "extracted a different tree than unzip: " + difference
    return check


def make_shapes(selected, folder):
    """Makes the ZIPs not already in folder, in parallel (zlib lets go of
    the interpreter while it compresses); returns shape -> path."""
    paths = {shape.key: os.path.join(folder, shape.file_name()) for shape in selected}
    wanted = [shape for shape in selected if not os.path.exists(paths[shape.key])]
    if wanted:
        log("making " + ", ".join(shape.label for shape in wanted))
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for future in [pool.submit(shape.make, paths[shape.key]) for shape in wanted]:
                future.result()
        shapes.cached_text_bytes.cache_clear()
    return paths


def build_sfx(bin_dir, zip_path, sfx):
    result = subprocess.run([os.path.join(bin_dir, "packly-sfx-build"), zip_path, sfx], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("packly-sfx-build failed on %s: %s" % (zip_path, result.stderr.strip()))


def unzip_reference(zip_path, folder):
    measure.remove(folder)
    subprocess.run(["unzip", "-o", "-q", zip_path, "-d", folder], check=True, stdout=subprocess.DEVNULL)
    manifest = measure.tree_manifest(folder)
    measure.remove(folder)
    return manifest


def machine_line(scratch):
    model = "?"
    try:
        with open("/proc/cpuinfo") as f:
            model = next((line.split(":", 1)[1].strip() for line in f if line.startswith("model name")), "?")
    except OSError:
        pass
    memory = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 1024 ** 3
    fs = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", scratch], capture_output=True, text=True).stdout.strip()
    return "%s, %d cores, %.0f GB memory, Linux %s, %s" % (model, os.cpu_count(), memory, platform.release(), fs or "?")


def notes(bench, peers, missing, results, floor_kib):
    runs = bench.args.runs
    lines = ["Measured %s on %s." % (datetime.date.today().isoformat(), machine_line(bench.scratch)),
             "Medians of %d timed run%s per tool and phase (%d on shapes whose runs take under 0.1 s), "
             "each round every tool once, the next in reverse order; standard output %s."
             % (runs, "" if runs == 1 else "s", runs * 5,
                "a terminal" if bench.args.output == "terminal" else "/dev/null"),
             "Peers: " + ", ".join("%s %s%s" % (peer.key, version, peer.what) for peer, _, version in peers) + "."]
    if missing:
        lines.append("Not installed: " + ", ".join(missing) + ".")
    if not bench.cold:
        lines.append("cold: " + ("left out." if "cold" in bench.args.skip else "not available (needs root and a "
                                 "writable /proc/sys/vm/drop_caches)."))
    if bench.peak:
        lines.append("Peak memory is the max RSS through GNU time, where an empty program (/bin/true) measures %s; "
                     "1 MB = 1,048,576 bytes." % report.memory_text(floor_kib))
    else:
        lines.append("Peak memory: not available (install GNU time, Debian package time).")
    lines.append("Floors, linked statically: bare (bench/floor/bare_unzip.c: zlib's raw inflate with 64 KB reads and "
                 "one write per MB, no CRC, no checks) on every shape; hello (bench/floor/hello.c) on the one-file "
                 "archive. The floor column is the faster of those that ran.")
    if bench.floor_note:
        lines.append("Floors not built: %s." % bench.floor_note)
    lines.append("Every run of ours and the first of each peer and floor was compared with unzip's tree "
                 "(size and SHA-1 of every file; hello extracts nothing and is not compared).")
    lines += report.problems(results)
    return lines


def main():
    args = parse_arguments()
    if not os.path.exists(os.path.join(args.bin, "packly-sfx-build")):
        raise SystemExit("no packly-sfx-build in %s; build first (scripts/build.sh)" % args.bin)
    if not shutil.which("unzip"):
        raise SystemExit("unzip is needed for the reference trees (Debian package unzip)")
    if args.work:
        os.makedirs(args.work, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="packly-bench-", dir=args.work)
    keep = os.path.abspath(args.work) if args.work else scratch
    bench = Bench(args, scratch)
    try:
        run_all(bench, keep)
    finally:
        bench.close()
        shutil.rmtree(scratch, ignore_errors=True)


def run_all(bench, keep):
    args = bench.args
    selected = [shape for shape in shapes.all_shapes(args.quick) if shape.key in args.shapes]
    zips = make_shapes(selected, keep)
    peers, missing = tools.installed_peers()
    peers = [entry for entry in peers if entry[0].key not in args.skip]
    floor_kib = None
    if bench.peak:
        floor = tools.Tool("floor", "/bin/true", lambda out: ["/bin/true"], tools.plain_environment())
        floor_kib = bench.run(floor, False, lambda tool, out: None, under_time=True)[0].peak_kib
    results, builder_result, meter_result, anatomy = [], None, None, []
    for shape in selected:
        zip_path = zips[shape.key]
        sfx = os.path.join(bench.scratch, "setup-" + shape.key)
        log("%s: building and unzipping the reference" % shape.label)
        build_sfx(args.bin, zip_path, sfx)
        reference = unzip_reference(zip_path, os.path.join(bench.scratch, "reference"))
        tool_list = [tools.console_tool(sfx, bench.answer)]
        if shape.key == "text" and "dialog" not in args.skip:
            tool_list.append(tools.headless_tool(sfx, bench.scratch))
        tool_list += [tools.peer_tool(peer, path, version, zip_path) for peer, path, version in peers]
        tool_list += tools.floor_tools(bench.floors, zip_path, shape.key)
        results.append(bench.contest(shape.label, tool_list, tree_check(reference)))
        if args.meter and shape.key == "text":
            meter_result = measure_meter(bench, shape, sfx, reference)
        if args.where:
            anatomy.append(where.explain(bench, shape.label, tool_list, tree_check(reference)))
    if args.where and selected:
        anatomy.append(where.at_the_question(tools.console_tool(sfx, bench.answer)))
    if "builder" not in args.skip and selected:
        largest = max(selected, key=lambda s: os.path.getsize(zips[s.key]))
        builder_result = measure_builder(bench, largest, zips[largest.key])
    print_report(bench, peers, missing, results, builder_result, meter_result, floor_kib, anatomy)


def measure_builder(bench, shape, zip_path):
    first = os.path.join(bench.scratch, "builder-first")
    build_sfx(bench.args.bin, zip_path, first)
    built, copied = measure.file_digest(first), measure.file_digest(zip_path)
    os.unlink(first)
    builder, copy = tools.builder_tools(bench.args.bin, zip_path)
    log("builder on %s" % shape.label)

    def check(tool, out):
        if measure.file_digest(out) == (built if tool is builder else copied):
            return None
        return "wrote other bytes than " + ("the first build" if tool is builder else "the ZIP")
    return bench.contest("%s (%.0f MB ZIP)" % (shape.label, os.path.getsize(zip_path) / shapes.MIB), [builder, copy],
                         check)


def measure_meter(bench, shape, sfx, reference):
    """The dialog on an X server (under a window manager when one is
    installed), the meter shown, as it comes and hidden, and on a Wayland
    compositor, shown and hidden, against the console run of the same
    archive in the same rounds."""
    try:
        with tools.Xvfb(os.path.join(bench.scratch, "xvfb.log")) as server:
            tool_list = [tools.console_tool(sfx, bench.answer)]
            tool_list += [tools.xvfb_tool(sfx, bench.scratch, server.display, meter) for meter in ("show", None, "hide")]
            label = shape.label + " on Xvfb" + (" under " + server.manager if server.manager else "")
            try:
                with tools.Weston(server.display, bench.scratch, os.path.join(bench.scratch, "weston.log")) as weston:
                    tool_list += [tools.weston_tool(sfx, bench.scratch, weston, meter) for meter in ("show", "hide")]
                    return bench.contest(label + " and on weston", tool_list, tree_check(reference))
            except OSError as error:
                bench.meter_note = "The weston rows could not run: %s." % error
            return bench.contest(label, tool_list, tree_check(reference))
    except OSError as error:
        bench.meter_note = "The Xvfb rows could not run: %s." % error
        return None


def print_report(bench, peers, missing, results, builder_result, meter_result, floor_kib, anatomy):
    everything = results + [r for r in (builder_result, meter_result) if r]
    parts = ["\n".join(notes(bench, peers, missing, everything, floor_kib)),
             report.speed_table(results, bench.cold),
             "Median time of every tool%s:\n\n" % (" (warm / cold)" if bench.cold else "")
             + report.medians_table(results, bench.cold),
             "Peak memory:\n\n" + report.memory_table(results),
             "System CPU time (warm median):\n\n" + report.system_table(results)]
    if builder_result:
        parts.append("Builder:\n\n" + report.builder_table(builder_result, bench.cold))
    if meter_result or bench.meter_note:
        text = "Dialog, %s:" % (meter_result.label if meter_result else "on Xvfb")
        if bench.meter_note:
            text += " " + bench.meter_note
        if meter_result:
            text += "\n\n" + report.meter_table(meter_result, bench.cold)
        parts.append(text)
    parts += anatomy
    print("\n\n".join(part for part in parts if part))
    log("done in %.0f s" % (time.monotonic() - START))


if __name__ == "__main__":
    main()

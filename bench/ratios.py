#!/usr/bin/env python3
"""Runs the benchmark executables and prints, per job, the library's time over its peers'.

Benchmarks are named "<job>/<implementation>[/<args>...]". Implementations named "vela" or
"vela_<variant>" are the library's; every other name is a peer. Each benchmark's time is the
median of its repetitions. For each library entry the ratio is its time divided by the fastest
peer's time for the same job and arguments (1.00 or less: as fast as the best peer or faster),
followed by its ratio to each other peer of the job. Every benchmark is reported: jobs without
a library entry or without peers are listed with their times, and benchmarks whose names do not
follow the scheme are listed at the end.

Usage: bench/ratios.py [--build DIR] [--filter REGEX] [--repetitions N] [--json FILE...]
  --build DIR      build directory whose bench/ holds bench_NAME for each bench/NAME_bench.cpp
                   (default: build)
  --filter REGEX   passed to each executable as --benchmark_filter
  --repetitions N  runs each benchmark N times and compares the medians (default 1)
  --json FILE...   read results saved with --benchmark_format=json instead of running
"""
import argparse
import glob
import json
import os
import statistics
import subprocess
import sys


def run(executable, filt, repetitions):
    cmd = [executable, "--benchmark_format=json"]
    if filt:
        cmd.append("--benchmark_filter=" + filt)
    if repetitions > 1:
        cmd.append("--benchmark_repetitions=%d" % repetitions)
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        report = json.loads(proc.stdout)
    except ValueError:
        report = {}
    if proc.returncode != 0 or not report.get("benchmarks"):
        # No benchmark matched the filter, or the executable failed: say so and go on.
        msg = proc.stderr.strip().splitlines()
        print("%s: %s" % (os.path.basename(executable),
                          msg[-1] if msg else "exit status %d, no results" % proc.returncode),
              file=sys.stderr)
    return report


def medians(report):
    """(name, median time in ns over its repetitions) for each benchmark, in report order."""
    runs = {}
    for b in report.get("benchmarks", []):
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        runs.setdefault(name, []).append(b["real_time"] * scale)
    return [(name, statistics.median(times)) for name, times in runs.items()]


def split(name):
    """(job, implementation) of "<job>/<implementation>[/<args>...]", or None."""
    parts = name.split("/")
    if len(parts) < 2:
        return None
    return "/".join([parts[0]] + parts[2:]), parts[1]


def is_library(impl):
    return impl == "vela" or impl.startswith("vela_")


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build")
    ap.add_argument("--filter", default="")
    ap.add_argument("--repetitions", type=int, default=1)
    ap.add_argument("--json", nargs="*")
    args = ap.parse_args()

    reports = []
    if args.json:
        for path in args.json:
            with open(path) as f:
                reports.append(json.load(f))
    else:
        # bench/NAME_bench.cpp becomes bench_NAME; other programs in the directory (the
        # hello-world programs whose start-up a benchmark times) are not benchmarks.
        sources = sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                "*_bench.cpp")))
        exes = []
        for src in sources:
            name = os.path.basename(src)[:-len("_bench.cpp")]
            exe = os.path.join(args.build, "bench", "bench_" + name)
            if os.path.isfile(exe) and os.access(exe, os.X_OK):
                exes.append(exe)
            else:
                print("bench_%s: not built" % name, file=sys.stderr)
        if not exes:
            sys.exit("no benchmark executables under %s/bench" % args.build)
        for exe in exes:
            reports.append(run(exe, args.filter, args.repetitions))

    jobs = {}  # job -> {impl: ns}, in first-seen order
    unpaired = []  # (name, ns) of benchmarks outside the naming scheme
    for report in reports:
        for name, ns in medians(report):
            s = split(name)
            if s:
                jobs.setdefault(s[0], {})[s[1]] = ns
            else:
                unpaired.append((name, ns))
    if not jobs and not unpaired:
        sys.exit("no benchmark results")

    rows = []  # (label, ns, best peer, peer ns, ratio, other peers)
    for job, impls in jobs.items():
        peers = {k: v for k, v in impls.items() if not is_library(k)}
        libs = {k: v for k, v in impls.items() if is_library(k)}
        ranked = sorted(peers, key=peers.get)
        for impl, ns in libs.items():
            label = job if impl == "vela" else job + " " + impl
            if ranked:
                best = ranked[0]
                others = ", ".join("%s %.2f" % (p, ns / peers[p]) for p in ranked[1:])
                rows.append((label, "%.2f" % ns, best, "%.2f" % peers[best],
                             "%.2f" % (ns / peers[best]), others))
            else:
                rows.append((label, "%.2f" % ns, "-", "-", "-", ""))
        if not libs:
            # Peers alone: their times, with no library entry to compare.
            for p in ranked:
                rows.append((job + " " + p, "-", p, "%.2f" % peers[p], "-", "no library entry"))

    header = ("job", "vela ns", "best peer", "peer ns", "ratio", "ratio to other peers")
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(5)]
    fmt = "%-*s %*s  %-*s %*s  %*s  %s"

    def line(r):
        return fmt % (widths[0], r[0], widths[1], r[1], widths[2], r[2], widths[3], r[3],
                      widths[4], r[4], r[5])

    print(line(header).rstrip())
    for r in rows:
        print(line(r).rstrip())
    if unpaired:
        print("\nnot named <job>/<implementation>:")
        for name, ns in unpaired:
            print("  %-*s %12.2f ns" % (widths[0], name, ns))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Runs the benchmark executables and prints, per job, the library's time over the best peer's.

Benchmarks are named "<job>/<implementation>[/<args>...]". Implementations named "vela" or
"vela_<variant>" are the library's; every other name is a peer. For each library entry the
ratio is its time divided by the fastest peer's time for the same job and arguments, so a
ratio of 1.00 or less means the library is as fast as the best peer or faster.

Usage: bench/ratios.py [--build DIR] [--filter REGEX] [--repetitions N] [--json FILE...]
  --build DIR      build directory whose bench/ holds the bench_* executables (default: build)
  --filter REGEX   passed to each executable as --benchmark_filter
  --repetitions N  runs each benchmark N times and compares the fastest run of each (the one
                   least disturbed by other load; default 1)
  --json FILE...   read results saved with --benchmark_format=json instead of running
"""
import argparse
import glob
import json
import os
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
        return json.loads(proc.stdout)
    except ValueError:
        # No benchmark matched the filter, or the executable failed: say so and go on.
        msg = proc.stderr.strip().splitlines()
        print("%s: %s" % (os.path.basename(executable), msg[-1] if msg else "no output"),
              file=sys.stderr)
        return {}


def entries(report):
    """(name, time in ns) for each benchmark: the fastest of its repetitions."""
    best = {}
    for b in report.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        name = b.get("run_name", b["name"])
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        ns = b["real_time"] * scale
        if name not in best or ns < best[name]:
            best[name] = ns
    return best.items()


def split(name):
    parts = name.split("/")
    if len(parts) < 2:
        return None
    job = "/".join([parts[0]] + parts[2:])
    return job, parts[1]


def is_library(impl):
    return impl == "vela" or impl.startswith("vela_")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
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
        exes = sorted(glob.glob(os.path.join(args.build, "bench", "bench_*")))
        exes = [e for e in exes if os.access(e, os.X_OK) and os.path.isfile(e)]
        if not exes:
            sys.exit("no bench_* executables under %s/bench" % args.build)
        for exe in exes:
            reports.append(run(exe, args.filter, args.repetitions))

    jobs = {}  # job -> {impl: ns}, in first-seen order
    for report in reports:
        for name, ns in entries(report):
            s = split(name)
            if s:
                jobs.setdefault(s[0], {})[s[1]] = ns

    rows = []
    for job, impls in jobs.items():
        peers = {k: v for k, v in impls.items() if not is_library(k)}
        for impl, ns in impls.items():
            if not is_library(impl):
                continue
            if peers:
                best = min(peers, key=peers.get)
                rows.append((job, impl, ns, best, peers[best], ns / peers[best]))
            else:
                rows.append((job, impl, ns, "-", float("nan"), float("nan")))
    if not rows:
        sys.exit("no benchmark named <job>/vela found")
    w = max(len(r[0]) + len(r[1]) + 1 for r in rows)
    print("%-*s %12s  %-22s %12s  %6s" % (w, "job", "vela ns", "best peer", "peer ns", "ratio"))
    for job, impl, ns, best, pns, ratio in rows:
        label = job if impl == "vela" else job + " " + impl
        print("%-*s %12.2f  %-22s %12.2f  %6.2f" % (w, label, ns, best, pns, ratio))


if __name__ == "__main__":
    main()

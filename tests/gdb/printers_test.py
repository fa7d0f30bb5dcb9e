#!/usr/bin/env python3
"""The gdb pretty-printers, through a real gdb.

Runs tp_gdb_printers under `gdb -batch` to its breakpoint, prints one variable of each library
type from the caller's frame and compares the text, byte for byte, with printers.expected
(one "name = value" line per variable, in that file's order).

  --load source     the printers are loaded by hand (`source`), with auto-loading off
  --load section    nothing is loaded by hand: gdb finds the script through libvela.so's
                    .debug_gdb_scripts entry (the script's directory is added to gdb's
                    auto-load safe-path, as a user's own configuration would)

Exits 77 (a skip for CTest) only when there is no gdb to run.
"""

import argparse
import difflib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

BEGIN, END = "--- printed values ---", "--- end of values ---"


def expected_lines(path):
    return path.read_text(encoding="utf-8").splitlines()


def command_file(names, load, script):
    lines = ["set pagination off", "set print elements 200", "set width 0"]
    if load == "source":
        lines.append("source " + str(script))
    # The program's own output (a panic report it catches) stays out of gdb's.
    lines += ["break inspect", "run >/dev/null 2>&1", "up", "echo %s\\n" % BEGIN]
    for name in names:
        lines += ["echo %s =\\040" % name, "output " + name, "echo \\n"]
    lines += ["echo %s\\n" % END, "kill"]
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True, type=pathlib.Path)
    ap.add_argument("--script", required=True, type=pathlib.Path)
    ap.add_argument("--expected", required=True, type=pathlib.Path)
    ap.add_argument("--load", choices=("source", "section"), required=True)
    args = ap.parse_args()

    gdb = shutil.which("gdb")
    if gdb is None:
        print("gdb is not installed (tools/setup.sh installs it): skipping")
        return 77

    want = expected_lines(args.expected)
    names = [line.split(" = ", 1)[0] for line in want]
    with tempfile.TemporaryDirectory() as tmp:
        cmds = pathlib.Path(tmp, "commands.gdb")
        cmds.write_text(command_file(names, args.load, args.script.resolve()), encoding="utf-8")
        argv = [gdb, "-nx", "-batch"]
        if args.load == "source":
            argv += ["-iex", "set auto-load python-scripts off"]
        else:
            argv += ["-iex", "add-auto-load-safe-path " + str(args.script.resolve().parent)]
        argv += ["-x", str(cmds), str(args.program)]
        # A UTF-8 locale, so gdb writes the texts' characters as they are; a HOME without
        # configuration, so no user setting changes what is printed.
        env = dict(os.environ, LC_ALL="C.UTF-8", HOME=tmp)
        env.pop("INSIDE_EMACS", None)
        proc = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, env=env,
                              timeout=240)
    out = proc.stdout.decode("utf-8", errors="replace").splitlines()
    if BEGIN not in out or END not in out:
        sys.stdout.write("gdb did not reach the breakpoint (exit status %d)\n" % proc.returncode)
        sys.stdout.write(proc.stdout.decode("utf-8", errors="replace"))
        sys.stdout.write(proc.stderr.decode("utf-8", errors="replace"))
        return 1
    got = out[out.index(BEGIN) + 1 : out.index(END)]
    if got != want:
        sys.stdout.write("gdb printed other values than %s:\n" % args.expected)
        sys.stdout.writelines(l + "\n" for l in difflib.unified_diff(want, got, "expected", "gdb",
                                                                   lineterm=""))
        sys.stdout.write("--- gdb's stderr ---\n" + proc.stderr.decode("utf-8", errors="replace"))
        return 1
    print("%d values printed as expected (printers loaded by %s)" % (len(got), args.load))
    return 0


if __name__ == "__main__":
    sys.exit(main())

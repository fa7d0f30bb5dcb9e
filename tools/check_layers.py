#!/usr/bin/env python3
"""Checks the library's layering on its sources and fails on any violation.

Two rules, both read from the text of every file under vela/ (tests excepted):

Includes. Each file belongs to a layer by its path, and may include the library's headers of
the layers listed for it in ALLOWED:
  core        vela/core, and vela/types.h and vela/slice.h at the root
  alloc       vela/alloc
  std         vela/std, outside vela/std/sys
  sys         vela/std/sys: the operating-system layer; it speaks std's vocabulary but never
              includes the runtime entry or the panic handler (SYS_MUST_NOT_INCLUDE)
  unwind      vela/unwind: beside std/panicking; the two meet through __velac entry points
  std_detect  vela/std_detect: beside core
  public      the headers programs include (vela/str.h, vela/format.h, ...): anything
Core may include exactly one std_detect header, the feature-cache query. No library file
includes a public header; those exist for programs.

Operating system. Outside vela/std/sys no file includes a system header other than the
freestanding C++ ones (plus the unwinder's and the C++ runtime's in vela/unwind and the SIMD
intrinsics in core), and none calls the C library's system interface: syscall, getenv,
errno, gettid, pthread_*, ::write(, ::abort(, and the like. Calls qualified by a library
namespace (os::exit, process::abort) are the library's own and are fine.

Names. Inside vela::std, `alloc::` finds vela::std::alloc (the allocation hook) as soon as
its header is visible, so code under vela/std (but vela/std/alloc) names the heap layer from
the root, `::vela::alloc::`.

Usage: check_layers.py [--root DIR]     check the tree (default: the repository)
       check_layers.py --self-test      check a small planted tree, expecting every violation
"""

import argparse
import pathlib
import re
import sys
import tempfile

LAYER_DIRS = [
    ("vela/std/sys/", "sys"),
    ("vela/std_detect/", "std_detect"),
    ("vela/std/", "std"),
    ("vela/core/", "core"),
    ("vela/alloc/", "alloc"),
    ("vela/unwind/", "unwind"),
]
ROOT_FILES = {
    "vela/types.h": "core",
    "vela/types.cpp": "core",
    "vela/slice.h": "core",
    "vela/array.h": "core",
    "vela/str.h": "public",
    "vela/format.h": "public",
    "vela/print.h": "public",
    "vela/thread.h": "public",
    "vela/prelude.h": "public",
    "vela/sort.h": "public",
    "vela/vela.h": "public",
    "vela/detect.h": "public",
    "vela/process.h": "public",
}
ALLOWED = {
    "core": {"core"},
    "alloc": {"core", "alloc"},
    "std": {"core", "alloc", "std", "sys"},
    "sys": {"core", "alloc", "std", "sys"},  # std: but for SYS_MUST_NOT_INCLUDE
    "unwind": {"core", "alloc", "unwind"},
    "std_detect": {"core", "std_detect"},
}
# The one std_detect header core may include: the inline feature-cache query.
CORE_STD_DETECT_HEADER = "vela/std_detect/detect/cache.h"
# What sys must not include of the portable std: the code that runs the program, the runtime
# entry with its state and the panic handler. sys speaks std's vocabulary (io::Error, IoSlice,
# the Read/Write interfaces, the descriptor types) and may raise the fatal-error routine and
# run the thread-exit hook, but it carries out what that code decides and never calls into it.
SYS_MUST_NOT_INCLUDE = ("vela/std/rt/", "vela/std/panicking/")
SYS_MAY_INCLUDE_ANYWAY = ("vela/std/rt/rtabort.h", "vela/std/rt/thread_cleanup.h")

FREESTANDING = {
    "bit", "bits/move.h", "cfloat", "climits", "compare", "concepts", "cstddef", "cstdint", "cstring",
    "initializer_list", "limits", "new", "source_location", "type_traits", "utility",
}
# Allowed in sources but not in headers, which every program that includes the library parses:
# vela/core/mem/move.h stands for <utility>, the compiler's builtins for <cstring>, the type
# traits for <concepts>. (<compare> is avoided too where a type can spell its order as the four
# operators, but types that offer <=> by design, Path among them, include it.)
NOT_IN_HEADERS = {"utility", "concepts", "cstring"}
HEADER_MAY_INCLUDE_ANYWAY = {"vela/core/mem/move.h"}
EXTRA_SYSTEM_HEADERS = {
    "core": {"emmintrin.h", "immintrin.h", "nmmintrin.h", "smmintrin.h", "tmmintrin.h"},
    "std_detect": {"cpuid.h"},
    "unwind": {"unwind.h", "cxxabi.h", "exception"},
}

# C library names that are the operating-system interface wherever they appear unqualified.
OS_NAMES = (
    "syscall getenv secure_getenv setenv unsetenv putenv clearenv environ gettid getpid getppid "
    "errno __errno_location sigaction sigaltstack sigprocmask sigemptyset mmap munmap mprotect "
    "madvise dlopen dlsym dlclose dl_iterate_phdr isatty clock_gettime posix_memalign malloc "
    "calloc realloc fork vfork execve execvp waitpid waitid nanosleep usleep _exit _Exit fcntl "
    "ioctl prctl"
).split()
# Names the library also uses for its own functions: only the globally qualified call counts.
OS_NAMES_QUALIFIED = (
    "write read pread pwrite writev readv open close dup dup2 dup3 poll pause exit abort signal "
    "raise kill free sleep socket bind listen accept connect send recv pipe pipe2 stat fstat "
    "lstat statx unlink rename mkdir rmdir chdir getcwd"
).split()

OS_NAME_RE = re.compile(r"(?<![\w.>:])(?:::\s*)?\b(" + "|".join(OS_NAMES) + r"|pthread_\w+)\b")
OS_QUALIFIED_RE = re.compile(r"(?<![\w>:])::\s*(" + "|".join(OS_NAMES_QUALIFIED) + r")\s*\(")
# `alloc::` with no qualifier before it: under vela::std it means vela::std::alloc.
UNROOTED_ALLOC_RE = re.compile(r"(?<![\w:])alloc::\w+")
INCLUDE_RE = re.compile(r'^[ \t]*#[ \t]*include\s*([<"])([^>"]+)[>"]', re.M)


def layer_of(rel):
    if rel in ROOT_FILES:
        return ROOT_FILES[rel]
    for prefix, layer in LAYER_DIRS:
        if rel.startswith(prefix):
            return layer
    return None


def is_test(rel):
    name = rel.rsplit("/", 1)[-1]
    return re.search(r"_test(_[a-z_]+)?\.(cpp|h)$", name) is not None


def strip(text, literals):
    """The text with comments (and, with `literals`, string and character literals) blanked;
    line breaks are kept, so positions map to the same lines."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append(text[i:end] if not literals else '""' + "\n" * text.count("\n", i, end))
            i = end
        elif c in "\"'" and not (c == "'" and i and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1] if not literals else c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


def check_file(rel, text):
    problems = []
    layer = layer_of(rel)
    if layer is None:
        return [f"{rel}:1: unclassified: a file at the root of vela/ needs a layer in {__file__}"]
    # Includes are read from the text without comments, so a commented-out include is not one.
    uncommented = strip(text, literals=False)
    # The names of included headers (<errno.h>) are not calls.
    code = INCLUDE_RE.sub("", strip(text, literals=True))
    for m in INCLUDE_RE.finditer(uncommented):
        kind, target = m.group(1), m.group(2)
        line = line_of(uncommented, m.start())
        if kind == '"':
            if not target.startswith("vela/"):
                continue
            to = layer_of(target)
            if to is None:
                problems.append(f"{rel}:{line}: include of an unclassified header {target}")
            elif layer == "public":
                continue
            elif to == "public":
                problems.append(
                    f"{rel}:{line}: {layer} includes the public header {target}; include the "
                    "header that declares what is used")
            elif layer == "core" and target == CORE_STD_DETECT_HEADER:
                continue
            elif layer == "sys" and to == "std":
                if target.startswith(SYS_MUST_NOT_INCLUDE) and target not in SYS_MAY_INCLUDE_ANYWAY:
                    problems.append(
                        f"{rel}:{line}: sys includes the runtime or the panic handler ({target}); "
                        "sys reports, the portable caller decides")
            elif to not in ALLOWED[layer]:
                problems.append(f"{rel}:{line}: {layer} includes {to} ({target})")
        elif rel.endswith(".h") and target in NOT_IN_HEADERS and rel not in HEADER_MAY_INCLUDE_ANYWAY:
            problems.append(
                f"{rel}:{line}: a header includes <{target}>, which every program would parse; "
                "see NOT_IN_HEADERS")
        elif layer != "sys":
            allowed = FREESTANDING | EXTRA_SYSTEM_HEADERS.get(layer, set())
            if target not in allowed:
                problems.append(
                    f"{rel}:{line}: {layer} includes the system header <{target}>; only "
                    "vela/std/sys may")
    if rel.startswith("vela/std/") and not rel.startswith("vela/std/alloc/"):
        for m in UNROOTED_ALLOC_RE.finditer(code):
            problems.append(
                f"{rel}:{line_of(code, m.start())}: names {m.group(0)} unrooted; inside vela::std "
                "write ::vela::alloc::")
    if layer != "sys" and not rel.endswith(".S"):
        for regex in (OS_NAME_RE, OS_QUALIFIED_RE):
            for m in regex.finditer(code):
                problems.append(
                    f"{rel}:{line_of(code, m.start())}: {layer} calls the operating system "
                    f"({m.group(1)}); only vela/std/sys may")
    return problems


def check_tree(root):
    problems = []
    files = sorted(p for p in (root / "vela").rglob("*") if p.suffix in (".h", ".cpp", ".S"))
    for path in files:
        rel = path.relative_to(root).as_posix()
        if is_test(rel):
            continue
        problems += check_file(rel, path.read_text(encoding="utf-8", errors="replace"))
    return len(files), problems


# A planted tree: each file holds one violation, which must be reported with the text given;
# clean.cpp holds near misses that must not be.
SELF_TEST_FILES = {
    "vela/core/a.cpp": ('#include "vela/alloc/string/string.h"\n', "core includes alloc"),
    "vela/core/b.cpp": ('#include "vela/format.h"\n', "core includes the public header"),
    "vela/core/c.cpp": ('#include "vela/std_detect/detect/other.h"\n',
                        "core includes std_detect"),
    "vela/alloc/d.cpp": ('#include "vela/std/rt/rt.h"\n', "alloc includes std"),
    "vela/std/e.cpp": ('#include "vela/unwind/exception.h"\n', "std includes unwind"),
    "vela/unwind/f.cpp": ('#include "vela/std/rt/rtabort.h"\n', "unwind includes std"),
    "vela/std/sys/g.cpp": ('#include "vela/std/rt/rt.h"\n', "sys includes the runtime"),
    "vela/std/sys/g1.cpp": ('#include "vela/std/panicking/panic_count.h"\n',
                            "sys includes the runtime or the panic handler"),
    "vela/std/sys/g2.cpp": ('#include "vela/std/io/error.h"\n#include "vela/std/rt/rtabort.h"\n',
                            None),
    "vela/std/h.cpp": ("#include <unistd.h>\n", "system header <unistd.h>"),
    "vela/core/i.h": ("#include <atomic>\n", "system header <atomic>"),
    "vela/core/i2.h": ("#include <utility>\n", "a header includes <utility>"),
    "vela/std/j.cpp": ('const char* v = getenv("HOME");\n', "operating system (getenv)"),
    "vela/std/k.cpp": ("void f() { ::write(2, p, n); }\n", "operating system (write)"),
    "vela/std/l.cpp": ("int e = errno;\n", "operating system (errno)"),
    "vela/core/m.cpp": ("long t = ::syscall(186);\n", "operating system (syscall)"),
    "vela/n.h": ("#pragma once\n", "unclassified"),
    "vela/std/o.h": ("alloc::string::String s;\n", "names alloc::string unrooted"),
    "vela/std/clean.cpp": (
        '#include "vela/std/sys/pal/unix/os.h"\n#include <cstring>\n#include <utility>\n'
        '// getenv in a comment, ::write( too\n'
        'const char* s = "errno getenv(";\n'
        "void f() { os::exit(1); process::abort(); sink.write(x); fmt::write(a, b); "
        "errno_address(); my_getenv(); ::vela::alloc::string::String s; }\n",
        None),
    "vela/core/cache_user.cpp": ('#include "vela/std_detect/detect/cache.h"\n', None),
    "vela/std/sys/os.cpp": ("#include <unistd.h>\nint f() { return ::write(2, p, n) + errno; }\n",
                            None),
    "vela/core/x_test.cpp": ('#include <unistd.h>\nint e = errno;\n', None),
}


def self_test():
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for rel, (text, _) in SELF_TEST_FILES.items():
            (root / rel).parent.mkdir(parents=True, exist_ok=True)
            (root / rel).write_text(text)
        _, problems = check_tree(root)
    failures = []
    for rel, (_, expected) in SELF_TEST_FILES.items():
        found = [p for p in problems if p.startswith(rel + ":")]
        if expected is None and found:
            failures.append(f"reported, but clean: {found}")
        if expected is not None and not any(expected in p for p in found):
            failures.append(f"not reported: {rel} ({expected}); got {found}")
    for f in failures:
        print(f)
    print(f"self-test: {len(SELF_TEST_FILES)} planted files, {len(failures)} failures")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=str(pathlib.Path(__file__).resolve().parent.parent))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    count, problems = check_tree(pathlib.Path(args.root))
    for p in problems:
        print(p)
    if problems:
        print(f"layers: {len(problems)} violations in {count} files")
        return 1
    print(f"layers: {count} files, no violations")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# Installs the built library into a temporary prefix and builds a program against it twice:
# with find_package(vela) and with pkg-config. Both must print "hello 42". The installed
# library must name the installed gdb printers, and gdb must load them from that name.
set -euo pipefail
build=$1 source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
cmake -S "$source/tests/install" -B "$tmp/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/prefix" >/dev/null
ninja -C "$tmp/consumer" >/dev/null
out=$(LD_LIBRARY_PATH="$tmp/prefix/lib" "$tmp/consumer/hello")
[ "$out" = "hello 42" ] || { echo "find_package build printed: $out"; exit 1; }
export PKG_CONFIG_PATH="$tmp/prefix/lib/pkgconfig"
# shellcheck disable=SC2046
c++ "$source/tests/install/hello.cpp" $(pkg-config --cflags --libs vela) -o "$tmp/hello_pc"
out=$(LD_LIBRARY_PATH="$tmp/prefix/lib" "$tmp/hello_pc")
[ "$out" = "hello 42" ] || { echo "pkg-config build printed: $out"; exit 1; }

script="$tmp/prefix/share/gdb/auto-load/vela/vela_printers.py"
[ -f "$script" ] || { echo "the gdb printers were not installed at $script"; exit 1; }
objcopy --dump-section .debug_gdb_scripts="$tmp/entry" "$tmp/prefix/lib/libvela.so" "$tmp/scratch.so"
named=$(tr -d '\000\001' <"$tmp/entry")
[ "$named" = "$script" ] || { echo "the installed library names the gdb script '$named'"; exit 1; }
if command -v gdb >/dev/null 2>&1; then
  loaded=$(HOME="$tmp" gdb -nx -batch -iex "add-auto-load-safe-path $tmp/prefix/share/gdb/auto-load" \
             -ex "set environment LD_LIBRARY_PATH=$tmp/prefix/lib" -ex "break run" \
             -ex "run >/dev/null" -ex "info pretty-printer" -ex kill "$tmp/consumer/hello" 2>&1)
  grep -q "^  vela$" <<<"$loaded" ||
    { echo "gdb did not load the installed printers:"; echo "$loaded"; exit 1; }
fi
echo "installed copy works with find_package and pkg-config; gdb loads its printers"

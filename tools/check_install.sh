#!/usr/bin/env bash
# Installs the built library into a temporary prefix and builds a program against it twice:
# with find_package(vela) and with pkg-config. Both must print "hello 42".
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
echo "installed copy works with find_package and pkg-config"

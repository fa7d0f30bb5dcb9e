#!/usr/bin/env bash
# Builds tests/abi/f16_program.cpp with COMPILER against the library in BUILD (made by another
# compiler) and checks what it prints: the 16-bit float must cross the library's boundary with
# the same representation whichever compiler built each side.
set -euo pipefail
compiler=$1 source=$2 lib=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
libdir=$(dirname "$lib")
"$compiler" -std=gnu++20 -O1 -I"$source" "$source/tests/abi/f16_program.cpp" -o "$tmp/f16_program" \
  -L"$libdir" -Wl,-rpath,"$libdir" -lvela
out=$("$tmp/f16_program")
want="0.1 65500.0 3.333e-1 0.333 inf 0.099975586"
if [ "$out" != "$want" ]; then
  echo "printed: $out"
  echo "wanted:  $want"
  exit 1
fi
echo "$(basename "$compiler") program against this library: $out"

#!/bin/sh
# Builds the float round-trip tool against a built libvela.so.
#   tools/float_roundtrip/build.sh BUILD_DIR   ->  BUILD_DIR/float_roundtrip
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: build.sh BUILD_DIR}
build=$(cd "$build" && pwd)
${CXX:-g++} -std=gnu++20 -O2 -g -Wall -Wextra -I"$root" \
  "$root/tools/float_roundtrip/float_roundtrip.cpp" -o "$build/float_roundtrip" \
  -L"$build" -Wl,-rpath,"$build" -lvela -lpthread
echo "built $build/float_roundtrip"

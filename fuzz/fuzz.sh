#!/bin/sh
# Builds the libFuzzer programs of every fuzz target and runs one of them.
#
#   fuzz/fuzz.sh build             build into build-fuzz/ (clang, address and undefined-behaviour
#                                  sanitizers, the library instrumented for coverage)
#   fuzz/fuzz.sh run NAME [ARGS]   fuzz fuzz/NAME.cpp's target, e.g. float_parse -max_total_time=60
#
# A run starts from the committed seeds in fuzz/corpus/NAME/ and grows its own corpus in
# build-fuzz/corpus/NAME/; an input worth keeping as a regression seed is copied into
# fuzz/corpus/NAME/, where every ordinary build replays it (the fuzz_replay.NAME tests).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
case "${1:-}" in
  build)
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DVELA_SANITIZE=address,undefined -DVELA_BUILD_FUZZERS=ON \
      -DVELA_BUILD_TESTS=OFF -DVELA_BUILD_BENCH=OFF -DVELA_BUILD_EXAMPLES=OFF
    ninja -C "$build"
    ls "$build"/fuzz/fuzz_*
    ;;
  run)
    name=${2:?usage: fuzz.sh run NAME [ARGS]}
    shift 2
    mkdir -p "$build/corpus/$name"
    exec "$build/fuzz/fuzz_$name" "$build/corpus/$name" "$root/fuzz/corpus/$name" "$@"
    ;;
  *)
    echo "usage: $0 build | run NAME [libFuzzer args]" >&2
    exit 2
    ;;
esac

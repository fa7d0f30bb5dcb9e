#!/bin/sh
# Builds the float fuzz targets with clang's libFuzzer and runs one of them.
#
#   fuzz/float_fuzz.sh build             build into build-fuzz/ (library instrumented too)
#   fuzz/float_fuzz.sh run NAME [ARGS]   run fuzz/NAME.cpp's target, e.g. float_parse -max_total_time=60
#
# FUZZ_TARGETS names the targets to build (fuzz/text_fuzz.sh sets it to the text targets).
#
# The library is built with coverage instrumentation and AddressSanitizer so
# that the fuzzer sees inside it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -g -O1"
# The sanitizer runtime is shared, so that the library links on its own.
rtdir="$(clang++ -print-resource-dir)/lib/linux"
link="-shared-libasan -fsanitize=address,undefined -Wl,-rpath,$rtdir"
case "${1:-}" in
  build)
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
      -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_EXE_LINKER_FLAGS="$link" \
      -DVELA_BUILD_TESTS=OFF -DVELA_BUILD_BENCH=OFF -DVELA_BUILD_EXAMPLES=OFF
    ninja -C "$build" vela
    for t in ${FUZZ_TARGETS:-float_parse float_roundtrip}; do
      clang++ -std=gnu++20 -fsanitize=fuzzer,address,undefined -g -O1 -I"$root" \
        "$root/fuzz/$t.cpp" -o "$build/$t" -L"$build" -Wl,-rpath,"$build" -lvela $link
      echo "built $build/$t"
    done
    ;;
  run)
    name=${2:?usage: float_fuzz.sh run NAME [ARGS]}
    shift 2
    mkdir -p "$build/corpus_$name"
    # The shared sanitizer runtime must be the first library loaded.
    LD_PRELOAD="$rtdir/libclang_rt.asan-x86_64.so" exec "$build/$name" "$build/corpus_$name" "$@"
    ;;
  *)
    echo "usage: $0 build | run NAME [libFuzzer args]" >&2
    exit 2
    ;;
esac

#!/bin/sh
# Builds and runs the text fuzz targets the way float_fuzz.sh does the float ones:
#
#   fuzz/text_fuzz.sh build
#   fuzz/text_fuzz.sh run utf8_validation_fuzz -max_total_time=60
#   fuzz/text_fuzz.sh run demangle_fuzz -max_total_time=60
#
# Each target checks every implementation the processor can run (VELA_FUZZ_IMPLEMENTATIONS
# keeps only those it names, e.g. "scalar,avx2").
FUZZ_TARGETS="${FUZZ_TARGETS:-utf8_validation_fuzz search_fuzz byte_scan_fuzz demangle_fuzz}" exec sh "$(dirname "$0")/float_fuzz.sh" "$@"

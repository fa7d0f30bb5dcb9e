#!/usr/bin/env bash
# Sets up a fresh machine, builds the library and every test, and runs the whole suite.
# Exits non-zero when any test fails; CTest's summary is the last thing printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELA_BUILD_DIR:-$root/build}
"$root/tools/setup.sh"
# The pinned Unicode data lets the table checks run; without it they are skipped.
timeout 300 bash "$root/tools/unicode/fetch.sh" || echo "unicode data unavailable: its checks will be skipped"
"$root/tools/build.sh" "$@"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600

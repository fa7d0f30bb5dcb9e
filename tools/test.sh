#!/usr/bin/env bash
# Sets up a fresh machine, builds the library and every test, and runs the whole suite.
# Exits non-zero when any test fails; CTest's summary is the last thing printed.
# Extra arguments go to CMake. VELA_CTEST_ARGS adds arguments to CTest (for example
# "-LE source" to leave out the tests that check the sources rather than the build), and
# VELA_SKIP_SETUP=1 skips the machine set-up and the data fetch that an earlier run has done.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELA_BUILD_DIR:-$root/build}
if [ "${VELA_SKIP_SETUP:-0}" != 1 ]; then
  "$root/tools/setup.sh"
  # The pinned Unicode data lets the table checks run; without it they are skipped.
  timeout 300 bash "$root/tools/unicode/fetch.sh" || echo "unicode data unavailable: its checks will be skipped"
fi
"$root/tools/build.sh" "$@"
cd "$build"
# shellcheck disable=SC2086
ctest --output-on-failure -j "$(nproc)" --timeout 600 ${VELA_CTEST_ARGS:-}

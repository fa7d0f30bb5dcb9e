#!/usr/bin/env bash
# Sets up a fresh machine, builds the library and runs the demo program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh"
"${VELA_BUILD_DIR:-$root/build}/examples/vela_demo" "$@"

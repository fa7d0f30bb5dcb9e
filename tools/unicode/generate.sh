#!/usr/bin/env bash
# Regenerates the committed Unicode tables in vela/core/unicode/ from the pinned data,
# fetching the data first when it is not there, and prints the size of every table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$here/data/ucd.txt" ] || "$here/fetch.sh"
python3 "$here/gen_tables.py" "$here/data/ucd.txt" "$here/../../vela/core/unicode"

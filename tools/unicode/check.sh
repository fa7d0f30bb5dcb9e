#!/usr/bin/env bash
# Checks that the committed Unicode tables are exactly what the generator makes from the
# pinned data. Exits 77 (skipped) when the data has not been fetched; with --fetch it fetches
# the data first instead.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
committed="$here/../../vela/core/unicode"
data="$here/data/ucd.txt"

if [ "${1:-}" = "--fetch" ] && [ ! -f "$data" ]; then
  "$here/fetch.sh"
fi
if [ ! -f "$data" ]; then
  echo "unicode: $data is absent (run tools/unicode/fetch.sh); skipping the check"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 "$here/gen_tables.py" "$data" "$scratch" > /dev/null
status=0
for f in tables.h property_tables.cpp conversion_tables.cpp printable_tables.cpp; do
  if ! diff -u "$committed/$f" "$scratch/$f" > "$scratch/diff"; then
    head -n 40 "$scratch/diff"
    echo "unicode: vela/core/unicode/$f differs from the generator's output"
    status=1
  fi
done
[ $status -eq 0 ] && echo "unicode: the committed tables match the generator's output"
exit $status

#!/usr/bin/env bash
# Installs the pinned Unicode Character Database package (package-lock.json fixes its version
# and checksum) into node_modules/ and exports the data the tables are built from to
# data/ucd.txt. Both folders are ignored by git.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
mkdir -p data
node export_ucd.mjs data/ucd.txt.tmp
mv data/ucd.txt.tmp data/ucd.txt
echo "unicode: exported $(wc -l < data/ucd.txt) lines to $here/data/ucd.txt"

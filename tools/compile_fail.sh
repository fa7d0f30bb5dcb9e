#!/usr/bin/env bash
# Passes when SOURCE fails to compile with the diagnostic its "// expect: TEXT" line names, so
# an unrelated error (a typo in the test) does not count as the expected failure.
set -u
compiler=$1 include=$2 source=$3
expect=$(sed -n 's|^// expect: *||p' "$source" | head -n 1)
out=$("$compiler" -std=gnu++20 -fsyntax-only -I"$include" "$source" 2>&1)
if [ $? -eq 0 ]; then
  echo "compiled, but must not: $source"
  exit 1
fi
if [ -n "$expect" ] && ! grep -qF -- "$expect" <<<"$out"; then
  echo "failed to compile, but without \"$expect\":"
  echo "$out" | head -n 20
  exit 1
fi
echo "rejected as expected${expect:+: $expect}"

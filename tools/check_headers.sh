#!/usr/bin/env bash
# Compiles every header under vela/ on its own (twice in one translation unit, which also
# checks its include guard), warning-free: a header must include what it uses. Test helpers
# (*_test*.h) are left out. Usage: check_headers.sh COMPILER ROOT [JOBS]
set -u
compiler=$1 root=$2 jobs=${3:-$(nproc)}
cd "$root" || exit 2
check_one() {
  local header=$1
  local out
  out=$(printf '#include "%s"\n#include "%s"\n' "$header" "$header" |
    "$compiler" -std=gnu++20 -fsyntax-only -Wall -Wextra -Werror -I"$root" -x c++ - 2>&1)
  if [ $? -ne 0 ]; then
    printf 'FAILED %s\n%s\n' "$header" "$(head -n 8 <<<"$out")"
    return 1
  fi
}
export -f check_one
export compiler root
headers=$(find vela -name '*.h' ! -name '*_test*.h' | sort)
count=$(wc -l <<<"$headers")
if ! xargs -P "$jobs" -I{} bash -c 'check_one "$1"' _ {} <<<"$headers"; then
  echo "headers: some of $count headers do not compile alone"
  exit 1
fi
echo "headers: $count headers compile alone"

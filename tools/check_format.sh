#!/usr/bin/env bash
# Fails when a tracked C++ source of the repository at SOURCE differs from what clang-format
# makes of it with the project's .clang-format. Fix with: clang-format -i FILE...
set -euo pipefail
source=$1
formatter=${2:-clang-format}
cd "$source"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
  mapfile -d '' files < <(find vela tests bench fuzz examples tools \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
"$formatter" --style=file --dry-run -Werror "${files[@]}"
echo "format: ${#files[@]} files as $("$formatter" --version | head -n 1) writes them"

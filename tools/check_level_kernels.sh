#!/usr/bin/env bash
# Fails when an object built for one instruction-set level (NAME_avx2.cpp, NAME_avx512.cpp)
# defines a weak or unique symbol: such a symbol is an inline function or template the linker
# may keep as the one copy for the whole library, and that copy would then use the level's
# instructions on processors without them. Type descriptors ("typeinfo for", which the
# function sanitizer emits for indirect calls) are data, the same at every level, and may be shared.
set -euo pipefail
bad=0
checked=0
for obj in "$@"; do
  case "$obj" in
    *_avx2.cpp.o | *_avx512.cpp.o) ;;
    *) continue ;;
  esac
  checked=$((checked + 1))
  shared=$(nm -C --defined-only "$obj" | awk '$2 ~ /^[WVuiv]$/ && !($2 == "V" && $3 == "typeinfo")' || true)
  if [ -n "$shared" ]; then
    echo "$obj defines symbols another object may share:"
    echo "$shared"
    bad=1
  fi
done
[ "$checked" -gt 0 ] || { echo "no level kernel objects given"; exit 1; }
[ "$bad" -eq 0 ] && echo "level kernels: $checked objects, none shares a symbol"
exit "$bad"

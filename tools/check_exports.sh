#!/usr/bin/env bash
# Fails when libvela.so exports a symbol outside its interface: the vela and __velac namespaces
# (with their type information, tables and guards) and vela_eh_personality.
set -euo pipefail
lib=$1
bad=$(nm -D --defined-only "$lib" | awk '{print $3}' | c++filt |
  grep -v -E '^(vela::|__velac::|vela_eh_personality$|(typeinfo|typeinfo name|vtable|VTT|guard variable) for vela::)' |
  grep -v -E '^[^(]*[ >*&]vela::' || true)
if [ -n "$bad" ]; then
  echo "symbols exported outside the interface:"
  echo "$bad"
  exit 1
fi
echo "exports: $(nm -D --defined-only "$lib" | wc -l) symbols, all in the interface"

#!/usr/bin/env bash
# Installs every missing build, test and benchmark dependency from Debian packages: one
# `apt-get update`, then one `apt-get install -y` of what is missing. Safe to run repeatedly.
set -euo pipefail

packages=(
  build-essential g++ clang clang-format cmake ninja-build pkg-config git python3
  libgtest-dev libgmock-dev libbenchmark-dev curl
  libdw-dev libelf-dev binutils gdb
  libunwind-dev libboost-stacktrace-dev hyperfine
  libfmt-dev libfast-float-dev libdouble-conversion-dev libsimdjson-dev libabsl-dev
  libboost-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# npm fetches the pinned Unicode data; any installed npm will do (Node.js may bring its own).
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

#!/usr/bin/env bash
# Builds the setup program and passes every test. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

jobs=$(nproc)
configure() {  # configure DIR TOOLCHAIN [CMAKE ARGS...]
  local dir=$1 toolchain=$2; shift 2
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$toolchain.cmake" "$@" >/dev/null
}

if scripts/testbed.sh can-run-32; then
  configure build/win32 i686-mingw -DT42_TESTS=ON -DT42_WINE_TESTS=ON -DT42_PREFIXES="win64;win32"
  cmake --build build/win32 -j"$jobs"
  ctest --test-dir build/win32 --output-on-failure -j2
else
  # The shipped program is 32-bit. Where this machine cannot run 32-bit code at all, it is
  # checked from outside (imports, resources, reproducibility) and the Wine tests run a 64-bit
  # build of the same sources in a 64-bit prefix.
  echo "test: this machine cannot run 32-bit programs: the Wine tests use a 64-bit build of the same sources"
  configure build/win32 i686-mingw -DT42_TESTS=ON -DT42_WINE_TESTS=OFF
  cmake --build build/win32 -j"$jobs"  # every program compiles for 32-bit too
  ctest --test-dir build/win32 --output-on-failure -R '^static\.' -j2
  configure build/win64 x86_64-mingw -DT42_TESTS=ON -DT42_WINE_TESTS=ON -DT42_PREFIXES=win64
  cmake --build build/win64 -j"$jobs"
  ctest --test-dir build/win64 --output-on-failure -E '^static\.' -j2
fi

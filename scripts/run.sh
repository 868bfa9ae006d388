#!/usr/bin/env bash
# Builds the setup program and starts it under Wine: on $DISPLAY when there is one, otherwise
# on a virtual display, with a screenshot of its window saved to a path printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

# The shipped program is 32-bit; a machine that cannot run 32-bit code runs the 64-bit build.
if scripts/testbed.sh can-run-32; then arch=win32 toolchain=i686-mingw; else arch=win64 toolchain=x86_64-mingw; fi
build=build/$arch
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$toolchain.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)" --target _setup
bed="$PWD/$build/run"

if [ -n "${DISPLAY:-}" ]; then
  scripts/testbed.sh up "$bed" "$arch"
  echo "run: starting $build/_setup.exe on $DISPLAY"
  scripts/testbed.sh run "$bed" "$arch" "$build/_setup.exe"
  scripts/testbed.sh down "$bed"
  exit 0
fi

trap 'scripts/testbed.sh down "$bed"' EXIT
T42_XVFB=1 scripts/testbed.sh up "$bed" "$arch"
display=$(cat "$bed/display")
scripts/testbed.sh run "$bed" "$arch" "$build/_setup.exe" &
sleep 4
shot="$PWD/$build/artifacts/run-window.png"
mkdir -p "$(dirname "$shot")"
DISPLAY=$display import -window root "$shot"
echo "run: no display here; the setup window ran on a virtual display: screenshot $shot"

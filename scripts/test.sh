#!/usr/bin/env bash
# Builds the shipped 32-bit setup program and passes every test. Installs what is missing first.
# The Wine tests run the shipped build in a 64-bit prefix (WoW64) and in a 32-bit one, natively
# where this machine runs 32-bit code, else through qemu inside the test bed (scripts/testbed.sh).
# Prints how long each phase took.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/win32
source scripts/phases.sh

timed "bootstrap (packages, qemu where needed)" scripts/bootstrap.sh
if ! route=$(scripts/testbed.sh can-run-32); then
  echo "test: $route" >&2
  exit 1
fi
echo "test: 32-bit programs run $route"

configure() {
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake -DT42_TESTS=ON \
    -DT42_WINE_TESTS=ON -DT42_PREFIXES="win64;win32" >/dev/null
  cmake --build "$build" -j"$(nproc)"
}
timed "configure and build ($build)" configure

# The bed is brought up here, so its time shows apart from the tests'; CTest's own set-up step
# then finds it running, and its clean-up step brings it down.
bed=$PWD/$build/testbed
trap 'scripts/testbed.sh down "$bed"' EXIT
timed "test bed (prefixes made once per build tree)" \
  env T42_KEEPALIVE="$PWD/$build/tests/support/keepalive.exe" scripts/testbed.sh up "$bed" win64 win32

status=0
timed "tests (CTest, 2 at a time)" ctest --test-dir "$build" --output-on-failure -j2 \
  --output-junit "$PWD/$build/Testing/results.xml" || status=$?

echo
echo "test: phases (32-bit programs: $route)"
printf '  %s\n' "${phases[@]}"
python3 scripts/test_times.py "$build/Testing/results.xml" || true
exit "$status"

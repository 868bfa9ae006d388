#!/usr/bin/env bash
# Builds the setup program and starts it under Wine.
# - With a display ($DISPLAY): the setup window opens there, to be used by hand.
# - Without one: a virtual display, on which a default English installation into a folder of the
#   build tree is walked through as a user would (licence, accept, Next, shortcuts), with a
#   screenshot of every step; their paths, the installed files and the result line are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

# The shipped program is 32-bit. It runs in a 64-bit prefix (WoW64), as on most Windows PCs,
# natively or through the test bed's qemu; only where neither works does a 64-bit build of the
# same sources stand in.
arch=win64
if route=$(scripts/testbed.sh can-run-32); then
  echo "run: 32-bit programs run $route"
  toolchain=i686-mingw build="$PWD/build/run-win32"
else
  echo "run: $route; showing a 64-bit build of the same sources instead"
  toolchain=x86_64-mingw build="$PWD/build/run-win64"
fi
# The tree holds only what this starts (the setup program, the walkthrough and the program that
# keeps the desktop up), not the tests and their generated payloads. It is configured once; after
# that the build configures it again itself when a build file changes.
if ! grep -qs '^T42_RUN:BOOL=ON$' "$build/CMakeCache.txt" || ! grep -qs '^T42_TESTS:BOOL=OFF$' "$build/CMakeCache.txt"
then
  echo "run: configuring $build (the setup program and the walkthrough; no tests)"
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$toolchain.cmake" -DT42_TESTS=OFF -DT42_RUN=ON \
    >/dev/null
fi
echo "run: building _setup.exe and the walkthrough in $build (log: $build/run-build.log)"
if ! cmake --build "$build" -j"$(nproc)" --target _setup walkthrough keepalive >"$build/run-build.log" 2>&1; then
  cat "$build/run-build.log" >&2
  echo "run: the build failed" >&2
  exit 1
fi
bed="$build/testbed"
winpath() { echo "Z:${1//\//\\}"; }

if [ -n "${DISPLAY:-}" ]; then
  scripts/testbed.sh up "$bed" "$arch"
  echo "run: starting _setup.exe on $DISPLAY"
  scripts/testbed.sh run "$bed" "$arch" "$build/_setup.exe"
  scripts/testbed.sh down "$bed"
  exit 0
fi

walk="$build/walkthrough"
rm -rf "$walk"
mkdir -p "$walk/setup" "$walk/screenshots"
cp "$build/_setup.exe" "$walk/setup/"
printf '[T42setup]\r\npath=%s\r\n' "$(winpath "$walk/installed")" > "$walk/setup/t42.ini"

trap 'scripts/testbed.sh down "$bed"' EXIT
T42_XVFB=1 T42_KEEPALIVE="$build/tests/support/keepalive.exe" scripts/testbed.sh up "$bed" "$arch"
echo "run: no display here; walking through an English installation on a virtual display"
status=0
scripts/testbed.sh run "$bed" "$arch" "$build/tests/support/walkthrough.exe" \
  "$(winpath "$walk/setup/_setup.exe")" "$(winpath "$walk/screenshots")" | tr -d '\r' || status=$?

echo
echo "screenshots:"
ls -1 "$walk/screenshots"/*.png 2>/dev/null | sed 's/^/  /'
echo "installed into $walk/installed:"
(cd "$walk/installed" 2>/dev/null && find . -type f | sed 's|^\./|  |' | sort)
exit "$status"

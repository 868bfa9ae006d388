#!/usr/bin/env bash
# make setup PAYLOAD=/path/to/payload: a release _setup.exe in one command. Configures a tree of
# its own (build/setup, or T42_SETUP_BUILD) for the payload folder, builds it with every core and
# prints what it made (cmake/summary.py). Signs it when T42_SIGN_PFX names a certificate, with
# the password from T42_SIGN_PASSWORD and the timestamp server of T42_SIGN_TIMESTAMP_URL, if any.
# The settings are passed on every run, so one left in the tree's cache by an earlier run never
# applies: what the command says is what is built. A build that fails at any step leaves no
# _setup.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
unset MAKEFLAGS MFLAGS MAKELEVEL  # the build's own make, not a sub-make of "make setup"

payload=${PAYLOAD:-$PWD/payload}
build=${T42_SETUP_BUILD:-$PWD/build/setup}
exe=$build/_setup.exe
pfx=${T42_SIGN_PFX:-}
fail() {
  echo "setup: $*" >&2
  rm -f "$exe"
  exit 1
}
[ -f "$payload/file.lst" ] || fail "no file.lst in $payload (make setup PAYLOAD=/path/to/payload)"
payload=$(realpath "$payload")
scripts/bootstrap.sh  # openssl and osslsigncode among the rest
if [ -n "$pfx" ]; then
  [ -r "$pfx" ] || fail "cannot read the certificate $pfx (T42_SIGN_PFX)"
  pfx=$(realpath "$pfx")
  # Before anything is configured or compiled: a wrong password costs no build.
  cmake/sign.sh --check "$exe" "$pfx" || exit 1
fi

echo "setup: configuring $build for the payload in $payload${pfx:+, signed with $pfx}"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake -DT42_TESTS=OFF \
  -DPAYLOAD_DIR="$payload" -DT42_SIGN_PFX="$pfx" -DT42_SIGN_TIMESTAMP_URL="${T42_SIGN_TIMESTAMP_URL:-}" \
  >/dev/null || fail "the configure failed (above)"
cmake --build "$build" --target _setup -j"$(nproc)" || fail "the build failed (above)"

echo
python3 cmake/summary.py "$exe" "$build/payload/files" ${pfx:+"$(command -v osslsigncode)"}

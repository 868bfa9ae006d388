#!/usr/bin/env bash
# make setup PAYLOAD=/path/to/payload: a release _setup.exe in one command. Configures a tree of
# its own (build/setup, or T42_SETUP_BUILD) for the payload folder, builds it with every core and
# prints what it made, read from the file itself (cmake/summary.py), which must hold exactly what
# the folder holds. Signs it when T42_SIGN_PFX names a certificate, with the password from
# T42_SIGN_PASSWORD and the timestamp server of T42_SIGN_TIMESTAMP_URL, if any.
#
# The settings are passed on every run, so one left in the tree's cache by an earlier run never
# applies: what the command says is what is built. Every path is data: it reaches CMake and the
# build as one argument, whatever characters it holds. A build that fails at any step, or is
# interrupted, leaves no _setup.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
unset MAKEFLAGS MFLAGS MAKELEVEL  # the build's own make, not a sub-make of "make setup"
source_dir=$PWD
toolchain=$source_dir/cmake/toolchain-i686-mingw.cmake

# Absolute, as given: a link in the path stays the link the user named.
absolute() { realpath -ms -- "$1"; }
build=$(absolute "${T42_SETUP_BUILD:-$source_dir/build/setup}")
exe=$build/_setup.exe
pfx=${T42_SIGN_PFX:-}
timestamp_url=${T42_SIGN_TIMESTAMP_URL:-}
sample=
if [ -n "${PAYLOAD:-}" ]; then
  payload=$PAYLOAD
else
  payload=$source_dir/payload
  sample=1
fi

fail() {
  echo "setup: $*" >&2
  rm -f -- "$exe" "$exe.signed"
  exit 1
}
# Interrupted (Ctrl-C in the compile, among others): no setup of an earlier build is left.
trap 'rm -f -- "$exe" "$exe.signed"; echo "setup: interrupted; no _setup.exe left" >&2; exit 130' INT TERM HUP

# CMake, make and windres's call of the preprocessor take a path of these characters only; a
# build tree elsewhere is built through a link of such a name (build/trees/...) to it, so its own
# path is never read by them.
plain() { [[ $1 =~ ^[A-Za-z0-9\ ._+/-]+$ ]]; }
plain "$source_dir" || fail "the source tree's path $source_dir holds characters that CMake and windres cannot" \
  "take (they take letters, digits, spaces and ._+-/): clone it to a path without them"

[ -f "$payload/file.lst" ] || fail "no file.lst in $payload (make setup PAYLOAD=/path/to/payload)"
payload=$(absolute "$payload")
scripts/bootstrap.sh  # openssl and osslsigncode among the rest
if [ -n "$pfx" ]; then
  [ -r "$pfx" ] || fail "cannot read the certificate $pfx (T42_SIGN_PFX)"
  pfx=$(absolute "$pfx")
  # Before anything is configured or compiled: a certificate that cannot sign costs no build.
  cmake/sign.sh --check "$exe" "$pfx" "$source_dir" "$timestamp_url" || fail "the certificate was refused (above)"
fi

tree=$build
if ! plain "$build"; then
  mkdir -p -- "$build"
  tree=$source_dir/build/trees/$(printf '%s' "$build" | sha256sum | cut -c1-16)
  mkdir -p "$source_dir/build/trees"
  ln -sfn -- "$build" "$tree"
  echo "setup: building $build through the link $tree"
fi

# Always the shipped kind: a tree configured before with another toolchain (the 64-bit one of the
# test builds, say) or under another path is configured afresh, for the 32-bit one.
fresh=()
cache=$build/CMakeCache.txt
if [ -f "$cache" ]; then
  cached() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
  cached_toolchain=$(cached CMAKE_TOOLCHAIN_FILE)
  if [ "$cached_toolchain" != "$toolchain" ]; then
    echo "setup: $build was configured with ${cached_toolchain:-no toolchain file} ($(cached CMAKE_CXX_COMPILER));" \
      "configuring it afresh with $toolchain"
    fresh=(--fresh)
  elif [ "$(cached CMAKE_CACHEFILE_DIR)" != "$tree" ]; then
    echo "setup: $build was configured as $(cached CMAKE_CACHEFILE_DIR); configuring it afresh as $tree"
    fresh=(--fresh)
  fi
fi

if [ -n "$sample" ]; then
  echo "setup: no PAYLOAD: building the committed sample payload/, whose tekon42.exe and tekon42.e are the" \
    "stand-ins built from standin/ (a sample setup, no release)"
fi
echo "setup: configuring $build for the payload in $payload${pfx:+, signed with $pfx}"
cmake "${fresh[@]}" -S "$source_dir" -B "$tree" -DCMAKE_TOOLCHAIN_FILE:FILEPATH="$toolchain" -DT42_TESTS=OFF \
  -DPAYLOAD_DIR:PATH="$payload" -DT42_SIGN_PFX:FILEPATH="$pfx" -DT42_SIGN_TIMESTAMP_URL:STRING="$timestamp_url" \
  >/dev/null || fail "the configure failed (above)"
cmake --build "$tree" --target _setup -j"$(nproc)" || fail "the build failed (above)"

echo
python3 cmake/summary.py "$exe" "$tree/payload/files" ${pfx:+"$(command -v osslsigncode)"} ||
  fail "$exe was removed"

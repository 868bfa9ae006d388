#!/usr/bin/env bash
# Installs what building and testing the setup program needs, and only what is missing.
# Safe to run again: it checks each package and does nothing when all are there.
# Where this machine cannot run 32-bit code (or T42_32BIT=emulated asks for it), it also fetches
# qemu-i386 of version 10 or later from Debian's bookworm-backports suite into build/tools, with an
# apt state of its own: the machine's package sources and installed packages stay as they were,
# and no binfmt handler is registered (the test bed registers it in its own namespace).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  wine wine64 wine32:i386 fonts-wine
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32
  cmake make googletest python3 xvfb x11-utils locales imagemagick osslsigncode openssl
  xdotool  # the keyboard tests type through the X server (driver::TypeKeys)
  debootstrap  # the Debian 13 root of the Wine 10 lane (scripts/wine10.sh)
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# qemu-user 10 is statically linked: the one program is all the test bed needs.
fetch_qemu() {
  local tools=$PWD/build/tools
  local state=$tools/apt
  [ -x "$tools/qemu-i386" ] && T42_32BIT=emulated scripts/testbed.sh can-run-32 >/dev/null && return
  echo "bootstrap: fetching qemu-user from bookworm-backports into $tools"
  rm -rf "$state"
  mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/unpacked"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-backports main" \
    > "$state/sources.list"
  local apt=(-qq -o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state" -o Dir::Cache::Archives="$state/archives"
             -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
  apt-get "${apt[@]}" update
  (cd "$state" && apt-get "${apt[@]}" download qemu-user/bookworm-backports)
  dpkg-deb -x "$state"/qemu-user_*.deb "$state/unpacked"
  install -m 755 "$state/unpacked/usr/bin/qemu-i386" "$tools/qemu-i386"
  rm -rf "$state"
  "$tools/qemu-i386" --version | head -n 1
}

if [ "${T42_32BIT:-}" = emulated ] || ! T42_32BIT=native scripts/testbed.sh can-run-32 >/dev/null; then
  fetch_qemu
fi

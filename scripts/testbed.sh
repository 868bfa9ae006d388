#!/usr/bin/env bash
# The test bed under Wine: generated locales, a virtual X display when there is none, Wine
# prefixes made once per build tree, and a persistent wineserver with a keep-alive program per
# prefix, so each test process starts in milliseconds instead of half a second.
#
#   testbed.sh can-run-32        exit 0 when this machine can run 32-bit Windows programs
#   testbed.sh up DIR ARCH...    make and start the bed in DIR for the prefixes ARCH (win64, win32)
#   testbed.sh down DIR          stop what "up" started
#   testbed.sh run DIR ARCH PROGRAM [ARGS...]   (system locale: T42_LC, default en_US.UTF-8)
#                                run a Windows program in prefix ARCH
set -euo pipefail

WINE32=/usr/lib/wine/wine
WINE64=/usr/lib/wine/wine64

die() { echo "testbed: $*" >&2; exit 1; }

# 32-bit Windows programs need the 32-bit Wine loader, a Linux i386 program. Some kernels (and
# some virtual machines) cannot run 32-bit code at all; then only 64-bit programs can be tested.
can_run_32() {
  [ -x "$WINE32" ] && timeout 20 "$WINE32" --version >/dev/null 2>&1
}

wine_env() {
  local dir=$1 arch=$2
  export WINEPREFIX="$dir/$arch"
  export HOME="$dir/home-$arch"  # Wine links the Windows desktop to $HOME: keep links in the bed
  export LOCPATH="$dir/locales"
  # Set for the Wine processes only: this shell cannot load the generated locales.
  wine_locale="${T42_LC:-en_US.UTF-8}"
  export WINEDEBUG="${T42_WINEDEBUG:--all}"  # T42_WINEDEBUG: channels to trace while profiling
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
  if [ "$arch" = win32 ]; then
    export WINEARCH=win32 WINELOADER=$WINE32
  else
    export WINEARCH=win64 WINELOADER=$WINE64
  fi
  if [ -f "$dir/display" ]; then export DISPLAY; DISPLAY=$(cat "$dir/display"); fi
}

make_locales() {
  local dir=$1
  mkdir -p "$dir/locales"
  for locale in pl_PL en_US; do
    [ -d "$dir/locales/$locale.UTF-8" ] || localedef -i "$locale" -f UTF-8 "$dir/locales/$locale.UTF-8"
  done
}

start_display() {
  local dir=$1
  if [ -n "${DISPLAY:-}" ] && [ "${T42_XVFB:-}" != 1 ]; then
    echo "$DISPLAY" > "$dir/display"
    return
  fi
  if [ -f "$dir/xvfb.pid" ] && kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null; then return; fi
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! > "$dir/xvfb.pid"
  echo ":$n" > "$dir/display"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && return; sleep 0.05; done
  die "Xvfb did not start on :$n (see $dir/xvfb.log)"
}

# Settings of every test prefix: a virtual desktop, which draws Windows title bars in screenshots
# and spares the two-second stall per window close that Wine has under X without a window
# manager; no crash dialog.
write_settings() {
  cat > "$1" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:00000060
REG
}

make_prefix() {
  local dir=$1 arch=$2
  [ -f "$dir/$arch/.t42-made" ] && return
  (
    wine_env "$dir" "$arch"
    rm -rf "$WINEPREFIX" "$HOME"
    mkdir -p "$HOME"
    "$WINELOADER" wineboot -i </dev/null >"$dir/wineboot-$arch.log" 2>&1 || true
    write_settings "$dir/settings.reg"
    "$WINELOADER" regedit /s "$(winepath_of "$dir/settings.reg")" </dev/null >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || die "wineboot did not make $WINEPREFIX (see $dir/wineboot-$arch.log)"
    touch "$WINEPREFIX/.t42-made"
  )
}

# This Wine does not load the fonts of its own data folder (fonts-wine): without Marlett the caption
# buttons are drawn as letters, and without MS Sans Serif and Tahoma every text falls back to a
# host font. Fonts in the prefix's Fonts folder are always loaded: link them there.
link_wine_fonts() {
  local dir=$1 arch=$2 font
  local fonts="$dir/$arch/drive_c/windows/Fonts"
  [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ] || return 0
  for font in /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon; do
    [ -e "$fonts/${font##*/}" ] || ln -s "$font" "$fonts/${font##*/}"
  done
}

winepath_of() {
  # Wine maps the Unix root to drive Z:.
  echo "Z:${1//\//\\}"
}

start_server() {
  local dir=$1 arch=$2 keepalive=$3
  (
    wine_env "$dir" "$arch"
    # Started processes must not hold the caller's output open: CTest waits for it to close.
    # A server that already runs (a bed brought up before) refuses a second one: that is fine.
    /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true
    local pidfile="$dir/keepalive-$arch.pid"
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then return; fi
    if [ -n "$keepalive" ]; then
      setsid "$WINELOADER" "$keepalive" </dev/null >/dev/null 2>&1 &
      echo $! > "$pidfile"
    fi
  )
}

cmd=${1:-}
case "$cmd" in
  can-run-32)
    can_run_32
    ;;
  up)
    dir=$(realpath -m "$2"); shift 2
    keepalive=${T42_KEEPALIVE:-}
    mkdir -p "$dir"
    make_locales "$dir"
    start_display "$dir"
    for arch in "$@"; do
      make_prefix "$dir" "$arch"
      link_wine_fonts "$dir" "$arch"
      start_server "$dir" "$arch" "$keepalive"
    done
    ;;
  down)
    dir=$(realpath -m "$2")
    for pidfile in "$dir"/keepalive-*.pid; do
      [ -f "$pidfile" ] || continue
      kill "$(cat "$pidfile")" 2>/dev/null || true
      rm -f "$pidfile"
    done
    for prefix in "$dir"/win64 "$dir"/win32; do
      [ -d "$prefix" ] && WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
    done
    if [ -f "$dir/xvfb.pid" ]; then
      kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
      rm -f "$dir/xvfb.pid" "$dir/display"
    fi
    ;;
  run)
    dir=$(realpath -m "$2") arch=$3; shift 3
    wine_env "$dir" "$arch"
    exec env LC_ALL="$wine_locale" "$WINELOADER" "$@"
    ;;
  *)
    sed -n '2,12p' "$0" >&2
    exit 2
    ;;
esac

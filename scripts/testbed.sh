#!/usr/bin/env bash
# The test bed under Wine: generated locales, a virtual X display when there is none, Wine
# prefixes made once per build tree, and a persistent wineserver with a keep-alive program per
# prefix, so each test process starts in milliseconds instead of half a second.
#
# 32-bit programs (the shipped setup and everything built with it) run natively where the kernel
# can run 32-bit code. Where it cannot, they run through qemu-i386, registered in a binfmt_misc
# of the bed's own user namespace: nothing changes for the rest of the machine. Every Wine
# process of such a bed lives in that one namespace, which "up" makes and "down" ends.
#
#   testbed.sh can-run-32        says how this machine runs 32-bit programs ("native", or
#                                "emulated: qemu-i386 version ..."); exit 1 when it cannot
#   testbed.sh up DIR ARCH...    make and start the bed in DIR for the prefixes ARCH (win64, win32)
#   testbed.sh down DIR          stop what "up" started
#   testbed.sh run DIR ARCH PROGRAM [ARGS...]   (system locale: T42_LC, default en_US.UTF-8;
#                                the user's: T42_USER_LC, default the same)
#                                run a Windows program in prefix ARCH
#   testbed.sh enter DIR COMMAND [ARGS...]
#                                run a Linux command where the bed's programs run (its namespace)
# T42_32BIT=native|emulated chooses the route instead of the first that works, and off makes a
# bed for 64-bit programs only, where nothing is emulated (the benchmarks). T42_QEMU names the
# qemu-i386 to use (default: build/tools/qemu-i386, which scripts/bootstrap.sh fetches).
set -euo pipefail

WINE32=/usr/lib/wine/wine
WINE64=/usr/lib/wine/wine64
ROOT=$(cd "$(dirname "$0")/.." && pwd)
QEMU=${T42_QEMU:-$ROOT/build/tools/qemu-i386}
SELF="$ROOT/scripts/testbed.sh"

die() { echo "testbed: $*" >&2; exit 1; }

# i386 ELF executables, as binfmt_misc matches them (magic and mask of the ELF header).
I386_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
I386_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

native_32() {
  [ -x "$WINE32" ] && timeout 20 "$WINE32" --version >/dev/null 2>&1
}

qemu_version() {  # prints "qemu-i386 version X.Y.Z"; fails below 10
  [ -x "$QEMU" ] || return 1
  local version
  version=$("$QEMU" --version 2>/dev/null | sed -n '1s/^\(qemu-i386 version [0-9.]*\).*/\1/p')
  [ -n "$version" ] && [ "$(echo "$version" | sed 's/.* version \([0-9]*\).*/\1/')" -ge 10 ] && echo "$version"
}

# Run in a new user and mount namespace: registers qemu-i386 for i386 ELF files in a binfmt_misc
# of its own, then runs the command. Linux allows one binfmt_misc per user namespace from 6.7 on.
register_qemu() {
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null ||
    die "cannot mount a binfmt_misc of the bed's own (Linux 6.7 or later needed)"
  # F: the kernel opens qemu now, so programs run through it from any folder and as any user.
  echo ":t42-i386:M::$I386_MAGIC:$I386_MASK:$QEMU:F" > /proc/sys/fs/binfmt_misc/register
}

emulated_32() {
  qemu_version >/dev/null || return 1
  unshare --user --map-root-user --mount -- "$SELF" ns-check >/dev/null 2>&1
}

# The route of this machine: native, emulated, or none; off for a bed of 64-bit programs only.
route() {
  case "${T42_32BIT:-}" in
    off) echo off ;;
    native) native_32 && echo native || echo none ;;
    emulated) emulated_32 && echo emulated || echo none ;;
    "")
      if native_32; then echo native
      elif emulated_32; then echo emulated
      else echo none
      fi
      ;;
    *) die "T42_32BIT must be native, emulated or off, not '$T42_32BIT'" ;;
  esac
}

# The namespace of an emulated bed: a process that holds it until "down". Root maps the first
# 65,536 users (the read-only fault test runs as nobody in it); another user maps itself to root.
start_namespace() {
  local dir=$1 pidfile=$1/ns.pid
  if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then return; fi
  # A wineserver left by an earlier namespace cannot serve this one's processes.
  local prefix
  for prefix in "$dir"/win64 "$dir"/win32; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  done
  rm -f "$dir/ns.ready"
  setsid unshare --user --mount --propagation private -- "$SELF" ns-hold "$dir/ns.ready" \
    </dev/null >"$dir/ns.log" 2>&1 &
  local pid=$!
  echo "$pid" > "$pidfile"
  # The maps can be written once unshare has made the namespace.
  for _ in $(seq 200); do
    [ "$(readlink "/proc/$pid/ns/user" 2>/dev/null)" != "$(readlink /proc/self/ns/user)" ] && break
    sleep 0.01
  done
  if ! write_maps "$pid"; then
    kill "$pid" 2>/dev/null
    die "cannot map users into the namespace for 32-bit programs"
  fi
  for _ in $(seq 200); do
    [ -f "$dir/ns.ready" ] && return
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
  die "the namespace for 32-bit programs did not come up (see $dir/ns.log)"
}

write_maps() {
  local pid=$1
  if [ "$(id -u)" -eq 0 ]; then
    echo "0 0 65536" > "/proc/$pid/uid_map" && echo "0 0 65536" > "/proc/$pid/gid_map"
  else
    echo deny > "/proc/$pid/setgroups" && echo "0 $(id -u) 1" > "/proc/$pid/uid_map" &&
      echo "0 $(id -g) 1" > "/proc/$pid/gid_map"
  fi
}

# The command, inside the bed's namespace when it has one.
in_bed() {
  local dir=$1; shift
  if [ -f "$dir/ns.pid" ]; then
    local pid
    pid=$(cat "$dir/ns.pid")
    kill -0 "$pid" 2>/dev/null || die "the bed's namespace has ended: bring the bed up again"
    # Already inside (a command run by "enter"): a process cannot enter its own user namespace.
    [ "$(readlink /proc/self/ns/user)" = "$(readlink "/proc/$pid/ns/user")" ] && exec "$@"
    exec nsenter --target "$pid" --user --mount --preserve-credentials -- "$@"
  fi
  exec "$@"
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
  if [ -f "$dir/xvfb.pid" ] && [ "$arch" = win32 ]; then DISPLAY="$DISPLAY.1"; fi  # the bed's Xvfb: its own screen
}

make_locales() {
  local dir=$1
  mkdir -p "$dir/locales"
  for locale in pl_PL en_US cs_CZ de_DE; do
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
  # A screen per prefix: each prefix's virtual desktop is an X window at 0,0, and one on top of the
  # other would make every screenshot of the one below black.
  setsid Xvfb ":$n" -screen 0 1024x768x24 -screen 1 1024x768x24 -nolisten tcp </dev/null >"$dir/xvfb.log" 2>&1 &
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

# A 64-bit prefix gets its 32-bit half (WoW64) only where 32-bit programs run while it is made:
# it is made inside the bed.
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

# The persistent server and the keep-alive, which also brings the prefix's desktop up: "up"
# returns once it has, so no test program starts the desktop with its own output attached.
start_server() {
  local dir=$1 arch=$2 keepalive=$3
  (
    wine_env "$dir" "$arch"
    # Started processes must not hold the caller's output open: CTest waits for it to close.
    # A server that already runs (a bed brought up before) refuses a second one: that is fine.
    /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true
    local pidfile="$dir/keepalive-$arch.pid" ready="$dir/keepalive-$arch.ready"
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then return; fi
    [ -n "$keepalive" ] || return 0
    rm -f "$ready"
    setsid "$WINELOADER" "$keepalive" "$(winepath_of "$ready")" </dev/null >/dev/null 2>&1 &
    echo $! > "$pidfile"
    for _ in $(seq 1200); do [ -f "$ready" ] && return; sleep 0.05; done
    die "the keep-alive of $arch did not come up within a minute"
  )
}

cmd=${1:-}
case "$cmd" in
  can-run-32)
    case "$(route)" in
      native) echo native ;;
      emulated) echo "emulated: $(qemu_version) in the test bed's own binfmt_misc" ;;
      *)
        echo "none: this kernel runs no 32-bit code, and no qemu-i386 of version 10 or later at $QEMU" \
             "can run it in a user namespace of its own (scripts/bootstrap.sh fetches one)"
        exit 1
        ;;
    esac
    ;;
  up)
    dir=$(realpath -m "$2"); shift 2
    mkdir -p "$dir"
    make_locales "$dir"
    start_display "$dir"
    case "$(route)" in
      native | off) rm -f "$dir/ns.pid" ;;
      emulated) start_namespace "$dir" ;;
      *) die "this machine cannot run 32-bit programs (testbed.sh can-run-32 says why)" ;;
    esac
    in_bed "$dir" "$SELF" prefixes "$dir" "$@"
    ;;
  prefixes)  # inside the bed: the prefixes, their servers and keep-alives
    dir=$2; shift 2
    for arch in "$@"; do
      make_prefix "$dir" "$arch"
      link_wine_fonts "$dir" "$arch"
      start_server "$dir" "$arch" "${T42_KEEPALIVE:-}"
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
    if [ -f "$dir/ns.pid" ]; then
      kill "$(cat "$dir/ns.pid")" 2>/dev/null || true
      rm -f "$dir/ns.pid" "$dir/ns.ready"
    fi
    if [ -f "$dir/xvfb.pid" ]; then
      kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
      rm -f "$dir/xvfb.pid" "$dir/display"
    fi
    ;;
  run)
    dir=$(realpath -m "$2") arch=$3; shift 3
    wine_env "$dir" "$arch"
    if [ -n "${T42_USER_LC:-}" ]; then
      # A user locale apart from the system one: Wine takes the system locale from LC_CTYPE and
      # the user's from LC_MESSAGES.
      in_bed "$dir" env -u LC_ALL LC_CTYPE="$wine_locale" LC_MESSAGES="$T42_USER_LC" "$WINELOADER" "$@"
    fi
    in_bed "$dir" env LC_ALL="$wine_locale" "$WINELOADER" "$@"
    ;;
  enter)
    dir=$(realpath -m "$2"); shift 2
    in_bed "$dir" "$@"
    ;;
  ns-check)  # inside a throwaway namespace: can a 32-bit program run here?
    register_qemu
    exec "$WINE32" --version
    ;;
  ns-hold)  # the process that holds a bed's namespace
    ready=$2
    # The maps come from outside; without them within ten seconds, "up" has given up.
    for _ in $(seq 1000); do
      [ -n "$(cat /proc/self/uid_map)" ] && [ -n "$(cat /proc/self/gid_map)" ] && break
      sleep 0.01
    done
    [ -n "$(cat /proc/self/gid_map)" ] || die "no user maps came"
    register_qemu
    touch "$ready"
    exec sleep infinity
    ;;
  *)
    sed -n '2,22p' "$0" >&2
    exit 2
    ;;
esac

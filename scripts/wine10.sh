#!/usr/bin/env bash
# The Wine 10 lane: the Wine tests of the already built build/win32 tree, run again under the Wine
# 10 of Debian 13 (trixie), which is closer to Windows than the machine's Wine 8 in DPI
# virtualisation and the common controls.
#
# Wine 10 lives in a Debian 13 root of its own under build/wine10/root, made once per build tree
# (debootstrap, then apt inside the root: the machine's package sources and its Wine 8 stay as they
# were) and reused while it is complete. Its programs run chrooted in a user and mount namespace of
# the lane's own, where the repository appears at its own path, and the lane's test bed
# (build/wine10/testbed, with its screenshots and CTest logs beside it) in place of the build
# tree's, so the Wine 8 prefixes stay untouched.
# Where the kernel runs no 32-bit code, qemu-i386 (build/tools, fetched by scripts/bootstrap.sh) is
# registered in that namespace's own binfmt_misc, so the root's Wine runs its 32-bit half through
# it like the test bed does; nothing changes for the rest of the machine.
#
#   wine10.sh                 make or reuse the root, bring the bed up, run the Wine tests
#   wine10.sh root            only make (or check) the root
#   wine10.sh enter CMD...    run a command in the root, in the repository's folder
# T42_WINE10_PREFIXES: the prefixes to test in (default win64; "win64 win32" adds the 32-bit one).
# Needs root (debootstrap; the namespace maps the first 65,536 users, as the test bed does).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SELF="$ROOT/scripts/wine10.sh"
BUILD=$ROOT/build/win32
LANE=$ROOT/build/wine10
ROOTFS=$LANE/root
QEMU=${T42_QEMU:-$ROOT/build/tools/qemu-i386}
SUITE=trixie
# Wine as Debian 13 installs it (with what it recommends: the libraries it loads by name), and
# without their recommendations what the test bed and CTest use inside the root.
WINE_PACKAGES=(wine wine64 wine32:i386 fonts-wine)
TOOL_PACKAGES=(cmake xvfb locales xdotool)
# The recipe of a complete root: a root made from another one is made again.
RECIPE="$SUITE ${WINE_PACKAGES[*]}; ${TOOL_PACKAGES[*]}"

die() { echo "wine10: $*" >&2; exit 1; }

# i386 ELF executables, as binfmt_misc matches them (as in scripts/testbed.sh).
I386_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
I386_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

source "$ROOT/scripts/phases.sh"

# --- outside the namespace -------------------------------------------------------------------

# Runs a command chrooted in the root. The namespace's holder waits for its user maps, which only
# a process outside can write; root maps the first 65,536 users (the read-only fault test switches
# to nobody, and apt to _apt).
in_root() {
  local route=$1; shift
  T42_WINE10_ROUTE=$route unshare --user --mount --propagation private -- "$SELF" ns-run "$@" &
  local pid=$!
  for _ in $(seq 200); do
    [ "$(readlink "/proc/$pid/ns/user" 2>/dev/null)" != "$(readlink /proc/self/ns/user)" ] && break
    sleep 0.01
  done
  if ! { echo "0 0 65536" > "/proc/$pid/uid_map" && echo "0 0 65536" > "/proc/$pid/gid_map"; }; then
    kill "$pid" 2>/dev/null
    die "cannot map users into the lane's namespace"
  fi
  local status=0
  wait "$pid" || status=$?
  return "$status"
}

# How the root's 32-bit programs run: natively where the machine's Wine 8 runs its 32-bit half
# natively, else through qemu in the namespace.
route_32() {
  local route
  route=$("$ROOT/scripts/testbed.sh" can-run-32) || die "$route"
  case "$route" in
    native) echo native ;;
    emulated*) echo emulated ;;
  esac
}

root_complete() {
  [ -f "$LANE/root.made" ] && [ "$(cat "$LANE/root.made")" = "$RECIPE" ] && [ -x "$ROOTFS/usr/lib/wine/wine64" ]
}

# The root, made again from the start unless a complete one (its recipe written last) is there.
# The argument is the route of 32-bit programs: the installation of wine32 may run one.
make_root() {
  root_complete && { echo "wine10: reusing the Debian 13 root in $ROOTFS"; return; }
  command -v debootstrap >/dev/null || die "debootstrap is missing (scripts/bootstrap.sh installs it)"
  rm -f "$LANE/root.made"
  # A half-made root is never reused. Debootstrap mounts inside its target: it runs in a mount
  # namespace of its own, so nothing stays mounted there, and the removal stays on this file system.
  rm -rf --one-file-system "$ROOTFS"
  mkdir -p "$ROOTFS"
  echo "wine10: making a Debian 13 root in $ROOTFS"
  unshare --mount --propagation private -- \
    debootstrap --variant=minbase "$SUITE" "$ROOTFS" >"$LANE/debootstrap.log" 2>&1 ||
    die "debootstrap failed (see $LANE/debootstrap.log)"
  cp -L /etc/resolv.conf "$ROOTFS/etc/resolv.conf" 2>/dev/null || true
  in_root "$1" bash -c '
    set -e
    export DEBIAN_FRONTEND=noninteractive
    dpkg --add-architecture i386
    apt-get update -qq
    apt-get install -y -qq $0
    apt-get install -y -qq --no-install-recommends $1
    apt-get clean' "${WINE_PACKAGES[*]}" "${TOOL_PACKAGES[*]}" >"$LANE/apt.log" 2>&1 ||
    die "installing Wine 10 in the root failed (see $LANE/apt.log)"
  echo "$RECIPE" > "$LANE/root.made"
}

# --- inside the namespace --------------------------------------------------------------------

# The lane's mounts, then the command chrooted: the repository at its own path, the lane's bed in
# place of the build tree's, the devices, and the machine's X sockets.
ns_run() {
  for _ in $(seq 1000); do
    [ -n "$(cat /proc/self/uid_map)" ] && [ -n "$(cat /proc/self/gid_map)" ] && break
    sleep 0.01
  done
  [ -n "$(cat /proc/self/gid_map)" ] || die "no user maps came"
  if [ "$T42_WINE10_ROUTE" = emulated ]; then
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc ||
      die "cannot mount a binfmt_misc of the lane's own (Linux 6.7 or later needed)"
    # F: the kernel opens qemu now, so it runs inside the root too.
    echo ":t42-i386:M::$I386_MAGIC:$I386_MASK:$QEMU:F" > /proc/sys/fs/binfmt_misc/register
  fi
  local dir
  for dir in proc dev sys; do mount --rbind "/$dir" "$ROOTFS/$dir"; done
  mkdir -p "$ROOTFS$ROOT"
  mount --bind "$ROOT" "$ROOTFS$ROOT"
  if [ -d "$BUILD" ]; then
    # The lane's own prefixes (Wine 10 upgrades a prefix for itself), screenshots and CTest logs.
    for dir in testbed artifacts Testing; do
      mkdir -p "$LANE/$dir" "$BUILD/$dir"
      mount --bind "$LANE/$dir" "$ROOTFS$BUILD/$dir"
    done
  fi
  # The machine's X sockets: a display given from outside is reached through them, and a virtual
  # one that the bed starts in the root takes a number free on the machine (X servers also listen
  # on abstract sockets, which the root shares with the machine).
  [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
  mkdir -p "$ROOTFS/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$ROOTFS/tmp/.X11-unix"
  exec chroot "$ROOTFS" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    TERM="${TERM:-dumb}" ${DISPLAY:+DISPLAY="$DISPLAY"} ${T42_XVFB:+T42_XVFB="$T42_XVFB"} \
    /bin/bash -c 'cd "$0" && exec "$@"' "$ROOT" "$@"
}

# In the root: the bed for the chosen prefixes, then every Wine test of the build tree in them.
suite() {
  local prefixes=($1) status=0
  local results=$LANE/results.xml
  # The bed comes up here for the chosen prefixes only; CTest's own set-up step would bring up
  # every prefix the tree was configured for. It goes down when the shell ends.
  bed=$BUILD/testbed
  trap 'scripts/testbed.sh down "$bed"' EXIT
  timed "test bed under Wine 10 (${prefixes[*]})" \
    env T42_KEEPALIVE="$BUILD/tests/support/keepalive.exe" scripts/testbed.sh up "$bed" "${prefixes[@]}"
  /usr/lib/wine/wine64 --version
  # Skipped: the checks of the built files (no Wine), the check of the tree's list of UI suites
  # (the machine's Python, which the root does not have; "make test" ran it on this tree), the
  # bed's set-up step, and every prefix not chosen. The signed setup comes from the build tree's
  # own signing test, when it has run.
  local exclude='^static\.|^ui\.suites$|^testbed\.up$' arch fixtures=()
  for arch in win64 win32; do
    [[ " ${prefixes[*]} " == *" $arch "* ]] || exclude+="|\\.$arch(\\.|\$)"
  done
  if [ -f "$BUILD/tests/integrity/signing/_setup_signed.exe" ]; then
    fixtures=(-FS signed_setup)
  else
    exclude+='|^signed\.'
  fi
  timed "tests under Wine 10 (CTest, 2 at a time)" \
    ctest --test-dir "$BUILD" --output-on-failure -j2 -E "$exclude" "${fixtures[@]}" -FS testbed \
    --output-junit "$results" || status=$?
  printf '%s\n' "${phases[@]}" > "$LANE/phases"
  return "$status"
}

cmd=${1:-all}
case "$cmd" in
  all)
    [ "$(id -u)" -eq 0 ] || die "run as root (debootstrap, and the users the namespace maps)"
    [ -f "$BUILD/CTestTestfile.cmake" ] || die "build $BUILD first (make test)"
    mkdir -p "$LANE"
    # Debootstrap, and qemu-i386 where needed: nothing to do after "make test".
    timed "bootstrap (debootstrap, qemu where needed)" "$ROOT/scripts/bootstrap.sh"
    route=$(route_32)
    echo "wine10: 32-bit programs run $route"
    timed "Debian 13 root with Wine 10 (made once)" make_root "$route"
    status=0
    rm -f "$LANE/phases"
    in_root "$route" "$SELF" suite "${T42_WINE10_PREFIXES:-win64}" || status=$?
    echo
    echo "wine10: phases (32-bit programs: $route)"
    printf '  %s\n' "${phases[@]}"
    [ -f "$LANE/phases" ] && sed 's/^/  /' "$LANE/phases"
    [ -f "$LANE/results.xml" ] && python3 "$ROOT/scripts/test_times.py" "$LANE/results.xml" || true
    exit "$status"
    ;;
  root)
    [ "$(id -u)" -eq 0 ] || die "run as root"
    mkdir -p "$LANE"
    make_root "$(route_32)"
    ;;
  enter)
    shift
    root_complete || die "no complete root in $ROOTFS: run scripts/wine10.sh root first"
    in_root "$(route_32)" "$@"
    ;;
  ns-run)  # the namespace's first process
    shift
    ns_run "$@"
    ;;
  suite)  # in the root
    suite "$2"
    ;;
  *)
    sed -n '2,20p' "$0" >&2
    exit 2
    ;;
esac

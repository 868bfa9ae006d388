#!/usr/bin/env bash
# Extraction faults that a test process cannot set up by itself, each run as its own CTest entry.
#
#   extract_faults.sh fulldisk BED ARCH UNIT_TESTS   a 64 KiB tmpfs mapped as a Wine drive
#   extract_faults.sh room BED ARCH UI_TESTS         the same drive as the target of the real
#                                                    setup, for its check of the room
#   extract_faults.sh clusters BED ARCH UI_TESTS     an 8 MiB tmpfs, which the test fills until
#                                                    the payload's bytes fit and its clusters not
#   extract_faults.sh readonly BED ARCH UNIT_TESTS   as the unprivileged user nobody, in a prefix
#                                                    of its own (Wine as root writes into
#                                                    read-only files)
# Exit 77 (skipped) where the machine does not allow it: mounting or switching user needs root.
set -uo pipefail

mode=$1 bed=$2 arch=$3 exe=$4
here=$(cd "$(dirname "$0")" && pwd)
testbed="$here/../../scripts/testbed.sh"
loader=/usr/lib/wine/wine64
[ "$arch" = win32 ] && loader=/usr/lib/wine/wine

# Runs one test by name and insists that it ran and passed (gtest passes an empty selection).
expect_pass() {
  local name=$1 output; shift
  output=$("$@" --gtest_filter="$name" 2>&1)
  local rc=$?
  echo "$output"
  [ $rc -eq 0 ] && grep -q '^\[  PASSED  \] 1 test\.' <<<"$output" && ! grep -q '^\[  SKIPPED \]' <<<"$output"
}

# Maps a tmpfs (64 KiB, or SIZE) as a drive of the prefix and runs the named test with the drive
# in T42_FULL_DRIVE (or VARIABLE).
small_drive() {
  local name=$1 size=${2:-64k} variable=${3:-T42_FULL_DRIVE} letter
  mnt="$bed/fulldisk-$$"
  mkdir -p "$mnt"
  if ! mount -t tmpfs -o "size=$size" t42full "$mnt" 2>/dev/null; then
    rmdir "$mnt"
    echo "extract.fulldisk: SKIPPED: cannot mount a tmpfs here (mounting needs root)"
    exit 77
  fi
  for letter in q r s t u v w x y; do
    [ -e "$bed/$arch/dosdevices/$letter:" ] || break
  done
  link="$bed/$arch/dosdevices/$letter:"
  ln -s "$mnt" "$link"
  trap 'rm -f "$link"; umount "$mnt"; rmdir "$mnt"' EXIT
  expect_pass "$name" env "$variable=${letter^^}:" "$testbed" run "$bed" "$arch" "$exe"
}

readonly_file() {
  if [ "$(id -u)" != 0 ]; then
    # Not root: the read-only attribute holds for this user already.
    T42_READONLY_ENFORCED=1 expect_pass ExtractFault.ReadOnlyFileInTheWay "$testbed" run "$bed" "$arch" "$exe"
    return
  fi
  if ! id nobody >/dev/null 2>&1 || ! command -v runuser >/dev/null; then
    echo "extract.readonly: SKIPPED: no user nobody or no runuser here"
    exit 77
  fi
  local home="$bed/nobody-$arch"
  mkdir -p "$home" && chown nobody "$home"
  local env=(env HOME="$home" WINEPREFIX="$home/prefix" WINEARCH="$arch" WINEDEBUG=-all
             WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d" DISPLAY= T42_READONLY_ENFORCED=1)
  # The first run makes the prefix (wineboot, some seconds).
  expect_pass ExtractFault.ReadOnlyFileInTheWay runuser -u nobody -- "${env[@]}" "$loader" "$exe"
  local rc=$?
  runuser -u nobody -- "${env[@]}" /usr/lib/wine/wineserver -k 2>/dev/null
  return $rc
}

case "$mode" in
  fulldisk) small_drive ExtractFault.ShortWriteOnAFullDisk ;;
  room) small_drive InstallRoom.ASmallDriveGivesTheRoomBoxAndWritesNothing ;;
  clusters) small_drive InstallUndoRoom.RoomForThePayloadsBytesButNotItsClustersGivesTheRoomBox 8m T42_CLUSTER_DRIVE ;;
  readonly) readonly_file ;;
  *) echo "usage: $0 fulldisk|room|clusters|readonly BED ARCH TESTS" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# Runs UI tests that need a drive of their own, whose root they may fill: a fresh folder of the
# bed mapped as the first free letter from Q: on, named to them in T42_MAPPED_DRIVE ("Q:"). A
# test process cannot map one itself: Wine's DefineDosDevice lists the letter but opens nothing
# through it.
#
#   mapped_drive.sh BED ARCH UI_TESTS FILTER
set -uo pipefail

bed=$1 arch=$2 exe=$3 filter=$4
here=$(cd "$(dirname "$0")" && pwd)
testbed="$here/../../scripts/testbed.sh"

for letter in q r s t u v w x y; do
  [ -e "$bed/$arch/dosdevices/$letter:" ] || break
done
root=$(mktemp -d "$bed/drive-$arch-XXXXXX")
link="$bed/$arch/dosdevices/$letter:"
ln -s "$root" "$link" || exit 1
trap 'rm -f "$link"; rm -rf "$root"' EXIT

output=$(T42_MAPPED_DRIVE="${letter^^}:" "$testbed" run "$bed" "$arch" "$exe" --gtest_brief=1 "--gtest_filter=$filter" 2>&1)
rc=$?
echo "$output"
# gtest passes an empty selection: insist that something ran and nothing was skipped.
[ $rc -eq 0 ] && grep -q '^\[  PASSED  \] [1-9]' <<<"$output" && ! grep -q '^\[  SKIPPED \]' <<<"$output"

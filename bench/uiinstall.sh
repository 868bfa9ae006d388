#!/usr/bin/env bash
# The install-through-the-UI row of make bench on its own, for comparing builds: interleaved
# rounds of install_driver with this tree's setup program, with each other setup program given,
# and with the NSIS UI peer; then the medians and the per-round ratios.
#
#   bench/uiinstall.sh [OTHER_SETUP_EXE...]   (T42_BENCH_ROUNDS rounds, default 20)
#
# Builds in build/bench-uiinstall (64-bit, no generated payloads) and runs under the same warm
# 64-bit Wine as make bench; the raw figures go to build/bench-uiinstall/results/uiinstall.txt.
# Each other setup program is a 64-bit build of another revision (its build/bench-*/_setup.exe).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${T42_BENCH_ROUNDS:-20}
build=build/bench-uiinstall
out=$root/$build/results
mkdir -p "$out"
raw=$out/uiinstall.txt
: >"$raw"

source bench/rows.sh
prepare install_driver

bed_up
# Each setup program in a folder of its own on C:; install_driver copies it into a fresh folder
# beside a t42.ini naming a fresh target, as make bench does.
programs bench-uiinstall "$root/$build/_setup.exe" "$@"
record "load before=$(cut -d' ' -f1-3 /proc/loadavg | tr ' ' '/')"
# Once each before the first round: warms the file cache.
for name in "${names[@]}"; do run "$bin/install_driver.exe" setup "C:\\bench-uiinstall\\$name\\_setup.exe" >/dev/null; done
run "$bin/install_driver.exe" nsis 'C:\bench-uiinstall\ui.exe' >/dev/null
for i in $(seq "$rounds"); do
  line="round=$i"
  # The setup programs take turns at going first, and NSIS at going before or after them.
  order=("${names[@]}")
  [ $((i % 2)) -eq 0 ] && order=($(printf '%s\n' "${names[@]}" | tac))
  [ $((i % 4)) -ge 2 ] && line+=" $(step nsisui run "$bin/install_driver.exe" nsis 'C:\bench-uiinstall\ui.exe')"
  for name in "${order[@]}"; do
    line+=" $(step "ours_$name" run "$bin/install_driver.exe" setup "C:\\bench-uiinstall\\$name\\_setup.exe")"
  done
  [ $((i % 4)) -lt 2 ] && line+=" $(step nsisui run "$bin/install_driver.exe" nsis 'C:\bench-uiinstall\ui.exe')"
  record "uiinstall $line"
  echo "uiinstall: round $i/$rounds"
done
record "load after=$(cut -d' ' -f1-3 /proc/loadavg | tr ' ' '/')"
python3 bench/report_uiinstall.py "$raw" "${names[@]}" | tee "$out/uiinstall.md"

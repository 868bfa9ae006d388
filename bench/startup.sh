#!/usr/bin/env bash
# The start-up rows of make bench on their own, for comparing builds: interleaved rounds of the
# start-up probe (window visible, first paint done, ready for input) of this tree's setup program,
# of each other setup program given, of the NSIS UI peer and of the trivial window, and of the
# Next click to the licence dialog; then the medians and the per-round ratios.
#
#   bench/startup.sh [OTHER_SETUP_EXE...]   (T42_BENCH_ROUNDS rounds, default 20)
#
# Builds in build/bench-startup (64-bit, no generated payloads) and runs under the same warm
# 64-bit Wine as make bench; the raw figures go to build/bench-startup/results/startup.txt.
# Each other setup program is a 64-bit build of another revision (its build/bench-startup/_setup.exe).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${T42_BENCH_ROUNDS:-20}
build=build/bench-startup
out=$root/$build/results
mkdir -p "$out"
raw=$out/startup.txt
: >"$raw"

source bench/rows.sh
prepare startup_probe next_probe trivial_window

bed_up
winpath() { echo "Z:${1//\//\\}"; }
# Each setup program in a folder of its own on C:, beside a t42.ini, as make bench starts ours.
programs bench-startup "$root/$build/_setup.exe" "$@"
for name in "${names[@]}"; do printf '[T42setup]\r\npath=C:\\bench-startup\\never\r\n' >"$progs/$name/t42.ini"; done
record "load before=$(cut -d' ' -f1-3 /proc/loadavg | tr ' ' '/')"
# Once each before the first round: warms the file cache.
for name in "${names[@]}"; do run "$bin/startup_probe.exe" "C:\\bench-startup\\$name\\_setup.exe" TForm2 >/dev/null; done
for i in $(seq "$rounds"); do
  line="round=$i"
  # The setup programs take turns at going first.
  order=("${names[@]}")
  [ $((i % 2)) -eq 0 ] && order=($(printf '%s\n' "${names[@]}" | tac))
  for name in "${order[@]}"; do
    line+=" $(step "start_$name" run "$bin/startup_probe.exe" "C:\\bench-startup\\$name\\_setup.exe" TForm2)"
  done
  line+=" $(step start_nsis run "$bin/startup_probe.exe" 'C:\bench-startup\ui.exe' '#32770' '#32770')"
  line+=" $(step start_trivial run "$bin/startup_probe.exe" "$(winpath "$bin/trivial_window.exe")" TrivialWindow)"
  for name in "${order[@]}"; do
    line+=" $(step "next_$name" run "$bin/next_probe.exe" "C:\\bench-startup\\$name\\_setup.exe")"
  done
  record "startup $line"
  echo "startup: round $i/$rounds"
done
record "load after=$(cut -d' ' -f1-3 /proc/loadavg | tr ' ' '/')"
python3 bench/report_startup.py "$raw" "${names[@]}" | tee "$out/startup.md"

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

scripts/bootstrap.sh >/dev/null
if ! command -v makensis >/dev/null; then
  echo "uiinstall: installing nsis (the peer installer)"
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq --no-install-recommends nsis; else
    sudo apt-get install -y -qq --no-install-recommends nsis; fi
fi
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-mingw.cmake -DT42_TESTS=OFF -DT42_BENCH=ON \
  -DT42_BENCH_SCALES=30:1K >"$out/configure.log"
cmake --build "$build" -j4 --target _setup install_driver bench_keepalive >"$out/build.log"

source bench/rows.sh
bed_up
progs=$drive_c/bench-uiinstall
rm -rf "$progs"
mkdir -p "$progs"

nsis_ui_peer "$progs/ui.exe"

# Each setup program in a folder of its own on C:; install_driver copies it into a fresh folder
# beside a t42.ini naming a fresh target, as make bench does.
setups=("$root/$build/_setup.exe" "$@")
names=()
for i in "${!setups[@]}"; do
  mkdir -p "$progs/s$i"
  cp "${setups[$i]}" "$progs/s$i/_setup.exe"
  names+=("s$i")
  echo "uiinstall: s$i = ${setups[$i]}"
done
prefixed() { tr '\n' ' ' | sed "s/\([a-z_]*\)=/$1_\1=/g"; }
step() {
  local name=$1 output; shift
  if output=$("$@"); then echo "$output" | prefixed "$name"; else echo "${name}_failed=1"; fi
}
record() { echo "$*" >>"$raw"; }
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

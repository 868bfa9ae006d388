#!/usr/bin/env bash
# Benchmarks (make bench): install time of the shipped payload three ways, extraction against
# the write floor, scale in file count and in bytes, code size against an NSIS installer of the
# same files, start-up against a trivial window program, and the payload check against the
# extraction it precedes. Prints one table of medians.
#
# Everything is timed in a 64-bit build (build/bench) under one warm Wine (a persistent server
# with a keep-alive program); sizes are those of the shipped 32-bit program (build/bench-32).
#   T42_BENCH_RUNS   runs per measurement (default 5); payloads of over 2,000 files or 64 MiB
#                    get 3, over 20,000 files 1
#   T42_BENCH_SCALES generated payloads, "COUNT:SIZE;..." (see bench/CMakeLists.txt)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/bootstrap.sh

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
if ! command -v makensis >/dev/null; then
  echo "bench: installing nsis (the peer installer)"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nsis
fi

runs=${T42_BENCH_RUNS:-5}
build=build/bench
build32=build/bench-32
out=$root/$build/results
raw=$out/raw.txt
mkdir -p "$out"
: >"$raw"
record() { echo "$*" >>"$raw"; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

scale_args=()
[ -n "${T42_BENCH_SCALES:-}" ] && scale_args=(-DT42_BENCH_SCALES="$T42_BENCH_SCALES")

# The 64-bit tree of every timed program. Configuring generates the payloads (and the resource
# scripts of 65,535 files); the resource build of the largest file count is timed on its own.
echo "bench: configuring $build"
start=$(now)
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-mingw.cmake -DT42_TESTS=OFF -DT42_BENCH=ON \
  "${scale_args[@]}" >"$out/configure.log"
record "build configure_s=$(since "$start")"
mapfile -t tags < <(sed -n 's/^T42_BENCH_SCALES:STRING=//p' "$build/CMakeCache.txt" | tr ';' '\n' | sed 's/:/x/')
for tag in "${tags[@]}"; do
  # The resource object and both links, timed; a tree without the figure builds them again.
  res=$build/bench/CMakeFiles/bench_payload_$tag.dir/__/bench_payload_$tag/payload.rc.res
  [ -f "$build/build-time-$tag.s" ] || rm -f "$res"
  before=$(stat -c %Y "$res" 2>/dev/null || echo 0)
  start=$(now)
  cmake --build "$build" -j2 --target "harness_$tag" "floor_$tag" "check_$tag" >"$out/build-$tag.log"
  took=$(since "$start")
  # Only a build that did the work measures it; otherwise keep the figure of the one that did.
  if [ "$before" != "$(stat -c %Y "$res")" ]; then echo "$took" >"$build/build-time-$tag.s"; fi
  record "build tag=$tag build_s=$(cat "$build/build-time-$tag.s")"
done
cmake --build "$build" -j2 >"$out/build.log"

# The shipped 32-bit program, for its size.
echo "bench: building the 32-bit _setup.exe in $build32"
cmake -S . -B "$build32" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake -DT42_TESTS=OFF >/dev/null
cmake --build "$build32" -j2 --target _setup >"$out/build32.log"

bed=$root/$build/testbed
# Timed programs run natively: emulated times would measure the emulator.
T42_32BIT=off T42_KEEPALIVE=$root/$build/bench/bench_keepalive.exe scripts/testbed.sh up "$bed" win64
trap 'scripts/testbed.sh down "$bed"' EXIT
run() { scripts/testbed.sh run "$bed" win64 "$@" 2>>"$out/wine-stderr.log" | tr -d '\r'; }
winpath() { echo "Z:${1//\//\\}"; }
bin=$root/$build/bench
drive_c=$bed/win64/drive_c
# Fresh target folders on the prefix's C: drive, removed after each run from this side.
scratch=$drive_c/bench-out
rm -rf "$scratch"
mkdir -p "$scratch"

# Bytes and file count of a payload as embedded (file.lst included: it is written too).
payload_bytes() { find -L "$1" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}'; }
payload_files() { find -L "$1" -type f | wc -l; }

# harness_and_floor TAG RUN: the harness and the write floor of a payload, back to back.
harness_and_floor() {
  local tag=$1 i=$2 h f
  h=$(run "$bin/timeit.exe" "$(winpath "$bin/harness_$tag.exe")" "C:\\bench-out\\h$i")
  rm -rf "$scratch/h$i"
  f=$(run "$bin/timeit.exe" "$(winpath "$bin/floor_$tag.exe")" "C:\\bench-out\\f$i")
  rm -rf "$scratch/f$i"
  case "$h $f" in *exit=0*exit=0*) ;; *) echo "bench: $tag run $i failed: $h / $f" >&2; return 1 ;; esac
  record "pair tag=$tag run=$i $(echo "$h" | tr '\n' ' ' | sed 's/wall_ms=/harness_wall_ms=/') \
$(echo "$f" | tr '\n' ' ' | sed 's/wall_ms=/floor_wall_ms=/; s/exit=[0-9]*//')"
}

record "load before=$(cut -d' ' -f1-3 /proc/loadavg | tr ' ' '/')"

# 1. Install of the shipped payload: ours through the UI, the harness, the NSIS peer.
echo "bench: shipped payload ($runs runs)"
shipped=$root/$build/payload/files
record "payload tag=shipped files=$(payload_files "$shipped") bytes=$(payload_bytes "$shipped")"
record "image tag=shipped bytes=$(stat -c %s "$bin/harness_shipped.exe")"
run "$bin/install_driver.exe" "$(winpath "$root/$build/_setup.exe")" >/dev/null  # warms the file cache
for i in $(seq "$runs"); do
  record "install run=$i $(run "$bin/install_driver.exe" "$(winpath "$root/$build/_setup.exe")")"
  harness_and_floor shipped "$i"
  # The same extraction with a gauge that has no window: the repaints' share of the time.
  w=$(run "$bin/harness_shipped.exe" "C:\\bench-out\\w$i" --no-gauge-window)
  rm -rf "$scratch/w$i"
  record "windowless run=$i ${w/extract_ms=/bare_extract_ms=}"
done

# The NSIS peer: the same files, stored uncompressed, into $INSTDIR.
nsis=$out/nsis
rm -rf "$nsis"
mkdir -p "$nsis"
{
  echo 'Unicode true'
  echo 'SetCompress off'
  echo 'Name "Tekon42"'
  echo "OutFile \"$nsis/peer.exe\""
  echo 'InstallDir "$PROGRAMFILES\Vemar\Tekon42"'
  echo 'RequestExecutionLevel admin'
  echo 'Section'
  (cd "$shipped" && find -L . -type f ! -name file.lst | sed 's|^\./||' | sort) | while read -r file; do
    dir=$(dirname "$file")
    if [ "$dir" = . ]; then echo "  SetOutPath \"\$INSTDIR\""; else echo "  SetOutPath \"\$INSTDIR\\${dir//\//\\}\""; fi
    echo "  File \"/oname=${file##*/}\" \"$(readlink -f "$shipped/$file")\""
  done
  echo 'SectionEnd'
} >"$nsis/peer.nsi"
makensis -V1 "$nsis/peer.nsi" >"$nsis/makensis.log"
record "nsis exe=$(stat -c %s "$nsis/peer.exe") payload=$(payload_bytes "$shipped") manifest=$(stat -L -c %s "$shipped/file.lst")"
if T42_32BIT=native scripts/testbed.sh can-run-32 >/dev/null; then
  for i in $(seq "$runs"); do
    a=$(run "$bin/timeit.exe" "$(winpath "$nsis/peer.exe")" /S "/D=C:\\bench-out\\n$i")
    rm -rf "$scratch/n$i"
    b=$(run "$bin/timeit.exe" "$(winpath "$nsis/peer.exe")" /S /NCRC "/D=C:\\bench-out\\n$i")
    rm -rf "$scratch/n$i"
    record "nsisrun run=$i $(echo "$a" | sed 's/wall_ms=/silent_ms=/; s/exit=[0-9]*//') $(echo "$b" | sed 's/wall_ms=/ncrc_ms=/; s/exit=[0-9]*//')"
  done
fi

# 2/3. Scale: generated payloads, harness and floor in the same run.
for tag in "${tags[@]}"; do
  dir=$root/$build/bench_payload_$tag/files
  n=$runs
  bytes=$(payload_bytes "$dir")
  files=$(payload_files "$dir")
  # Creating a file under Wine reads through its whole folder (names are matched without regard
  # to case), so tens of thousands of files take many minutes a run: fewer runs there.
  if [ "$files" -gt 20000 ]; then n=1; elif [ "$bytes" -gt $((64 << 20)) ] || [ "$files" -gt 2000 ]; then
    n=$((runs < 3 ? runs : 3))
  fi
  echo "bench: payload $tag ($n runs) $(date +%T)"
  record "payload tag=$tag files=$files bytes=$bytes"
  record "image tag=$tag bytes=$(stat -c %s "$bin/harness_$tag.exe")"
  for i in $(seq "$n"); do harness_and_floor "$tag" "$i"; done
done

# 5. Start-up: the setup program's main window against a trivial window program.
echo "bench: start-up ($runs runs)"
startup_dir=$scratch/startup
mkdir -p "$startup_dir"
cp "$root/$build/_setup.exe" "$startup_dir/"
printf '[T42setup]\r\npath=C:\\bench-out\\startup\\never\r\n' >"$startup_dir/t42.ini"
run "$bin/startup_probe.exe" "C:\\bench-out\\startup\\_setup.exe" TForm2 >/dev/null  # warms the file cache
run "$bin/startup_probe.exe" "$(winpath "$bin/trivial_window.exe")" TrivialWindow >/dev/null
for i in $(seq "$runs"); do
  s=$(run "$bin/startup_probe.exe" "C:\\bench-out\\startup\\_setup.exe" TForm2)
  t=$(run "$bin/startup_probe.exe" "$(winpath "$bin/trivial_window.exe")" TrivialWindow)
  record "startup run=$i ${s/window_ms=/setup_ms=} ${t/window_ms=/trivial_ms=}"
done
rm -rf "$startup_dir"

# 4. Size of the shipped 32-bit program: less the payload, the artwork and the licence texts.
art=$(cat forms/art/*.bmp forms/art/*.ico | wc -c)
licences=$(cat forms/licence/*.txt | wc -c)
record "size exe=$(stat -c %s "$build32/_setup.exe") payload=$(payload_bytes "$build32/payload/files") art=$art licences=$licences"

# 6. The payload check that the installation runs before writing anything, in a fresh process
# each time, for every payload; report.py sets it against the same payload's extraction.
echo "bench: payload check ($runs runs)"
for tag in shipped "${tags[@]}"; do
  for i in $(seq "$runs"); do record "check tag=$tag run=$i $(run "$bin/check_$tag.exe")"; done
done

record "load after=$(cut -d' ' -f1-3 /proc/loadavg | tr ' ' '/')"
record "machine nproc=$(nproc) cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1 | tr ' ' '_') \
wine=$(/usr/lib/wine/wine64 --version | tr ' ' '_') date=$(date -u +%Y-%m-%dT%H:%MZ) can32=$(T42_32BIT=native scripts/testbed.sh can-run-32 >/dev/null && echo yes || echo no)"
python3 bench/report.py "$raw" | tee "$out/table.md"

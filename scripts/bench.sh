#!/usr/bin/env bash
# Benchmarks (make bench): the shipped payload installed through the UI by ours and by an NSIS
# installer of the same files, start-up to the first window of each, extraction against the write
# floor in one process (shipped and generated payloads, up to 65,535 files and 1 GiB), memory,
# code size, and the payload check against the extraction it precedes. Prints one table of
# medians; bench/README.md explains each figure.
#
# Everything timed is a 64-bit program (build/bench, and NSIS's amd64 stubs) under one warm Wine
# (a persistent server with a keep-alive program): nothing timed is emulated. Sizes are those of
# the shipped 32-bit program (build/bench-32). The shipped payload is measured in interleaved
# rounds: each round runs every timed program once, and each ratio is the median of the ratios
# taken within the rounds, so the machine's load swings fall on both sides of a ratio alike.
#   T42_BENCH_ROUNDS rounds of the shipped payload (default 20)
#   T42_BENCH_RUNS   rounds of each generated payload (default 5); payloads of over 2,000 files
#                    get 3, over 20,000 files 1, over 64 MiB twice as many less one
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

rounds=${T42_BENCH_ROUNDS:-20}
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
# scripts of 65,532 files); the resource build of the largest file count is timed on its own.
echo "bench: configuring $build"
start=$(now)
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-mingw.cmake -DT42_TESTS=OFF -DT42_BENCH=ON \
  "${scale_args[@]}" >"$out/configure.log"
record "build configure_s=$(since "$start")"
mapfile -t tags < <(sed -n 's/^T42_BENCH_SCALES:STRING=//p' "$build/CMakeCache.txt" | tr ';' '\n' | sed 's/:/x/')
for tag in "${tags[@]}"; do
  # The resource object and the link, timed; a tree without the figure builds them again.
  res=$build/bench/CMakeFiles/bench_payload_$tag.dir/__/bench_payload_$tag/payload.rc.res
  [ -f "$build/build-time-$tag.s" ] || rm -f "$res"
  before=$(stat -c %Y "$res" 2>/dev/null || echo 0)
  start=$(now)
  cmake --build "$build" -j2 --target "harness_$tag" "check_$tag" >"$out/build-$tag.log"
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
# "key=value ..." of a program's output, each key prefixed: "wall_ms=5" -> "nsis_wall_ms=5".
prefixed() { tr '\n' ' ' | sed "s/\([a-z_]*\)=/$1_\1=/g"; }

# The NSIS peers: the shipped payload, file.lst included, stored uncompressed (bench/peer.nsi).
shipped=$root/$build/payload/files
nsis=$out/nsis
rm -rf "$nsis"
mkdir -p "$nsis"
(cd "$shipped" && find -L . -type f | sed 's|^\./||' | sort) | while read -r file; do
  dir=$(dirname "$file")
  if [ "$dir" = . ]; then echo "SetOutPath \"\$INSTDIR\""; else echo "SetOutPath \"\$INSTDIR\\${dir//\//\\}\""; fi
  echo "File \"/oname=${file##*/}\" \"$(readlink -f "$shipped/$file")\""
done >"$nsis/files.nsh"
peer() {  # peer NAME TARGET [-DUI ...]
  local name=$1 target=$2; shift 2
  makensis -V1 -DFILES="$nsis/files.nsh" -DOUT="$nsis/$name.exe" -DTARGET="$target" "$@" bench/peer.nsi \
    >"$nsis/$name.log"
}
peer silent amd64-unicode
peer ui amd64-unicode -DUI -DLICENCE="$root/forms/licence/LicencjaT42e.txt"
peer silent-x86 x86-unicode
native32=no
T42_32BIT=native scripts/testbed.sh can-run-32 >/dev/null && native32=yes
stubs=/usr/share/nsis/Stubs
record "nsis silent=$(stat -c %s "$nsis/silent.exe") ui=$(stat -c %s "$nsis/ui.exe") x86=$(stat -c %s "$nsis/silent-x86.exe") \
payload=$(payload_bytes "$shipped") stub_amd64=$(stat -c %s "$stubs/zlib-amd64-unicode") stub_x86=$(stat -c %s "$stubs/zlib-x86-unicode")"

# Every program that starts from a folder starts from one on C:, copied there once.
progs=$scratch/programs
mkdir -p "$progs/setup"
cp "$root/$build/_setup.exe" "$progs/setup/"
printf '[T42setup]\r\npath=C:\\bench-out\\never\r\n' >"$progs/setup/t42.ini"
cp "$nsis/silent.exe" "$nsis/ui.exe" "$nsis/silent-x86.exe" "$progs/"
c_progs='C:\bench-out\programs'
timeit() { run "$bin/timeit.exe" "$@"; }
# gone FOLDER: removes a target folder of the scratch area from this side.
gone() { rm -rf "${scratch:?}/$1"; }

record "load before=$(cut -d' ' -f1-3 /proc/loadavg | tr ' ' '/')"

# 1-4. The shipped payload, in interleaved rounds. The start-up probe reports three moments of
# each first window (visible, painted, ready for input); bench/startup.sh runs those rows alone,
# for comparing builds.
echo "bench: shipped payload ($rounds rounds) $(date +%T)"
record "payload tag=shipped files=$(payload_files "$shipped") bytes=$(payload_bytes "$shipped")"
record "image tag=shipped bytes=$(stat -c %s "$bin/harness_shipped.exe")"
# Once each before the first round: warms the file cache.
run "$bin/install_driver.exe" setup "$(winpath "$root/$build/_setup.exe")" >/dev/null
run "$bin/install_driver.exe" nsis "$c_progs\\ui.exe" >/dev/null
run "$bin/harness_shipped.exe" 'C:\bench-out\warm' >/dev/null
gone warm
# step NAME COMMAND...: a measurement's figures, each key prefixed with NAME. A step that fails
# gives NAME_failed=1 instead (and says so on stderr): its round counts for the others only.
step() {
  local name=$1 output; shift
  if output=$("$@"); then
    echo "$output" | prefixed "$name"
  else
    echo "bench: $name failed: $(echo "$output" | tr '\n' ' ')" >&2
    echo "${name}_failed=1"
  fi
}
round() {
  local i=$1 line
  line="round=$i"
  line+=" $(step ours run "$bin/install_driver.exe" setup "$c_progs\\setup\\_setup.exe")"
  line+=" $(step nsisui run "$bin/install_driver.exe" nsis "$c_progs\\ui.exe")"
  line+=" $(step harness timeit "$(winpath "$bin/harness_shipped.exe")" "C:\\bench-out\\h$i")"
  gone "h$i"
  line+=" $(step floor timeit "$(winpath "$bin/floor_shipped.exe")" "C:\\bench-out\\f$i")"
  gone "f$i"
  line+=" $(step silent timeit "$c_progs\\silent.exe" /S "/D=C:\\bench-out\\n$i")"
  gone "n$i"
  line+=" $(step ncrc timeit "$c_progs\\silent.exe" /S /NCRC "/D=C:\\bench-out\\n$i")"
  gone "n$i"
  if [ "$native32" = yes ]; then
    line+=" $(step x86 timeit "$c_progs\\silent-x86.exe" /S "/D=C:\\bench-out\\n$i")"
    gone "n$i"
  fi
  line+=" $(step nothing timeit "$(winpath "$bin/do_nothing.exe")")"
  line+=" $(step start_ours run "$bin/startup_probe.exe" "$c_progs\\setup\\_setup.exe" TForm2)"
  line+=" $(step start_nsis run "$bin/startup_probe.exe" "$c_progs\\ui.exe" '#32770' '#32770')"
  line+=" $(step start_trivial run "$bin/startup_probe.exe" "$(winpath "$bin/trivial_window.exe")" TrivialWindow)"
  line+=" $(step next_ours run "$bin/next_probe.exe" "$c_progs\\setup\\_setup.exe")"
  record "shipped $line"
  # Extraction against the floor in one process: three rounds of its own.
  local output
  output=$(run "$bin/harness_shipped.exe" --rounds 3 --bare --over --undo "C:\\bench-out\\ip$i") ||
    echo "bench: the in-process harness failed in round $i" >&2
  gone "ip$i"
  echo "$output" | grep '^round=' | while read -r inner; do record "inprocess tag=shipped run=$i ${inner/round=/inner=}"; done
  echo "$output" | sed -n 's/^peak_/memory tag=shipped peak_/p' >>"$raw"
}
for i in $(seq "$rounds"); do round "$i"; done
# A failed step is left out of its round (bench: ... failed, above); the table says how many.
awk '/^shipped / && !(/harness_exit=0/ && /floor_exit=0/ && /silent_exit=0/ && /ncrc_exit=0/) {print "bench: a program exited with an error: " $0 > "/dev/stderr"}' "$raw"

# 5. Generated payloads: extraction against the floor in one process, rounds within it.
for tag in "${tags[@]}"; do
  dir=$root/$build/bench_payload_$tag/files
  n=$runs
  bytes=$(payload_bytes "$dir")
  files=$(payload_files "$dir")
  # Creating a file under Wine reads through its whole folder (names are matched without regard
  # to case), so tens of thousands of files take many minutes a round: fewer rounds there. Large
  # files take seconds, but this machine's disk stalls a write now and then for a second or
  # two: more rounds there.
  if [ "$files" -gt 20000 ]; then n=1; elif [ "$files" -gt 2000 ]; then
    n=$((runs < 3 ? runs : 3))
  elif [ "$bytes" -gt $((64 << 20)) ]; then
    n=$((runs * 2 - 1))
  fi
  echo "bench: payload $tag ($n rounds) $(date +%T)"
  record "payload tag=$tag files=$files bytes=$bytes"
  record "image tag=$tag bytes=$(stat -c %s "$bin/harness_$tag.exe")"
  output=$(run "$bin/harness_$tag.exe" --rounds "$n" "C:\\bench-out\\scale-$tag")
  gone "scale-$tag"
  echo "$output" | grep '^round=' | while read -r inner; do record "inprocess tag=$tag run=1 ${inner/round=/inner=}"; done
  echo "$output" | sed -n "s/^peak_/memory tag=$tag peak_/p" >>"$raw"
  [ "$(echo "$output" | grep -c '^round=')" -eq "$n" ] || { echo "bench: payload $tag failed" >&2; exit 1; }
done

# 6. Size of the shipped 32-bit program: less the payload, the artwork and the licence texts.
art=$(cat forms/art/*.bmp forms/art/*.ico | wc -c)
licences=$(cat forms/licence/*.txt | wc -c)
record "size exe=$(stat -c %s "$build32/_setup.exe") payload=$(payload_bytes "$build32/payload/files") art=$art licences=$licences"

# 7. The payload check that the installation runs before writing anything, in a fresh process
# each time, for every payload; report.py sets it against the same payload's extraction.
echo "bench: payload check ($runs runs)"
for tag in shipped "${tags[@]}"; do
  for i in $(seq "$runs"); do record "check tag=$tag run=$i $(run "$bin/check_$tag.exe")"; done
done

record "load after=$(cut -d' ' -f1-3 /proc/loadavg | tr ' ' '/')"
record "machine nproc=$(nproc) cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1 | tr ' ' '_') \
wine=$(/usr/lib/wine/wine64 --version | tr ' ' '_') date=$(date -u +%Y-%m-%dT%H:%MZ) native32=$native32"
python3 bench/report.py "$raw" | tee "$out/table.md"

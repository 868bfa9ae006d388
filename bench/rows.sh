# Sourced by bench/startup.sh and bench/uiinstall.sh, the rows of make bench run on their own:
# the warm 64-bit bed of the build tree and the NSIS UI peer of the shipped payload. The caller
# sets root (the tree), build (its build folder, relative) and out (the results folder).

# What the rows need, installed where missing, and the 64-bit build of the given targets in $build.
prepare() {
  scripts/bootstrap.sh >/dev/null
  if ! command -v makensis >/dev/null; then
    echo "$(basename "$0" .sh): installing nsis (the peer installer)"
    if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq --no-install-recommends nsis; else
      sudo apt-get install -y -qq --no-install-recommends nsis; fi
  fi
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-mingw.cmake -DT42_TESTS=OFF -DT42_BENCH=ON \
    -DT42_BENCH_SCALES=30:1K >"$out/configure.log"
  cmake --build "$build" -j4 --target _setup bench_keepalive "$@" >"$out/build.log"
}

# Brings the bed up (down again when the script ends) and defines run, which runs a program in it.
bed_up() {
  bed=$root/$build/testbed
  T42_32BIT=off T42_KEEPALIVE=$root/$build/bench/bench_keepalive.exe scripts/testbed.sh up "$bed" win64
  trap 'scripts/testbed.sh down "$bed"' EXIT
  run() { scripts/testbed.sh run "$bed" win64 "$@" 2>>"$out/wine-stderr.log" | tr -d '\r'; }
  bin=$root/$build/bench
  drive_c=$bed/win64/drive_c
}

# The NSIS UI peer of the shipped payload (as scripts/bench.sh builds it), written to $1.
nsis_ui_peer() {
  local shipped=$root/$build/payload/files
  (cd "$shipped" && find -L . -type f | sed 's|^\./||' | sort) | while read -r file; do
    dir=$(dirname "$file")
    if [ "$dir" = . ]; then echo "SetOutPath \"\$INSTDIR\""; else echo "SetOutPath \"\$INSTDIR\\${dir//\//\\}\""; fi
    echo "File \"/oname=${file##*/}\" \"$(readlink -f "$shipped/$file")\""
  done >"$out/files.nsh"
  makensis -V1 -DFILES="$out/files.nsh" -DOUT="$1" -DTARGET=amd64-unicode -DUI \
    -DLICENCE="$root/forms/licence/LicencjaT42e.txt" bench/peer.nsi >"$out/nsis.log"
}

# The folder C:\$1 of the bed with the NSIS UI peer (ui.exe) and each setup program given after
# $1 in a folder of its own (s0, s1, ...; names lists them); then step, which runs a program and
# prefixes each name=value it prints with its own name (or gives NAME_failed=1), and record, which
# adds a line to $raw.
programs() {
  local folder=$1 i
  shift
  local setups=("$@")
  progs=$drive_c/$folder
  rm -rf "$progs"
  mkdir -p "$progs"
  nsis_ui_peer "$progs/ui.exe"
  names=()
  for i in "${!setups[@]}"; do
    mkdir -p "$progs/s$i"
    cp "${setups[$i]}" "$progs/s$i/_setup.exe"
    names+=("s$i")
    echo "$(basename "$0" .sh): s$i = ${setups[$i]}"
  done
}
prefixed() { tr '\n' ' ' | sed "s/\([a-z_]*\)=/$1_\1=/g"; }
step() {
  local name=$1 output
  shift
  if output=$("$@"); then echo "$output" | prefixed "$name"; else echo "${name}_failed=1"; fi
}
record() { echo "$*" >>"$raw"; }

# Sourced by bench/startup.sh and bench/uiinstall.sh, the rows of make bench run on their own:
# the warm 64-bit bed of the build tree and the NSIS UI peer of the shipped payload. The caller
# sets root (the tree), build (its build folder, relative) and out (the results folder).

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

# Sourced by the test scripts: each phase's wall time, for the summary they print at the end.
#   timed NAME COMMAND...   runs the command, records its wall time in phases, returns its status
phases=()
now() { date +%s.%N; }
timed() {
  local name=$1 start status=0; shift
  start=$(now)
  "$@" || status=$?
  phases+=("$(awk -v a="$start" -v b="$(now)" -v n="$name" 'BEGIN { printf "%-44s %7.1f s", n, b - a }')")
  return "$status"
}

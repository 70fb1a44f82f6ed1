#!/usr/bin/env bash
# Lazy `ostrel --iterate` on the ticket lock with two composed threads, on
# eight processors and on one: the projections and the solver checks of a
# round go on side by side, so the first should be several times faster.
# The runs alternate (paired), the standard outputs must be the same, and
# the medians, their ratio and the load average before each run are shown.
#
#   side_by_side.sh BIN_DIR [RUNS] [PROGRAM]    (RUNS: 3 by default)
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
prog=$(realpath "${3:-$here/../../examples/ticket_lock.prog}")
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Wall time in seconds of one run on the given processors.
timed() {
  local cpus=$1 out=$2 t0 t1
  t0=$(date +%s.%N)
  PATH="$bin:$PATH" taskset -c "$cpus" "$bin/ostrel" --iterate -m lazy --compose 2 "$prog" \
    >"$out" 2>&1
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc
}

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

echo "ostrel --iterate -m lazy --compose 2 $(basename "$prog")"
printf "%-4s %10s %10s %8s\n" run "0-7 (s)" "0 (s)" load
: >"$work/many"
: >"$work/one"
for ((i = 1; i <= runs; i++)); do
  load=$(cut -d' ' -f1 /proc/loadavg)
  m=$(timed 0-7 "$work/out_many")
  o=$(timed 0 "$work/out_one")
  cmp -s "$work/out_many" "$work/out_one" || { echo "the outputs differ" >&2; exit 1; }
  echo "$m" >>"$work/many"
  echo "$o" >>"$work/one"
  printf "%-4s %10.2f %10.2f %8s\n" "$i" "$m" "$o" "$load"
done
mm=$(median <"$work/many")
mo=$(median <"$work/one")
printf "median %8.2f %10.2f   one / eight = %.2f\n" "$mm" "$mo" "$(echo "$mo / $mm" | bc -l)"

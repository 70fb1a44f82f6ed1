#!/usr/bin/env bash
# Growth of `ostrel --iterate` with the number of program positions and of
# composed threads: wall time and peak memory of each run, and where the
# time goes (the analyzer runs, the projection runs, the solver runs),
# measured by running each child again on the files the run left behind.
#
#   run.sh BIN_DIR [MODE]     (MODE: eager, the default, or lazy)
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
mode=${2:-eager}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A loop of `steps` increments of a shared counter, each thread keeping a
# local copy.
program() {
  local steps=$1
  echo "global"
  echo "  int x := 0"
  echo
  echo "procedure main"
  echo "  int t := 0"
  echo "begin"
  echo "  while true do"
  for ((k = 0; k < steps; k++)); do
    echo "    t := x;"
    echo "    x := t + 1;"
  done
  echo "  endwhile"
  echo "end"
}

# Sum of the wall times of running each file through a program.
child_time() {
  local prog=$1 pattern=$2 args=$3 total=0 n=0
  for f in "$work"/run/$pattern; do
    [ -e "$f" ] || continue
    local t0 t1
    t0=$(date +%s.%N)
    # shellcheck disable=SC2086
    "$prog" $args "$f" >/dev/null 2>&1 || true
    t1=$(date +%s.%N)
    total=$(echo "$total + $t1 - $t0" | bc)
    n=$((n + 1))
  done
  printf "%d runs %.3f s" "$n" "$total"
}

one() {
  local steps=$1 threads=$2
  rm -rf "$work/run"
  mkdir -p "$work/run"
  program "$steps" >"$work/p.prog"
  local stats
  stats=$( { TMPDIR="$work/run" /usr/bin/time -f "%e %M" "$bin/ostrel" --iterate -m "$mode" \
    --compose "$threads" "$work/p.prog" >/dev/null 2>"$work/err"; } 2>&1; tail -1 "$work/err")
  local secs kb
  read -r secs kb <<<"$(tail -1 "$work/err")"
  local positions=$((2 * steps + 2))
  local analyzer
  if [ "$mode" = lazy ]; then
    analyzer=$(child_time "$bin/pallix" 'tavikr_*.in' "-poly -w 2")
  else
    analyzer=$(child_time "$bin/serrow" 'tavikr_*.in' "-poly -w 2")
  fi
  local fenlow solver
  fenlow=$(child_time "$bin/fenlow" 'project_*.in' "")
  solver=$(child_time yices 'vorn_*.ys' "")
  printf "%-9s %-7s %8s %9s   analyzer %-18s fenlow %-18s solver %s\n" \
    "$positions" "$threads" "$secs" "$kb" "$analyzer" "$fenlow" "$solver"
  : "$stats"
}

echo "ostrel --iterate -m $mode: wall time (s) and peak memory (KiB) per run"
printf "%-9s %-7s %8s %9s\n" positions threads seconds peak_KiB
for steps in 1 2 4 8; do one "$steps" 1; done
for threads in 1 2 3; do one 1 "$threads"; done

#!/usr/bin/env bash
# pallix's polyhedra on the problems where they grow large: the rings of the
# scaling bench's "locations in steps" series and the third-round problem of
# the lazy ticket-lock iteration, in the domains and widening delays listed
# below, and the whole lazy iteration of the ticket lock. Prints one line per
# run: the problem, the options, the wall time in seconds and the size of the
# answer in bytes ("-" for a run stopped at the time limit).
#
#   pallix_poly.sh [--bin DIR] [--bench DIR] [--base DIR] [--max-seconds N] [--quick]
#
#   --bin DIR          the programs under test (default build/bin)
#   --bench DIR        where analyzers_scaling is (default build/bench; when
#                      it is not there, it is compiled for the run)
#   --base DIR         programs to compare with: each answer of DIR is
#                      compared with that of --bin, time lines left out, and
#                      the line says "same" or "DIFFERS" and the base time
#   --max-seconds N    CPU limit of one run (default 60)
#   --quick            the rings 70, 74, 80 only, no -w 2 and no ostrel run
#
# Not a timed test: the figures depend on the machine and its load.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=$root/build/bin
bench=$root/build/bench
base=
max=60
quick=0
while [ $# -gt 0 ]; do
  case $1 in
    --bin) bin=$(cd "$2" && pwd); shift 2 ;;
    --bench) bench=$(cd "$2" && pwd); shift 2 ;;
    --base) base=$(cd "$2" && pwd); shift 2 ;;
    --max-seconds) max=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    *) echo "usage: $0 [--bin DIR] [--bench DIR] [--base DIR] [--max-seconds N] [--quick]" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pallix_poly.XXXXXX")
trap 'rm -rf "$work"' EXIT

# run DIR OUT CMD...: runs CMD with DIR first in PATH under the CPU limit;
# prints the wall time, or "-" when the run did not end normally.
run() {
  local dir=$1 out=$2
  shift 2
  local start end
  start=$(date +%s.%N)
  if (ulimit -t "$max"; PATH="$dir:$PATH" "$@" >"$out" 2>&1) 2>/dev/null; then
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
  else
    printf -- "-"
  fi
}

# case NAME CMD...: one line of the table.
case_line() {
  local name=$1
  shift
  local t size cmp=
  t=$(run "$bin" "$work/out" "$@")
  size=$(wc -c <"$work/out")
  [ "$t" = "-" ] && size="-"
  if [ -n "$base" ]; then
    local tb
    tb=$(run "$base" "$work/base_out" "$@")
    if [ "$t" = "-" ] || [ "$tb" = "-" ]; then
      cmp="base $tb"
    elif diff <(grep -v "Time for\|time:" "$work/out") \
      <(grep -v "Time for\|time:" "$work/base_out") >/dev/null; then
      cmp="same, base $tb"
    else
      cmp="DIFFERS, base $tb"
    fi
  fi
  # The options: the words between the program and the problem file.
  printf "%-24s %-22s %8s %10s  %s\n" "$name" "${*:2:$#-2}" "$t" "$size" "$cmp"
}

# The rings come from the scaling bench's own generator; without a bench
# build it is compiled here (it is one self-contained source).
gen=$bench/analyzers_scaling
if [ ! -x "$gen" ]; then
  gen=$work/analyzers_scaling
  "${CXX:-c++}" -std=c++20 -O1 -DVORN_BIN_DIR='""' "$here/analyzers_scaling.cpp" -o "$gen" || exit 1
fi

printf "%-24s %-22s %8s %10s  %s\n" problem options seconds bytes ""
if [ $quick = 1 ]; then rings="70 74 80"; else rings=$(seq 70 2 100); fi
for l in $rings; do
  "$gen" --ring "$l" >"$work/ring$l.trs"
  case_line "ring $l" pallix -poly "$work/ring$l.trs"
done

r3=$here/data/ticket_lock_round3.trs
delays="0 1"
[ $quick = 1 ] || delays="0 1 2"
for w in $delays; do
  case_line "ticket lock, round 3" pallix -poly -w "$w" "$r3"
  case_line "ticket lock, round 3" pallix -intvl+poly -w "$w" "$r3"
done

if [ $quick = 0 ]; then
  case_line "ticket lock, lazy" ostrel --iterate -m lazy -d intvl+poly "$root/examples/ticket_lock.prog"
fi

#!/usr/bin/env bash
# fenlow on requests that eliminate a variable bounded from below only (over
# a box of 8 kept variables, so the answer is the box), for 12, 25, 50 and
# 100 bounds: processor time of each run, or ">LIMIT" when it did not finish
# within the time limit. With a second fenlow named (another build, say the
# one before a change), both are timed and their answers compared.
#
#   run.sh FENLOW [OTHER_FENLOW] [LIMIT_SECONDS]    (LIMIT: 120 by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
new=$(realpath "${1:?fenlow to time}")
old=${2:+$(realpath "$2")}
limit=${3:-120}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Processor seconds (user + system) of one run, its answer in $work/$2.
cpu() {
  local prog=$1 out=$2 req=$3
  if /usr/bin/time -o "$work/time" -f "%U %S" timeout "$limit" "$prog" "$req" >"$work/$out" \
    2>/dev/null; then
    awk '{printf "%.2f", $1 + $2}' "$work/time"
  else
    echo ">$limit"
  fi
}

echo "fenlow, one variable bounded from below only over a box of 8 (CPU s, limit $limit s)"
if [ -n "$old" ]; then
  printf "%-7s %12s %12s  %s\n" bounds other this answers
else
  printf "%-7s %12s\n" bounds this
fi
for n in 12 25 50 100; do
  bash "$here/one_sided.sh" "$n" >"$work/req$n.in"
  t_new=$(cpu "$new" new.out "$work/req$n.in")
  if [ -n "$old" ]; then
    t_old=$(cpu "$old" old.out "$work/req$n.in")
    same="-"
    [[ $t_old == ">"* ]] || { cmp -s "$work/old.out" "$work/new.out" && same=same || same=DIFFER; }
    printf "%-7s %12s %12s  %s\n" "$n" "$t_old" "$t_new" "$same"
  else
    printf "%-7s %12s\n" "$n" "$t_new"
  fi
done

# Requests of the third round of the lazy ticket-lock iteration with
# intervals and polyhedra (in both, me__k is fixed by an equality):
# - ticket_lock_round3.in: 2,338 constraints, main_my__k bounded from below
#   1,945 times and never from above;
# - ticket_lock_round3_two_upper.in: 2,243 constraints, main_my__k bounded
#   from below 2,155 times and from above twice (the answer has 1,089
#   constraints);
# - ticket_lock_round3_many_upper.in: 4,211 constraints, main_my__k bounded
#   from below 3,870 times and from above 190 times.
echo
echo "fenlow, requests of the lazy ticket lock's third round (CPU s, limit $limit s)"
for name in ticket_lock_round3 ticket_lock_round3_two_upper ticket_lock_round3_many_upper; do
  req=$here/data/$name.in
  t_new=$(cpu "$new" new.out "$req")
  if [ -n "$old" ]; then
    t_old=$(cpu "$old" old.out "$req")
    same="-"
    [[ $t_old == ">"* || $t_new == ">"* ]] ||
      { cmp -s "$work/old.out" "$work/new.out" && same=same || same=DIFFER; }
    printf "%-30s %12s %12s  %s\n" "$name" "$t_old" "$t_new" "$same"
  else
    printf "%-30s %12s\n" "$name" "$t_new"
  fi
done

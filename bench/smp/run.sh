#!/usr/bin/env bash
# The DNF and Pruning bounds of lock-invariant conditions over 1 to 3 cells
# and 1 to 3 threads, each run in its own process: disjuncts of the normal
# form, the bound (elements, threads, addresses), processor seconds and peak
# resident memory, for the bound without the list ("new") and over the
# whole list ("listed"). Listed runs are held to MEM_GIB of address space
# (8 by default) and LIMIT seconds (120 by default); past them they show as
# "out-of-memory" or ">LIMIT". The tables with grouped addresses bound the
# addresses by their partition, where the new bound takes the disjuncts one
# at a time. The Pruning strategy drops the positions, so its list stays
# short unless the invariant leaves a choice at each position: the last
# table lets every lock be free too.
#
#   run.sh DNF_BOUND_BENCH [MEM_GIB] [LIMIT_SECONDS]
set -uo pipefail
bench=$(realpath "${1:?dnf_bound_bench to run}")
mem_gib=${2:-8}
limit=${3:-120}

run() {
  local out
  out=$( (
    ulimit -v $((mem_gib * 1024 * 1024))
    timeout "$limit" "$bench" "$@"
  ) 2>/dev/null)
  case $? in
    0) awk '{printf "%-14s %9.3f %10.1f", $4, $5, $6 / 1024}' <<<"$out" ;;
    124) printf "%-14s %9s %10s" - ">$limit" - ;;
    *) printf "%-14s %9s %10s" "${out:+out-of-memory}" "-" "-" ;;
  esac
}

table() {
  local threads_to=$1 flags=$2
  printf "%-5s %-7s %-10s | %-14s %9s %10s | %-14s %9s %10s\n" cells threads disjuncts \
    "new bound" "CPU s" "peak MiB" "listed bound" "CPU s" "peak MiB"
  for cells in 1 2 3; do
    for threads in $(seq 1 "$threads_to"); do
      # shellcheck disable=SC2086 # the flags are words of their own
      count=$("$bench" new "$cells" "$threads" $flags | awk '{print $3}')
      # shellcheck disable=SC2086
      printf "%-5s %-7s %-10s | %s | %s\n" "$cells" "$threads" "$count" \
        "$(run new "$cells" "$threads" $flags)" "$(run listed "$cells" "$threads" $flags)"
    done
  done
}

echo "DNF bound (processor seconds, peak resident MiB; listed runs held to $mem_gib GiB, $limit s)"
table 3 ""
echo
echo "with grouped addresses"
table 2 grouped
echo
echo "Pruning"
table 3 pruning
echo
echo "Pruning with grouped addresses"
table 3 "pruning grouped"
echo
echo "Pruning, every lock may also be free"
table 3 "pruning free"

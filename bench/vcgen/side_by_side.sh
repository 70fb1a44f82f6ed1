#!/usr/bin/env bash
# The verification layer's checks of heap programs (vcgen_side_by_side) on
# one core (taskset -c 0) and on eight (taskset -c 0-7): checks that both
# runs print the same conditions and results, and gives the wall times and
# the speed-up of each check.
#
#   side_by_side.sh [--core C] [--cores LIST] VCGEN_SIDE_BY_SIDE
set -euo pipefail
core=0 cores=0-7
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --core) core=$2 ;;
    --cores) cores=$2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
bench=${1:?the vcgen_side_by_side executable}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
taskset -c "$core" "$bench" >"$work/one"
taskset -c "$cores" "$bench" >"$work/eight"
# Everything but the times must be the same.
strip() { awk '{ NF -= 2; print }' "$1"; }
if ! diff <(strip "$work/one") <(strip "$work/eight") >&2; then
  echo "the runs on one core and on $cores differ" >&2
  exit 1
fi
printf '%-12s %-9s %-5s %5s %7s %9s %9s %8s\n' program gen back VCs remains wall_1 wall_8 speedup
paste -d ' ' "$work/one" "$work/eight" | awk 'NR > 1 {
  n = NF / 2
  if (n > 5) printf "%-12s %-9s %-5s %5s %7s", $1, $2, $3, $4, $(n - 2)
  else printf "%-12s %-9s %-5s %5s %7s", $1, "", "", "", ""
  printf " %9.2f %9.2f %8.2f\n", $(n - 1), $(NF - 1), ($(NF - 1) > 0 ? $(n - 1) / $(NF - 1) : 0)
}'

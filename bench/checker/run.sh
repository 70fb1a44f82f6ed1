#!/usr/bin/env bash
# `wendle` on 350 (spec, location) pairs: 35 specs over 10 locations, a few
# of them failing somewhere. Times the run on one core (taskset -c 0) and on
# eight (taskset -c 0-7), checks that both print exactly the same text and
# exit status, and gives the speed-up.
#
#   run.sh BIN_DIR [SPECS] [LOCATIONS]
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
specs=${2:-35}
locations=${3:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Location k: x = k, y = 2k, z between 0 and k.
for ((k = 1; k <= locations; k++)); do
  echo "loc_$k: x = $k /\\ y = $((2 * k)) /\\ z >= 0 /\\ z <= $k"
  echo
done >"$work/pairs.invs"

# Spec j bounds x + y + z by a number that grows with j: the small bounds
# fail at the far locations.
for ((j = 1; j <= specs; j++)); do
  echo "bound_$j: x + y + z <= $((4 * j)) or y = 2 * x"
done >"$work/pairs.spec"
for ((j = 1; j <= specs; j += 5)); do
  echo "tight_$j: x + z <= $j"
done >>"$work/pairs.spec"
# Keep exactly `specs` specs, mixing in the tight (failing) ones.
{ grep tight_ "$work/pairs.spec"; grep bound_ "$work/pairs.spec"; } | head -n "$specs" >"$work/s.spec"

one() {
  local cores=$1 tag=$2
  local t0 t1 status=0
  t0=$(date +%s.%N)
  taskset -c "$cores" "$bin/wendle" --invs "$work/pairs.invs" --spec "$work/s.spec" \
    >"$work/$tag.out" 2>"$work/$tag.err" || status=$?
  t1=$(date +%s.%N)
  echo "$status" >"$work/$tag.status"
  echo "$t1 - $t0" | bc
}

pairs=$((specs * locations))
one_core=$(one 0 one)
eight=$(one 0-7 eight)
for f in out err status; do
  cmp -s "$work/one.$f" "$work/eight.$f" || { echo "outputs differ ($f)" >&2; exit 1; }
done
printf "wendle, %d pairs (%d specs x %d locations): %s\n" "$pairs" "$specs" "$locations" \
  "$(tail -n 1 "$work/one.out")"
printf "  taskset -c 0    %8.2f s\n" "$one_core"
printf "  taskset -c 0-7  %8.2f s\n" "$eight"
printf "  speed-up        %8.2f x\n" "$(echo "$one_core / $eight" | bc -l)"

#!/usr/bin/env bash
# `wendle` on 350 (spec, location) pairs: 35 specs over 10 locations, a few
# of them failing somewhere. Times the run on one core (taskset -c 0) and on
# eight (taskset -c 0-7), alternately, several times; checks that every run
# prints exactly the same text and exit status, and gives the medians and
# the speed-up. Busy loops on the same cores, timed the same way, show what
# the machine itself gives at that moment (on a shared machine, much less
# than 8).
#
#   run.sh [--runs N] [--core C] [--cores LIST] [--yices FILE] BIN_DIR [SPECS] [LOCATIONS]
#
# --runs N      paired runs (3)
# --core C      the one core (0); --cores LIST the eight (0-7)
# --yices FILE  time this `yices` in place of the one that wendle's solver
#               runs find ("/bin/sh" with an empty environment looks on its
#               default path): it is bound over that file in a mount
#               namespace of the bench's own (needs root and unshare)
set -euo pipefail
runs=3 core=0 cores=0-7 yices=
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --runs) runs=$2 ;;
    --core) core=$2 ;;
    --cores) cores=$2 ;;
    --yices) yices=$(realpath "$2") ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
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

# The command prefix that runs a program with the chosen yices.
with_yices=()
if [[ -n $yices ]]; then
  found=$(env -i /bin/sh -c 'command -v yices') || { echo "no yices on the default path" >&2; exit 1; }
  with_yices=(unshare -m --propagation private sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"'
    sh "$yices" "$found")
fi

# Wall time in seconds of `wendle` on the given processors; its outputs
# go to $work/TAG.{out,err,status}.
timed() {
  local cpus=$1 tag=$2 t0 t1 status=0
  t0=$(date +%s.%N)
  "${with_yices[@]}" taskset -c "$cpus" "$bin/wendle" --invs "$work/pairs.invs" \
    --spec "$work/s.spec" >"$work/$tag.out" 2>"$work/$tag.err" || status=$?
  t1=$(date +%s.%N)
  echo "$status" >"$work/$tag.status"
  echo "$t1 - $t0" | bc
}

# A busy loop of a fixed length.
spin() {
  local i
  for ((i = 0; i < 200000; i++)); do :; done
}
# Wall time of eight busy loops one after another on `core`, then side by
# side on `cores`: "one eight".
spins() {
  local t0 t1 t2
  t0=$(date +%s.%N)
  taskset -c "$core" bash -c "$(declare -f spin); for k in 1 2 3 4 5 6 7 8; do spin; done"
  t1=$(date +%s.%N)
  taskset -c "$cores" bash -c "$(declare -f spin); for k in 1 2 3 4 5 6 7 8; do spin & done; wait"
  t2=$(date +%s.%N)
  echo "$(echo "$t1 - $t0" | bc) $(echo "$t2 - $t1" | bc)"
}

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

pairs=$((specs * locations))
printf "wendle, %d pairs (%d specs x %d locations)%s\n" "$pairs" "$specs" "$locations" \
  "${yices:+, yices $yices}"
printf "%-4s %12s %12s %8s %8s\n" run "-c $core (s)" "-c $cores (s)" ratio load
: >"$work/one.times"
: >"$work/many.times"
: >"$work/spin.ratios"
for ((i = 1; i <= runs; i++)); do
  load=$(cut -d' ' -f1 /proc/loadavg)
  o=$(timed "$core" one)
  m=$(timed "$cores" many)
  for f in out err status; do
    cmp -s "$work/one.$f" "$work/many.$f" || { echo "outputs differ ($f)" >&2; exit 1; }
    if [[ $i -gt 1 ]]; then
      cmp -s "$work/one.$f" "$work/first.$f" || { echo "outputs differ between runs ($f)" >&2; exit 1; }
    else
      cp "$work/one.$f" "$work/first.$f"
    fi
  done
  read -r so sm < <(spins)
  echo "$o" >>"$work/one.times"
  echo "$m" >>"$work/many.times"
  echo "$so / $sm" | bc -l >>"$work/spin.ratios"
  printf "%-4s %12.2f %12.2f %8.2f %8s\n" "$i" "$o" "$m" "$(echo "$o / $m" | bc -l)" "$load"
done
mo=$(median <"$work/one.times")
mm=$(median <"$work/many.times")
ms=$(median <"$work/spin.ratios")
echo "verdict: $(tail -n 1 "$work/first.out")"
printf "median %10.2f %12.2f   speed-up %.2f x (busy loops on the same cores: %.2f x)\n" \
  "$mo" "$mm" "$(echo "$mo / $mm" | bc -l)" "$ms"

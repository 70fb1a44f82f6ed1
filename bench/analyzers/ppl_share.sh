#!/usr/bin/env bash
# The share of a run's time spent inside the polyhedra library, per problem
# of the scaling benchmark: records each run of PROGRAM DOMAIN on each
# problem with `perf record --call-graph dwarf` and classifies the samples
# with ppl_share.py (which says how a sample is counted).
#
#   ppl_share.sh BUILD_DIR [PROGRAM [DOMAIN [SERIES...]]]
#
# PROGRAM is serrow (the default) or pallix, DOMAIN a domain option (default
# -intvl), SERIES the benchmark's series to run (default: locations
# transitions variables). BUILD_DIR must hold bin/ and
# bench/analyzers_scaling (configure with -DVORN_BENCH=ON; measure a
# release build). Each problem is run REPEAT times (default 3) and the run
# with the median share is shown. BIN=DIR runs the programs of DIR instead
# of BUILD_DIR/bin (to compare two builds on the same problems).
set -euo pipefail
build=$(cd "${1:?usage: ppl_share.sh BUILD_DIR [PROGRAM [DOMAIN [SERIES...]]]}" && pwd)
prog=${2:-serrow}
domain=${3:-"-intvl"}
shift $(($# < 3 ? $# : 3))
series=("$@")
[ ${#series[@]} -gt 0 ] || series=(locations transitions variables)
repeat=${REPEAT:-3}
bin=$(cd "${BIN:-$build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-ppl-share.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/bench/analyzers_scaling" --write-problems "$work"
echo "$prog $domain: percentages of the samples of the run"
printf '%-26s ' problem
python3 "$here/ppl_share.py" --header
for s in "${series[@]}"; do
  # In the order of the benchmark's table: by locations, then variables, then transitions.
  for f in $(cd "$work" && ls "$s"-*."$prog".trs | sort -t- -k2,2n -k3,3n -k4,4n); do
    f=$work/$f
    name=$(basename "$f" ".$prog.trs")
    lines=()
    for ((r = 0; r < repeat; r++)); do
      perf record -q -o "$work/perf.data" -F 10000 --call-graph dwarf,16384 \
        "$bin/$prog" "$domain" "$f" >/dev/null 2>"$work/perf.err" || {
        cat "$work/perf.err" >&2
        exit 1
      }
      perf script -i "$work/perf.data" -F comm,tid,period,ip,sym,dso --inline \
        >"$work/script.txt" 2>/dev/null
      lines+=("$(python3 "$here/ppl_share.py" "$work/script.txt")")
    done
    # The median by the library's share (the third column).
    median=$(printf '%s\n' "${lines[@]}" | sort -k3,3n | sed -n "$(((repeat + 1) / 2))p")
    printf '%-26s %s\n' "$name" "$median"
  done
done

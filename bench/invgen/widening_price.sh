#!/usr/bin/env bash
# The price of the analyzers' widening delay on the shipped examples.
#
#   widening_price.sh BIN_DIR [SECONDS] [DELAY...]
#
# For every examples/NAME.prog with its NAME.spec and every delay (default
# 2 6 10 14 16 20), runs `ostrel --iterate --trs_widening DELAY --inv_file`
# and `wendle` on the file it wrote, and prints the specs proved out of all
# and the wall time of the ostrel run; a run stopped after SECONDS (default
# 120) prints "no end". The runs go one after another.
set -u
bin_dir=$(cd "$1" && pwd)
limit=${2:-120}
shift $(($# < 2 ? $# : 2))
delays=("$@")
[ ${#delays[@]} -gt 0 ] || delays=(2 6 10 14 16 20)
here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../../examples" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-widening.XXXXXX")
trap 'rm -rf "$work"' EXIT

printf '%-16s %6s %8s %s\n' example delay seconds proved
for prog in "$examples"/*.prog; do
  name=$(basename "$prog" .prog)
  spec="$examples/$name.spec"
  [ -f "$spec" ] || continue
  for d in "${delays[@]}"; do
    rm -f "$work/out.inv"
    start=$(date +%s.%N)
    { (cd "$work" && TMPDIR="$work" timeout -k 5 "$limit" "$bin_dir/ostrel" --iterate \
      --trs_widening "$d" --inv_file out.inv "$prog" >/dev/null 2>&1); } 2>/dev/null
    status=$?
    end=$(date +%s.%N)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
      proved="no end in ${limit} s"
    elif [ "$status" != 0 ] || [ ! -f "$work/out.inv" ]; then
      proved="failed (status $status)"
    else
      proved=$("$bin_dir/wendle" --invs "$work/out.inv" --spec "$spec" 2>/dev/null |
        sed -n 's/^Total specs: \([0-9]*\)\. Proved fully: \([0-9]*\).*/\2\/\1/p')
    fi
    printf '%-16s %6s %8s %s\n' "$name" "$d" "$seconds" "$proved"
  done
done

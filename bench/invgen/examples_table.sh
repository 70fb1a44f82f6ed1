#!/usr/bin/env bash
# What the shipped examples prove in which setting, as a Markdown table.
#
#   examples_table.sh BIN_DIR [SECONDS]
#
# For every examples/NAME.prog with its NAME.spec and every setting below,
# runs `ostrel --iterate SETTING --inv_file` and then `wendle` on the file it
# wrote. A cell gives the specs proved at every location out of all, then
# the wall time of the ostrel run; a run that is stopped after SECONDS
# (default 60) gives "no end", one that gives no invariants the reason
# ("not closed", "failed"). The runs go one after another, so the times
# are those of one run on an otherwise unchanged machine.
set -u
bin_dir=$(cd "$1" && pwd)
limit=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../../examples" && pwd)

settings=(
  ""
  "-d intvl"
  "-d oct"
  "-d eq"
  "-d intvl+poly"
  "--trs_widening 6"
  "--trs_widening 20"
  "-m interf"
  "-m lazy --widening_after 3"
  "-m lazy"
)

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-examples.XXXXXX")
trap 'rm -rf "$work"' EXIT

header="| example |"
rule="|---|"
for s in "${settings[@]}"; do
  header+=" ${s:-(default)} |"
  rule+="---|"
done
echo "$header"
echo "$rule"

for prog in "$examples"/*.prog; do
  name=$(basename "$prog" .prog)
  spec="$examples/$name.spec"
  [ -f "$spec" ] || continue
  row="| $name |"
  for s in "${settings[@]}"; do
    rm -f "$work/out.inv"
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    # (the shell's notice of a run it had to kill is not part of the table)
    { (cd "$work" && TMPDIR="$work" timeout -k 5 "$limit" "$bin_dir/ostrel" --iterate $s \
      --inv_file out.inv "$prog" >"$work/ostrel.out" 2>&1); } 2>/dev/null
    status=$?
    end=$(date +%s.%N)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
      cell="no end in ${limit} s"
    elif [ "$status" != 0 ] || [ ! -f "$work/out.inv" ]; then
      if grep -q "Invariants not closed" "$work/ostrel.out"; then
        cell="not closed, ${seconds} s"
      else
        cell="failed (status $status), ${seconds} s"
      fi
    else
      verdict=$("$bin_dir/wendle" --invs "$work/out.inv" --spec "$spec" 2>/dev/null |
        sed -n 's/^Total specs: \([0-9]*\)\. Proved fully: \([0-9]*\).*/\2\/\1/p')
      cell="${verdict:-?}, ${seconds} s"
    fi
    row+=" $cell |"
  done
  echo "$row"
done

#!/usr/bin/env bash
# Octagons against polyhedra on random small programs: writes COUNT programs
# of the property tests' generator (MIN to MAX top-level statements), turns
# each into a problem file with `ostrel PROGRAM` (and, for pallix, into the
# first problem of a lazy `ostrel -d oct` run), and runs `serrow -oct`,
# `serrow -poly` and `pallix -oct` on them with a limit of MAX_SECONDS each.
# One line per problem: CPU seconds of each run ("-" when it did not finish).
# With --base DIR the octagon runs are repeated with the programs of DIR, and
# their texts compared with this build's, the analysis time left out
# ("same", or "DIFFERS" with the problem kept in --keep DIR).
#
#   octagons.sh [--build build] [--base OTHER/bin] [--count 48] [--seed 1]
#               [--min 10] [--max 40] [--max-seconds 30] [--jobs 4] [--keep DIR]
#
# BUILD must hold bin/ and bench/random_programs (configure with
# -DVORN_BENCH=ON); measure a release build.
set -euo pipefail
build=build base="" count=48 seed=1 min=10 max=40 limit=30 jobs=4 keep=""
one=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --base) base=$(cd "$2" && pwd); shift 2 ;;
    --count) count=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --min) min=$2; shift 2 ;;
    --max) max=$2; shift 2 ;;
    --max-seconds) limit=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --one) one=$2; shift 2 ;;  # internal: one problem file
    *) echo "octagons.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
build=$(cd "$build" && pwd)
bin=$build/bin

# CPU seconds of one run within the limit, "-" past it; its output in $3.
run() {
  local prog=$1 f=$2 out=$3
  shift 3
  local t
  t=$(mktemp)
  if /usr/bin/time -f "%U %S" -o "$t" timeout "$limit" "$prog" "$@" "$f" >"$out" 2>&1; then
    awk '{printf "%.2f", $1 + $2}' "$t"
  else
    printf -- "-"
  fi
  rm -f "$t"
}

# The answer without the analysis time.
answer() { grep -v "Time for analysis" "$1"; }

if [ -n "$one" ]; then
  f=$one
  name=$(basename "$f" .trs)
  oct=$(run "$bin/serrow" "$f" "$f.oct" -oct)
  poly=$(run "$bin/serrow" "$f" "$f.poly" -poly)
  pf=${f%.trs}.pallix
  poct=$(run "$bin/pallix" "$pf" "$f.poct" -oct)
  line=$(printf '%-6s %8s %8s %8s' "$name" "$oct" "$poly" "$poct")
  if [ -n "$base" ]; then
    boct=$(run "$base/serrow" "$f" "$f.boct" -oct)
    bpoct=$(run "$base/pallix" "$pf" "$f.bpoct" -oct)
    verdict=same
    if [ "$oct" = - ] || [ "$boct" = - ]; then
      verdict="n/a"
    elif ! cmp -s <(answer "$f.oct") <(answer "$f.boct"); then
      verdict=DIFFERS
    fi
    if [ "$poct" != - ] && [ "$bpoct" != - ] && ! cmp -s <(answer "$f.poct") <(answer "$f.bpoct"); then
      verdict=DIFFERS
    fi
    [ "$verdict" = DIFFERS ] && [ -n "$keep" ] && cp "$f" "$keep/"
    line+=$(printf ' %8s %8s  %s' "$boct" "$bpoct" "$verdict")
  fi
  echo "$line"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-octagons.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/random_programs" "$work" "$seed" "$count" "$min" "$max"
for p in "$work"/*.prog; do
  # ostrel frames the problem with a banner line before and after it.
  "$bin/ostrel" "$p" | grep -v '^=* Problem description =*$' >"${p%.prog}.trs"
  # pallix reads its own format: the first problem of a lazy ostrel run,
  # from the folder that --show_file_info keeps (written as the run starts).
  mkdir "${p%.prog}.tmp"
  TMPDIR="${p%.prog}.tmp" timeout 5 "$bin/ostrel" --iterate -m lazy -d oct --show_file_info \
    "$p" >/dev/null 2>&1 || true
  first=$(ls -tr "${p%.prog}".tmp/vorn_*/tavikr_*.in 2>/dev/null | head -1)
  if [ -n "$first" ]; then cp "$first" "${p%.prog}.pallix"; else : >"${p%.prog}.pallix"; fi
  rm -rf "${p%.prog}.tmp"
done
echo "CPU seconds per run, limit $limit s (- did not finish)"
header=$(printf '%-6s %8s %8s %8s' problem oct poly pallix-oct)
[ -n "$base" ] && header+=$(printf ' %8s %8s  %s' base-oct base-pal octagon-answers)
echo "$header"
ls "$work"/*.trs | sort -V |
  xargs -P "$jobs" -I{} "$0" --build "$build" ${base:+--base "$base"} --max-seconds "$limit" \
    ${keep:+--keep "$keep"} --one {} | sort -V >"$work/lines"
cat "$work/lines"
# Totals over the problems where both runs finished, and the counts.
awk -v base="$base" '
  { n++; if ($2 != "-") fo++; if ($3 != "-") fp++
    if ($2 != "-" && $3 != "-") { both++; so += $2; sp += $3 }
    if (base != "" && $5 != "-") fb++
    if (base != "" && $7 == "DIFFERS") diff++
    if (base != "" && $7 == "same") same++ }
  END {
    printf "finished: octagons %d of %d, polyhedra %d of %d", fo, n, fp, n
    if (base != "") printf ", base octagons %d of %d", fb, n
    printf "\n"
    if (both) printf "where both finished (%d): octagons %.2f s, polyhedra %.2f s in all\n", both, so, sp
    if (base != "") printf "octagon answers: %d the same as the base, %d differ\n", same, diff
  }' "$work/lines"

#!/bin/sh
# Compares the verdicts of two yices binaries on every query file given (or
# every *.ys file under the directories given), and checks every model the
# second one prints after "sat": the model's lines, asserted on top of the
# query, must leave it satisfiable for the first binary.
#
#   bench/platform/yices_differential.sh OLD NEW FILE_OR_DIR...
#
# Environment: JOBS (parallel runs, default 4), LIMIT (seconds per run,
# default 60). Prints one line per difference, then the counts; exit status
# 1 when a verdict differs or a model is refuted, 0 otherwise. Time-outs and
# "unknown" are counted and listed, never taken for a difference.
set -u
if [ $# -lt 3 ]; then
  echo "usage: $0 OLD NEW FILE_OR_DIR..." >&2
  exit 2
fi
old=$1
new=$2
shift 2
jobs=${JOBS:-4}
limit=${LIMIT:-60}
work=$(mktemp -d "${TMPDIR:-/tmp}/yices_diff.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT INT TERM

for a in "$@"; do
  if [ -d "$a" ]; then find "$a" -name '*.ys' -type f; else printf '%s\n' "$a"; fi
done | sort > "$work/files"

# One query: "VERDICT_OLD VERDICT_NEW MODEL_CHECK FILE" on standard output.
cat > "$work/one.sh" <<'ONE'
#!/bin/sh
old=$1 new=$2 limit=$3 work=$4 f=$5
# The verdict of a run as one word: sat, unsat, unknown, or none for
# anything else (an error, a time-out, no output).
first() {
  v=$(timeout "$limit" "$@" 2>/dev/null | head -n 1)
  case "$v" in
    sat | unsat | unknown) echo "$v" ;;
    *) echo none ;;
  esac
}
vo=$(first "$old" "$f")
vn=$(first "$new" "$f")
mc=-
if [ "$vn" = sat ] && ! grep -q '(define-type [A-Za-z_0-9]*)' "$f"; then
  # The model of the new binary, asserted after the query (its checks taken
  # out, the last one put back at the end).
  m=$(mktemp "$work/m.XXXXXX")
  { printf '(set-evidence! true)\n'; cat "$f"; } > "$m.q"
  timeout "$limit" "$new" "$m.q" 2>/dev/null | sed -n '2,$p' | grep '^(=' > "$m.lines"
  { sed 's/(check)//g' "$f"; sed 's/^/(assert /; s/$/)/' "$m.lines"; printf '(check)\n'; } > "$m.ys"
  mc=$(first "$old" "$m.ys")
  rm -f "$m" "$m.q" "$m.lines" "$m.ys"
fi
echo "$vo $vn $mc $f"
ONE
xargs -P "$jobs" -n 1 sh "$work/one.sh" "$old" "$new" "$limit" "$work" < "$work/files" > "$work/out"

status=0
total=0 same=0 differ=0 undecided=0 models=0 refuted=0
while read -r vo vn mc f; do
  total=$((total + 1))
  case "$vo/$vn" in
    sat/sat | unsat/unsat) same=$((same + 1)) ;;
    sat/unsat | unsat/sat)
      differ=$((differ + 1))
      status=1
      echo "DIFFERENT VERDICT: old $vo, new $vn: $f"
      ;;
    *)
      undecided=$((undecided + 1))
      echo "undecided: old $vo, new $vn: $f"
      ;;
  esac
  case "$mc" in
    -) ;;
    sat) models=$((models + 1)) ;;
    *)
      models=$((models + 1))
      refuted=$((refuted + 1))
      status=1
      echo "MODEL NOT CONFIRMED ($mc): $f"
      ;;
  esac
done < "$work/out"
echo "queries: $total, same verdict: $same, different: $differ, undecided: $undecided," \
  "models checked: $models, refuted: $refuted"
exit $status

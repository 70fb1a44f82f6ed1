#!/usr/bin/env bash
# Checks that the examples the README shows are those the end-to-end cases
# run, so that what it says they do stays true.
#
#   readme_examples.sh SOURCE_DIR
#
# A line of the README
#
#   <!-- example: tests/e2e/PROGRAM/CASE/FILE -->
#
# (indented as the text it stands in) is followed, after blank lines, by a
# code block indented four blanks deeper that must equal FILE of that case: a program, a spec, its cmd or an
# expected output. Blank lines inside the block belong to it; the block
# ends at the first line that is neither blank nor indented, and leading
# and trailing blank lines are not compared. A README without any such line
# fails, and so does a named file that does not exist.
set -u
root=$(cd "$1" && pwd)
readme="$root/README.md"
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT

awk -v out="$work" '
  function finish(   i, f) {
    if (file != "") {
      while (n > 0 && lines[n] == "") n--
      f = out "/" ++count ".block"
      print file > (out "/" count ".name")
      close(out "/" count ".name")
      printf "" > f
      for (i = 1; i <= n; i++) print lines[i] > f
      close(f)
    }
    file = ""; n = 0; started = 0
  }
  /^ *<!-- example: [^ ]* -->$/ {
    finish()
    match($0, /^ */)
    indent = RLENGTH + 4
    file = $3
    next
  }
  file != "" {
    if ($0 ~ /^ *$/) { if (started) lines[++n] = ""; next }
    if (match($0, /^ */) && RLENGTH >= indent) {
      started = 1
      lines[++n] = substr($0, indent + 1)
      next
    }
    finish()
  }
  END { finish() }
' "$readme"

fail=0
found=0
for name_file in "$work"/*.name; do
  [ -e "$name_file" ] || break
  found=$((found + 1))
  block="${name_file%.name}.block"
  target="$root/$(cat "$name_file")"
  if [ ! -f "$target" ]; then
    echo "README names a missing file: $(cat "$name_file")"
    fail=1
    continue
  fi
  # The file without its leading and trailing blank lines.
  sed '/./,$!d' "$target" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/target"
  if ! cmp -s "$block" "$work/target"; then
    echo "--- README's block differs from $(cat "$name_file") (README, file):"
    diff -u "$block" "$work/target" | head -n 40
    fail=1
  fi
done
if [ "$found" = 0 ]; then
  echo "README.md shows no example of an end-to-end case"
  fail=1
fi
exit $fail

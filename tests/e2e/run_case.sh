#!/usr/bin/env bash
# Runs one end-to-end case and compares its results byte for byte.
#
#   run_case.sh BIN_DIR CASE_DIR
#
# A case folder holds:
#   cmd              the command line, as a shell would read it; programs are
#                    found in BIN_DIR first
#   stdin            optional standard input (else /dev/null)
#   expected_stdout  expected standard output (absent: must be empty)
#   expected_stderr  expected standard error (absent: must be empty)
#   expected_status  expected exit status (absent: 0)
#   filter           optional sed script applied to both actual outputs
#                    before comparison (for lines that vary, such as times)
#   inputs           optional list of the inputs the case shares with others,
#                    one a line: a file of tests/e2e/inputs/, and the name
#                    it has in the case when that differs ("SHARED NAME")
#   other files      inputs; the command runs in a fresh copy of the folder,
#                    with the shared inputs copied in and the list left out
set -u
bin_dir=$(cd "$1" && pwd)
case_dir=$(cd "$2" && pwd)
inputs_dir=$(cd "$(dirname "$0")" && pwd)/inputs

work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -R "$case_dir"/. "$work"/
if [ -f "$case_dir/inputs" ]; then
  rm "$work/inputs"
  while read -r shared name; do
    [ -n "$shared" ] || continue
    cp -p "$inputs_dir/$shared" "$work/${name:-$shared}" || exit 1
  done <"$case_dir/inputs"
fi
cd "$work"

stdin_file=/dev/null
[ -f "$case_dir/stdin" ] && stdin_file="$case_dir/stdin"

PATH="$bin_dir:$PATH" TMPDIR="$work" bash -c "$(cat "$case_dir/cmd")" \
  <"$stdin_file" >"$work/.actual_stdout" 2>"$work/.actual_stderr"
status=$?

if [ -f "$case_dir/filter" ]; then
  for s in stdout stderr; do
    sed -f "$case_dir/filter" "$work/.actual_$s" >"$work/.filtered_$s"
    mv "$work/.filtered_$s" "$work/.actual_$s"
  done
fi

fail=0
for s in stdout stderr; do
  expected="$case_dir/expected_$s"
  [ -f "$expected" ] || expected=/dev/null
  if ! cmp -s "$expected" "$work/.actual_$s"; then
    echo "--- $s differs (expected, actual):"
    diff -u "$expected" "$work/.actual_$s" | head -n 60
    fail=1
  fi
done
want=0
[ -f "$case_dir/expected_status" ] && want=$(tr -d ' \n' <"$case_dir/expected_status")
if [ "$status" != "$want" ]; then
  echo "--- exit status: expected $want, got $status"
  fail=1
fi
exit $fail

#!/usr/bin/env bash
# Times line input and output: copies LINES lines (default 1000000) of 40
# characters from standard input to standard output.
#   bench/io/run.sh [BUILD_DIR]   (default: build)
# Runs RUNS times (default 5) and prints the best wall-clock time, the time
# per line, and a check that the copy is exact.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
runs=${RUNS:-5}
lines=${LINES:-1000000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
awk -v n="$lines" 'BEGIN { for (i = 0; i < n; i++) printf "line %08d of the input, forty chars..\n", i }' >"$tmp/in"
"$build/wcas" -o "$tmp/copy.wcx" "$here/copy_lines.wcs"
best=
for _ in $(seq "$runs"); do
  t=$( { TIMEFORMAT=%3R; time "$build/wrun" "$tmp/copy.wcx" <"$tmp/in" >"$tmp/out"; } 2>&1 )
  if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
done
check=$(cmp -s "$tmp/in" "$tmp/out" && echo exact || echo DIFFERS)
printf '%-12s %10s %12s  %s\n' program best_s ns_per_line copy
printf '%-12s %10s %12.0f  %s\n' copy_lines "$best" "$(awk "BEGIN{print $best * 1e9 / $lines}")" "$check"

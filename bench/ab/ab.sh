#!/usr/bin/env bash
# Times two builds of wrun side by side on the same programs: each program
# is translated by each build's wrenc, then the two run alternately, pinned
# to one CPU, RUNS times (default 5). Prints the median wall-clock seconds
# of each and the ratio new/old.
#   bench/ab/ab.sh OLD_BUILD_DIR NEW_BUILD_DIR PROGRAM.wren|.wrn ...
# A program NAME.wren or NAME.wrn gets the file NAME.in (beside it) as its
# argument when that file exists; BENCH_TEXT names the input of wordfreq and
# scan.
# CPU (default 2) is the processor to pin to.
set -u
old=$1 new=$2
shift 2
runs=${RUNS:-5}
cpu=${CPU:-2}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

. "$(dirname "$0")/../pinned.sh"

printf '%-12s %9s %9s %8s\n' program old_s new_s new/old
for src in "$@"; do
  name=$(basename "$src")
  name=${name%.*}
  args=()
  case $name in wordfreq | scan) args=("${BENCH_TEXT:?set BENCH_TEXT to the text file of the kit}") ;; esac
  if [ -f "${src%.*}.in" ]; then args=("${src%.*}.in"); fi
  "$old/wrenc" -o "$tmp/$name.old.wcx" "$src" || continue
  "$new/wrenc" -o "$tmp/$name.new.wcx" "$src" || continue
  to=() tn=()
  for _ in $(seq "$runs"); do
    to+=("$(seconds "$tmp/old.out" "$old/wrun" "$tmp/$name.old.wcx" "${args[@]}")")
    tn+=("$(seconds "$tmp/new.out" "$new/wrun" "$tmp/$name.new.wcx" "${args[@]}")")
  done
  cmp -s "$tmp/old.out" "$tmp/new.out" || echo "$name: outputs differ" >&2
  mo=$(median "${to[@]}") mn=$(median "${tn[@]}")
  printf '%-12s %9s %9s %8s\n' "$name" "$mo" "$mn" "$(awk -v a="$mo" -v b="$mn" 'BEGIN{printf "%.3f", b/a}')"
done

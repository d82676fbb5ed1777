#!/usr/bin/env bash
# Start-up of a program run by wren (translation from the cache) against
# wrun on the translated file, side by side.
#   bench/startup/run.sh [BUILD_DIR]      (default: build)
# Each figure is the median of RUNS (default 7) timings of CALLS (default
# 200) runs in a row, pinned to one processor with taskset where it exists,
# given per run; the ratio is to plain wrun on the .wcx.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${RUNS:-7}
calls=${CALLS:-200}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CACHE_HOME=$tmp/cache
unset WREN_NO_CACHE WREN_CACHE_DIR MSTKSIZE COEXPSIZE WRUN_MAX_STACK
pin=()
command -v taskset >/dev/null && pin=(taskset -c "${CPU:-1}")

# A small program, and one of 2000 lines where translation costs more
# (its main calls one of its procedures only).
printf 'procedure main()\n   write("hello")\nend\n' >"$tmp/hello.wrn"
awk 'BEGIN {
  print "procedure main()\n   write(p1(3))\nend"
  for (i = 1; i <= 333; i++) {
    printf "procedure p%d(n)\n   local s, i\n   s := \"\"\n", i
    print "   every i := 1 to n do s ||:= string(i) || \",\""
    print "   return s\nend"
  }
}' >"$tmp/large.wrn"

# median_ms CMD...: per-run milliseconds, median over the timings.
median_ms() {
  local t times=()
  for _ in $(seq "$runs"); do
    t=$( { TIMEFORMAT=%3R; time "${pin[@]}" bash -c 'for ((i = 0; i < $0; i++)); do "$@" >/dev/null; done' \
      "$calls" "$@"; } 2>&1 )
    times+=("$t")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v c="$calls" '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] * 1000 / c }'
}

cd "$tmp"
for prog in hello large; do
  "$build/wrenc" -o "$prog.wcx" "$prog.wrn"
  "$build/wren" "$prog.wrn" >/dev/null  # fills the cache
  base=$(median_ms "$build/wrun" "$prog.wcx")
  stacks=$(export WRUN_MAX_STACK=2G MSTKSIZE=4000000 COEXPSIZE=40000; median_ms "$build/wrun" "$prog.wcx")
  cached=$(median_ms "$build/wren" "$prog.wrn")
  fresh=$(export WREN_NO_CACHE=1; median_ms "$build/wren" "$prog.wrn")
  echo "$prog.wrn ($(wc -l <"$prog.wrn") lines), ms per run, median of $runs x $calls:"
  awk -v b="$base" -v s="$stacks" -v c="$cached" -v f="$fresh" 'BEGIN {
    printf "  wrun prog.wcx                   %7.3f  1.00\n", b
    printf "  wrun prog.wcx, wren'"'"'s stacks     %7.3f  %.2f\n", s, s / b
    printf "  wren prog.wrn, cached           %7.3f  %.2f\n", c, c / b
    printf "  wren prog.wrn, WREN_NO_CACHE=1  %7.3f  %.2f\n", f, f / b
  }'
done

#!/usr/bin/env bash
# Times the translator on a generated program of about LINES lines
# (default 10000): procedures with loops, generators, scanning, case,
# records, lists and co-expressions.
#   bench/wrenc/run.sh [BUILD_DIR]      (default: build)
# wrenc runs RUNS times (default 5), timed by the shell's time keyword; the
# best wall-clock time, lines per second, the output size and wrenc's peak
# memory (where /usr/bin/time exists) are printed,
# and the translated program is run once with wrun as a check.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
runs=${RUNS:-5}
lines=${LINES:-10000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One procedure is 25 lines and one line of main calls it.
procs=$(( (lines - 10) / 26 ))
awk -v n="$procs" 'BEGIN {
  print "# generated for the translator benchmark"
  print "record item(key, value, link)"
  print "global total"
  for (i = 1; i <= n; i++) {
    printf "procedure p%d(a, b, rest[])\n", i
    print "   local i, s, t, L, c"
    print "   static calls"
    print "   initial calls := 0"
    print "   calls +:= 1"
    printf "   L := [a, b, %d, 2.5, \"text %d\", '"'"'aeiou'"'"']\n", i, i
    print "   every i := 1 to *L do {"
    print "      if i % 2 = 0 then next"
    print "      total +:= (integer(L[i]) | 0)"
    print "   }"
    print "   s := \"the quick brown fox \" || a"
    print "   s ? while tab(upto(&lcase)) do t := tab(many(&lcase))"
    print "   case a of {"
    print "      1 : b := item(a, b, &null)"
    print "      \"x\" | \"y\" : b := a || b"
    print "      default : b := -a"
    print "   }"
    print "   c := create (1 to 3) * a"
    print "   while total +:= @c"
    print "   repeat { if (a +:= 1) > 3 then break; total -:= 1 }"
    print "   suspend (a | b | !rest) \\ 2"
    print "   L[1] := L[2+:2] ||| [t, s[2:4]]"
    print "   return *L + (16rFF ~= a)"
    print "end"
    print ""
  }
  print "procedure main()"
  print "   total := 0"
  for (i = 1; i <= n; i++) printf "   every p%d(1, 2, 3, 4)\n", i
  print "   write(total)"
  print "end"
}' > "$tmp/big.wrn"

count=$(wc -l < "$tmp/big.wrn")
best=
for _ in $(seq "$runs"); do
  t=$( { TIMEFORMAT=%3R; time "$build/wrenc" -o "$tmp/big.wcx" "$tmp/big.wrn"; } 2>&1 )
  if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
done
size=$(wc -c < "$tmp/big.wcx")
rss=-
if [ -x /usr/bin/time ]; then
  rss=$(/usr/bin/time -f %M "$build/wrenc" -o "$tmp/big.wcx" "$tmp/big.wrn" 2>&1 >/dev/null | tail -n 1)
fi
printf '%-10s %8s %10s %14s %12s %12s  %s\n' program lines best_s lines_per_s wcx_bytes max_rss_kb "wrun output"
printf '%-10s %8d %10s %14.0f %12d %12s  %s\n' big "$count" "$best" "$(awk "BEGIN{print $count / ($best > 0 ? $best : 0.001)}")" \
  "$size" "$rss" "$("$build/wrun" "$tmp/big.wcx" 2>&1 | head -c 200)"

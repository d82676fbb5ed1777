#!/usr/bin/env bash
# Cost of the load-time verifier. Prints, for hello, the largest wcode file
# the tests build and a generated program of a few megabytes of code, the
# time to read each file and to verify it (medians, bench_verify_bench), and
# the start-up of wrun on hello and on the largest test program (median of
# RUNS, default 7, pinned to one CPU with taskset when it is there), whose
# share is the verifier's.
#   bench/verify/run.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-7}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pin=()
command -v taskset >/dev/null && pin=(taskset -c "${CPU:-2}")

printf 'procedure main()\n   write("hello")\nend\n' >"$tmp/hello.wrn"
"$build/wrenc" -o "$tmp/hello.wcx" "$tmp/hello.wrn"
# The largest file the tests build.
largest= size=0
for f in $(find "$root/tests/wren" -name '*.wrn'); do
  "$build/wrenc" -o "$tmp/t.wcx" "$f" >/dev/null 2>&1 || continue
  s=$(stat -c %s "$tmp/t.wcx")
  if [ "$s" -gt "$size" ]; then size=$s; largest=$(basename "${f%.wrn}"); cp "$tmp/t.wcx" "$tmp/$largest.wcx"; fi
done
# A generated program: many procedures with loops, scanning and co-expressions.
{
  for i in $(seq 1 3000); do
    cat <<WREN
procedure p$i(a, b)
   local s, c
   static n
   initial n := 0
   every s := (1 to a) \ b do n +:= s * $i
   if a > b then s := "x$i" || a else s := [a, b, 3.5, 'cs$i']
   "text$i" ? while tab(upto('e')) do move(1)
   c := create (1 to 3) | a
   case a of { 1: return @c; 2: suspend !s; default: fail }
   return s
end
WREN
  done
  echo 'procedure main()'
  echo '   write(p1(3, 2))'
  echo 'end'
} >"$tmp/generated.wrn"
"$build/wrenc" -o "$tmp/generated.wcx" "$tmp/generated.wrn"

"${pin[@]}" "$build/bench_verify_bench" "$tmp/hello.wcx" "$tmp/$largest.wcx" "$tmp/generated.wcx"

startup() {
  local t=()
  for _ in $(seq "$runs"); do
    t+=("$( { TIMEFORMAT=%4R; time "${pin[@]}" "$build/wrun" "$1" >/dev/null 2>&1 </dev/null; } 2>&1 )")
  done
  printf '%s\n' "${t[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}
printf '\n%-28s %12s\n' "start-up (run to the end)" "median_s"
for f in hello "$largest" generated; do
  printf '%-28s %12s\n' "$f.wcx" "$(startup "$tmp/$f.wcx")"
done

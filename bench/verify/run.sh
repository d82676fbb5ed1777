#!/usr/bin/env bash
# Cost of the load-time verifier. Prints, for hello, the largest wcode file
# the tests build, a generated program of a few megabytes of code and one
# of a single large procedure, the time to read each file and to verify it (medians, bench_verify_bench), and
# the start-up of wrun on each (per run, the median of RUNS, default 7,
# timings of CALLS, default 20, runs in a row, pinned to one CPU with
# taskset when it is there).
#   bench/verify/run.sh [BUILD_DIR [UNVERIFIED_BUILD_DIR]]   (default: build)
# UNVERIFIED_BUILD_DIR is a build configured with
# -DWRUN_MEASURE_WITHOUT_VERIFIER=ON: start-up is then timed with it too,
# the two interleaved, and the difference is the verifier's share.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
build=$(cd "${1:-$root/build}" && pwd)
unverified=
[ -n "${2:-}" ] && unverified=$(cd "$2" && pwd)
runs=${RUNS:-7}
calls=${CALLS:-20}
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
# One procedure of 20,000 statements: the verifier's tables for one
# procedure grow with it.
{
  echo 'procedure q(a)'
  echo '   local x'
  for i in $(seq 0 19999); do echo "   x := a + $((i % 100))"; done
  echo '   return x'
  echo 'end'
  echo 'procedure main()'
  echo '   write(q(3))'
  echo 'end'
} >"$tmp/one_procedure.wrn"
"$build/wrenc" -o "$tmp/one_procedure.wcx" "$tmp/one_procedure.wrn"

"${pin[@]}" "$build/bench_verify_bench" "$tmp/hello.wcx" "$tmp/$largest.wcx" "$tmp/generated.wcx" "$tmp/one_procedure.wcx"

# per_run_ms WRUN FILE...: for each file, milliseconds per run of one timing of CALLS runs.
per_run_ms() {
  local wrun=$1 f start end; shift
  for f; do
    start=$(date +%s%N)
    "${pin[@]}" bash -c 'for ((i = 0; i < $0; i++)); do "$1" "$2" >/dev/null 2>&1 </dev/null || :; done' "$calls" "$wrun" "$f"
    end=$(date +%s%N)
    awk -v ns=$((end - start)) -v c="$calls" 'BEGIN { printf "%.3f\n", ns / 1e6 / c }'
  done
}
files=("$tmp/hello.wcx" "$tmp/$largest.wcx" "$tmp/generated.wcx" "$tmp/one_procedure.wcx")
: >"$tmp/with"; : >"$tmp/without"
# The build timed first in a round runs slower or faster than the other
# (measured): the two take turns.
for r in $(seq "$runs"); do
  if [ -n "$unverified" ] && [ $((r % 2)) -eq 0 ]; then per_run_ms "$unverified/wrun" "${files[@]}" >>"$tmp/without"; fi
  per_run_ms "$build/wrun" "${files[@]}" >>"$tmp/with"
  if [ -n "$unverified" ] && [ $((r % 2)) -eq 1 ]; then per_run_ms "$unverified/wrun" "${files[@]}" >>"$tmp/without"; fi
done
# median LIST K: the median of the timings of file K (1-based) in LIST.
median() {
  awk -v k="$2" -v n=${#files[@]} '(NR - k) % n == 0 { print }' "$1" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}
printf '\n%-28s %12s %12s\n' "start-up, ms per run" "verified" "unverified"
for k in $(seq ${#files[@]}); do
  without=-
  if [ -n "$unverified" ]; then without=$(median "$tmp/without" $k); fi
  printf '%-28s %12s %12s\n' "$(basename "${files[k - 1]}")" "$(median "$tmp/with" $k)" "$without"
done

#!/usr/bin/env bash
# Builds wrun (RelWithDebInfo, in BUILD_DIR) and times the Wren programs
# beside this script, each translated with wrenc and run as a whole process.
#   bench/programs/run.sh [BUILD_DIR]   (default: build-bench)
# RUNS (default 5) runs per program; the best wall-clock time is printed
# with the program's output as a check. With hyperfine installed, HYPERFINE=1
# hands the timing to it instead. A program with a Lua counterpart beside it
# (NAME.lua) is timed under lua5.4 too, when installed, and the ratio
# wren/lua printed (pin the whole script with taskset for a fair figure).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/../best_of.sh"
build=${1:-$root/build-bench}
runs=${RUNS:-5}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C "$build" wrun wrenc >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
lua=$(command -v lua5.4 || true)
printf '%-12s %10s  %s\n' program best_s output
for src in "$here"/*.wrn; do
  name=$(basename "${src%.wrn}")
  "$build/wrenc" -o "$tmp/$name.wcx" "$src"
  if [ "${HYPERFINE:-0}" = 1 ] && command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 1 --runs "$runs" "$build/wrun $tmp/$name.wcx"
    continue
  fi
  best=$(best_of "$runs" "$tmp/out" "$build/wrun" "$tmp/$name.wcx")
  printf '%-12s %10s  %s\n' "$name" "$best" "$(tr '\n' ' ' <"$tmp/out")"
  if [ -n "$lua" ] && [ -f "${src%.wrn}.lua" ]; then
    lbest=$(best_of "$runs" "$tmp/lua.out" "$lua" "${src%.wrn}.lua")
    cmp -s "$tmp/out" "$tmp/lua.out" || echo "$name: the Lua output differs" >&2
    printf '%-12s %10s  wren/lua %s\n' "$name.lua" "$lbest" "$(awk -v a="$best" -v b="$lbest" 'BEGIN{printf "%.2f", a/b}')"
  fi
done

#!/usr/bin/env bash
# Runs each program beside this script in Wren, Python and Lua 5.4 (NAME.wrn,
# NAME.py, NAME.lua doing the same work), alternately, pinned to one CPU,
# RUNS times (default 5); prints the median wall-clock seconds of each, the
# ratios wren/python and wren/lua, and their geometric means. Outputs must
# agree; a program whose outputs differ is marked and left out of the means.
#   bench/programs/peers.sh [BUILD_DIR] [NAME ...]   (default: build, all)
# CPU (default 7) is the processor to pin to; PYTHON the interpreter (run
# with -S). lua5.4 is installed with apt-get when missing.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
runs=${RUNS:-5}
cpu=${CPU:-7}
if ! command -v lua5.4 >/dev/null 2>&1; then
  echo "lua5.4 not found: installing it with apt-get" >&2
  apt-get install -y lua5.4 >&2 || { apt-get update >&2 && apt-get install -y lua5.4 >&2; }
fi
python=${PYTHON:-$(python3 -c 'import sys; print(sys.executable)')}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

. "$here/../pinned.sh"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2f", a / b; else print "-" }'; }

names=("$@")
if [ ${#names[@]} = 0 ]; then
  for src in "$here"/*.wrn; do names+=("$(basename "${src%.wrn}")"); done
fi
printf '%-13s %8s %8s %8s  %9s %8s\n' program wren python lua wren/py wren/lua
lp=0 ll=0 count=0
for name in "${names[@]}"; do
  "$build/wrenc" -o "$tmp/$name.wcx" "$here/$name.wrn" || continue
  tw=() tp=() tl=()
  for _ in $(seq "$runs"); do
    tw+=("$(seconds "$tmp/w.out" "$build/wrun" "$tmp/$name.wcx")")
    tp+=("$(seconds "$tmp/p.out" "$python" -S "$here/$name.py")")
    tl+=("$(seconds "$tmp/l.out" lua5.4 "$here/$name.lua")")
  done
  mark=
  if ! cmp -s "$tmp/w.out" "$tmp/p.out" || ! cmp -s "$tmp/w.out" "$tmp/l.out"; then
    mark=" DIFFER"
  fi
  mw=$(median "${tw[@]}") mp=$(median "${tp[@]}") ml=$(median "${tl[@]}")
  printf '%-13s %8s %8s %8s  %9s %8s%s\n' "$name" "$mw" "$mp" "$ml" \
    "$(ratio "$mw" "$mp")" "$(ratio "$mw" "$ml")" "$mark"
  if [ -z "$mark" ]; then
    read -r lp ll < <(awk -v s="$lp" -v t="$ll" -v w="$mw" -v p="$mp" -v l="$ml" \
      'BEGIN{ if (w <= 0) w = 0.0005; printf "%.9f %.9f", s + log(w / p), t + log(w / l) }')
    count=$((count + 1))
  fi
done
if [ "$count" -gt 0 ]; then
  printf '%-13s %8s %8s %8s  %9s %8s\n' "geo. mean" "" "" "" \
    "$(awk -v s="$lp" -v n="$count" 'BEGIN{printf "%.2f", exp(s / n)}')" \
    "$(awk -v s="$ll" -v n="$count" 'BEGIN{printf "%.2f", exp(s / n)}')"
fi

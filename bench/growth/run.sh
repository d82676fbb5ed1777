#!/usr/bin/env bash
# Growth cases: prints the time per element at three sizes for each program
# beside this script, so that a path that is not linear (n log n for sorting)
# shows as a per-element time that climbs with the size.
#   bench/growth/run.sh [BUILD_DIR]   (default: build)
# WRUN and WRENC override the binaries; RUNS (default 3) runs per size, the
# best is kept; LIMIT (default 120) seconds ends a run that takes too long
# and skips the larger sizes of that program.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/../best_of.sh"
build=${1:-$root/build}
wrun=${WRUN:-$build/wrun}
wrenc=${WRENC:-$build/wrenc}
runs=${RUNS:-3}
limit=${LIMIT:-120}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

sizes() {
  case $1 in
    coexprs) echo 1000 8000 64000 ;;
    *) echo 10000 100000 1000000 ;;
  esac
}

printf '%-16s %10s %10s %12s\n' program size best_s us_per_elem
for src in "$here"/*.wrn; do
  name=$(basename "${src%.wrn}")
  "$wrenc" -o "$tmp/$name.wcx" "$src"
  for n in $(sizes "$name"); do
    best=$(best_of "$runs" "$tmp/out" timeout "$limit" "$wrun" "$tmp/$name.wcx" "$n" || true)
    if [ ! -s "$tmp/out" ]; then
      printf '%-16s %10s %10s %12s\n' "$name" "$n" ">$limit" -
      break
    fi
    printf '%-16s %10s %10s %12.3f\n' "$name" "$n" "$best" "$(awk "BEGIN{print $best * 1e6 / $n}")"
  done
done

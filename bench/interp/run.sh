#!/usr/bin/env bash
# Times the interpreter on loops of a million iterations (the .wcs
# programs, assembled with wcas) and on a recursive procedure (fib.wrn,
# translated with wrenc; its figure is per call).
#   bench/interp/run.sh [BUILD_DIR]   (default: build)
# Each program is run RUNS times (default 5), timed
# by the shell's time keyword; the best wall-clock time and the time per
# iteration are printed, with the program's output as a check.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../best_of.sh"
build=${1:-$here/../../build}
runs=${RUNS:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%-12s %10s %12s  %s\n' program best_s ns_per_iter output
for src in "$here"/*.wcs "$here"/*.wrn; do
  name=$(basename "${src%.*}")
  iterations=1000000
  case $src in
    *.wcs) "$build/wcas" -o "$tmp/$name.wcx" "$src" ;;
    *.wrn) "$build/wrenc" -o "$tmp/$name.wcx" "$src"; iterations=242785 ;;
  esac
  best=$(best_of "$runs" "$tmp/out" "$build/wrun" "$tmp/$name.wcx")
  printf '%-12s %10s %12.0f  %s\n' "$name" "$best" "$(awk "BEGIN{print $best * 1e9 / $iterations}")" "$(cat "$tmp/out")"
done

#!/usr/bin/env bash
# Random differential run: writes COUNT programs with generate.py (seeds
# FIRST, FIRST+1, ...) and compares them under the two builds with run.sh.
#   fuzz/differential/random.sh [-n COUNT] [-f FIRST] [-j N] [-o DIR]
#                               [-s SETTINGS] OLD_BUILD NEW_BUILD
# Defaults: 200 programs from seed 1; the other options are run.sh's.
set -u
here=$(cd "$(dirname "$0")" && pwd)
count=200 first=1 pass=()
while getopts n:f:j:o:s:t: opt; do
  case $opt in
    n) count=$OPTARG ;;
    f) first=$OPTARG ;;
    j | s | t) pass+=("-$opt" "$OPTARG") ;;
    o) out=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || { echo "usage: $0 [-n COUNT] [-f FIRST] [-j N] [-o DIR] [-s SETTINGS] OLD_BUILD NEW_BUILD" >&2; exit 2; }
out=${out:-$(mktemp -d /tmp/differential-random.XXXXXX)}
mkdir -p "$out/programs.gen"
python3 "$here/generate.py" "$first" "$count" "$out/programs.gen" || exit 2
programs=()
for ((seed = first; seed < first + count; seed++)); do programs+=("$out/programs.gen/r$seed.wrn"); done
exec "$here/run.sh" -t 10 "${pass[@]}" -o "$out" "$1" "$2" "${programs[@]}"

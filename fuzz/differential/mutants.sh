#!/usr/bin/env bash
# Differential run over damaged wcode: fuzz/mutants.py writes COUNT mutants
# of the tests' .wcx files (and COUNT/4 confined to the header and tables)
# from its fixed seed, and run.sh runs each under both builds, which must
# refuse it with the same message or run it to the same end. -l LARGE more
# mutants come from one generated program of megabytes of code, which the
# verifier sweeps on several threads (large_mutants.py).
#   fuzz/differential/mutants.sh [-n COUNT] [-l LARGE] [-j N] [-o DIR]
#                                [-s SETTINGS] [-t SECONDS] OLD_BUILD NEW_BUILD
# Defaults: 1000 mutants, 50 large ones, settings default,trace, 5 seconds
# a run.
set -u
here=$(cd "$(dirname "$0")" && pwd)
count=1000 large=50 pass=(-s default,trace -t 5)
while getopts n:l:j:o:s:t: opt; do
  case $opt in
    n) count=$OPTARG ;;
    l) large=$OPTARG ;;
    j | s | t) pass+=("-$opt" "$OPTARG") ;;
    o) out=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || { echo "usage: $0 [-n COUNT] [-l LARGE] [-j N] [-o DIR] [-s SETTINGS] [-t SECONDS] OLD_BUILD NEW_BUILD" >&2; exit 2; }
out=${out:-$(mktemp -d /tmp/differential-mutants.XXXXXX)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
python3 "$here/../mutants.py" -n "$count" --write "$out/mutants" "$1" >/dev/null || exit 2
if [ "$large" -gt 0 ]; then python3 "$here/large_mutants.py" "$1" "$out/mutants" "$large" || exit 2; fi
exec "$here/run.sh" "${pass[@]}" -o "$out" "$1" "$2" "$out"/mutants/*

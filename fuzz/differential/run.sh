#!/usr/bin/env bash
# Differential run: every program is translated by both builds' wrenc (or
# assembled by both wcas) and run under both wruns with the same arguments,
# input and settings; the wcode, standard output, standard error and exit
# status must be identical byte for byte.
#
#   fuzz/differential/run.sh [options] OLD_BUILD NEW_BUILD [PROGRAM ...]
#
#   -j N        programs compared at once (default 2)
#   -o DIR      where results go (default: a new folder under /tmp); each
#               divergence leaves DIR/NAME.SETTING.{old,new}.{out,err,status}
#   -s LIST     settings, comma-separated (default default,small,trace):
#                 default  no run-time settings
#                 small    tiny string and block regions: frequent collection
#                 trace    TRACE=-1
#                 smalltrace  both
#   -t SECONDS  time limit of one run (default 30); a run that either build
#               fails to finish is listed as skipped, not as a divergence
#               (programs under a bench/ folder are not traced)
#
# Without PROGRAM arguments: every .wrn and .wcs under tests/ and examples/,
# bench/programs, bench/growth (small sizes), the examples of docs/*.md and
# /work/shared/bench/*/*.wren (SHARED_BENCH overrides the folder; its text
# input is cut down). A .wrn may carry "# args:", "# stdin:", "# with:",
# "# options:" and "# env:" comments, a .wcs the files TEST.args,
# TEST.stdin, TEST.env and TEST.opts, as the test runners read them.
#
# Prints one line per divergence and per crash (a run that either build
# ends by SIGSEGV, SIGABRT or another fault signal or with a sanitizer
# report, even if both do alike) and a summary; exit status 1 if there is
# any.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
jobs=2 out="" settings=default,small,trace limit=30
while getopts j:o:s:t: opt; do
  case $opt in
    j) jobs=$OPTARG ;;
    o) out=$OPTARG ;;
    s) settings=$OPTARG ;;
    t) limit=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 2 ]; then
  echo "usage: $0 [-j N] [-o DIR] [-s SETTINGS] [-t SECONDS] OLD_BUILD NEW_BUILD [PROGRAM ...]" >&2
  exit 2
fi
old=$(cd "$1" && pwd) new=$(cd "$2" && pwd)
shift 2
for b in "$old" "$new"; do
  for tool in wrun wrenc wcas; do
    [ -x "$b/$tool" ] || { echo "$b/$tool: not found" >&2; exit 2; }
  done
done
[ -n "$out" ] || out=$(mktemp -d /tmp/differential.XXXXXX)
mkdir -p "$out"
out=$(cd "$out" && pwd)
export old new out settings limit here

# The examples of a Markdown document, each in a folder of its own as the
# file its info string names, with its arguments, input and environment as
# comments after the program (so its line numbers stay as written).
extract_doc_examples() {
  local doc=$1 dest=$2
  awk -v dest="$dest" -v stem="$(basename "${doc%.md}")" '
    function close_out() { if (out != "") close(out); out = "" }
    /^```/ {
      if (inblock) { inblock = 0; close_out(); next }
      info = substr($0, 4); kind = info; sub(/[ \t].*$/, "", kind)
      if (kind == "wren") {
        n++; pending = 1; file = "prog.wrn"
        if (match(info, /file=[^ ]+/)) file = substr(info, RSTART + 5, RLENGTH - 5)
        dir = dest "/" stem "-" n; system("mkdir -p \"" dir "\"")
        prog = dir "/" file; out = prog; printf "" > out; inblock = 1
        extra = ""
        if (match(info, /args="[^"]*"/)) extra = extra "# args: " substr(info, RSTART + 6, RLENGTH - 7) "\n"
        if (match(info, /env="[^"]*"/)) extra = extra "# env: " substr(info, RSTART + 5, RLENGTH - 6) "\n"
        printf "%s", extra > (prog ".tail")
        close(prog ".tail")
        next
      }
      if (pending && kind == "input") { out = prog ".input"; printf "" > out; inblock = 1; next }
      if (pending && (kind == "wrenc" || kind == "output" || kind == "stderr")) { inblock = 1; out = ""; next }
      pending = 0; inblock = 1; out = ""; next
    }
    inblock { if (out != "") print > out; next }
    /^[ \t]*$/ { next }
    { pending = 0 }
  ' "$doc"
  local p
  for p in "$dest"/*/*.tail; do
    [ -e "$p" ] || continue
    local prog=${p%.tail}
    cat "$p" >>"$prog"
    if [ -e "$prog.input" ]; then
      sed 's/^/# stdin: /' "$prog.input" >>"$prog"
      rm "$prog.input"
    fi
    rm "$p"
  done
}

default_programs() {
  find "$root/tests" "$root/examples" -name '*.wrn' -o -name '*.wcs' | sort
  ls "$root"/bench/programs/*.wrn "$root"/bench/growth/*.wrn 2>/dev/null
  mkdir -p "$out/docs"
  local doc
  for doc in "$root"/docs/*.md; do extract_doc_examples "$doc" "$out/docs"; done
  find "$out/docs" -name '*.wrn' | sort
  ls "${SHARED_BENCH:-/work/shared/bench}"/*/*.wren 2>/dev/null
}

# The shared benchmark text, cut down: its first 2000 lines.
shared_text() {
  local bench=${SHARED_BENCH:-/work/shared/bench}
  if [ ! -s "$out/text.txt" ] && [ -e "$bench/gen_text.py" ]; then
    python3 "$bench/gen_text.py" "$out/text.full" 200000 >/dev/null 2>&1
    head -n 2000 "$out/text.full" >"$out/text.txt"
    rm -f "$out/text.full"
  fi
}

if [ $# -eq 0 ]; then
  shared_text
  default_programs >"$out/programs"
else
  for p in "$@"; do (cd "$(dirname "$p")" && echo "$PWD/$(basename "$p")"); done >"$out/programs"
fi

: >"$out/divergences"; : >"$out/skipped"; : >"$out/runs"; : >"$out/crashes"
xargs -a "$out/programs" -d '\n' -P "$jobs" -n 1 "$here/compare_one.sh"
total=$(wc -l <"$out/programs")
runs=$(wc -l <"$out/runs")
count=$(wc -l <"$out/divergences")
crashes=$(wc -l <"$out/crashes")
echo "$total programs, $runs runs compared, $(wc -l <"$out/skipped") skipped, $count divergences, $crashes crashes; results in $out"
cat "$out/skipped" "$out/divergences" "$out/crashes"
[ "$count" -eq 0 ] && [ "$crashes" -eq 0 ]

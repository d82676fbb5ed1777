#!/usr/bin/env bash
# Runs one program test:
#   run_program_test.sh WCAS WRUN WRUN_PLAIN TEST.wcs
# Assembles TEST.wcs, runs it under wrun (wrun-plain if TEST.plain exists) in
# a scratch working directory, and compares what it did with what the test
# expects. The expected results are comment lines of TEST.wcs,
#   ; expect: TEXT          a line of standard output
#   ; expect-stderr: TEXT   a line of standard error
#   ; expect-status: N      the exit status
# or, for output that does not read well as lines (no final newline, control
# characters), the files TEST.stdout, TEST.stderr and TEST.status; one
# stream's expectation comes from one place only. Every file is optional:
#   TEST.args    program arguments, one per line
#   TEST.opts    wrun options placed before the wcode file name, one per line
#   TEST.env     environment changes: VAR=value sets, -VAR unsets
#   TEST.stdin   standard input (default: /dev/null)
#   TEST.stdout  expected standard output (default: empty)
#   TEST.stderr  expected standard error (default: empty)
#   TEST.status  expected exit status (default: 0)
# In all of these, @WCX@ stands for the absolute path of the assembled file,
# @TMP@ for the test's temporary directory and @WORK@ for the working
# directory. The run-time's own variables are unset first, so that the
# caller's environment cannot change a result.
set -u
if [ $# -ne 4 ]; then
  echo "usage: $0 WCAS WRUN WRUN_PLAIN TEST.wcs" >&2
  exit 2
fi
wcas=$1 wrun=$2 wrun_plain=$3 src=$4
base=${src%.wcs}
name=$(basename "$base")

tmp=$(mktemp -d "${TMPDIR:-/tmp}/wrun-test.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT
work=$tmp/work
mkdir "$work"
wcx=$tmp/$name.wcx

subst() {  # file -> stdout with the placeholders replaced
  sed -e "s|@WCX@|$wcx|g" -e "s|@TMP@|$tmp|g" -e "s|@WORK@|$work|g" "$1"
}
lines() {  # file -> array named by $2, placeholders replaced
  local -n out=$2
  out=()
  [ -f "$1" ] || return 0
  while IFS= read -r line || [ -n "$line" ]; do out+=("$line"); done < <(subst "$1")
}

if ! "$wcas" -o "$wcx" "$src" >"$tmp/wcas.out" 2>&1; then
  echo "FAIL $name: assembly failed"
  cat "$tmp/wcas.out"
  exit 1
fi

runner=$wrun
[ -f "$base.plain" ] && runner=$wrun_plain

source "$(dirname "${BASH_SOURCE[0]}")/runtime_variables.bash"
run_env=("${clean_env[@]}")
set_args=()
lines "$base.env" env_lines
for e in "${env_lines[@]}"; do
  case $e in
    ''|'#'*) ;;
    -*) run_env+=(-u "${e#-}") ;;
    *=*) set_args+=("$e") ;;
    *) echo "FAIL $name: bad line in $name.env: $e"; exit 1 ;;
  esac
done
lines "$base.args" prog_args
lines "$base.opts" opts

stdin=/dev/null
if [ -f "$base.stdin" ]; then
  subst "$base.stdin" >"$tmp/stdin"
  stdin=$tmp/stdin
fi

(cd "$work" && exec "${run_env[@]}" "${set_args[@]}" timeout 120 "$runner" "${opts[@]}" "$wcx" "${prog_args[@]}") \
  <"$stdin" >"$tmp/stdout" 2>"$tmp/stderr"
status=$?
# The sanitizer build warns once about co-expression context switches; that
# line is the tool's, not the program's.
sed -i "/^==[0-9]*==WARNING: ASan doesn't fully support makecontext\/swapcontext/d" "$tmp/stderr"

marked() {  # key -> the text of every "; key: TEXT" line of the source
  sed -n "s/^; $1: \{0,1\}//p" "$src"
}
has_marks() { grep -q "^; $1:" "$src"; }
expect() {  # stream, comment key -> expected file in $tmp
  if has_marks "$2"; then
    if [ -f "$base.$1" ]; then
      echo "FAIL $name: expected $1 given both by \"; $2:\" lines and by $name.$1"
      exit 1
    fi
    marked "$2" >"$tmp/marked.$1"
    subst "$tmp/marked.$1" >"$tmp/expected.$1"
  elif [ -f "$base.$1" ]; then
    subst "$base.$1" >"$tmp/expected.$1"
  else
    : >"$tmp/expected.$1"
  fi
}
ok=1
for stream in stdout stderr; do
  key=expect
  [ "$stream" = stderr ] && key=expect-stderr
  expect "$stream" "$key"
  if ! cmp -s "$tmp/expected.$stream" "$tmp/$stream"; then
    ok=0
    echo "---- $name: $stream differs"
    diff -u -a --label "expected $stream" --label "actual $stream" "$tmp/expected.$stream" "$tmp/$stream"
  fi
done
want=0
[ -f "$base.status" ] && want=$(tr -d '[:space:]' <"$base.status")
if has_marks expect-status; then
  if [ -f "$base.status" ]; then
    echo "FAIL $name: exit status given both by \"; expect-status:\" and by $name.status"
    exit 1
  fi
  want=$(marked expect-status | head -n 1 | tr -d '[:space:]')
fi
if [ "$status" != "$want" ]; then
  ok=0
  echo "---- $name: exit status $status, expected $want"
fi
[ $ok = 1 ] && exit 0
exit 1

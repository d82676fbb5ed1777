#!/usr/bin/env bash
# Runs one Wren test program: translates it with wrenc, runs it with wrun
# and compares what happens with the expectations written in its comments:
#
#   # expect: TEXT          the next line of standard output
#   # expect-stderr: TEXT   the next line of the run's standard error; with
#                           none, the run must write nothing there
#   # expect-status: N      the run's exit status (default 0)
#   # expect-wrenc: TEXT    the first line of the next message wrenc writes
#                           (a warning or error; the source line and caret
#                           under it are not compared); with none, wrenc
#                           must be silent. If one is an error, wrenc must
#                           fail without writing a file, and the program is
#                           not run
#   # with: FILES           more source files of the program, translated
#                           after this one (name them .wrp, so that they
#                           are not taken for tests themselves)
#   # options: WORDS        options for wrenc (such as -t)
#   # args: WORDS           the program's command-line arguments
#   # stdin: TEXT           the next line of the program's standard input
#   # timeout: SECONDS      how long the run may take (default 60): for a
#                           program that the collection-stress build makes
#                           slow
#   # env: VAR=VALUE...     run the program once more with these settings,
#                           expecting the same results (one run per line)
#
# One blank after the colon is part of the marker; further blanks belong to
# TEXT. The program is translated in its own folder under its base name, so
# file names in messages read as written in the expectations.
#
# usage: run_wren_test.sh WRENC WRUN PROGRAM.wrn
set -u
# Absolute paths, since the programs run in the test's folder.
absolute() { case $1 in /*) echo "$1" ;; */*) echo "$PWD/$1" ;; *) command -v "$1" ;; esac; }
wrenc=$(absolute "$1") wrun=$(absolute "$2") src=$(absolute "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Lines of the comments "# NAME: TEXT", in order.
marked() { sed -n "s/^.*# $1: \{0,1\}//p" "$src"; }

dir=$(dirname "$src")
base=$(basename "$src")
status=0

marked expect-wrenc >"$work/wrenc.expected"
with=$(marked with | head -n 1)
options=$(marked options | head -n 1)
# shellcheck disable=SC2086  # options and with are lists of words
(cd "$dir" && "$wrenc" $options -o "$work/prog.wcx" "$base" $with) 2>"$work/wrenc.output"
wrenc_status=$?
# Without the quoted source lines: each is followed by a line holding only
# the caret.
awk '{ line[NR] = $0 }
     END { for (i = 1; i <= NR; i++) {
             if (i < NR && line[i + 1] ~ /^[ \t]*\^$/) { i++; continue }
             print line[i] } }' "$work/wrenc.output" >"$work/wrenc.stderr"
if ! diff -u "$work/wrenc.expected" "$work/wrenc.stderr" >"$work/diff"; then
  echo "wrenc diagnostics differ (expected -, got +):"; cat "$work/diff"; status=1
fi
if grep -q ': error: ' "$work/wrenc.expected"; then
  if [ "$wrenc_status" -ne 1 ] || [ -e "$work/prog.wcx" ]; then
    echo "wrenc should have failed with status 1 and no output file (status $wrenc_status)"; status=1
  fi
  exit $status
fi
if [ "$wrenc_status" -ne 0 ]; then
  echo "wrenc failed with status $wrenc_status"; exit 1
fi

marked stdin >"$work/stdin"
args=$(marked args | head -n 1)
marked expect >"$work/stdout.expected"
marked expect-stderr >"$work/stderr.expected"
expected_status=$(marked expect-status | head -n 1)
expected_status=${expected_status:-0}
seconds=$(marked timeout | head -n 1)
seconds=${seconds:-60}

# One run, with the settings given (none: as it stands), compared with the
# expectations.
run_once() {
  local label=${*:+" with $*"}
  # TMPDIR is the test's own folder, for programs that write scratch files.
  # shellcheck disable=SC2086  # args are words
  (cd "$dir" && env TMPDIR="$work" "$@" timeout "$seconds" "$wrun" "$work/prog.wcx" $args <"$work/stdin" >"$work/stdout" 2>"$work/stderr")
  local run_status=$?

  if ! diff -u "$work/stdout.expected" "$work/stdout" >"$work/diff"; then
    echo "standard output differs$label (expected -, got +):"; cat "$work/diff"; status=1
  fi
  if ! diff -u "$work/stderr.expected" "$work/stderr" >"$work/diff"; then
    echo "standard error differs$label (expected -, got +):"; cat "$work/diff"; status=1
  fi
  if [ "$run_status" -ne "$expected_status" ]; then
    echo "exit status $run_status$label, expected $expected_status"; status=1
  fi
}

run_once
while IFS= read -r settings; do
  # shellcheck disable=SC2086  # settings are words
  run_once $settings
done < <(marked env)
exit $status

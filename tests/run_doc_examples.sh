#!/usr/bin/env bash
# Runs every example of a Markdown document and compares what it does with
# what the document says it does, so that the documentation cannot drift.
#
# An example is a fenced block whose info string begins with "wren": a
# whole program. The fenced blocks right after it (only blank lines between)
# describe one run of it:
#
#   ```wrenc      what the translator writes (none: it must be silent)
#   ```input      the program's standard input
#   ```output     its standard output, exactly (none: it writes nothing)
#   ```stderr     its standard error, exactly (none: it writes nothing)
#
# Words after "wren" in the info string change the run:
#
#   args="A B"    the program's command-line arguments (split at blanks)
#   status=N      the exit status expected (default 0)
#   env="V=X ..." environment settings for the run
#   plain         run with wrun-plain instead of wrun
#   file=NAME     the source file's name, as messages show it (prog.wrn)
#
# Each program is translated with wrenc and run in a fresh folder, which is
# its current directory, so examples may create files there.
#
# usage: run_doc_examples.sh WRENC WRUN WRUN_PLAIN DOCUMENT.md
set -u
absolute() {
  case $1 in
    /*) echo "$1" ;;
    *) if [ -e "$1" ]; then echo "$PWD/$1"; else command -v "$1"; fi ;;
  esac
}
wrenc=$(absolute "$1") wrun=$(absolute "$2") wrun_plain=$(absolute "$3") doc=$(absolute "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Split the document: example N becomes the files N.wrn, N.info (its line
# and info string) and, when given, N.wrenc, N.input, N.output, N.stderr.
awk -v dir="$work" '
  function flush_block() { close(out); out = "" }
  /^```/ {
    if (inblock) { inblock = 0; flush_block(); next }
    info = substr($0, 4)
    kind = info; sub(/[ \t].*$/, "", kind)
    if (kind == "wren") {
      n++; pending = 1
      print NR " " info > (dir "/" n ".info"); close(dir "/" n ".info")
      out = dir "/" n ".wrn"; printf "" > out; inblock = 1; next
    }
    if (pending && (kind == "wrenc" || kind == "input" || kind == "output" || kind == "stderr")) {
      out = dir "/" n "." kind; printf "" > out; inblock = 1; next
    }
    pending = 0; inblock = 1; out = ""; next
  }
  inblock { if (out != "") print > out; next }
  /^[ \t]*$/ { next }
  { pending = 0 }
' "$doc"

name=$(basename "$doc")
failures=0 count=0
n=0
while [ -e "$work/$((n + 1)).info" ]; do
  n=$((n + 1)) info="$work/$((n)).info"
  count=$n
  read -r line rest <"$info"
  args="" envs="" status=0 runner=$wrun file=prog.wrn
  [[ $rest =~ args=\"([^\"]*)\" ]] && args=${BASH_REMATCH[1]}
  [[ $rest =~ env=\"([^\"]*)\" ]] && envs=${BASH_REMATCH[1]}
  [[ $rest =~ status=([0-9]+) ]] && status=${BASH_REMATCH[1]}
  [[ $rest =~ file=([^ ]+) ]] && file=${BASH_REMATCH[1]}
  [[ " $rest " == *" plain "* ]] && runner=$wrun_plain
  run="$work/run$n"
  mkdir "$run"
  cp "$work/$n.wrn" "$run/$file"
  report=""
  [ -e "$work/$n.wrenc" ] || : >"$work/$n.wrenc"
  if ! (cd "$run" && "$wrenc" -o "$work/$n.wcx" "$file") >"$work/wrenc.out" 2>&1; then
    report="wrenc failed:"$'\n'$(cat "$work/wrenc.out")
  elif ! diff -u "$work/$n.wrenc" "$work/wrenc.out" >"$work/diff"; then
    # Examples are models: they translate without a warning unless they show it.
    report="wrenc's messages differ (expected -, got +):"$'\n'$(tail -n +3 "$work/diff")
  else
    [ -e "$work/$n.input" ] || : >"$work/$n.input"
    [ -e "$work/$n.output" ] || : >"$work/$n.output"
    [ -e "$work/$n.stderr" ] || : >"$work/$n.stderr"
    # shellcheck disable=SC2086  # args and envs are words
    (cd "$run" && env $envs timeout 60 "$runner" "$work/$n.wcx" $args <"$work/$n.input" \
        >"$work/stdout" 2>"$work/stderr")
    got=$?
    if ! diff -u "$work/$n.output" "$work/stdout" >"$work/diff"; then
      report+="standard output differs (expected -, got +):"$'\n'$(tail -n +3 "$work/diff")$'\n'
    fi
    if ! diff -u "$work/$n.stderr" "$work/stderr" >"$work/diff"; then
      report+="standard error differs (expected -, got +):"$'\n'$(tail -n +3 "$work/diff")$'\n'
    fi
    [ "$got" -eq "$status" ] || report+="exit status $got, expected $status"$'\n'
  fi
  if [ -n "$report" ]; then
    echo "$name:$line: example fails"
    printf '%s\n' "$report"
    failures=$((failures + 1))
  fi
done
echo "$name: $count examples, $failures failing"
[ "$count" -gt 0 ] && [ "$failures" -eq 0 ]

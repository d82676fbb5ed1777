#!/usr/bin/env bash
# The document runner passes good examples and names each failing one by
# its document and line, with the difference.
# usage: runner_test.sh WRENC WRUN WRUN_PLAIN
set -u
here=$(cd "$(dirname "$0")" && pwd)
out=$(bash "$here/../run_doc_examples.sh" "$1" "$2" "$3" "$here/fixture.md")
status=$?
fail() { echo "runner_test: $1"; echo "--- runner output:"; echo "$out"; exit 1; }
[ "$status" -ne 0 ] || fail "the runner passed a document with failing examples"
grep -qx 'fixture.md: 6 examples, 3 failing' <<<"$out" || fail "wrong summary"
grep -qx 'fixture.md:21: example fails' <<<"$out" || fail "wrong output not reported at line 21"
grep -qx '+one' <<<"$out" || fail "the difference is not shown"
grep -qx 'fixture.md:33: example fails' <<<"$out" || fail "unexpected error not reported at line 33"
grep -q 'exit status 1, expected 0' <<<"$out" || fail "the exit status is not compared"
grep -qx 'fixture.md:86: example fails' <<<"$out" || fail "an unexpected warning is not reported at line 86"
[ "$(grep -c 'example fails' <<<"$out")" -eq 3 ] || fail "a good example was reported"
exit 0

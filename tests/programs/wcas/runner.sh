#!/usr/bin/env bash
# The program-test runner itself, driven with a stand-in for wrun that shows
# what it was given: arguments, options, environment, standard input, working
# directory, and an exit status; mismatches must fail with a diff.
set -u
wcas=$1
here=$(cd "$(dirname "$0")" && pwd)
runner=$here/../../run_program_test.sh
source "$(dirname "$0")/../../expect.bash"
scratch wcas-runner

cat >"$tmp/fake_wrun" <<'SH'
#!/usr/bin/env bash
echo "argv: $*"
echo "cwd: $PWD"
echo "env: FOO=${FOO-unset} TRACE=${TRACE-unset} HEAPSIZE=${HEAPSIZE-unset}"
cat
echo "to stderr" >&2
exit 3
SH
cat >"$tmp/fake_plain" <<'SH'
#!/usr/bin/env bash
echo plain
SH
chmod +x "$tmp/fake_wrun" "$tmp/fake_plain"

t=$tmp/t
printf '.global main proc\n.proc main\n  PROC_FAIL\n' >"$t.wcs"
printf 'a b\nc\n' >"$t.args"
printf -- '-e\n-\n' >"$t.opts"
printf 'FOO=x y\n-HEAPSIZE\n# comment\n' >"$t.env"
printf 'line of input\n' >"$t.stdin"
printf 'argv: -e - @WCX@ a b c\ncwd: @WORK@\nenv: FOO=x y TRACE=unset HEAPSIZE=unset\nline of input\n' >"$t.stdout"
echo "to stderr" >"$t.stderr"
echo 3 >"$t.status"
TRACE=1 HEAPSIZE=5 bash "$runner" "$wcas" "$tmp/fake_wrun" "$tmp/fake_plain" "$t.wcs" >"$tmp/out" ||
  { fail "a matching run is reported as failing"; cat "$tmp/out"; }

echo 0 >"$t.status"
echo "other" >"$t.stderr"
bash "$runner" "$wcas" "$tmp/fake_wrun" "$tmp/fake_plain" "$t.wcs" >"$tmp/out" && fail "mismatches pass"
grep -q '^-other' "$tmp/out" && grep -q '^+to stderr' "$tmp/out" || fail "no unified diff of stderr"
grep -q 'exit status 3, expected 0' "$tmp/out" || fail "status mismatch not reported"

# The same expectations as comments of the source.
rm -f "$t.stdout" "$t.stderr" "$t.status"
cat >"$t.wcs" <<'WCS'
.global main proc
.proc main
  PROC_FAIL
; expect: argv: -e - @WCX@ a b c
; expect: cwd: @WORK@
; expect: env: FOO=x y TRACE=unset HEAPSIZE=unset
; expect: line of input
; expect-stderr: to stderr
; expect-status: 3
WCS
bash "$runner" "$wcas" "$tmp/fake_wrun" "$tmp/fake_plain" "$t.wcs" >"$tmp/out" ||
  { fail "matching expectation comments are reported as failing"; cat "$tmp/out"; }
sed -i 's/^; expect-stderr: to stderr$/; expect-stderr: other/' "$t.wcs"
bash "$runner" "$wcas" "$tmp/fake_wrun" "$tmp/fake_plain" "$t.wcs" >"$tmp/out" && fail "a mismatching comment passes"
grep -q '^-other' "$tmp/out" || fail "no diff against the expectation comments"
echo "other" >"$t.stderr"
bash "$runner" "$wcas" "$tmp/fake_wrun" "$tmp/fake_plain" "$t.wcs" >"$tmp/out" && fail "comments and a file for one stream pass"
grep -q 'both' "$tmp/out" || fail "comments and a file for one stream not reported"

rm -f "$t".*
printf '.global main proc\n.proc main\n  PROC_FAIL\n' >"$t.wcs"
touch "$t.plain"
echo plain >"$t.stdout"
bash "$runner" "$wcas" "$tmp/fake_wrun" "$tmp/fake_plain" "$t.wcs" >"$tmp/out" || { fail "TEST.plain does not select the plain build"; cat "$tmp/out"; }

printf 'NOPE\n' >"$t.wcs"
bash "$runner" "$wcas" "$tmp/fake_wrun" "$tmp/fake_plain" "$t.wcs" >"$tmp/out" && fail "an assembly error passes"
grep -q 't.wcs:1: error: unknown instruction NOPE' "$tmp/out" || fail "assembly errors not shown"

finish

# The case runner of the shell tests (sourced; not a test itself). A test
# calls scratch first; it may set run_prefix (words put before every command,
# such as env -u ...) and stdin_file, and ends with finish.

source "$(dirname "${BASH_SOURCE[0]}")/runtime_variables.bash"

# scratch NAME: the directory $tmp for the test's files, removed when the
# test ends, and no failure yet.
scratch() {
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX") || exit 2
  trap 'rm -rf "$tmp"' EXIT
  failures=0
}

# expect CASE STATUS STDERR STDOUT command... (STDERR/STDOUT with printf %b
# escapes): runs the command in $tmp with the standard input of $stdin_file.
expect() {
  local name=$1 want_status=$2 want_err=$3 want_out=$4
  shift 4
  (cd "$tmp" && exec ${run_prefix[@]+"${run_prefix[@]}"} "$@") <"${stdin_file:-/dev/null}" >"$tmp/out" 2>"$tmp/err"
  local status=$?
  printf '%b' "$want_err" >"$tmp/want_err"
  printf '%b' "$want_out" >"$tmp/want_out"
  local ok=1
  if [ "$status" != "$want_status" ]; then ok=0; echo "---- $name: exit status $status, expected $want_status"; fi
  if ! cmp -s "$tmp/want_err" "$tmp/err"; then
    ok=0
    diff -u --label "$name: expected stderr" --label "actual stderr" "$tmp/want_err" "$tmp/err" | head -40
  fi
  if ! cmp -s "$tmp/want_out" "$tmp/out"; then
    ok=0
    diff -u --label "$name: expected stdout" --label "actual stdout" "$tmp/want_out" "$tmp/out" | head -40
  fi
  [ $ok = 1 ] || failures=$((failures + 1))
}

# fail TEXT: a case that failed, and why.
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# check CASE CONDITION...: a condition that must hold.
check() {
  local name=$1
  shift
  if ! "$@"; then echo "---- $name"; failures=$((failures + 1)); fi
}

finish() {
  if [ $failures -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
  fi
  exit 0
}

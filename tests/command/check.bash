# Shared by the command tests (sourced; not a test itself).
# Usage in a test: source check.bash "$@" (BUILD_DIR SOURCE_DIR); then run
# cases with expect and end with finish. Each test has its own cache.
set -u
build=$(cd "$1" && pwd) source_dir=$(cd "$2" && pwd)
wren=$build/wren wrun=$build/wrun wrenc=$build/wrenc
tmp=$(mktemp -d "${TMPDIR:-/tmp}/wren-command.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT
failures=0
# The settings of the run-time and of wren are the test's own.
unset NOERRBUF TRACE COEXPSIZE STRSIZE HEAPSIZE STATSIZE STATINCR MSTKSIZE WRENCORE WRUN_MAX_IMAGE WRUN_MAX_STACK \
  WREN_CACHE_DIR WREN_NO_CACHE
export XDG_CACHE_HOME=$tmp/cache

# expect CASE STATUS STDERR STDOUT command... (STDERR/STDOUT with printf %b
# escapes); runs the command in $tmp with the standard input of $stdin_file.
stdin_file=/dev/null
expect() {
  local name=$1 want_status=$2 want_err=$3 want_out=$4
  shift 4
  (cd "$tmp" && exec "$@") <"$stdin_file" >"$tmp/out" 2>"$tmp/err"
  local status=$?
  printf '%b' "$want_err" >"$tmp/want_err"
  printf '%b' "$want_out" >"$tmp/want_out"
  local ok=1
  if [ "$status" != "$want_status" ]; then ok=0; echo "---- $name: exit status $status, expected $want_status"; fi
  if ! cmp -s "$tmp/want_err" "$tmp/err"; then
    ok=0
    diff -u --label "$name: expected stderr" --label "actual stderr" "$tmp/want_err" "$tmp/err" | head -20
  fi
  if ! cmp -s "$tmp/want_out" "$tmp/out"; then
    ok=0
    diff -u --label "$name: expected stdout" --label "actual stdout" "$tmp/want_out" "$tmp/out" | head -20
  fi
  [ $ok = 1 ] || failures=$((failures + 1))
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

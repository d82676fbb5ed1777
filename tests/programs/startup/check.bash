# Shared by the start-up script tests (sourced; not a test itself).
# Usage in a test: source check.bash "$@"; then build fixtures with
# assemble, run cases with expect, and end with finish.
set -u
wcas=$1 wrun=$2 wrun_plain=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/wrun-startup.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT
failures=0

# The run-time's own variables are unset so the caller's cannot change a result.
clean_env=(env -u NOERRBUF -u TRACE -u COEXPSIZE -u STRSIZE -u HEAPSIZE -u STATSIZE -u STATINCR
           -u MSTKSIZE -u WRENCORE -u WRUN_MAX_IMAGE -u WRUN_MAX_STACK)

# assemble OUT.wcx <<< source
assemble() {
  cat >"$tmp/src.wcs"
  if ! "$wcas" -o "$1" "$tmp/src.wcs" >"$tmp/wcas.out" 2>&1; then
    echo "FAIL: fixture $1 does not assemble"
    cat "$tmp/wcas.out"
    exit 1
  fi
}

# expect CASE STATUS STDERR STDOUT command... (STDERR/STDOUT with printf %b escapes)
# Runs the command in $tmp with a clean environment.
expect() {
  local name=$1 want_status=$2 want_err=$3 want_out=$4
  shift 4
  (cd "$tmp" && exec "${clean_env[@]}" "$@") </dev/null >"$tmp/out" 2>"$tmp/err"
  local status=$?
  printf '%b' "$want_err" >"$tmp/want_err"
  printf '%b' "$want_out" >"$tmp/want_out"
  local ok=1
  if [ "$status" != "$want_status" ]; then ok=0; echo "---- $name: exit status $status, expected $want_status"; fi
  if ! cmp -s "$tmp/want_err" "$tmp/err"; then
    ok=0
    diff -u --label "$name: expected stderr" --label "actual stderr" "$tmp/want_err" "$tmp/err"
  fi
  if ! cmp -s "$tmp/want_out" "$tmp/out"; then
    ok=0
    diff -u --label "$name: expected stdout" --label "actual stdout" "$tmp/want_out" "$tmp/out"
  fi
  [ $ok = 1 ] || failures=$((failures + 1))
}

finish() {
  if [ $failures -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
  fi
  exit 0
}

# A program that loads completely and then stops with error 117 (its first
# global is not a procedure): the proof that start-up accepted everything.
MISSING_MAIN="Run-time error 117 in startup code\nmissing main procedure\n"
no_main_source() {
  cat <<'WCS'
.file "t.wrn"
.global main int 5
WCS
}

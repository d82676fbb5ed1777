# Shared by the program tests that are scripts (sourced; not a test itself).
# Usage in a test: source ../check.bash "$@"; then build fixtures with
# assemble, run cases with expect, and end with finish.
set -u
wcas=$1 wrun=$2 wrun_plain=$3

# assemble OUT.wcx <<< source
assemble() {
  cat >"$tmp/src.wcs"
  if ! "$wcas" -o "$1" "$tmp/src.wcs" >"$tmp/wcas.out" 2>&1; then
    echo "FAIL: fixture $1 does not assemble"
    cat "$tmp/wcas.out"
    exit 1
  fi
}

source "$(dirname "${BASH_SOURCE[0]}")/../expect.bash"
scratch wrun-program
# Every case runs with a clean environment.
run_prefix=("${clean_env[@]}")

# A program that loads completely and then stops with error 117 (its first
# global is not a procedure): the proof that start-up accepted everything.
MISSING_MAIN="Run-time error 117 in startup code\nmissing main procedure\n"
no_main_source() {
  cat <<'WCS'
.file "t.wrn"
.global main int 5
WCS
}

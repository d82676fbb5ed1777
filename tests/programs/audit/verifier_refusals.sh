# The load-time verifier: each program below is refused before it runs,
# with the reason and the code offset on the line after "malformed
# interpreter file" (and nothing more on the error stream); the last one,
# whose procedure two globals name, runs.
set -u
wcas=$1 wrun=$2
source "$(dirname "$0")/../../expect.bash"
scratch wrun-verifier

# The disassembler's listing of the refused t.wcx: the reason heads it and,
# when the reason names a code offset, marks the instruction listed there.
listing_shows() {
  "$wcas" -d -o "$tmp/list" "$tmp/t.wcx" 2>/dev/null
  local status=$?
  if [ $status -ne 1 ] || [ "$(head -n 1 "$tmp/list")" != "; refused by the verifier: $1" ]; then
    echo "wcas -d (status $status) does not head its listing with: $1"; head -n 3 "$tmp/list"; return 1
  fi
  case $1 in
    *"offset 0x"*) ;;
    *) return 0 ;;
  esac
  local hex=${1#*offset 0x}
  hex=${hex%%:*}
  if ! grep -qF "; $((16#$hex))  <-- $1" "$tmp/list"; then
    echo "wcas -d does not mark the instruction at offset 0x$hex:"; cat "$tmp/list"; return 1
  fi
}

# verify EXPECTED-REASON < program body (after the .file and main lines)
verify() {
  { printf '.file "t.wrn"\n.global main proc\n'; cat; } >"$tmp/t.wcs"
  if ! "$wcas" -o "$tmp/t.wcx" "$tmp/t.wcs"; then
    failures=$((failures + 1)); return
  fi
  (cd "$tmp" && "$wrun" t.wcx >"$tmp/out" 2>"$tmp/err")
  local status=$?
  printf 'error in startup code\nmalformed interpreter file\n%s\n' "$1" >"$tmp/refusal"
  if [ "$1" = runs ]; then
    [ $status -eq 0 ] && [ "$(cat "$tmp/out")" = okok ] && return
  elif [ $status -eq 1 ] && cmp -s "$tmp/refusal" "$tmp/err"; then
    listing_shows "$1" && return
  fi
  failures=$((failures + 1))
  echo "expected: $1"; echo "status $status:"; cat "$tmp/err"
}

verify "procedure main, offset 0x2c: the stack at 0x32 differs between the paths that reach it" <<'W'
.proc main
        EXPR_BEGIN_REL L1
        PUSH_NULL
        JUMP_REL L1
L1:     PROC_FAIL
W
verify "procedure main, offset 0x2a: pops 1 values from a frame holding 0" <<'W'
.proc main
        EXPR_BEGIN_REL L1
        DROP
L1:     PROC_FAIL
W
verify "procedure main, offset 0x24: no expression frame is open" <<'W'
.proc main
        EXPR_END
        PROC_FAIL
W
verify "procedure main, offset 0x28: LIMIT_SUSPEND outside a limitation frame" <<'W'
.proc main
        EXPR_BEGIN_NOFAIL
        PUSH_ONE
        LIMIT_SUSPEND
        PROC_FAIL
W
verify "procedure main, offset 0x36: PROC_RETURN inside a co-expression body" <<'W'
.proc main
        EXPR_BEGIN_REL L1
        PUSH_NULL
        CO_CREATE L2
        PROC_FAIL
L2:     PUSH_NULL
        PROC_RETURN
L1:     PROC_FAIL
W
verify "procedure main, offset 0x2e: SCAN_END without its scanning frame and one value" <<'W'
.proc main
        EXPR_BEGIN_REL L1
        PUSH_NULL
        PUSH_NULL
        SCAN_END
L1:     PROC_FAIL
W
# Numbers that name no instruction: below the first, between two, past the last.
for opcode in 0 64 97; do
  verify "procedure main, offset 0x2a: opcode $opcode is not an instruction" <<W
.proc main
        EXPR_BEGIN_REL L1
        .half $opcode
        EXPR_END
L1:     PROC_FAIL
W
done
verify "procedure main, offset 0x2a: JUMP is made only by the interpreter" <<'W'
.proc main
        EXPR_BEGIN_REL L1
        .half 95
        .word 0
L1:     PROC_FAIL
W
verify "procedure main, offset 0x2a: branch target 0x1c is not an instruction" <<'W'
.proc main
        EXPR_BEGIN_REL L1
        .half 58
        .word -20
L1:     PROC_FAIL
W
verify "procedure main, offset 0x2a: global 5 is out of range" <<'W'
.proc main
        EXPR_BEGIN_REL L1
        .half 84
        .word 5
        EXPR_END
L1:     PROC_FAIL
W
# Constant Blocks named before the code, and misaligned.
for constant in "51 -256 cset Block -0xd0" "75 2 real Block 0x32"; do
  set -- $constant
  verify "procedure main, offset 0x2a: $3 $4 $5 is not an aligned Block inside the code" <<W
.proc main
        EXPR_BEGIN_REL L1
        .half $1
        .word $2
        EXPR_END
L1:     PROC_FAIL
W
done
# Code far from its procedure's entry (past data the walk skips), where the
# states of its instructions are kept apart from the entry's neighbourhood:
# two paths joining there must still be compared, and agree or not.
for padding in 1000 70000; do
  bytes=$(printf ' 0%.0s' $(seq "$padding"))
  join=$(printf '0x%x' $((padding + 0x32)))
  for joining in "PUSH_NULL:procedure main, offset $(printf '0x%x' $((padding + 0x30))): the stack at $join differs between the paths that reach it" \
                 "EXPR_END:accepted"; do
    verify_far() {
      cat <<W
.proc main
        EXPR_BEGIN_REL L1
        JUMP_REL L2
        .byte$bytes
L2:     ${joining%%:*}
L1:     PROC_FAIL
W
    }
    if [ "${joining#*:}" = accepted ]; then
      { printf '.file "t.wrn"\n.global main proc\n'; verify_far; } >"$tmp/t.wcs"
      "$wcas" -o "$tmp/t.wcx" "$tmp/t.wcs" && (cd "$tmp" && "$wrun" t.wcx >/dev/null 2>"$tmp/err") && [ ! -s "$tmp/err" ] ||
        fail "far code joining with equal stacks after $padding bytes is refused: $(cat "$tmp/err")"
    else
      verify "${joining#*:}" < <(verify_far)
    fi
  done
done
verify "global 1 holds a value a file cannot hold" <<'W'
.global s string "abc"
.proc main
        PROC_FAIL
W
verify runs <<'W'
.global f proc
.global g proc f
.global write builtin
.proc f
        PUSH_STR_REL "ok"
        PROC_RETURN
.proc main
        EXPR_BEGIN_REL L1
        GLOBAL_VAR_N write
        GLOBAL_VAR_N g
        CALL 0
        GLOBAL_VAR_N f
        CALL 0
        CALL 2
        EXPR_END
L1:     PROC_FAIL
W

# A procedure name from the file with a line break in it stays on the
# reason's one line.
printf '.file "t.wrn"\n.global main proc\n.proc main\n EXPR_BEGIN_REL L1\n DROP\nL1: PROC_FAIL\n' >"$tmp/t.wcs"
"$wcas" -o "$tmp/t.wcx" "$tmp/t.wcs" || fail "wcas"
perl -0777 -pi -e 's/main\0(?!.*main\0)/m\nin\0/s' "$tmp/t.wcx"
(cd "$tmp" && "$wrun" t.wcx >/dev/null 2>"$tmp/err")
printf 'error in startup code\nmalformed interpreter file\nprocedure m\\x0ain, offset 0x2a: pops 1 values from a frame holding 0\n' >"$tmp/refusal"
cmp -s "$tmp/refusal" "$tmp/err" || { fail "a line break in a procedure name"; cat "$tmp/err"; }
finish

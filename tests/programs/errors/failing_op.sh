# The last traceback line names the operation in progress, in the form of
# its kind of instruction.
source "$(dirname "$0")/../check.bash" "$@"

# report NUMBER MESSAGE OFFENDING LAST: the whole report of an error at line 2
# of main, whose last line shows LAST.
report() {
  printf 'Run-time error %s\\nFile t.wrn; Line 2\\n%s\\n' "$1" "$2"
  [ -n "$3" ] && printf 'offending value: %s\\n' "$3"
  printf 'Traceback:\\n   main()\\n   %s from line 2 in t.wrn\\n' "$4"
}

# failing NAME EXPECTED <<< main's body (one instruction per line)
failing() {
  { printf '.file "t.wrn"\n.global main proc\n.global list builtin\n.field f\n.proc main\n'
    printf '        EXPR_BEGIN_NOFAIL [line 2]\n'
    sed 's/$/ [line 2]/'
    printf '        EXPR_END\n        PROC_FAIL [line 3]\n'; } | assemble "$tmp/$1.wcx"
  expect "$1" 1 "$2" "" "$wrun" "$1.wcx"
}

failing call "$(report 205 'value out of range' -1 'list(-1,&null)')" <<'WCS'
GLOBAL_VAR_N list
PUSH_MINUS_ONE
CALL 1
WCS
failing binary "$(report 111 'variable expected' 1 '{1 :=: 2}')" <<'WCS'
PUSH_NULL
PUSH_ONE
PUSH_INT 2
EXCHANGE
WCS
failing unary "$(report 102 'numeric expected' '"x"' '{-"x"}')" <<'WCS'
PUSH_NULL
PUSH_STR_REL "x"
NEGATE
WCS
failing elements "$(report 116 'invalid type to element generator' '&null' '{!&null}')" <<'WCS'
PUSH_NULL
PUSH_NULL
ELEMENTS
WCS
failing random "$(report 113 'invalid type to random operation' '&null' '{?&null}')" <<'WCS'
PUSH_NULL
PUSH_NULL
RANDOM
WCS
failing subscript "$(report 114 'invalid type to subscript operation' '&null' '{&null[1]}')" <<'WCS'
PUSH_NULL
PUSH_NULL
PUSH_ONE
SUBSCRIPT
WCS
failing section "$(report 110 'string or list expected' '&null' '{&null[1:2]}')" <<'WCS'
PUSH_NULL
PUSH_NULL
PUSH_ONE
PUSH_INT 2
SECTION
WCS
failing to_by "$(report 101 'integer expected' '"x"' '{1 to "x" by 1}')" <<'WCS'
PUSH_NULL
PUSH_ONE
PUSH_STR_REL "x"
PUSH_ONE
TO_BY
WCS
failing field "$(report 107 'record expected' 5 '{5 . f}')" <<'WCS'
PUSH_NULL
PUSH_INT 5
FIELD f
WCS
failing limit "$(report 101 'integer expected' '"x"' 'limit counter: "x"')" <<'WCS'
PUSH_STR_REL "x"
LIMIT
WCS
failing scan "$(report 103 'string expected' '&null' '{&null ? ..}')" <<'WCS'
PUSH_NULL
SCAN_BEGIN
WCS
failing activate "$(report 118 'co-expression expected' 2 '{1 @ 2}')" <<'WCS'
PUSH_NULL
PUSH_ONE
PUSH_INT 2
CO_ACTIVATE
WCS
finish

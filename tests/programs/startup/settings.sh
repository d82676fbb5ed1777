# Environment settings: what is accepted, and each way a setting is refused.
source "$(dirname "$0")/../check.bash" "$@"

no_main_source | assemble "$tmp/p.wcx"
RANGE="error in startup code\nenvironment variable out of range: "
NUMERIC="error in startup code\nenvironment variable not numeric: "

# case | environment | expected standard error
while IFS='|' read -r name vars err; do
  [ -n "$name" ] || continue
  read -ra assignments <<<"$vars"
  expect "$name" 1 "$err" "" env "${assignments[@]}" "$wrun" p.wcx
done <<EOF2
TRACE may be negative|TRACE=-1|$MISSING_MAIN
a sign alone is 0|TRACE=-|$MISSING_MAIN
plus sign skipped|HEAPSIZE=+20000|$MISSING_MAIN
empty value keeps the default|STRSIZE=|$MISSING_MAIN
largest main stack|MSTKSIZE=16383|$MISSING_MAIN
largest co-expression|COEXPSIZE=16383|$MISSING_MAIN
WRENCORE empty has no effect|WRENCORE=|$MISSING_MAIN
negative size|STRSIZE=-1|${RANGE}STRSIZE=-1\n
suffix|HEAPSIZE=10k|${NUMERIC}HEAPSIZE=10k\n
decimal point|HEAPSIZE=5.0|${NUMERIC}HEAPSIZE=5.0\n
past 32 bits|HEAPSIZE=2147483648|${RANGE}HEAPSIZE=2147483648\n
TRACE past 32 bits|TRACE=-2147483648|${RANGE}TRACE=-2147483648\n
TRACE not numeric|TRACE=x|${NUMERIC}TRACE=x\n
no growth unit|STATINCR=0|${RANGE}STATINCR=0\n
main stack too small|MSTKSIZE=63|${RANGE}MSTKSIZE=63\n
co-expression too small|COEXPSIZE=0|${RANGE}COEXPSIZE=0\n
main stack of 65536 bytes|MSTKSIZE=16384|Run-time error 316 in startup code\n\n
main stack product not wrapped|MSTKSIZE=1073741824|Run-time error 316 in startup code\n\n
co-expression of 65536 bytes|COEXPSIZE=16384|Run-time error 318 in startup code\n\n
main stack checked first|MSTKSIZE=16384 COEXPSIZE=16384|Run-time error 316 in startup code\n\n
limit lifted|WRUN_MAX_STACK=1M MSTKSIZE=262144 COEXPSIZE=262144|$MISSING_MAIN
lifted limit still checked|WRUN_MAX_STACK=1M MSTKSIZE=262145|Run-time error 316 in startup code\n\n
limit lowered|WRUN_MAX_STACK=20000 COEXPSIZE=5001|Run-time error 318 in startup code\n\n
limit not numeric|WRUN_MAX_STACK=lots|${NUMERIC}WRUN_MAX_STACK=lots\n
main stack beyond the image|WRUN_MAX_STACK=4G MSTKSIZE=1073741823|error in startup code\ninsufficient memory\n
first bad setting in order wins|MSTKSIZE=x STRSIZE=y|${NUMERIC}STRSIZE=y\n
no room for the main stack|STATSIZE=0|Run-time error 303 in startup code\ninadequate space for interpreter stack\n
no room for a stream buffer|STATSIZE=0 MSTKSIZE=64|Run-time error 305 in startup code\ninadequate space in static region\n
regions too large|WRUN_MAX_IMAGE=4M HEAPSIZE=8000000|error in startup code\ninsufficient memory\n
image limit with a unit suffix|WRUN_MAX_IMAGE=64MB|${NUMERIC}WRUN_MAX_IMAGE=64MB\n
image limit not a number|WRUN_MAX_IMAGE=garbage|${NUMERIC}WRUN_MAX_IMAGE=garbage\n
image limit of nothing|WRUN_MAX_IMAGE=0|${RANGE}WRUN_MAX_IMAGE=0\n
image limit past 64 bits|WRUN_MAX_IMAGE=99999999999999999999|${RANGE}WRUN_MAX_IMAGE=99999999999999999999\n
image limit in lower case|WRUN_MAX_IMAGE=64m|$MISSING_MAIN
image limit past the image|WRUN_MAX_IMAGE=1000G|$MISSING_MAIN
EOF2

# The message is cut to 99 characters.
long=$(printf '9%.0s' $(seq 120))
cut=$(printf '%s' "environment variable out of range: HEAPSIZE=$long" | head -c 99)
expect "long value cut" 1 "error in startup code\n$cut\n" "" env HEAPSIZE="$long" "$wrun" p.wcx

# The smallest main stack has room for a few program arguments only; more
# must not run past its end.
assemble "$tmp/main.wcx" <<'WCS'
.file "t.wrn"
.global main proc
.proc main
        PROC_FAIL       [line 1]
WCS
expect "arguments past a small main stack" 1 "Run-time error 301 in startup code\ninterpreter stack overflow\n" "" \
  env MSTKSIZE=64 "$wrun" main.wcx $(seq 20)

# &trace starts from the header's trace word unless TRACE is set. The
# program writes &trace after its own call was traced once (trace output
# itself goes to /dev/null).
assemble "$tmp/trace.wcx" <<'WCS'
.trace 3
.file "t.wrn"
.global main proc
.global write builtin
.proc main
        EXPR_BEGIN_REL  L1              [line 2]
        GLOBAL_VAR_N    write
        KEYWORD         32
        CALL            1               [line 2]
        EXPR_END
L1:     PROC_FAIL                       [line 3]
WCS
expect "trace from the header" 0 "" "2\n" "$wrun" -e /dev/null trace.wcx
expect "TRACE overrides the header" 0 "" "-1\n" env TRACE=-1 "$wrun" -e /dev/null trace.wcx
expect "TRACE=0 turns it off" 0 "" "0\n" env TRACE=0 "$wrun" -e /dev/null trace.wcx

# WRENCORE: after the report, the dump of the block region: each Block with
# its name and size, and each of its Descriptors.
assemble "$tmp/dump.wcx" <<'WCS'
.file "t.wrn"
.global main proc
.proc main
        EXPR_BEGIN_REL  L1              [line 2]
        PUSH_NULL
        PUSH_NULL
        PUSH_ONE
        PUSH_STR_REL    "a"
        MAKE_LIST       2               [line 2]
        PUSH_ONE
        ADD                             [line 2]
        EXPR_END
L1:     PROC_FAIL                       [line 3]
WCS
(cd "$tmp" && "${clean_env[@]}" WRENCORE=1 "$wrun" dump.wcx) >"$tmp/out" 2>"$tmp/err"
status=$?
hex='[0-9a-f]\{8\}'
blanks=$(printf '%33s' '')
dump_ok=1
[ $status = 1 ] || dump_ok=0
grep -q "^Dump of allocated block region.  base:$hex free:$hex max:$hex\$" "$tmp/err" || dump_ok=0
grep -qx "  loc     type              size  contents" "$tmp/err" || dump_ok=0
grep -q "^ $hex              list     24\$" "$tmp/err" || dump_ok=0
grep -q "^ $hex      list element    100\$" "$tmp/err" || dump_ok=0
grep -q "^$blanks$hex:         integer 80000001 00000001\$" "$tmp/err" || dump_ok=0
grep -q "^$blanks$hex:       qualifier 00000001 $hex\$" "$tmp/err" || dump_ok=0
tail -n 1 "$tmp/err" | grep -qx "end of block region." || dump_ok=0
if [ $dump_ok = 0 ]; then
  echo "---- WRENCORE dump (status $status)"
  cat "$tmp/err"
  failures=$((failures + 1))
fi
finish

# wren's stacks: recursion as deep as people write it, a clean end when it
# goes deeper, values on deep stacks kept across collections, and wrun's
# own limits unchanged.
source "$(dirname "$0")/check.bash" "$@"
cp "$(dirname "$0")/deep_recursion.wrn" "$tmp/deep.wrn"

expect "plain recursion 100,000 deep" 0 "" "100000\n" "$wren" deep.wrn depth 100000
expect "recursive generator in a co-expression 1,000 deep" 0 "" "1000\n" "$wren" deep.wrn count 1000
expect "values on a deep main stack" 0 "" "2000\n" "$wren" deep.wrn keep 2000
expect "values on a deep co-expression stack" 0 "" "600\n" "$wren" deep.wrn cokeep 600
expect "suspended generators 20,000 deep, two a level" 0 "" "20000\n" "$wren" deep.wrn tabs 20000
# first_lines CASE STATUS LINES command...: the status and the first lines
# of the standard error (a 301's traceback is as long as the recursion).
first_lines() {
  local name=$1 want_status=$2 want=$3
  shift 3
  (cd "$tmp" && exec "$@") >"$tmp/out" 2>"$tmp/err"
  local status=$?
  check "$name: status $status, expected $want_status" [ $status = "$want_status" ]
  # The address sanitizer warns that it cannot follow an exit from a stack this large.
  sed -i '/^==[0-9]*==WARNING: ASan is ignoring requested __asan_handle_no_return/,/^For details see/d' "$tmp/err"
  check "$name: standard error begins $want" [ "$(head -n 3 "$tmp/err" | tr '\n' '|')" = "$want" ]
}
first_lines "MSTKSIZE still sets the main stack" 1 "Run-time error 301|File deep.wrn; Line 4|interpreter stack overflow|" \
  env MSTKSIZE=3000 "$wren" deep.wrn depth 1000

# A stack that runs out at a loop-run suspension reports the suspending
# operation, as a nested activation would: over stack sizes spanning a
# level, some runs end there (and none reports what lies above the stack).
ends_at_suspension() {
  local gen=$1 line=$2 hits=0 size
  for size in $(seq 3000 7 3300); do
    (cd "$tmp" && MSTKSIZE=$size "$wren" deep.wrn gwide "$gen") >/dev/null 2>"$tmp/err"
    [ "$(tail -n 1 "$tmp/err")" = "$line" ] && hits=$((hits + 1))
  done
  check "stack overflow at the suspension of $gen: $hits runs" [ $hits -gt 0 ]
}
ends_at_suspension upto "   1('a',\"aa\",&null,&null) from line 61 in deep.wrn"
ends_at_suspension to "   {1 to 2 by 1} from line 62 in deep.wrn"

# A call taken as one fused step (integer arguments) overflows the stack at
# the very level the same call made instruction by instruction (a real
# argument, which the fused step declines) does.
same_depth=0
for size in $(seq 3000 5 3100); do
  deepest() { (cd "$tmp" && MSTKSIZE=$size "$wren" deep.wrn "$1") 2>&1 >/dev/null | tail -n 1 | sed 's/^ *down(\([0-9]*\).*/\1/'; }
  fused=$(deepest down) plain=$(deepest rdown)
  [ -n "$fused" ] && [ "$fused" = "$plain" ] && same_depth=$((same_depth + 1))
done
check "fused calls overflow at the depth of plain ones: $same_depth of 21 stack sizes" [ $same_depth = 21 ]

# Endless recursion ends with the run-time's report and status 1: on the main
# stack error 301 (its traceback is as long as the recursion is deep), in a
# co-expression "*** STACK OVERFLOW ***" on the standard output.
first_lines "endless recursion" 1 "Run-time error 301|File deep.wrn; Line 37|interpreter stack overflow|" \
  "$wren" deep.wrn down
first_lines "endless recursive generator" 1 "Run-time error 301|File deep.wrn; Line 41|interpreter stack overflow|" \
  "$wren" deep.wrn gdown
expect "endless recursion in a co-expression" 1 "" "*** STACK OVERFLOW ***\r\n" "$wren" deep.wrn codown

# wrun keeps its limits unless WRUN_MAX_STACK lifts them.
"$wrenc" -o "$tmp/deep.wcx" "$tmp/deep.wrn"
expect "wrun: the usual limit" 1 "Run-time error 316 in startup code\n\n" "" env MSTKSIZE=16384 "$wrun" deep.wcx depth 10
expect "wrun: lifted" 0 "" "100000\n" env WRUN_MAX_STACK=64M MSTKSIZE=4000000 "$wrun" deep.wcx depth 100000
finish

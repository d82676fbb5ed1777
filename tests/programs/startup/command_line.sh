# The command line: the wcode file name, its resolution, and -e.
source "$(dirname "$0")/../check.bash" "$@"

no_main_source | assemble "$tmp/prog.wcx"
printf 'short' >"$tmp/prog"  # a file too short to be wcode
NO_FILE="error in startup code\nno interpreter file supplied\n"
SHORT="error in startup code\ncan't read interpreter file header\n"
CANT_OPEN="error in startup code\ncan't open interpreter file\n"

expect "no arguments" 1 "$NO_FILE" "" "$wrun"
expect "options only" 1 "$NO_FILE" "" "$wrun" -x -y
expect "-e without a name" 1 "error in startup code\nno file name given for redirection of &errout\n" "" "$wrun" -e
expect "unknown option skipped" 1 "$MISSING_MAIN" "" "$wrun" -q prog.wcx

# prog is tried as prog.wcx first, then as prog.
expect "name without extension" 1 "$MISSING_MAIN" "" "$wrun" prog
mv "$tmp/prog.wcx" "$tmp/keep.wcx"
expect "falls back to the name itself" 1 "$SHORT" "" "$wrun" prog
expect "explicit extension is not extended" 1 "$CANT_OPEN" "" "$wrun" prog.wcx
cp "$tmp/keep.wcx" "$tmp/prog.wcx.wcx"
expect "explicit extension only unchanged" 1 "$CANT_OPEN" "" "$wrun" prog.wcx
cp "$tmp/keep.wcx" "$tmp/PROG.WCX"
expect "upper-case extension" 1 "$MISSING_MAIN" "" "$wrun" PROG.WCX
printf 'short' >"$tmp/mixed.Wcx"
cp "$tmp/keep.wcx" "$tmp/mixed.Wcx.wcx"
expect "mixed-case extension is extended" 1 "$MISSING_MAIN" "" "$wrun" mixed.Wcx
expect "nothing to open" 1 "$CANT_OPEN" "" "$wrun" absent

# Names of 95 characters are extended; 96 are too long unless they already
# end in .wcx.
n95=$(printf 'a%.0s' $(seq 95))
n96=$(printf 'b%.0s' $(seq 96))
n92=$(printf 'c%.0s' $(seq 92))
cp "$tmp/keep.wcx" "$tmp/$n95.wcx"
cp "$tmp/keep.wcx" "$tmp/$n96.wcx"
cp "$tmp/keep.wcx" "$tmp/$n92.wcx"
expect "95 characters" 1 "$MISSING_MAIN" "" "$wrun" "$n95"
expect "96 characters" 1 "error in startup code\ncode file name too long\n" "" "$wrun" "$n96"
expect "96 characters ending in .wcx" 1 "$MISSING_MAIN" "" "$wrun" "$n92.wcx"

# -e in both spellings, and -e - for the standard output.
expect "-e name" 1 "" "" "$wrun" -e err1.txt keep.wcx
expect "-e name wrote the file" 0 "" "$MISSING_MAIN" cat err1.txt
expect "-ename" 1 "" "" "$wrun" -eerr2.txt keep.wcx
expect "-ename wrote the file" 0 "" "$MISSING_MAIN" cat err2.txt
expect "-e -" 1 "" "$MISSING_MAIN" "$wrun" -e - keep.wcx
expect "-e - before the name check" 1 "" "$NO_FILE" "$wrun" -e -
expect "-e file that cannot be written" 1 "System error in startup code\nUnable to redirect &errout\n\n" "" \
  "$wrun" -e no/such/dir/err.txt keep.wcx
finish

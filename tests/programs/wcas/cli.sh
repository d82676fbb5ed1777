#!/usr/bin/env bash
# The wcas command: output names, error reports (file:line, status 1, no
# output file), disassembly to a file or standard output, standard input and
# output, the input size limit, an output that is the input, --help,
# --version.
set -u
wcas=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$(dirname "$0")/../../expect.bash"
scratch wcas-cli
cd "$tmp"

cat >good.src.wcs <<'SRC'
.global main proc
.proc main
        PROC_FAIL [line 1]
SRC
"$wcas" good.src.wcs || fail "good source does not assemble"
[ -f good.src.wcx ] || fail "default output is not the input with its last extension replaced"
"$wcas" -o other.wcx good.src.wcs && cmp -s other.wcx good.src.wcx || fail "-o output differs"

printf '.proc main\n  PUSH_INT\n  NOPE 1\n' >bad.wcs
echo keep >bad.wcx
"$wcas" bad.wcs 2>err.txt >out.txt
[ $? = 1 ] || fail "an error does not exit with status 1"
printf 'bad.wcs:2: error: PUSH_INT takes 1 operand, not 0\nbad.wcs:3: error: unknown instruction NOPE\n' >want.txt
cmp -s want.txt err.txt || { fail "error report"; diff -u want.txt err.txt; }
[ -s out.txt ] && fail "errors written to standard output"
[ "$(cat bad.wcx)" = keep ] || fail "an existing output file was changed on error"
"$wcas" -o fresh.wcx bad.wcs 2>/dev/null
[ -e fresh.wcx ] && fail "an output file was written on error"

"$wcas" -d good.src.wcx >listing.wcs || fail "-d to standard output"
"$wcas" -d -o listing2.wcs good.src.wcx && cmp -s listing.wcs listing2.wcs || fail "-d -o differs from standard output"
"$wcas" -o again.wcx listing.wcs && cmp -s again.wcx good.src.wcx || fail "disassembly does not assemble back to the same bytes"

# A file wrun refuses (here its global names section is shorter than its
# globals) is listed byte for byte, with the reason and status 1.
"$wcas" -d "$here/names_short.wcx" >raw.wcs 2>err.txt
[ $? = 1 ] || fail "-d of a malformed file does not exit with status 1"
grep -q 'names_short.wcx: not a well-formed wcode file: section global_names is 8 bytes, not the 24 that the globals need' err.txt ||
  { fail "-d of a malformed file gives no reason"; cat err.txt; }
grep -q '^\.image' raw.wcs || fail "-d of a malformed file is not listed byte for byte"
"$wcas" -o raw.wcx raw.wcs && cmp -s raw.wcx "$here/names_short.wcx" || fail "the raw listing does not assemble back"

# The output never replaces the input, named alike or not.
cp good.src.wcs same.wcs && cp good.src.wcx same.wcx && ln -s same.wcs link.wcs && cp good.src.wcs text.wcx
for args in "-o same.wcs same.wcs" "-o link.wcs same.wcs" "-d -o same.wcx same.wcx" "text.wcx"; do
  "$wcas" $args 2>err.txt
  [ $? = 1 ] && grep -q 'is also the input file' err.txt || fail "wcas $args: output over the input not refused"
done
cmp -s same.wcs good.src.wcs && cmp -s same.wcx good.src.wcx && cmp -s text.wcx good.src.wcs ||
  fail "an input file was overwritten"

# Standard input and output.
"$wcas" -o - good.src.wcs >stdout.wcx && cmp -s stdout.wcx good.src.wcx || fail "-o - differs from the file"
"$wcas" -o - - <good.src.wcs >stdin.wcx && cmp -s stdin.wcx good.src.wcx || fail "assembly from standard input"
"$wcas" - <good.src.wcs 2>err.txt && fail "standard input without -o is accepted"
grep -q -- '-o is needed' err.txt || fail "standard input without -o: no reason"
"$wcas" -d -o - good.src.wcx >listing3.wcs && cmp -s listing.wcs listing3.wcs || fail "-d -o - differs"
"$wcas" -d - <good.src.wcx >listing4.wcs && cmp -s listing.wcs listing4.wcs || fail "-d from standard input"
"$wcas" - <bad.wcs 2>err.txt
grep -q '^<stdin>:2: error: PUSH_INT takes 1 operand, not 0$' err.txt || fail "errors of standard input name <stdin>"
"$wcas" -d /dev/zero 2>err.txt
[ $? = 1 ] && grep -q '/dev/zero is larger than 256 MiB' err.txt || fail "an endless input is not refused"

# A reason quoting a name from the file (here a procedure named by a line
# break) stays one comment line, so the listing still assembles back.
"$wcas" -d -o newline.wcs "$here/newline_in_reason.wcx"
"$wcas" -o newline.wcx newline.wcs && cmp -s newline.wcx "$here/newline_in_reason.wcx" ||
  fail "a reason with a line break breaks the listing"

"$wcas" --help >help.txt && grep -q '^usage: wcas' help.txt || fail "--help"
grep -q '^Documentation: man wcas; the guides in share/doc/wrun of the installation.$' help.txt ||
  fail "--help does not name the documentation"
"$wcas" --version | grep -q '^wcas [0-9][0-9.]* (wcode version W7.0.000)$' || fail "--version"
"$wcas" -q good.src.wcs 2>/dev/null && fail "an unknown option is accepted"
"$wcas" 2>/dev/null && fail "no input file is accepted"
"$wcas" missing.wcs 2>err.txt
[ $? = 1 ] && grep -q 'missing.wcs' err.txt || fail "a missing input file"

finish

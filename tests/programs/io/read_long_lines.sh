# read() of lines longer than one read piece (2049 characters): each comes
# back whole and exact, and a line without end (/dev/zero) stops at the
# image limit with error 306 instead of taking host memory.
set -u
wrun=$2
wrenc=$(dirname "$wrun")/wrenc
source "$(dirname "$0")/../../expect.bash"
scratch wrun-readlong

cat >"$tmp/echo.wrn" <<'WREN'
procedure main()
   local line
   while line := read() do write(*line, ":", line)
end
WREN
cat >"$tmp/endless.wrn" <<'WREN'
procedure main(args)
   write(*read(open(args[1] | "/dev/zero")))
end
WREN
"$wrenc" -o "$tmp/echo.wcx" "$tmp/echo.wrn" && "$wrenc" -o "$tmp/endless.wcx" "$tmp/endless.wrn" || exit 2

# Lines at and around the piece boundaries, and a last line without newline.
perl -e 'for my $n (0, 1, 2048, 2049, 2050, 4098, 100000) { print join("", map { chr(97 + ($_ * 7 + $n) % 26) } 1 .. $n), "\n" }
         print "z" x 5000' >"$tmp/in.txt"
perl -ne 'chomp; print length($_), ":", $_, "\n"' "$tmp/in.txt" >"$tmp/want.txt"
"$wrun" "$tmp/echo.wcx" <"$tmp/in.txt" >"$tmp/out.txt" 2>"$tmp/err.txt" || fail "echo run: $(cat "$tmp/err.txt")"
cmp -s "$tmp/want.txt" "$tmp/out.txt" || fail "long lines do not come back exact"

# read between reads, where and seek: each starts where the last left off,
# NULs and carriage returns stay in the line, a piece ends mid-buffer.
cat >"$tmp/mixed.wrn" <<'WREN'
procedure main(args)
   local f, s
   f := open(args[1])
   while s := read(f) do {
      write(image(s[1:10] | s), " ", *s, " ", where(f))
      write(image(reads(f, 3)) | "-", " ", where(f))
   }
   seek(f, -6)
   write(image(read(f)), " ", where(f))
   write(image(read(f)) | "eof", " ", where(f))
   seek(f, 4)
   write(image(read(f)), " ", image(read(f)), " ", where(f))
end
WREN
"$wrenc" -o "$tmp/mixed.wcx" "$tmp/mixed.wrn" || exit 2
{ printf 'ab\0cd\r\nsecond line\n\n\0\nxyz'; perl -e 'print "q" x 2049, "\n", "r" x 2050, "tail"'; } >"$tmp/mixed.txt"
cat >"$tmp/want.txt" <<'OUT'
"ab\000cd\r" 6 8
"sec" 11
"ond line" 8 20
"\n\000\n" 23
"xyzqqqqqq" 2052 2076
"rrr" 2079
"rrrrrrrrr" 2051 4130
- 4130
"rrtail" 4130
eof 4130
"cd\r" "second line" 20
OUT
"$wrun" "$tmp/mixed.wcx" "$tmp/mixed.txt" >"$tmp/out.txt" 2>"$tmp/err.txt" || fail "mixed run: $(cat "$tmp/err.txt")"
cmp -s "$tmp/want.txt" "$tmp/out.txt" || fail "read between reads, where and seek: $(diff "$tmp/want.txt" "$tmp/out.txt")"

WRUN_MAX_IMAGE=64M timeout 60 "$wrun" "$tmp/endless.wcx" >"$tmp/out.txt" 2>"$tmp/err.txt"
status=$?
[ $status = 1 ] || fail "an endless line ends with status $status, not 1"
[ "$(head -n 1 "$tmp/err.txt")" = "Run-time error 306" ] || { fail "an endless line is not error 306"; cat "$tmp/err.txt"; }
grep -q '^   read(file(/dev/zero)) from line 2 in ' "$tmp/err.txt" || fail "traceback does not name read"

finish

# The wren command: its command line, what it passes through to wrun, and
# its cache.
source "$(dirname "$0")/check.bash" "$@"

cat >"$tmp/hello.wrn" <<'WRN'
procedure main(args)
   write("Hello, ", args[1] | "world", "!")
end
WRN
cat >"$tmp/fails.wrn" <<'WRN'
procedure main()
   write("before")
   write(1 / 0)
end
WRN
cat >"$tmp/stops.wrn" <<'WRN'
procedure main(args)
   write(&errout, "to stderr")
   write(read())
   stop(args[1])
end
WRN
printf 'procedure main()\n   write(x\nend\n' >"$tmp/bad.wrn"
printf 'a\0b' >"$tmp/binary.wrn"
mkdir "$tmp/folder"
"$wrenc" -o "$tmp/hello.wcx" "$tmp/hello.wrn"
usage=$("$wren" --help)
version=$("$wrun" --version | sed 's/^wrun/wren/')

expect "runs a file" 0 "" "Hello, world!\n" "$wren" hello.wrn
expect "arguments reach main" 0 "" "Hello, -x!\n" "$wren" hello.wrn -x --help
expect "-c" 0 "" "Hello, one! 2\n" "$wren" -c 'write("Hello, ", args[1], "! ", *args)' one two
expect "-c with a declaration" 0 "" "3\n" "$wren" -c 'local x; x := 3; write(x)'
stdin_file=$tmp/hello.wrn
expect "- reads the standard input" 0 "" "Hello, you!\n" "$wren" - you
stdin_file=/dev/null

# Errors and status come from wrun as they would without wren.
expect "run-time error names the file and line" 1 \
  "Run-time error 201\nFile fails.wrn; Line 3\ndivision by zero\noffending value: 0\nTraceback:\n   main()\n   {1 / 0} from line 3 in fails.wrn\n" \
  "before\n" "$wren" fails.wrn
echo "typed" >"$tmp/input.txt"
stdin_file=$tmp/input.txt
expect "streams and stop's status pass through" 1 "to stderr\nbye\n" "typed\n" "$wren" stops.wrn bye
stdin_file=/dev/null
(cd "$tmp" && "$wrenc" -o bad.wcx bad.wrn 2>wrenc.err)
expect "translation errors as wrenc shows them" 1 "$(sed 's/%/%%/g' "$tmp/wrenc.err")\n" "" "$wren" bad.wrn
expect "settings pass through" 1 "error in startup code\nenvironment variable not numeric: STRSIZE=x\n" "" \
  env STRSIZE=x "$wren" hello.wrn

# A signal reaches the program itself: wren has become wrun.
printf 'procedure main()\n   repeat write("x")\nend\n' >"$tmp/forever.wrn"
(cd "$tmp" && exec "$wren" forever.wrn >/dev/null) &
sleep 0.5
kill -TERM $!
wait $!
check "a signal ends the program" [ $? = 143 ]

expect "no arguments" 1 "$usage\n" "" "$wren"
expect "bad option" 1 "wren: unknown option -q\n$usage\n" "" "$wren" -q hello.wrn
expect "-c without statements" 1 "wren: -c needs the statements to run\n$usage\n" "" "$wren" -c
expect "options only before the program" 0 "" "Hello, --!\n" "$wren" -- hello.wrn -- -h
expect "--help" 0 "" "$usage\n" "$wren" --help
expect "--version" 0 "" "$version\n" "$wren" --version
expect "missing file" 1 "wren: cannot read absent.wrn: No such file or directory\n" "" "$wren" absent.wrn
expect "directory" 1 "wren: cannot read folder: it is a directory\n" "" "$wren" folder
expect "an endless source" 1 "wren: /dev/zero is larger than 64 MiB, the most a source may be\n" "" "$wren" /dev/zero
expect "binary file" 1 "wren: binary.wrn is not Wren source (it holds binary data)\n" "" "$wren" binary.wrn
expect "wcode file" 1 "wren: hello.wcx is a wcode file, not Wren source; run it with wrun\n" "" "$wren" hello.wcx

# An executable script, found through PATH.
printf '#!/usr/bin/env wren\nprocedure main(args)\n   write("script ", args[1])\nend\n' >"$tmp/script"
chmod +x "$tmp/script"
expect "#! script" 0 "" "script arg\n" env PATH="$build:$PATH" ./script arg

# The cache: private, one entry per source text, reused, and movable.
rm -rf "$tmp/cache"
expect "first run" 0 "" "Hello, world!\n" "$wren" hello.wrn
entries() { find "$1" -name '*.wcx' | wc -l; }
check "the cache is private" [ "$(stat -c %a "$tmp/cache/wren")" = 700 ]
check "one entry" [ "$(entries "$tmp/cache/wren")" = 1 ]
expect "second run" 0 "" "Hello, world!\n" "$wren" hello.wrn
check "still one entry" [ "$(entries "$tmp/cache/wren")" = 1 ]
entry=$(find "$tmp/cache/wren" -name '*.wcx')
printf 'not wcode' >"$entry"
expect "the entry is what runs" 1 "error in startup code\ncan't read interpreter file header\n" "" "$wren" hello.wrn
rm -f "$entry"
sed -i 's/Hello/Goodbye/' "$tmp/hello.wrn"
expect "a changed source is translated again" 0 "" "Goodbye, world!\n" "$wren" hello.wrn
cp "$tmp/hello.wrn" "$tmp/other.wrn"
expect "the name is part of the key" 0 "" "Goodbye, x!\n" "$wren" other.wrn x
check "an entry for each name" [ "$(entries "$tmp/cache/wren")" = 2 ]
expect "WREN_CACHE_DIR moves the cache" 0 "" "Goodbye, world!\n" env WREN_CACHE_DIR="$tmp/moved/here" "$wren" hello.wrn
check "moved" [ "$(entries "$tmp/moved/here")" = 1 ]
expect "WREN_NO_CACHE keeps nothing" 0 "" "Goodbye, world!\n" env WREN_NO_CACHE=1 WREN_CACHE_DIR="$tmp/none" "$wren" hello.wrn
check "nothing kept" [ ! -e "$tmp/none" ]
mkdir -m 777 "$tmp/shared"
expect "a directory others can write is not used" 0 "" "Goodbye, world!\n" env WREN_CACHE_DIR="$tmp/shared" "$wren" hello.wrn
check "nothing stored there" [ "$(entries "$tmp/shared")" = 0 ]

# Runs racing to store the same entry all run it.
rm -rf "$tmp/cache"
for i in 1 2 3 4 5 6 7 8; do (cd "$tmp" && "$wren" hello.wrn "$i" >"$tmp/race$i") & done
wait
for i in 1 2 3 4 5 6 7 8; do check "racing run $i" grep -qx "Goodbye, $i!" "$tmp/race$i"; done
check "one entry after the race" [ "$(entries "$tmp/cache/wren")" = 1 ]
check "no temporary file left" [ "$(find "$tmp/cache/wren" -name 'tmp.*' | wc -l)" = 0 ]
finish

# What wren, wrenc and wcas agree on: -h is --help, "--" ends the options,
# and a wrong command line is reported with the usage and exit status 1.
source "$(dirname "$0")/check.bash" "$@"
wcas=$build/wcas

printf 'procedure main(args)\n   write("ran ", args[1])\nend\n' >"$tmp/-prog.wrn"
printf '.file "t.wrn"\n.global main proc\n.proc main\n        EXPR_BEGIN_NOFAIL\n        PROC_FAIL\n' >"$tmp/-prog.wcs"

for command in wren wrenc wcas; do
  path=$build/$command
  help=$("$path" --help)
  expect "$command -h" 0 "" "$help\n" "$path" -h
  check "$command --help says -h" grep -q -e '-h, --help' <<<"$help"
  check "$command --help says --" grep -q -e '^ *-- ' <<<"$help"
  expect "$command after --, -h is an operand" 1 "$command: cannot read -h: No such file or directory\n" "" \
    "$path" -- -h
  "$path" -q x >/dev/null 2>"$tmp/err"
  check "$command: a wrong command line exits 1" [ $? = 1 ]
  check "$command: it says why" [ "$(sed -n 1p "$tmp/err")" = "$command: unknown option -q" ]
  check "$command: then the usage" grep -q "^usage: $command " <(sed -n 2p "$tmp/err")
done

expect "wren runs a program after --" 0 "" "ran x\n" "$wren" -- -prog.wrn x
expect "wrenc translates a source after --" 0 "" "" "$wrenc" -t -- -prog.wrn
check "wrenc wrote the translation" [ -s "$tmp/-prog.wcx" ]
rm -f "$tmp/-prog.wcx"
expect "wcas assembles a file after --" 0 "" "" "$wcas" -- -prog.wcs
check "wcas wrote the file" [ -s "$tmp/-prog.wcx" ]
finish

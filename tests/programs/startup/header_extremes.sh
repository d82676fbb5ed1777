# Header words at the ends of the 32-bit range: the loader's differences of
# neighbouring words must not overflow before the layout check refuses them.
source "$(dirname "$0")/../check.bash" "$@"

MALFORMED="error in startup code\nmalformed interpreter file\n"
for field in records field_table field_names globals global_names statics file_names line_numbers strings; do
  for value in 0x80000000 0x7fffffff 0xfffffff8; do
    assemble "$tmp/p.wcx" <<WCS
.file "t.wrn"
.global main proc
.proc main
        PROC_FAIL       [line 1]
.header $field $value
WCS
    expect "$field $value" 1 "$MALFORMED" "" "$wrun" p.wcx
  done
done
finish

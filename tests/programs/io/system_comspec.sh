# With COMSPEC set, system runs that program with the arguments "/C" and the
# command, and gives its exit status; 255 when it cannot be started.
source "$(dirname "$0")/../check.bash" "$@"
assemble "$tmp/p.wcx" <<'WCS'
.file "system_comspec.wrn"
.global main proc
.global write builtin
.global system builtin
.proc main
        EXPR_BEGIN_REL  M1
        GLOBAL_VAR_N    write
        GLOBAL_VAR_N    system
        PUSH_STR_REL    "dir"
        CALL            1
        CALL            1
        EXPR_END
M1:     PROC_FAIL
WCS
expect "COMSPEC runs" 0 "" "/C dir\n0\n" env COMSPEC=/bin/echo "$wrun" p.wcx
expect "COMSPEC cannot run" 0 "" "255\n" env COMSPEC=/nonexistent/command.com "$wrun" p.wcx
finish

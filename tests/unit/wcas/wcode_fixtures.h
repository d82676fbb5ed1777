// Assembler sources shared by the wcode tests.
#pragma once

namespace wcode_fixtures {

// The squares program of the language guide's worked examples.
inline const char squares_source[] = R"(; squares.wrn -- a generator procedure driven by every
.file "squares.wrn"
.global main proc
.global squares proc
.global write builtin

.proc main
        .local total
        EXPR_BEGIN_REL    L1                        [line 10]
        PUSH_NULL
        LOCAL_VAR         total
        PUSH_INT          0
        ASSIGN                                      [line 10]
        EXPR_END
L1:     EXPR_BEGIN_REL    L2                        [line 11]
        EXPR_BEGIN_NOFAIL
        PUSH_NULL
        LOCAL_VAR         0  ; total
        DUP_SLOT
        GLOBAL_VAR_N      squares
        PUSH_INT          4
        CALL              1                         [line 11]
        ADD                                         [line 11]
        ASSIGN                                      [line 11]
        FAIL
L3:     EXPR_END
L2:     EXPR_BEGIN_REL    L4                        [line 12]
        GLOBAL_VAR_N      write
        PUSH_STR_REL      "sum of squares: "
        LOCAL_VAR         total
        CALL              2                         [line 12]
        EXPR_END
L4:     EXPR_BEGIN_REL    L5                        [line 13]
        EXPR_BEGIN_NOFAIL
        GLOBAL_VAR_N      2  ; write
        PUSH_INT          3
        LIMIT                                       [line 13]
        GLOBAL_VAR_N      squares
        PUSH_INT          10
        CALL              1                         [line 13]
        LIMIT_SUSPEND
        CALL              1                         [line 13]
        FAIL
L6:     EXPR_END
L5:     PROC_FAIL                                   [line 14]

.proc squares
        .param limit
        .local i
        EXPR_BEGIN_REL    L1                        [line 4]
        EXPR_BEGIN_NOFAIL
        PUSH_NULL
        LOCAL_VAR         i
        PUSH_NULL
        PUSH_ONE
        ARG_VAR           limit
        PUSH_ONE
        TO_BY                                       [line 4]
        ASSIGN                                      [line 4]
        DROP
        EXPR_BEGIN_NOFAIL
        EXPR_BEGIN_NOFAIL
        PUSH_NULL
        LOCAL_VAR         i
        LOCAL_VAR         i
        MULTIPLY                                    [line 5]
        PROC_SUSPEND                                [line 5]
        FAIL
        EXPR_END
        FAIL
L2:     EXPR_END
L1:     PROC_FAIL                                   [line 6]
)";

// The co-expression program of the language guide's worked examples.
inline const char coexpr_source[] = R"(.file "coexpr.wrn"
.global main proc
.global write builtin
.proc main
        .local gen, label
        EXPR_BEGIN_REL    L1                        [line 4]
        PUSH_NULL
        LOCAL_VAR         gen
        CO_CREATE         L2                        [line 4]
        JUMP_REL          L4
L2:     EXPR_BEGIN_REL    L3
        PUSH_NULL
        PUSH_NULL
        PUSH_ONE
        PUSH_INT          3
        PUSH_ONE
        TO_BY                                       [line 4]
        PUSH_INT          10
        MULTIPLY                                    [line 4]
        CO_RETURN                                   [line 4]
        FAIL
L3:     CO_FAIL                                     [line 4]
        JUMP_REL          L3
L4:     ASSIGN                                      [line 4]
        EXPR_END
L1:     EXPR_BEGIN_REL    L5                        [line 5]
        PUSH_NULL
        LOCAL_VAR         label
        CO_CREATE         L6                        [line 5]
        JUMP_REL          L8
L6:     EXPR_BEGIN_REL    L7
        PUSH_NULL
        PUSH_STR_REL      "item "
        PUSH_NULL
        PUSH_ONE
        PUSH_INT          3
        PUSH_ONE
        TO_BY                                       [line 5]
        CONCAT                                      [line 5]
        CO_RETURN                                   [line 5]
        FAIL
L7:     CO_FAIL                                     [line 5]
        JUMP_REL          L7
L8:     ASSIGN                                      [line 5]
        EXPR_END
L5:     EXPR_BEGIN_REL    L9                        [line 6]
L10:    EXPR_BEGIN_NOFAIL
        GLOBAL_VAR_N      write
        PUSH_NULL
        LOCAL_VAR         label
        CO_ACTIVATE                                 [line 6]
        PUSH_STR_REL      " = "
        PUSH_NULL
        LOCAL_VAR         gen
        CO_ACTIVATE                                 [line 6]
        CALL              3                         [line 6]
        EXPR_END
        JUMP_REL          L10
L11:    EXPR_END
L9:     EXPR_BEGIN_REL    L12                       [line 7]
        GLOBAL_VAR_N      write
        PUSH_STR_REL      "results so far: "
        PUSH_NULL
        LOCAL_VAR         gen
        SIZE                                        [line 7]
        CALL              2                         [line 7]
        EXPR_END
L12:    EXPR_BEGIN_REL    L13                       [line 8]
        PUSH_NULL
        LOCAL_VAR         gen
        PUSH_NULL
        LOCAL_VAR         gen
        REFRESH                                     [line 8]
        ASSIGN                                      [line 8]
        EXPR_END
L13:    EXPR_BEGIN_REL    L14                       [line 9]
        GLOBAL_VAR_N      write
        PUSH_STR_REL      "after refresh: "
        PUSH_NULL
        LOCAL_VAR         gen
        CO_ACTIVATE                                 [line 9]
        CALL              2                         [line 9]
        EXPR_END
L14:    PROC_FAIL                                   [line 10]
)";

// Every kind of directive, for round trips.
inline const char assorted_source[] = R"(.trace -1
.version "W7.0.000"
.file "a.wrn"
.global main proc
.global point proc
.global f proc
.global g null
.global k int 42
.global s string "str"
.global getch builtin
.global odd builtin 99
.global "odd name" builtin write
.proc main
        .param a b
        .listparam rest
        .local x
        .static count
        .cset C1 "aeiou\x00\xff"
        .real R1 2.5
        .line 7                       ; no mark can give an entry here
        EXPR_BEGIN_REL L9 [line 3]
        PUSH_CSET_REL C1
        PUSH_REAL_REL R1
        STATIC_VAR_N count
        FIELD y [line 4]
        ARG_VAR rest
        PUSH_STR_REL "tab\there\0nul"
        PUSH_STR_REL 3, 0
        GLOBAL_VAR_N "odd name"
        JUMP_REL -6
L9:     PROC_FAIL [line 70000]
.proc f
        .static s1 s2
.file "b.wrn"
        ONCE L1
        STATIC_VAR_N s2
L1:     PROC_RETURN
.record point x y
.record other y z
)";

}  // namespace wcode_fixtures

#!/usr/bin/env python3
"""Writes a random Wren program for the differential run.

usage: generate.py SEED [FILE]
       generate.py FIRST COUNT DIR     writes DIR/rSEED.wrn for COUNT seeds

The same seed always gives the same program. Every loop is bounded, so a
program ends within a fraction of a second. The programs lean on what the
interpreter runs through special paths: counted loops whose control
variable is a local, global, static or keyword; augmented assignment to
every kind of variable; comparisons in conjunctions that fail and resume
generators; scanning built-ins resumed partly and fully; !x over every
kind of value; limitation; co-expressions; recursion; calls through
globals that are reassigned; integer overflow and type errors inside loops
(with &error set some of the time, so that they turn into failure) and
&trace switched on part of the time; calls with the wrong number of
arguments, suspension through calls, tables keyed by strings and integers
sorted in all four ways, reals and the ends of the integer range; sites
that meet many kinds of value, reals in record fields of two layouts,
structures changed while an assignment to one of their elements waits,
and recursion that overflows the interpreter stack.
"""
import random
import sys

AUG_INT = ["+:=", "-:=", "*:=", "%:=", "/:="]
COMPARE = ["<", "<=", "=", "~=", ">", ">="]
STRINGS = ['"abcabc"', '"(a+b)*(c-d)"', '"hello world"', '""', '"x"',
           '"a,b,,c"', '"((x))+y"', '"123 45 6"']
CSETS = ["'abc'", "&lcase", "&digits", "' ,'", "'()'", "'+*-'", "&cset", "''"]
OVERFLOW_START = ["2147483000", "-2147483000", "2147483647", "65536", "46341"]


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.procs = []
        self.depth = 0

    def pick(self, *xs):
        return self.r.choice(xs)

    def chance(self, p):
        return self.r.random() < p

    def small(self, lo=-3, hi=6):
        return str(self.r.randint(lo, hi))

    # --- values -----------------------------------------------------------
    def int_var(self):
        return self.pick("i", "j", "k", "g1", "g2", "s1")

    def any_var(self):
        return self.pick("i", "j", "k", "x", "g1", "g2", "g3", "s1", "L", "T")

    def int_expr(self, d=0):
        if d > 2 or self.chance(0.4):
            return self.pick(self.small(), self.int_var(), "*L", "*s", "&pos" if self.chance(0.1) else "3")
        op = self.pick("+", "-", "*", "%", "/")
        right = self.int_expr(d + 1)
        if op in "%/":
            right = "(" + right + " | 1)" if self.chance(0.5) else right
        return "(%s %s %s)" % (self.int_expr(d + 1), op, right)

    def value(self):
        return self.pick(self.int_expr(), self.pick(*STRINGS), "L", "T", "S",
                         "r", "&null", "3.5", "x", "'ab'", "g3", "s")

    def generator(self):
        return self.pick(
            "(%s to %s)" % (self.small(), self.small()),
            "(%s to %s by %s)" % (self.small(), self.small(5, 20), self.pick("1", "2", "3", "-1")),
            "!L", "!s", "!T", "!S", "!r", "!copy(L)", "!copy(T)",
            "(%s | %s | %s)" % (self.small(), self.value(), self.small()),
            "gen(%s)" % self.small(0, 4),
            "(s ? tab(upto(%s)))" % self.pick(*CSETS),
            "find(%s, s)" % self.pick('"a"', '"b"', '""', '"ab"'),
            "upto(%s, s)" % self.pick(*CSETS),
            "bal(%s, '(', ')', s)" % self.pick(*CSETS),
            "(%s) \\ %s" % (self.pick("!L", "!s", "gen(4)", "(1 to 9)"), self.small(0, 3)),
            "|@C" if self.chance(0.3) else "(1 to 2)",
            "seq(%s) \\ %s" % (self.small(), self.small(1, 4)),
        )

    # --- statements -------------------------------------------------------
    def body(self, n=None):
        self.depth += 1
        n = n if n is not None else self.r.randint(1, 3)
        out = [self.statement() for _ in range(n)] if self.depth < 4 else [self.write_stmt()]
        self.depth -= 1
        return "{ " + "; ".join(out) + " }"

    def write_stmt(self):
        return self.pick(
            "write(image(%s))" % self.any_var(),
            "writes(image(%s), \" \")" % self.value(),
            "write(%s)" % self.int_expr(),
            "write(*L, \" \", *T, \" \", *S)",
            "write(&level, \" \", &line, \" \", &file)",
            "display(%s)" % self.pick("1", "2", "0") if self.chance(0.3) else "write(image(C))",
        )

    def control_var(self):
        return self.pick("i", "j", "g1", "g2", "s1", "L[1]", "r.a", "&random", "&trace" if self.chance(0.2) else "k")

    def statement(self):
        kind = self.r.randint(0, 64)
        v = self.int_var()
        if kind == 0:
            by = " by " + self.pick("1", "2", "-1", "3", "0" if self.chance(0.1) else "2") if self.chance(0.5) else ""
            return "every %s := %s to %s%s do %s" % (self.control_var(), self.small(), self.small(), by, self.body())
        if kind == 1:
            return "%s %s %s" % (self.pick(v, "L[%s]" % self.small(-2, 3), "r.a", "r.b", "T[%s]" % self.small(0, 3)),
                                 self.pick(*AUG_INT), self.int_expr())
        if kind == 2:
            return "%s ||:= %s" % (self.pick("s", "x", "g3", "s[%s:%s]" % (self.small(0, 3), self.small(0, 5)), "L[2]"),
                                   self.pick(*STRINGS + ["i", "j"]))
        if kind == 3:
            return "every (%s := %s) & (%s := %s) & %s %s %s do %s" % (
                v, self.generator(), self.pick("j", "k"), self.generator(),
                v, self.pick(*COMPARE), self.pick("j", "k", self.small()), self.write_stmt())
        if kind == 4:
            return self.scan_stmt()
        if kind == 5:
            return "every %s := %s do %s" % (self.pick("x", "k", "g3"), self.generator(), self.write_stmt())
        if kind == 6:
            return "every writes(image(%s), \" \"); write()" % self.generator()
        if kind == 7:
            return self.coexpr_stmt()
        if kind == 8:
            return "write(rec(%s), \" \", fibo(%s))" % (self.small(0, 25), self.small(0, 12))
        if kind == 9:
            return self.reassign_stmt()
        # Overflow ends the run (it is never converted), so it is rare.
        overflow = self.chance(0.15)
        if kind == 10:
            start = self.pick(*OVERFLOW_START) if overflow else self.pick("2146000000", "-2146000000", "1000")
            step = self.pick("k * 1000", "k", "100000", v) if overflow else self.pick("k * 1000", "k", "-k")
            return "(%s := %s) & (every %s := 1 to %s do %s +:= %s) & write(%s)" % (
                v, start, "k", self.small(1, 40), v, step, v)
        if kind == 11:
            if overflow:
                return "%s := %s * %s" % (v, self.pick(*OVERFLOW_START), self.pick("2", "k", "-2", "65536"))
            return "%s := %s * %s" % (v, self.pick("46340", "-46340", "1073741823"), self.pick("1", "-1", "46340", "2"))
        if kind == 12:
            return "every k := 1 to %s do %s %s %s" % (self.small(1, 4), self.pick(v, "L[k]", "r.a"),
                                                       self.pick(*AUG_INT), self.pick("k", "L", "\"x\"", "&null", "T"))
        if kind == 13:
            return "&trace := %s" % self.pick("-1", "0", "0", "2")
        if kind == 14:
            return "if %s %s %s then %s else %s" % (self.int_expr(), self.pick(*COMPARE), self.int_expr(),
                                                    self.body(1), self.body(1))
        if kind == 15:
            return "%s := %s" % (self.pick("L", "T", "S", "x", "g3", "r.b"), self.pick(
                "[%s, %s, %s]" % (self.small(), self.small(), self.value()), "list(%s, %s)" % (self.small(0, 4), self.small()),
                "table(%s)" % self.small(), "set([%s, %s])" % (self.small(), self.small()),
                "R(%s, %s)" % (self.small(), self.value()), self.value()))
        if kind == 16:
            # A list that grows while ! runs over it would never end.
            return "every %s do %s" % (self.pick("put(L, %s)" % self.generator().replace("!L", "!copy(L)"), "insert(S, %s)" % self.generator(),
                                                  "T[%s] := %s" % (self.generator(), self.small())), self.pick("&null", "k +:= 1"))
        # Loop counters belong to their nesting depth, so no body resets them.
        w = "w%d" % self.depth
        if kind == 17:
            n = self.small(1, 6)
            v = w
            return "%s := 0; while (%s +:= 1) < %s do %s" % (v, v, n, self.body())
        if kind == 18:
            v = w
            return "%s := 0; repeat { if (%s +:= 1) > %s then break; %s }" % (v, v, self.small(0, 5), self.write_stmt())
        if kind == 19:
            return "every %s := %s do { if %s %s %s then next; %s }" % (
                v, self.generator(), v, self.pick(*COMPARE), self.small(), self.write_stmt())
        if kind == 20:
            return "x := %s[%s]" % (self.pick("L", "s", "T", "r"), self.pick(self.small(-3, 4), "i", "\"a\""))
        if kind == 21:
            return self.structure_stmt()
        if kind == 22:
            return "every (%s <- %s) & %s %s %s do writes(image(%s), \" \"); write(image(%s))" % (
                v, self.generator(), v, self.pick(*COMPARE), self.small(), v, v)
        if kind == 23:
            return "every (i <-> j) & (i %s j) do writes(i, \" \", j, \" \"); write(i, j)" % self.pick(*COMPARE)
        if kind == 24:
            return "x := \"\"; every k := 1 to %s do x ||:= (%s || k); write(*x, \" \", image(x[-3:0]))" % (
                self.pick("5", "50", "400"), self.pick(*STRINGS + ["x[1:4] | \"z\"", "s"]))
        if kind == 25:
            return "every writes(image(%s), \" \"); write()" % self.pick(
                "sort(T)", "sort(S)", "sort(L)", "L ||| L", "L[2:%s]" % self.small(1, 4), "copy(r)",
                "pop(L) | pull(L) | get(L)", "push(L, %s)" % self.small(), "member(T, %s)" % self.small(),
                "delete(S, %s)" % self.small(), "&features \\ 2", "seq(%s, %s) \\ 3" % (self.small(), self.small()))
        if kind == 26:
            return "every writes(image(!%s), \" \"); write(image(%s))" % (self.pick("T", "S", "L", "r", "s"),
                                                                     self.pick("T", "S", "L", "r", "s"))
        if kind == 27:
            return self.hashed_keys_stmt()
        if kind == 28:
            # Lines of a file, resumed partly and fully.
            return ("x := (getenv(\"TMPDIR\") | \".\") || \"/lines\"; k := open(x, \"w\"); "
                    "every write(k, %s); close(k); k := open(x); every writes(image(!k) \\ %s, \" \"); "
                    "writes(image(read(k)) | \"eof\"); close(k); write()" % (
                        self.generator(), self.small(1, 6)))
        if kind == 29:
            return "k := 0; every %s do k +:= 1; writes(k, \" \"); every writes(&features \\ %s, \" \"); write()" % (
                self.pick("&collections", "&regions", "&storage", "&features"), self.small(1, 3))
        if kind == 30:
            # Counted loops at the ends of the integer range, over reals,
            # with a step of zero or from a generator.
            return "every %s := %s do writes(%s, \" \"); write()" % (v, self.pick(
                "2147483640 to 2147483647", "2147483645 to 2147483647 by 2", "-2147483640 to -2147483647 - 1 by -1",
                "-2147483647 - 1 to -2147483640 by 3", "2147483647 - 3 to 2147483647 by 1073741824",
                "1.0 to 3.0 by 0.5", "1 to 2.5", "3 to 1 by -0.75", "1 to 3 by 0", "1 to %s" % self.pick('"3"', '"x"', "&null"),
                "(1 | 4) to (3 | 6) by (1 | 2)", "1 to 3 by (1 to 2)"), v)
        if kind == 31:
            return "every writes(image(%s), \" \"); write()" % self.pick(
                "max2(1 to 3, 2 to 4)", "1 to (3 | \"x\" | 2)", "(1 | \"a\" | 2) + 1", "-(1 to 3) * (\"2\" | L)",
                "s[1 to 4]", "L[(1 to 5) - 1]", "s[1:(2 to 5)]", "(%s) %s (%s)" % (self.generator(), self.pick(*COMPARE), self.generator()))
        if kind == 32:
            return "%s %s %s" % (self.pick("s[2:4]", "s[1]", "L[-1]", "r.b", "T[\"k\"]", "x"),
                                 self.pick("+:=", "||:=", "*:=", "|||:=", "<:=", "==:=", "++:="), self.pick("1", '"2"', "L", "S", "'ab'"))
        if kind == 33:
            return "every %s := %s do { every %s := %s to %s do { if %s %s %s then %s; writes(%s, \",\", %s, \" \") } }; write()" % (
                v, self.generator(), "k" if v == "j" else "j", v, self.small(0, 6), v, self.pick(*COMPARE),
                self.small(), self.pick("break", "next"), v, v)
        if kind == 34:
            strings = lambda: self.pick("s[1:(1 to %s)]" % self.small(1, 12), "s[(1 to 9):0]", "!L", "(%s | %s)" % (
                self.pick(*STRINGS), self.pick(*STRINGS)), "repl(\"abcdefgh\", 1 to 3)", "(\"\\xff\" | \"a\\x00\" | \"a\")")
            return "every (x := %s) & (k := %s) & x %s k do writes(image(x), \" \"); write()" % (
                strings(), strings(), self.pick("<<", "<<=", "==", "~==", ">>=", ">>"))
        if kind == 35:
            return self.counted_aug_stmt()
        if kind == 36:
            return self.fused_conjunction_stmt()
        if kind == 37:
            return self.arg_count_stmt()
        if kind == 38:
            return self.suspend_stmt()
        if kind == 39:
            return self.scan_resume_stmt()
        if kind == 40:
            return self.keyed_table_stmt()
        if kind == 41:
            return self.sort_table_stmt()
        if kind == 42:
            return self.real_stmt()
        if kind == 43:
            return self.real_compare_stmt()
        if kind == 44:
            return self.element_stmt()
        if kind == 45:
            return self.wide_int_stmt()
        if kind == 46:
            return self.scan_nested_stmt()
        if kind == 47:
            return "every writes(image(%s) \\ %s, \" \"); write()" % (
                self.pick("perm([1, 2, 3], 1)[2]", "relay(%s)" % self.small(0, 4), "relay2(%s)" % self.small(0, 4),
                          "queens(%s, 1, [])" % self.small(1, 5), "walk(%s)" % self.pick("L", "T", "S", "r", "s", "[[1, [2]], 3]")),
                self.small(1, 12))
        if kind == 48:
            return self.large_table_stmt()
        if kind == 49:
            return self.churn_stmt()
        if kind == 50:
            return self.lines_scan_stmt()
        if kind == 51:
            return self.return_stmt()
        if kind == 52:
            return self.list_blocks_stmt()
        if kind == 53:
            return self.loop_control_stmt()
        if kind == 54:
            return self.null_test_stmt()
        if kind == 55:
            return self.poly_site_stmt()
        if kind == 56:
            return self.real_field_stmt()
        if kind == 57:
            return self.call_form_stmt()
        if kind == 58:
            return self.pending_assign_stmt()
        if kind == 59:
            return self.sort_values_stmt()
        if kind == 60:
            return self.scan_coexpr_stmt()
        if kind == 61:
            return self.list_ops_stmt()
        if kind == 62:
            return self.real_edge_stmt()
        if kind == 63:
            return self.substrings_stmt()
        return self.write_stmt()

    # --- the paths speed work changes -------------------------------------
    def return_stmt(self):
        """Returned values and variables, assigned to and resumed; arguments of every kind of variable."""
        arg = self.pick("i", "g1", "s1", "T[%s]" % self.small(0, 3), "L[1]", "r.a", "s[1]", "&pos", "x", "\"7\"", "2.5")
        return self.pick(
            "(retvar(%s) %s %s) | writes(\"err \", &errornumber, \" \"); write(g1, \" \", image(L0[1]), \" \", image(retvar(2)), \" \", image(g3), \" \", image(GT[\"absent\"]))" % (
                self.small(0, 6), self.pick(":=", "+:=", "||:=", "<-"), self.small()),
            "every retvar(%s) +:= 1; write(g2, \" \", image(retvar(2)), \" \", image(g3), \" \", *GT)" % self.small(0, 6),
            "every writes(image(retarg(%s, %s)), \" \") | writes(&errornumber); write(image(%s))" % (arg, arg, arg),
            "(retarg(%s, %s) := 3) | writes(\"err \", &errornumber); write(image(%s))" % (arg, arg, arg),
            "x := %s; write(image(acc(%s, %s)), \" \", image(%s))" % (self.small(), arg, arg, arg),
            "every k := 1 to %s do writes(image(retarg(k, -k)), \" \", image(down(k %% 3, k)), \" \"); write()" % self.small(1, 5),
        )

    def null_test_stmt(self):
        """/x and \\x of every kind of variable, as values and as variables assigned through."""
        v = self.pick("x", "k", "i", "g1", "g3", "s1", "L[1]", "T[\"n\"]", "r.b", "GT[0]", "&subject", "f")
        return self.pick(
            "x := %s; every k := 1 to %s do %s%s %s k; write(image(%s))" % (
                self.pick("&null", "1", "\"a\""), self.small(1, 4), self.pick("/", "\\"), v, self.pick(":=", "+:=", "||:="), v),
            "every writes(image(%s%s | \"-\"), \" \") \\ 3; write()" % (self.pick("/", "\\"), v),
            "if %s%s then write(\"yes \", image(%s)) else write(\"no\")" % (self.pick("/", "\\"), v, v),
            "every (%s%s) & (k := 1 to 3) do writes(k); write()" % (self.pick("/", "\\"), v),
            "%s := &null; /%s := %s; \\%s +:= 1; write(image(%s))" % (v, v, self.small(), v, v),
        )

    def list_blocks_stmt(self):
        """Lists grown at both ends and shrunk, so that their elements lie in several blocks."""
        n = self.pick("5", "20", "100", "700")
        return ("L := %s; every k := 1 to %s do %s(L, k); every 1 to %s do %s(L); "
                "every k := -*L - 1 to *L + 1 by %s do writes(image(L[k]) | \"-\", \" \"); "
                "every L[1 | -1 | (*L / 2 + 1)] +:= 1000; writes(image(L[1:4]) | \"\", \" \"); "
                "every writes(image(L[-2:0][1 to 2]) | \"\", \" \"); k := 0; every k +:= !L; write(*L, \" \", k)" % (
                    self.pick("[]", "list(%s, 0)" % self.small(0, 9), "[1, 2, 3]"), n,
                    self.pick("put", "push", "put", "push"), self.pick("0", "3", n, "%s - 2" % n),
                    self.pick("get", "pop", "pull"), self.pick("1", "7", "13")))

    def loop_control_stmt(self):
        """Counted loops whose body assigns the control variable or the bounds, or fails part of the time."""
        cv = self.pick("i", "j", "k", "g1", "s1")
        return self.pick(
            "every %s := 1 to %s do %s +:= %s; write(image(%s))" % (cv, self.small(0, 9), cv, self.small(1, 3), cv),
            "x := %s; every %s := 1 to x do x +:= 1; write(x, \" \", image(%s))" % (self.small(0, 9), cv, cv),
            "x := %s; every %s := 1 to %s do x %s %s; write(image(x), \" \", &errornumber) | write(\"no error\")" % (
                self.pick("\"abc\"", "[]", "&null", "\"12\"", "2147483600", "R()"), cv, self.small(1, 9),
                self.pick("+:=", "-:=", "*:=", "||:="), cv),
            "every %s := %s to %s by %s do { %s +:= 1; if %s > %s then break }; write(image(%s))" % (
                cv, self.small(-3, 3), self.small(5, 30), self.small(1, 3), self.pick("g2", "x", "k"), cv, self.small(2, 20), cv),
            "every k := 1 to %s do %s +:= k; write(image(%s))" % (self.small(1, 9), self.pick("s[1]", "T[\"absent\"]", "&pos", "L[k]", "L0[k]"),
                                                              self.pick("s", "T[\"absent\"]", "&pos", "L", "L0")),
            # Bodies that are one operation, comparison or assignment, failing or in error part of the time.
            "x := %s; every %s := %s to %s by %s do %s; write(image(x), \" \", &error)" % (
                self.pick("0", "3", "\"abc\"", "&null", "2.5", "\"4\""), cv, self.small(-3, 3), self.small(0, 12), self.pick("1", "2", "-1", "3"),
                self.pick("x := %s" % cv, "%s %s x" % (cv, self.pick(*COMPARE)), "x %s %s" % (self.pick(*COMPARE), cv),
                          "%s %s x" % (cv, self.pick("+", "-", "*", "/", "%")), "x %s %s" % (self.pick("+:=", "-:=", "*:=", "%:="), cv))),
        )

    def large_table_stmt(self):
        """Tables and sets large enough for long chains, then shrunk: the order of their elements
        must not change. They live in a variable that no other statement's generators run over."""
        n = self.pick("500", "1500", "3000")
        key = self.pick("k", "\"k\" || k", "k * 37", "-k", "k * 65536", "string(k % 97)", "k / 3.0")
        return self.pick(
            "big := table(0); every k := 1 to %s do big[%s] +:= k; every k := 1 to %s by %s do delete(big, %s); "
            "k := 0; every x := !big do k := (k * 31 + x) %% 1000003; write(*big, \" \", k)" % (
                n, key, n, self.pick("2", "3", "7"), key),
            "big := set(); every k := 1 to %s do insert(big, %s); every k := 1 to %s by 2 do delete(big, %s); "
            "every writes(image(!big) \\ 12, \" \"); write(*big)" % (n, key, n, key),
            "big := table(); every k := 1 to %s do big[%s] := k %% 10; x := sort(big, %s); write(*x, \" \", image(x[1]), \" \", image(x[-1]))" % (
                n, key, self.pick("3", "4")),
            "big := table(); every k := 1 to %s do big[%s] := k; every k := 1 to %s do big[%s] | writes(\"missing \", k); write(*big)" % (
                n, key, n, key),
            # Keys that are structures or csets, made before and churned between.
            "x := []; every k := 1 to %s do put(x, %s); big := table(0); every k := 1 to *x do big[x[k]] +:= k; churn(%s); "
            "every k := 1 to *x by %s do delete(big, x[k]); every k := 1 to *x by 5 do big[x[k]] +:= 1; "
            "y := 0; every k := 1 to *x do (member(big, x[k]) & (y +:= 1)); k := 0; every k +:= !big; write(*big, \" \", y, \" \", k)" % (
                n, self.pick("[k]", "R(k)", "set()", "table()", "cset(string(k))", "(k % 2 = 0 & [k]) | R(k)", "create k"),
                self.pick("0", "50", "500"), self.pick("2", "3", "1")),
            "big := table(0); every k := 1 to %s do big[%s] := k; every k := %s to 1 by -%s do delete(big, %s); "
            "every k := 1 to %s by 5 do big[%s] +:= 1; k := 0; every x := !big do k := (k * 31 + x) %% 1000003; "
            "writes(*big, \" \", k, \" \"); every writes(image(!big) \\ 6, \" \"); write()" % (
                n, key, n, self.pick("1", "2", "3", "5"), key, n, key),
        )

    def churn_stmt(self):
        """Many short-lived reals, strings, lists and co-expressions, so that collections happen inside loops."""
        n = self.pick("200", "1000", "3000")
        return self.pick(
            "x := 0.5; every k := 1 to %s do x := x * 0.999 + k / 1000.0; write(image(x))" % n,
            "x := \"\"; every k := 1 to %s do x ||:= k; write(*x, \" \", x[-5:0])" % n,
            "x := []; every k := 1 to %s do put(x, [k, k * 0.5]); k := 0; every k +:= (!x)[1]; write(k, \" \", image(x[-1][2]))" % n,
            "every k := 1 to %s / 10 do { C := create (k to k + 2); @C }; write(image(@C))" % n,
            "x := table(); every k := 1 to %s do x[k %% 50] := R(k, k || \"\"); write(x[7].a, \" \", x[7].b)" % n,
        )

    def lines_scan_stmt(self):
        """Lines read back from a file and scanned for words, as a word count does."""
        if self.chance(0.4):
            # Lines about as long as a read buffer, a last line without its
            # newline, carriage returns and empty lines.
            return ("x := (getenv(\"TMPDIR\") | \".\") || \"/long\"; k := open(x, \"w\"); "
                    "every writes(k, %s, %s); writes(k, %s); close(k); k := open(x); "
                    "while line := read(k) do writes(*line, image(line[-2:0]) | \"\", \" \"); close(k); write()" % (
                        self.pick("repl(\"ab\", (1 | 2047 | 2048 | 2049 | 4095 | 4096 | 8200))",
                                  "repl(\"x\", %s to %s)" % (self.pick("510", "1022", "4094", "8190"), self.pick("514", "1026", "4098", "8194")),
                                  "(\"\" | \"a\" | \"\\r\" | \"b\\r\")"),
                        self.pick("\"\\n\"", "\"\\n\"", "\"\\r\\n\"", "\"\\n\\n\""),
                        self.pick("\"\"", "\"tail\"", "repl(\"z\", 5000)", "\"\\n\"")))
        return ("x := (getenv(\"TMPDIR\") | \".\") || \"/words\"; k := open(x, \"w\"); "
                "every write(k, %s); close(k); k := open(x); T := table(0); "
                "while line := read(k) do line ? while tab(upto(&lcase)) do T[tab(many(&lcase))] +:= 1; close(k); "
                "every writes(image(!sort(T, %s)), \" \"); write()" % (
                    self.pick("\"the cat and the hat\" | \"\" | \"  a b  a\" | \"x\"", "(\"hello world\" | \"a,b,,c\" | s)", "repl(\"ab cd \", 1 to 5)"),
                    self.pick("3", "4", "1")))

    def aug_target(self):
        """Every kind of variable an augmented assignment in a loop can name."""
        return self.pick("i", "j", "k", "g1", "g2", "s1", "x", "T[%s]" % self.pick("1", '"a"', "k", "i"),
                         "T[\"k\" || %s]" % self.small(0, 3), "L[%s]" % self.pick("1", "-1", "2", "*L"), "r.a", "r.b",
                         "&pos" if self.chance(0.05) else "g1")

    def counted_aug_stmt(self):
        """A counted loop whose body augments one variable, as the fused loop forms run it."""
        cv = self.pick("i", "j", "k", "g1", "g2", "s1", "w4")
        target = self.aug_target()
        if target == cv:
            target = "g3"
        lo, hi = self.small(-4, 3), self.pick(self.small(0, 12), "300", "1000")
        by = self.pick("", "", " by 1", " by 2", " by 3", " by -1", " by -2")
        if "-" in by:
            lo, hi = hi, lo
        rhs = self.pick(cv, cv, "1", "%s * %s" % (cv, cv), "%s %% 7" % cv, "(%s | 1)" % cv, "-%s" % cv, "%s / 2" % cv)
        op = self.pick("+:=", "+:=", "-:=", "*:=" if hi in ("300", "1000") and self.chance(0.3) else "+:=", "%:=", "/:=", ":=")
        if op in ("%:=", "/:="):
            rhs = "(%s | 1)" % rhs if rhs != "1" else rhs
        init = self.pick("0", "1", "0", "\"3\"", "&null" if self.chance(0.2) else "2", "2.5")
        return "%s := %s; every %s := %s to %s%s do %s %s %s; write(image(%s), \" \", image(%s))" % (
            target, init, cv, lo, hi, by, target, op, rhs, target, cv)

    def fused_conjunction_stmt(self):
        """Two generators in a conjunction with a comparison that fails most of the time."""
        a, b = self.pick("i", "k"), self.pick("j", "w4")
        test = self.pick("%s %% %s = %s %% %s" % (a, self.small(2, 7), b, self.small(2, 7)),
                         "%s < %s" % (a, b), "%s * 2 >= %s + 3" % (a, b), "%s ~= %s" % (a, b),
                         "%s = %s" % (a, self.small(1, 5)), "%s > %s > %s" % (a, b, self.small(0, 2)),
                         "%s %s %s & %s %s %s" % (a, self.pick(*COMPARE), self.small(), b, self.pick(*COMPARE), self.small()))
        target = self.pick("g1", "x", "s1", "T[%s]" % a, "L[1]", "r.b")
        return "%s := 0; every (%s := 1 to %s) & (%s := %s to %s) & %s do %s +:= (%s * %s) %% %s; write(image(%s))" % (
            target, a, self.small(1, 30), b, self.small(-2, 2), self.small(1, 30), test, target, a, b,
            self.pick("1000", "7", "1"), target)

    def arg_count_stmt(self):
        """Procedures called with fewer or more arguments than they declare, also recursively."""
        n = self.small(0, 5)
        args = self.pick("", n, "%s, 1" % n, "%s, 1, 2" % n, "%s, \"x\", 3, 4" % n, ",", "%s, &null" % n)
        return "every writes(image(%s(%s)), \" \"); write()" % (self.pick("down", "down", "va", "acc", "rec", "gen", "R"), args)

    def suspend_stmt(self):
        """Values suspended through several calls, resumed partly and fully."""
        return self.pick(
            "every k := relay2(%s) do writes(k, \" \"); write()" % self.small(0, 4),
            "write(image(relay(%s) > %s))" % (self.small(0, 5), self.small(0, 4)),
            "every writes(image(relay(%s) \\ %s), \" \"); write()" % (self.small(0, 5), self.small(1, 3)),
            "every (k := relay(%s)) & (x := relay2(k)) & x %s k do writes(k, \":\", x, \" \"); write()" % (
                self.small(1, 4), self.pick(*COMPARE)),
            "C := create relay2(%s); while writes(image(@C), \" \"); write()" % self.small(0, 4),
            "every writes(perm([%s, %s, %s], 1)[1], \" \"); write()" % (self.small(), self.small(), self.small()),
            "every writes(image(queens(%s, 1, [])), \" \") \\ 3; write()" % self.small(1, 6),
        )

    def scan_resume_stmt(self):
        """Scanning built-ins whose resumption must put &pos back."""
        c = self.pick(*CSETS)
        subj = self.pick("s", *STRINGS)
        return self.pick(
            "%s ? { (tab(upto(%s)) & move(%s) & pos(0)) | writes(&pos, \" \"); write(&pos, image(tab(0))) }" % (
                subj, c, self.small(-1, 3)),
            "%s ? { every tab(upto(%s)) & (x := tab(many(%s))) & *x > %s do writes(image(x), &pos, \" \"); write(&pos) }" % (
                subj, c, c, self.small(0, 2)),
            "%s ? { every (k := find(%s)) & (move(%s) | tab(k)) do writes(k, \",\", &pos, \" \"); write(&pos) }" % (
                subj, self.pick('"a"', '"b"', '""', '"c"', '"bc"'), self.small(-1, 2)),
            "%s ? { every writes(image(tab(bal(%s, '(', ')'))), &pos, \" \"); write(image(&subject[&pos:0])) }" % (subj, c),
            "%s ? every writes(image(move(1 to %s) || tab(%s)), \" \"); write()" % (subj, self.small(0, 4), self.small(-2, 5)),
            "T := table(0); %s ? while tab(upto(%s)) do T[tab(many(%s))] +:= 1; every writes(image(!sort(T, %s)), \" \"); write()" % (
                subj, c, c, self.pick("3", "4")),
            "%s ? { tab(%s); (%s ? (tab(%s) & write(&pos, image(&subject)))) | write(\"inner\"); write(&pos) }" % (
                subj, self.small(0, 4), self.pick(*STRINGS), self.small(-2, 5)),
            "every write(image(%s ? (tab(any(%s) | many(%s) | upto(%s)) \\ %s)))" % (subj, c, c, c, self.small(1, 3)),
        )

    def scan_nested_stmt(self):
        """Scanning with suspensions, errors and built-ins called through variables."""
        return self.pick(
            "every x := (%s ? (tab(upto(%s)) | tab(0))) do write(image(x))" % (self.pick(*STRINGS), self.pick(*CSETS)),
            "f := %s; s ? write(image(f(%s)) | \"no\", &pos)" % (self.pick("tab", "move", "upto", "many", "find", "any"),
                                                              self.pick("'abc'", "2", "\"b\"", "&null", "-1")),
            "s ? { x := &pos; every writes(image(tab(upto(%s) + 1)) \\ 2); &pos := x; write(\"/\", &pos) }" % self.pick(*CSETS),
            "write(image(scanword(%s)))" % self.pick("s", *STRINGS),
            "s ? { tab(%s) ; write(image(tab(%s)), &pos) }" % (self.pick("0", "\"x\"", "L", "1.5", "2"), self.pick("-1", "9", "3")),
        )

    def keyed_table_stmt(self):
        """Tables keyed by strings and integers, with deletions and defaults."""
        n = self.pick("10", "50", "200")
        key = self.pick("\"k\" || k", "k", "k * 7", "-k", "string(k)", "k % 5", "k + 0.5", "\"k\" || (k % 9)")
        return self.pick(
            "T := table(%s); every k := 1 to %s do T[%s] +:= k; every k := 1 to %s by %s do delete(T, %s); "
            "k := 0; every k +:= !T; write(*T, \" \", k, \" \", image(T[%s]))" % (
                self.pick("0", "0", "&null", "\"d\""), n, key, n, self.pick("2", "3", "1"), key, self.pick("\"k3\"", "3", "6")),
            "every k := 1 to %s do T[%s] := k; every k := 1 to %s do member(T, %s) | writes(k, \" \"); write(*T)" % (
                n, key, n, key),
            "every k := 1 to %s do { T[%s] +:= 1; if k %% 3 = 0 then delete(T, %s - 1) }; every writes(image(!T), \" \"); write()" % (
                self.small(1, 20), key, key.replace("k", "(k - 1)", 1) if key != "k" else "k"),
            "every T[%s] := %s; every writes(image(T[%s]), \" \"); write(*T)" % (
                self.pick("\"a\" | \"b\" | \"a\"", "1 | 1.0 | \"1\"", "(1 to 3) * 2", "!\"abc\""), self.small(),
                self.pick("\"a\" | \"b\" | \"c\"", "1 to 6", "!\"abc\"")),
        )

    def sort_table_stmt(self):
        """sort(T, 1..4) over equal values: the order of equal items is fixed too."""
        fill = self.pick("every k := 1 to %s do T[%s] := k %% %s" % (self.small(1, 40), self.pick("k", "\"k\" || k", "-k", "k * 1000", "char(64 + k)"), self.small(1, 4)),
                         "every T[!\"hello world\"] +:= 1",
                         "every k := 1 to %s do T[k] := (k %% 3 = 0 & \"s\") | (k %% 3 = 1 & 1.5) | k" % self.small(1, 20))
        how = self.pick("1", "2", "3", "4")
        if how in "12":
            show = "every x := !sort(T, %s) do writes(image(x[1]), \":\", image(x[2]), \" \")" % how
        else:
            show = "every writes(image(!sort(T, %s)), \" \")" % how
        return "T := table(); %s; %s; write(*T)" % (fill, show)

    def real_stmt(self):
        """Real arithmetic, its images and the convertible floating-point errors."""
        x = self.pick("0.1", "1.5", "-2.25", "1e10", "3.0", "1e-5", "123456789.125", "0.0", "2", "\"2.5\"", "x")
        y = self.pick("0.1", "7", "-0.5", "3.0", "1e3", "0.0" if self.chance(0.3) else "2.0", "i", "\"1e2\"")
        op = self.pick("+", "-", "*", "/", "%", "^")
        return self.pick(
            "write(image(%s %s %s))" % (x, op, y),
            "x := %s; every k := 1 to %s do x %s:= %s; write(image(x))" % (x, self.small(1, 30), op, y),
            "x := 0.0; every k := 1 to %s do x +:= k * %s; write(image(x), \" \", image(integer(x)))" % (self.small(1, 50), y),
            "every writes(image(%s(%s)), \" \"); write()" % (self.pick("real", "integer", "numeric", "string", "abs", "-"),
                                                            self.pick("1e5", "\"1e5\"", "-0.0", "2147483647.5", "\"0.5e2\"", "1e20", "-7.5", "3")),
            "r.a := %s; r.a *:= %s; r.a -:= 1; write(image(r.a), \" \", image(r.a / %s))" % (x, y, y),
            "every writes(image((-7.5 | 7.5 | 100000.5 | 1e15) % (2 | -2 | 1 | 0.3)), \" \"); write()",
            "every writes(image((2 | 2.0 | -8.0 | 0 | 0.0) ^ (0.5 | -1 | 3 | 0)), \" \"); write()",
        )

    def real_compare_stmt(self):
        """Comparisons of reals with reals and integers inside conjunctions."""
        gen = lambda: self.pick("(0.5 | 1 | 1.0 | 2.5 | -1e3)", "(1 to 3) / 2.0", "((1 to 4) * 0.75)", "!L", "(0.1 + 0.2 | 0.3)")
        return "every (x := %s) & (k := %s) & x %s k do writes(image(x), %s, image(k), \" \"); write()" % (
            gen(), gen(), self.pick(*COMPARE), self.pick("\"<\"", "\" \"", "image(x = k) | \"~\""))

    def element_stmt(self):
        """List and record subscripts and fields, in and out of range, assigned and augmented."""
        return self.pick(
            "L := list(%s, 0); every k := 1 to *L do L[k] := k * k; every L[-(1 to 3)] +:= 1; every writes(!L, \" \"); write()" % self.small(0, 8),
            "every k := (-5 to 5) do writes(image(L[k]) | \"-\", \" \"); write()",
            "every k := 1 to %s do { put(L, k); push(L, -k) }; every k := 1 to *L / 2 do L[k] :=: L[-k]; every writes(!L, \" \"); write()" % self.small(0, 6),
            "r.a := 0; every k := 1 to %s do { r.a +:= k; r.b := r.a * 2 }; write(r.a, \" \", r.b, \" \", r[%s] | \"none\")" % (
                self.small(0, 20), self.small(-3, 3)),
            "x := %s; write(image(x.a)) | write(\"no field\")" % self.pick("r", "R()", "L", "3", "&null", "T"),
            "x := [r, R(1, 2), R(\"a\")]; every writes(image((!x).a) || \"/\" || image((!x).b), \" \"); write()",
            "every L[k := 1 to 4] := k; every writes(image(L[k := 1 to 6 by 2] +:= k), \" \"); write(*L)",
            "x := [[1, 2], [3, [4, 5]]]; x[2][2][1] +:= 10; write(x[2][2][1], \" \", *x[2], \" \", image(x[1][3]) | \"none\")",
        )

    def wide_int_stmt(self):
        """Integers near the ends of the 32-bit range: which operations stay in range."""
        lo = "(-2147483647 - 1)"
        return self.pick(
            "every writes(image(%s / (-1 | 1 | 2)), \" \", image(%s %% (-1 | 7))); write()" % (lo, lo),
            "write(image(-%s))" % self.pick(lo, "2147483647", "(k := -2147483647 - 1)"),
            "every k := 2147483640 to 2147483647 by %s do %s := k; write(%s)" % (self.small(1, 4), self.int_var(), self.int_var()),
            "g2 := %s; every k := 1 to 3 do g2 -:= %s; write(g2)" % (self.pick("-2147483640", "2147483640"), self.pick("1", "k", "2")),
            "write(46340 * 46340, \" \", 46341 * 46340, \" \", 65535 * 32768)",
            "write(image(2 ^ %s))" % self.pick("30", "31" if self.chance(0.2) else "3", "-1", "0"),
        )

    def hashed_keys_stmt(self):
        """Keys of other types whose hash numbers may run densely."""
        keys = self.pick('"a" to "z"', "!&lcase", "!\"0123456789\"", "(1 to 30) + 0.5", "cset(!\"abcdef\")",
                         "(1 to 20) * 1000", "-(1 to 20)", "char(65 to 90)")
        keys = keys.replace('"a" to "z"', '!"abcdefghijklmnopqrstuvwxyz"')
        return self.pick(
            "T := table(); every T[%s] := k +:= 1; every writes(image(!T), \" \"); write(*T)" % keys,
            "S := set(); every insert(S, %s); every delete(S, %s); every writes(image(!S), \" \"); write(*S)" % (keys, keys.replace("!", "!reverse(", 1) + ")" if keys.startswith("!") else keys),
            "every T[%s] +:= 1; every writes(image(!sort(T)), \" \"); write(image(T[%s]))" % (keys, self.pick('"a"', "1.5", "3", "'a'")),
        )

    def structure_stmt(self):
        """Tables and sets with integer keys in and out of a dense range, and
        keys equal as numbers but not as values."""
        n = self.pick("5", "40", "300")
        return self.pick(
            "every T[%s to %s by %s] := k +:= 1" % (self.small(-5, 2), n, self.pick("1", "3", "7")),
            "every delete(T, %s to %s)" % (self.small(0, 20), self.small(10, 60)),
            "every insert(S, %s to %s)" % (self.small(-3, 3), n),
            "every delete(S, 1 to %s by 2)" % n,
            "T[%s] := %s; T[%s] := %s" % (self.pick("1", "1.0", '"1"', "2147483647", "-2147483647 - 1", "1000000"),
                                         self.small(), self.pick("0", "-1", "3.5", "'1'"), self.small()),
            "insert(S, %s); write(member(S, %s) | \"no\")" % (self.pick("1", "1.0", '"1"', "-7", "65536"),
                                                             self.pick("1", "1.0", '"1"', "-7", "65536")),
            "every writes(image(T[%s to %s]), \" \"); write(*T)" % (self.small(-3, 3), self.small(0, 9)),
            "x := sort(T); every writes(image((!x)[%s]) \\ 20, \" \"); write()" % self.pick("1", "2"),
            "T := table(%s); S := set(); every k := %s to %s do { T[k] := k; insert(S, k) }; write(*T, *S)" % (
                self.small(), self.small(-9, 9), n),
        )

    def scan_stmt(self):
        c = self.pick(*CSETS)
        return self.pick(
            "%s ? { while tab(upto(%s)) do writes(image(tab(many(%s))), \" \"); write(image(tab(0))) }" % ("s", c, c),
            "every writes(image(%s ? (tab(find(%s)) & move(%s))), \" \"); write()" % (
                self.pick("s", *STRINGS), self.pick('"a"', '"b"', '""', '"c"'), self.small(-1, 3)),
            "write(image(%s ? (tab(%s) & move(%s) & tab(%s))))" % (self.pick("s", *STRINGS), self.small(-2, 4),
                                                                 self.small(-2, 3), self.small(0, 4)),
            "every writes(image((s ? tab(%s(%s))) \\ %s), \" \"); write()" % (self.pick("upto", "many", "any"), c,
                                                                           self.small(1, 3)),
            "write(image(s ? (=%s | match(%s) | tab(bal(%s, '(', ')'))) ))" % (
                self.pick(*STRINGS), self.pick(*STRINGS), c),
            "s ? every &pos := %s to %s do writes(image(move(%s)), \" \")" % (self.small(-2, 2), self.small(0, 6),
                                                                         self.small(-1, 2)),
            "every (s ? (tab(upto(%s)) & (x := tab(many(%s))))) & *x %s %s do write(image(x))" % (
                c, c, self.pick(*COMPARE), self.small(0, 3)),
            "s ? { tab(%s); &subject := %s; write(&pos, image(tab(0))) }" % (self.small(0, 3), self.pick(*STRINGS)),
        )

    def coexpr_stmt(self):
        # A co-expression that activates itself forever would never end.
        return self.coexpr_text().replace("|@C", "(1 to 2)")

    def coexpr_text(self):
        return self.pick(
            "C := create %s; while writes(image(@C), \" \"); write(*C)" % self.generator(),
            "C := ^C; every writes(image(|@C) \\ %s, \" \"); write()" % self.small(1, 4),
            "D := create gen(%s); write(image(@D), image(@D)); C := D" % self.small(0, 4),
            "C := create (%s) ; write(image(@C)) | write(\"none\")" % self.generator(),
            "C := create (%s +:= 1 to 3); every writes(image(|@C) \\ 4, \" \"); write(image(%s))" % (
                self.int_var(), self.int_var()),
            "C := create ((1 to 3) %s); D := ^C; write(image(@C), image(@D), image(@C), *C)" % (
                self.pick("* 2", "|| \"s\"", "+ g1", "+ L")),
        )

    def reassign_stmt(self):
        return self.pick(
            "f := %s; every writes(image(f(%s)), \" \"); write()" % (
                self.pick("gen", "rec", "fibo", "R", "image", "string", "integer", "upto", "3", "\"image\"", "&null", "L"),
                self.small(0, 5)),
            "f := %s; write(image(f(%s, %s)))" % (self.pick("R", "gen", "max2", "find", "put"), self.pick('"a"', "L", self.small()),
                                                  self.pick("s", "L", self.small())),
            "every f := (gen | R | image | 2) do write(image(f(%s)))" % self.small(0, 3),
            # One call site, its callee changed between executions.
            "every k := 1 to 4 do { f := if k %% 2 = 0 then %s else %s; every writes(image(f(k)), \" \"); write() }" % (
                self.pick("R", "image", "gen", "3", "&null"), self.pick("gen", "rec", "seq", "string")),
            # A procedure's own global reassigned, also while it recurses.
            "every k := 1 to 3 do { writes(image(%s(k + 2)), \" \"); if k = 2 then %s := %s }; write()" % (
                self.pick("fibo", "rec"), self.pick("fibo", "rec"), self.pick("image", "R", "max2", "gen", "4")),
        )

    # --- one site, many kinds of value; work pending across calls --------
    def poly_site_stmt(self):
        """One subscript, field or size site meets lists, strings, tables, records
        of two layouts, numbers and the null value in turn."""
        vals = "[L, s, T, r, Q(7, 8.5, 9), 3, &null, \"abc\", S, 2.5, [1.5], list(%s, %s), R()]" % (self.small(0, 3), self.small())
        idx = self.pick("1", "-1", "2", "0", "4", "\"2\"", "2.0", "\"x\"", "&null", "k", "*y", "-k")
        return self.pick(
            "x := %s; every k := %s to %s do { every y := !x do writes(image(y[%s]) | \"-\", \" \"); write() }" % (
                vals, self.small(-2, 1), self.small(1, 3), idx),
            "x := %s; k := 0; every y := !x do (y[%s] := (k +:= 1)) | writes(\"-\"); every writes(image((!x)[%s]) | \"-\", \" \"); write()" % (
                vals, idx, idx),
            "x := %s; every y := !x do (y[%s] +:= %s) | writes(\"-\"); every y := !x do writes(image(y[%s]) | \"-\", \" \"); write()" % (
                vals, idx, self.pick("1", "1.5", "\"2\""), idx),
            "x := %s; every y := !x do writes(image(y.a) | \"-\", \"/\", image(y.%s) | \"-\", \" \"); write()" % (
                vals, self.pick("b", "c", "a")),
            "x := %s; every y := !x do (y.%s %s %s) | writes(\"-\"); every writes(image((!x).a) | \"-\", \" \"); write()" % (
                vals, self.pick("a", "b"), self.pick("+:=", ":=", "*:="), self.pick("1.5", "2", "k", "\"3\"")),
            "x := %s; every y := !x do writes(image(*y) | \"-\", \" \", image(y[%s:%s]) | \"-\", \" \"); write()" % (
                vals, self.small(0, 2), self.small(-1, 4)),
        )

    def real_field_stmt(self):
        """Real arithmetic on record fields in a loop, as an n-body step does; part of the
        time a record changes layout, holds other kinds of value or overflows."""
        n = self.pick("5", "50", "500")
        swap = self.pick("R(2, 3.5)", "Q(\"2.5\", &null, 0)", "[1]", "Q(1e308, 1e308, 0)", "Q(1, 2, 3)", "p", "Q(-0.0, 0.0, 1)")
        step = self.pick(
            "y := p.a - q.a; p.b +:= y * 0.01; q.a := q.a * 1.01 + p.b / (k + 0.5)",
            "y := p.a * p.a + q.a * q.a; p.a -:= q.b / (y + 1.0); q.b := q.b * %s" % self.pick("0.5", "1.5", "1e10", "-1"),
            "p.a := p.a + q.a; q.a := p.a - q.a; p.b := (p.a < q.a & p.b + 1) | p.b - 0.25",
            "y := (p.a - q.a) / (p.b - q.b | 1.0); p.b := y; q.c := k * 1.0",
        )
        if self.chance(0.3):
            # Two record kinds, alternating at the same sites.
            swap = "(if k % 2 = 0 then Q(k * 0.5, 3.0, 1) else R(k * 0.25, -1.0))"
        return ("p := R(1.5, -2.0); q := Q(0.25, 3.0, 1); every k := 1 to %s do { %s; if k >= %s then q := %s }; "
                "write(image(p.a), \" \", image(p.b), \" \", image(q.a) | \"-\", \" \", image(y))" % (
                    n, step, self.small(0, 6), swap))

    def real_edge_stmt(self):
        """Reals at the edges of their range in expressions of locals and fields: exact and
        inexact underflow, denormal results and operands, the largest reals and overflow."""
        if self.chance(0.5):
            n = self.pick("500", "511", "537", "1000", "1021", "1022", "1023", "1030", "1074")
            make, op = "x /:= 2.0", self.pick("x * x", "x * p.a", "x / 1e10", "(x + x) * 0.5", "x - x * 0.75",
                                                  "x * 0.5 + p.a", "p.a * x - x", "x * k", "x / 3.0", "x - x / 2.0")
        else:
            n = self.pick("1000", "1022", "1023")
            make, op = "x *:= 2.0", self.pick("x * 2.0 - x", "x + x * 0.5", "x * 0.5 + x * 0.5", "x / 0.5", "x - p.a",
                                                  "x * p.a", "x + p.a * x", "x ^ 2", "x * 0.25 * 3.0")
        pa = self.pick("1.0", "0.5", "1e-300", "1e300", "-2.0", "0.0", "k")
        return "x := 1.0; k := %s; every 1 to %s do %s; p := R(%s, 1.5); every 1 to 2 do y := %s; write(image(y), \" \", image(y > 0.0), \" \", image(y * 1.0 = y) | \"-\")" % (
            self.pick("1", "3", "1.5"), n, make, pa, op)

    def substrings_stmt(self):
        """Many live substrings of a few strings, overlapping and sharing their starts, through
        collections: the pieces must keep their characters."""
        n = self.pick("50", "300", "1500")
        piece = self.pick("z[1:k %% %s + 1]" % self.small(5, 60), "z[k % 37 + 1:0]", "z[k % 50 + 1+:k % 7]",
                          "z[1:(k % 3 + 1)] || k", "(z[k % 40 + 1:k % 40 + 5] | \"\")", "z[1:0]")
        return ("z := repl(\"abcdefghij\", %s) || %s; x := []; every k := 1 to %s do { put(x, %s); if k %% %s = 0 then z := z[2:0] || k }; "
                "k := 0; y := \"\"; every y := !x do k := (k * 7 + *y + (ord(y[1]) | 0)) %% 1000003; write(*x, \" \", k, \" \", image(x[-1]), \" \", *z)" % (
                    self.pick("3", "30", "200"), self.pick("\"\"", "s", "i"), n, piece, self.pick("5", "50", "1000")))

    def call_form_stmt(self):
        """Calls of global procedures with arguments of every kind, recursion with &trace
        switched inside it, and &level."""
        arg = self.pick("6", "\"6\"", "6.0", "\"x\"", "&null", "-1", "2.5", "(3 | 4 | \"5\")", "16", "[]")
        return self.pick(
            "every writes(image(fibo(%s)) | \"-\", \" \"); write()" % arg,
            "every writes(image(fibo(%s, %s)) | \"-\", \" \"); write(image(fibo()) | \"-\")" % (arg, self.pick("1", "fibo(3)", "&null")),
            "k := &trace; writes(image(tr(%s, %s)), \" \"); &trace := k; write(&trace)" % (self.small(0, 8), self.small(-1, 8)),
            "every writes(image(lev(%s)), \" \", &level, \" \"); write()" % self.pick("0", "3", "\"2\"", "1.5", "(1 to 3)"),
            "every writes(image(levs(%s)) \\ %s, \" \"); write()" % (self.small(0, 4), self.small(1, 6)),
            "every k := 1 to %s do writes(rec(k) + fibo(k) - down(k, k) | \"-\", \" \"); write()" % self.small(0, 6),
        )

    def pending_assign_stmt(self):
        """An assignment whose right operand grows, shrinks or replaces the structure,
        or collects, while the variable on its left waits."""
        n = self.pick("3", "40", "400")
        return self.pick(
            "T := table(0); T[\"a\"] := 1; T[\"a\"] +:= tgrow(T, %s); write(T[\"a\"], \" \", *T, \" \", T[-1])" % n,
            "T := table(%s); T[%s] := 5; T[%s] +:= tdel(T, %s); write(image(T[%s]), \" \", *T)" % (
                self.pick("0", "&null"), self.pick("\"k\"", "3"), self.pick("\"k\"", "3"), self.pick("\"k\"", "3"), self.pick("\"k\"", "3")),
            "T := table(0); every k := 1 to %s do T[\"k\" || (k %% 7)] +:= (tgrow(T, 2) + churn(%s)); write(*T, \" \", T[\"k1\"])" % (
                self.small(1, 20), self.pick("0", "5", "50")),
            "L := [1, 2, 3, 4]; L[%s] +:= %s(L, %s); every writes(image(!L), \" \"); write(*L)" % (
                self.pick("1", "3", "-1", "4"), self.pick("lshrink", "lgrow"), self.small(1, 5)),
            "L := list(%s, 1); every k := 1 to *L do L[k] +:= churn(%s) + k; k := 0; every k +:= !L; write(k)" % (
                self.small(1, 9), self.pick("0", "10", "100")),
            "r := R(1, 2); r.a +:= ((r := R(10, 20)) & churn(%s)); write(r.a, \" \", r.b)" % self.pick("0", "30"),
            "x := [1, 2]; x[1] +:= ((x := [10, 20]) & 1); write(x[1], \" \", x[2])",
            "s := \"abcdef\"; s[2:4] ||:= ((s := \"zz\") & \"q\"); write(image(s))",
            "g3 := Q(1, 2, 3); g3.a +:= ((g3 := R(5, 6)) & churn(%s) & 1); write(g3.a, \" \", g3.b)" % self.pick("0", "30"),
        )

    def sort_values_stmt(self):
        """sort of lists of integers, strings, reals, records and mixtures."""
        n = self.pick("10", "200", "2000")
        elem = self.pick("(k * 7919) %% %s" % self.pick("10", "1000", "1000000"), "string((k * 7919) % 1000)", "(k * 7919) % 100 / 7.0",
                         "R((k * 7919) % 10, k)", "[k]", "((k % 3 = 0 & \"s\" || k) | (k % 3 = 1 & k * 0.5) | k)",
                         "((k % 4 = 0 & &null) | (k % 4 = 1 & 'ab') | (k % 4 = 2 & Q(k)) | -k)")
        return self.pick(
            "x := []; every k := 1 to %s do put(x, %s); y := sort(x); write(*y, \" \", image(y[1]), \" \", image(y[*y / 2 + 1]), \" \", image(y[-1]))" % (n, elem),
            "x := []; every k := 1 to %s do put(x, %s); every writes(image(!sort(x)), \" \"); write()" % (self.small(0, 12), elem),
            "T := table(); every k := 1 to %s do T[%s] := %s; y := sort(T, %s); write(*y, \" \", image(y[1]), \" \", image(y[-1]))" % (
                self.small(0, 30), self.pick("k", "-k", "\"k\" || k"), elem, self.pick("1", "2", "3", "4")),
        )

    def scan_coexpr_stmt(self):
        """Scanning inside co-expressions and their refreshed copies, and scans nested in scans."""
        c = self.pick(*CSETS)
        subj = self.pick("s", *STRINGS)
        return self.pick(
            "C := create (%s ? (tab(upto(%s)) & tab(many(%s)))); D := ^C; every writes(image(|@C) \\ 4, \" \"); write(image(@D) | \"-\")" % (subj, c, c),
            "C := create (%s ? (move(1 to %s) || tab(%s))); every writes(image(|@C) \\ 5, \" \"); C := ^C; write(image(@C) | \"-\")" % (
                subj, self.small(1, 4), self.small(-1, 5)),
            "%s ? { y := create (tab(upto(%s)) | &pos); tab(%s); write(image(@y) | \"-\", \" \", &pos) }" % (subj, c, self.small(0, 4)),
            "%s ? { tab(%s); x := (tab(upto(%s)) | \"\") ? { move(1); tab(0) }; write(image(x), \" \", &pos) }" % (subj, self.small(0, 3), c),
            "every writes(image((%s ? tab(1 to 4)) ? (move(1) || tab(0))), \" \"); write()" % subj,
        )

    def list_ops_stmt(self):
        """Subscripts of local and argument lists in counted loops, sections, and the
        list built-ins, with the list changing kind or size in the loop."""
        arg = self.pick("[1, 2, 3, 4, 5]", "list(%s, 1)" % self.small(0, 6), "\"12345\"", "table(1)", "L",
                        "[1, \"2\", 3.5, \"x\"]", "Q(1, 2, 3)", "[]")
        other = self.pick("1", "2", "k", "i")
        return self.pick(
            "write(image(lsum(%s, %s)) | \"-\")" % (arg, self.small(0, 8)),
            # Subscripts computed from two operands, read and assigned.
            "y := %s; x := 0; every k := %s to %s do { x +:= y[%s] | (x -:= 1); y[%s] %s k } | writes(\"e\", &errornumber); write(x, \" \", image(y[1]) | \"-\")" % (
                arg, self.small(-3, 1), self.small(2, 7),
                self.pick("k + 1", "k + %s - 1" % other, "k * 2 - 1", "k - 1", "k + 2147483647" if self.chance(0.2) else "k + 1"),
                self.pick("k + 1", "k - %s + 1" % other, "k * 2 - 1", "-k"), self.pick(":=", "+:=")),
            "y := %s; every k := %s to %s do { writes(image(y[k]) | \"-\", \" \"); if k = %s then y := %s }; write()" % (
                arg, self.small(-2, 1), self.small(2, 7), self.small(0, 4), self.pick("\"abc\"", "[9]", "T", "&null", "list(9, 0)")),
            "y := %s; every writes(image(y[(%s | %s) : (%s | %s)]) | \"-\", \" \"); write()" % (
                self.pick("\"abcdef\"", "[1, 2, 3]"), self.small(-2, 2), self.small(0, 3), self.small(-1, 2), self.small(2, 8)),
            "y := [1, 2, 3]; every k := 1 to %s do { %s(y, k); if k %% 3 = 0 then %s(y) }; every writes(image(!y), \" \"); write(*y, image(y[2:4]) | \"-\")" % (
                self.pick("5", "40", "300"), self.pick("put", "push"), self.pick("get", "pop", "pull")),
            "y := list(%s, %s); every k := 1 to *y do y[k] := y[k - 1] + k | (y[k] := 0); writes(*y, \" \"); every writes(!y[2:%s] | \"-\", \" \"); write()" % (
                self.pick("0", "3", "70", "300"), self.pick("0", "1.5", "\"2\""), self.small(2, 6)),
        )

    # --- program ----------------------------------------------------------
    def program(self):
        lines = ["record R(a, b)", "record Q(b, a, c)", "global g1, g2, g3, f, C, D, L0, GT", ""]
        lines += [
            "procedure gen(n)",
            "   local i",
            "   every i := 1 to n do suspend i * " + self.small(1, 3),
            "   if n > 2 then fail",
            "   return n",
            "end",
            "",
            "procedure rec(n)",
            "   if n <= 0 then return " + self.small(0, 2),
            "   return n %s rec(n - 1)" % self.pick("+", "-", "*" if self.chance(0.3) else "+"),
            "end",
            "",
            "procedure fibo(n)",
            "   static calls",
            "   initial calls := 0",
            "   calls +:= 1",
            "   if n < 2 then return n",
            "   return fibo(n - 1) + fibo(n - 2)",
            "end",
            "",
            "procedure max2(a, b)",
            "   return if a > b then a else b",
            "end",
            "",
            "procedure seq(n)",
            "   suspend n | (n + 1) | (n + 2)",
            "end",
            "",
            # Recursion that passes fewer or more arguments than declared.
            "procedure down(n, m)",
            "   if n <= 0 then return image(m)",
            "   return down(n - 1%s)" % self.pick("", ", m", ", m, n", ", m + 1", ", (m | 0) + n"),
            "end",
            "",
            "procedure va(a, b[])",
            "   return image(a) || \"/\" || *b || image(b[1])",
            "end",
            "",
            "procedure acc(a, b, c)",
            "   a +:= 1; b := a * 2",
            "   return a + b + (\\c | 0)",
            "end",
            "",
            # Values suspended through two calls.
            "procedure relay(n)",
            "   suspend (gen(n) | seq(n)) + 0",
            "   return -n",
            "end",
            "",
            "procedure relay2(n)",
            "   local v",
            "   every v := relay(n) do suspend v * 2",
            "   suspend relay(n - 1) \\ 2",
            "end",
            "",
            "procedure perm(L, k)",
            "   local i",
            "   if k > *L then return L",
            "   every i := k to *L do { L[k] :=: L[i]; suspend perm(L, k + 1); L[k] :=: L[i] }",
            "end",
            "",
            "procedure queens(n, k, Q)",
            "   local c, i",
            "   if k > n then return Q[1] * 10 + *Q",
            "   every c := 1 to n do",
            "      if not ((i := 1 to k - 1) & (Q[i] = c | abs(Q[i] - c) = k - i)) then",
            "         suspend queens(n, k + 1, Q ||| [c])",
            "end",
            "",
            "procedure walk(x, d)",
            "   /d := 0",
            "   if d > 3 then return \"deep\"",
            "   if type(x) == (\"list\" | \"R\" | \"table\") then suspend walk(!x, d + 1) else return x",
            "end",
            "",
            # Returns of arguments and locals give values; of globals and statics, variables.
            "procedure retarg(a, b)",
            "   %s" % self.pick("return a", "return b", "if a > 0 then return a else return b", "a +:= 1; return a"),
            "end",
            "",
            "procedure retvar(n)",
            "   static st",
            "   initial st := 10",
            "   if n = 1 then return g1",
            "   if n = 2 then return st",
            "   if n = 3 then return L0[1]",
            "   if n = 4 then return g3[1]",
            "   if n = 5 then return GT[\"absent\"]",
            "   suspend g2 | st | n",
            "   return n",
            "end",
            "",
            # Recursion that switches &trace at one depth.
            "procedure tr(n, m)",
            "   if n = m then &trace := if &trace = 0 then -1 else 0",
            "   if n <= 0 then return 0",
            "   return tr(n - 1, m) + 1",
            "end",
            "",
            "procedure lev(n)",
            "   if n <= 0 then return &level",
            "   return lev(n - 1)",
            "end",
            "",
            "procedure levs(n)",
            "   if n <= 0 then return &level",
            "   suspend levs(n - 1) | &level",
            "end",
            "",
            # They change a structure while an assignment to it waits.
            "procedure tgrow(T, n)",
            "   every T[-(1 to n)] := 0",
            "   return 1",
            "end",
            "",
            "procedure tdel(T, k)",
            "   delete(T, k)",
            "   return 1",
            "end",
            "",
            "procedure lshrink(L, n)",
            "   every 1 to n do pull(L)",
            "   return 1",
            "end",
            "",
            "procedure lgrow(L, n)",
            "   every 1 to n do push(L, 0)",
            "   return 1",
            "end",
            "",
            "procedure churn(n)",
            "   local k, x",
            "   every k := 1 to n do x := [k, k || \"\", k * 0.5]",
            "   return 1",
            "end",
            "",
            "procedure lsum(l, n)",
            "   local k, t",
            "   t := 0",
            "   every k := 1 to n do { l[k] := l[k] + (l[k - 1] | 0); t +:= l[k] }",
            "   return t",
            "end",
            "",
            # Recursion until the interpreter stack overflows.
            "procedure deep(n)",
            "   local a, b",
            "   return deep(n + 1) + 1",
            "end",
            "",
            "procedure deep2(n, m)",
            "   every suspend deep2(n + 1) | m",
            "end",
            "",
            # Suspension from inside a scanning expression.
            "procedure scanword(s)",
            "   local w",
            # The word is taken before suspending: resuming tab would put &pos back and loop forever.
            "   s ? while tab(upto(&lcase ++ &ucase)) do { w := tab(many(&lcase ++ &ucase)); suspend w }",
            "   return &pos",
            "end",
            "",
        ]
        nproc = self.r.randint(1, 3)
        names = ["work%d" % k for k in range(nproc)]
        for name in names:
            lines += ["procedure %s(i, j)" % name, "   local k, x, y, z, p, q, L, T, S, r, s, line, big, w0, w1, w2, w3, w4", "   static s1",
                      "   initial s1 := %s" % self.small(),
                      "   L := [1, 2, 3]; T := table(0); S := set(); r := R(1, \"b\"); s := %s" % self.pick(*STRINGS),
                      "   C := create gen(3)"]
            for _ in range(self.r.randint(3, 9)):
                stmt = self.statement()
                # An error, converted or not, ends only this statement.
                lines.append("   " + ("{ %s } | report()" % stmt if self.chance(0.5) else stmt))
            lines += ["   suspend i | j", "end", ""]
        lines += ["procedure report()", "   write(\"error \", &errornumber, \" \", image(&errorvalue))", "end", ""]
        lines += ["procedure main()", "   local k", "   g1 := 1; g2 := 2; g3 := \"g\"; L0 := [5, 6]; GT := table(0)"]
        if self.chance(0.85):
            lines.append("   &error := %s" % self.pick("-1", "-1", "5", "100"))
        if self.chance(0.2):
            lines.append("   &trace := -1")
        for name in names:
            call = "%s(%s, %s)" % (name, self.small(), self.small())
            if self.chance(0.5):
                lines.append("   every k := %s do writes(image(k), \" \") | report()" % call)
            else:
                lines.append("   (%s & write(\"done\")) | report()" % call)
            lines.append("   write(&errornumber) | write(\"no error\")")
        if self.chance(0.3):
            lines.append("   &error := 0")
            lines.append("   " + self.pick("work0(1, 2) + \"x\"", "every k := 1 to 3 do k +:= []",
                                          "g1 := 2147483647; every k := 1 to 3 do g1 +:= k",
                                          "f := 1; every f(k := 1 to 3)", "deep(1)", "deep2(1)",
                                          "&trace := -1; deep(1)", "L0 := [1]; every k := 1 to 3 do L0[1] +:= \"z\""))
        lines += ["end", ""]
        return "\n".join(lines)


def main():
    if len(sys.argv) == 4:
        first, count = int(sys.argv[1]), int(sys.argv[2])
        for seed in range(first, first + count):
            with open("%s/r%d.wrn" % (sys.argv[3], seed), "w") as f:
                f.write(Gen(seed).program())
        return
    text = Gen(int(sys.argv[1])).program()
    if len(sys.argv) > 2:
        with open(sys.argv[2], "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()

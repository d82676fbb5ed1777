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
&trace switched on part of the time.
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
        kind = self.r.randint(0, 35)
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
        return self.write_stmt()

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

    # --- program ----------------------------------------------------------
    def program(self):
        lines = ["record R(a, b)", "global g1, g2, g3, f, C, D", ""]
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
        ]
        nproc = self.r.randint(1, 3)
        names = ["work%d" % k for k in range(nproc)]
        for name in names:
            lines += ["procedure %s(i, j)" % name, "   local k, x, L, T, S, r, s, w0, w1, w2, w3, w4", "   static s1",
                      "   initial s1 := %s" % self.small(),
                      "   L := [1, 2, 3]; T := table(0); S := set(); r := R(1, \"b\"); s := %s" % self.pick(*STRINGS),
                      "   C := create gen(3)"]
            for _ in range(self.r.randint(3, 9)):
                stmt = self.statement()
                # An error, converted or not, ends only this statement.
                lines.append("   " + ("{ %s } | report()" % stmt if self.chance(0.5) else stmt))
            lines += ["   suspend i | j", "end", ""]
        lines += ["procedure report()", "   write(\"error \", &errornumber, \" \", image(&errorvalue))", "end", ""]
        lines += ["procedure main()", "   local k", "   g1 := 1; g2 := 2; g3 := \"g\""]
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
                                          "f := 1; every f(k := 1 to 3)"))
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

#!/usr/bin/env python3
"""Writes mutants of one generated program whose code is large enough for
the verifier to sweep it on several threads.

usage: large_mutants.py BUILD DIR COUNT

DIR/large.wrn is translated with BUILD's wrenc; DIR gets seed_large.wcx
and COUNT mutants large_N_KIND.wcx, drawn as fuzz/mutants.py draws them
(from a fixed seed).
"""
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import mutants  # noqa: E402

PROCEDURE = """procedure p{i}(a, b)
   local s, c, t
   static n
   initial n := 0
   every s := (1 to a) \\ b do n +:= s * {i}
   if a > b then s := "x{i}" || a else s := [a, b, {i}.5, 'cs{i}']
   "text{i}" ? while tab(upto('e')) do move(1)
   c := create (1 to 3) | a
   t := table(0); t[a] +:= {i}; t["k" || b] := s
   case a of {{ 1: return @c; 2: suspend !s; 3: return p{j}(a - 1, b); default: fail }}
   return s
end
"""


def main():
    build, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    os.makedirs(out, exist_ok=True)
    src = os.path.join(out, "large.wrn")
    with open(src, "w") as f:
        for i in range(1, 2501):
            f.write(PROCEDURE.format(i=i, j=max(1, i - 1)))
        f.write("procedure main()\n   every write(image(p1(1 to 3, 2) | p2500(3, 1) | p1250(2, 2)))\nend\n")
    wcx = os.path.join(out, "seed_large.wcx")
    subprocess.run([os.path.join(build, "wrenc"), "-o", wcx, src], check=True, stdout=subprocess.DEVNULL)
    os.remove(src)
    data = open(wcx, "rb").read()
    listing = subprocess.run([os.path.join(build, "wcas"), "-d", wcx], capture_output=True).stdout
    operands = mutants.instruction_operands(listing.decode("latin-1"))
    rng = random.Random(20261224)
    for n in range(count):
        kind = rng.choice(["bit", "byte", "truncate", "operand", "operand"])
        with open(os.path.join(out, "large_%d_%s.wcx" % (n, kind)), "wb") as f:
            f.write(mutants.mutate(rng, data, operands, kind))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Mutants of the tests' wcode files, run under two builds of wrun.

  fuzz/mutants.py [-n COUNT] [-j JOBS] [--seed S] [--write DIR] BUILD [BUILD...]

Makes COUNT mutants (default 5500) of the .wcx files that the tests build
(fuzz/wcode.seeds, with BUILD's tools): bit flips, byte replacements,
truncations and corrupted instruction operands, plus COUNT/4 confined to
what the loader checks before the code (header and tables). Each mutant
runs under wrun of every BUILD given (for example build and build-asan)
with WRUN_MAX_IMAGE=64M, a time limit and no input, in a scratch
directory, and the outcomes are counted per build: a signal, a sanitizer
report, a run over the time limit, a start-up message, a run-time error, a
system error, or an ordinary end. The mutants are drawn from a fixed seed,
so that a count can be reproduced; mutants with a signal, a sanitizer
report or a run over the time limit are kept in mutants-findings/ with the
build's report. The status is 1 when any run crashed or had a report.
With --write DIR the mutants and the files they came from are only
written to DIR (for bench_verifier_compare), not run.
"""
import argparse
import collections
import concurrent.futures
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HEADER = 108
TIME_LIMIT = 20


def instruction_operands(listing):
    """(offset, operand bytes) of each instruction with operands, from wcas -d."""
    found = []
    for line in listing.splitlines():
        m = re.match(r"^\s+([A-Z_]+)\s+(\S.*?)\s+;\s+(\d+)$", line)
        if m:
            count = 2 if m.group(1) == "PUSH_STR_REL" else 1
            found.append((int(m.group(3)), count))
    return found


def mutate(rng, data, operands, kind):
    d = bytearray(data)
    records = struct.unpack_from("<I", d, 8)[0]
    if kind == "bit":
        i = rng.randrange(len(d))
        d[i] ^= 1 << rng.randrange(8)
    elif kind == "byte":
        for _ in range(rng.randint(1, 3)):
            d[rng.randrange(len(d))] = rng.randrange(256)
    elif kind == "truncate":
        d = d[: rng.randrange(len(d))]
    elif kind == "operand" and operands:
        at, count = rng.choice(operands)
        word = HEADER + at + 2 + 4 * rng.randrange(count)
        if word + 4 <= len(d):
            value = rng.choice([rng.randrange(1 << 32), struct.unpack_from("<I", d, word)[0] + rng.randint(-64, 64),
                                0, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000])
            struct.pack_into("<I", d, word, value & 0xFFFFFFFF)
    else:  # header or tables: what the loader checks
        if rng.random() < 0.5:
            w = rng.randrange(11)
            struct.pack_into("<I", d, 4 * w, rng.choice([rng.randrange(1 << 32), len(d), 0, 0xFFFFFFFF,
                                                         (struct.unpack_from("<I", d, 4 * w)[0] + rng.randint(-8, 8)) & 0xFFFFFFFF]))
        else:
            lo = HEADER + min(records, len(d) - HEADER)
            if lo < len(d):
                d[rng.randrange(lo, len(d))] = rng.randrange(256)
    return bytes(d)


def classify(status, err):
    if status is None:
        return "over %d s" % TIME_LIMIT
    if "Sanitizer" in err or "runtime error:" in err:
        return "sanitizer report"
    if status < 0:
        return "signal " + {11: "SIGSEGV", 6: "SIGABRT", 7: "SIGBUS", 8: "SIGFPE", 4: "SIGILL"}.get(-status, str(-status))
    if "error in startup code" in err or "wcode version mismatch" in err or "Tried to read" in err:
        return "start-up message"
    if "System error" in err:
        return "system error"
    if "Run-time error" in err:
        return "run-time error"
    return "exit %d" % status


def run(wrun, path, scratch):
    env = dict(os.environ, WRUN_MAX_IMAGE="64M", ASAN_OPTIONS="detect_leaks=0", COMSPEC="/nonexistent")
    try:
        p = subprocess.run([wrun, path], cwd=scratch, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, timeout=TIME_LIMIT)
        return p.returncode, p.stderr.decode("latin-1")[-4000:]
    except subprocess.TimeoutExpired:
        return None, ""


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-n", type=int, default=5500)
    ap.add_argument("-j", type=int, default=4)
    ap.add_argument("--seed", type=int, default=20261224)
    ap.add_argument("--write", metavar="DIR")
    ap.add_argument("builds", nargs="+")
    args = ap.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    builds = [os.path.abspath(b) for b in args.builds]
    work = tempfile.mkdtemp(prefix="wrun-mutants.")
    try:
        seeds = os.path.join(work, "seeds")
        os.mkdir(seeds)
        subprocess.run(["bash", "fuzz/wcode.seeds", seeds, builds[0]], cwd=root, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        files = []
        for name in sorted(os.listdir(seeds)):
            path = os.path.join(seeds, name)
            data = open(path, "rb").read()
            if len(data) <= HEADER or "hostile" in name:
                continue
            listing = subprocess.run([os.path.join(builds[0], "wcas"), "-d", path], capture_output=True).stdout
            files.append((name, data, instruction_operands(listing.decode("latin-1"))))
        rng = random.Random(args.seed)
        mutants = []
        for i in range(args.n + args.n // 4):
            confined = i >= args.n
            name, data, operands = rng.choice(files)
            kind = "tables" if confined else rng.choice(["bit", "byte", "truncate", "operand", "operand"])
            mutants.append(("confined" if confined else "all", kind, name, mutate(rng, data, operands, kind)))
        if args.write:
            os.makedirs(args.write, exist_ok=True)
            for name, data, _ in files:
                open(os.path.join(args.write, "seed_" + name), "wb").write(data)
            for i, (group, kind, name, data) in enumerate(mutants):
                open(os.path.join(args.write, "%d_%s_%s" % (i, kind, name)), "wb").write(data)
            return 0
        findings = os.path.join(root, "mutants-findings")

        def one(i):
            group, kind, name, data = mutants[i]
            scratch = os.path.join(work, "run%d" % i)
            os.mkdir(scratch)
            path = os.path.join(scratch, "m.wcx")
            open(path, "wb").write(data)
            outcomes = []
            for b in builds:
                status, err = run(os.path.join(b, "wrun"), path, scratch)
                outcome = classify(status, err)
                outcomes.append(outcome)
                if outcome.startswith(("signal", "sanitizer", "over")):
                    os.makedirs(findings, exist_ok=True)
                    keep = os.path.join(findings, "%d_%s_%s" % (i, os.path.basename(b), name))
                    shutil.copy(path, keep)
                    open(keep + ".err", "w").write(err)
            shutil.rmtree(scratch, ignore_errors=True)
            return group, outcomes

        counts = {g: [collections.Counter() for _ in builds] for g in ("all", "confined")}
        totals = collections.Counter()
        with concurrent.futures.ThreadPoolExecutor(args.j) as pool:
            for group, outcomes in pool.map(one, range(len(mutants))):
                totals[group] += 1
                for k, o in enumerate(outcomes):
                    counts[group][k][o] += 1
        print("| files | " + " | ".join(os.path.basename(b) for b in builds) + " |")
        print("|---|" + "---|" * len(builds))
        for group, label in (("all", "mutants of the tests' .wcx files"), ("confined", "mutants confined to the header and tables")):
            cells = [", ".join("%s %d" % (o, n) for o, n in sorted(c.items(), key=lambda x: -x[1])) for c in counts[group]]
            print("| %d %s | %s |" % (totals[group], label, " | ".join(cells)))
        # A run over the time limit may be a program whose loop count was
        # changed: it is kept for a look, but only a crash fails.
        bad = sum(n for g in counts.values() for c in g for o, n in c.items() if o.startswith(("signal", "sanitizer")))
        return 1 if bad else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that two answers state the same invariants, perhaps in other words.

    same_invariants.py OLD NEW

OLD and NEW are texts that list invariants one a line, "NAME: CONJ", or as
the analyzers print them, "Invariant @NAME ( CONJ )" over several lines, where
CONJ is "true", "false" (or "TRUE", "FALSE") or linear constraints joined by
"/\\" or "&" (each "e1 OP e2" with OP one of <=, >=, =, ==, <, >; terms such
as "3", "-1 * x", "2/3 * y"). Any other line must be the same in both (time
lines left out). For each NAME the two conjunctions must define the same set
of points over the reals (and so over the integers): z3 is asked whether some
point satisfies one and not the other, and must answer unsat. Exit status 0 when every pair
is the same set, 1 otherwise (each difference is named), 2 on a bad input.
"""

import re
import subprocess
import sys
from fractions import Fraction

TOKEN = re.compile(r"\s*(?:(\d+(?:/\d+)?)|([A-Za-z_][A-Za-z_0-9']*)|(<=|>=|==|=|<|>|\*|\+|-))")
LINE = re.compile(r"^\s*([A-Za-z_][A-Za-z_0-9]*)\s*:\s*(.*?)\s*$")


class BadInput(Exception):
    pass


def tokens(text):
    out, pos = [], 0
    while pos < len(text):
        if text[pos:].strip() == "":
            break
        m = TOKEN.match(text, pos)
        if not m:
            raise BadInput("cannot read %r" % text[pos:])
        out.append(m.group(1) or m.group(2) or m.group(3))
        pos = m.end()
    return out


def linear(toks):
    """{variable or None: coefficient} of a sum of terms."""
    e, i, sign = {}, 0, 1
    expect_term = True
    while i < len(toks):
        t = toks[i]
        if t in "+-":
            if t == "-":
                sign = -sign
            i += 1
            continue
        coeff, var = Fraction(1), None
        if re.match(r"\d", t):
            coeff = Fraction(t)
            i += 1
            if i < len(toks) and toks[i] == "*":
                var = toks[i + 1]
                i += 2
        else:
            var = t
            i += 1
        e[var] = e.get(var, 0) + sign * coeff
        sign = 1
        expect_term = False
    if expect_term:
        raise BadInput("no term in %r" % " ".join(toks))
    return e


def constraint(text):
    toks = tokens(text)
    ops = [k for k, t in enumerate(toks) if t in ("<=", ">=", "==", "=", "<", ">")]
    if len(ops) != 1:
        raise BadInput("not one comparison in %r" % text)
    k = ops[0]
    lhs, rhs = linear(toks[:k]), linear(toks[k + 1 :])
    e = dict(lhs)
    for v, c in rhs.items():
        e[v] = e.get(v, 0) - c
    op = {"==": "=", "=": "="}.get(toks[k], toks[k])
    return e, op  # e OP 0


def conjunction(text):
    t = text.strip()
    if t.lower() == "true":
        return []
    if t.lower() == "false":
        return None
    return [constraint(a) for a in re.split(r"/\\|&", t)]


BLOCK = re.compile(r"Invariant @(\S+) \(\s*(.*?)\s*\)", re.S)


def read(path):
    invs, others = {}, []
    with open(path) as f:
        text = f.read()
    # The analyzers' own answers: "Invariant @NAME ( CONJ )" over lines.
    for m in BLOCK.finditer(text):
        invs.setdefault(m.group(1), []).append(conjunction(" ".join(m.group(2).split())))
    for line in BLOCK.sub("Invariant", text).splitlines():
        if "Time for" in line or "time:" in line:
            continue
        m = LINE.match(line)
        if m and (m.group(2).lower() in ("true", "false") or re.search(r"<=|>=|=", m.group(2))):
            invs.setdefault(m.group(1), []).append(conjunction(m.group(2)))
        else:
            others.append(line)
    return invs, others


def smt_number(q):
    s = "%d" % abs(q.numerator) if q.denominator == 1 else "(/ %d %d)" % (abs(q.numerator), q.denominator)
    return "(- %s)" % s if q < 0 else s


def smt_conj(conj, names):
    if conj is None:
        return "false"
    parts = []
    for e, op in conj:
        terms = [smt_number(c) if v is None else "(* %s %s)" % (smt_number(c), names[v]) for v, c in e.items()]
        parts.append("(%s (+ 0 %s) 0)" % (op, " ".join(terms)))
    return "(and true %s)" % " ".join(parts)


def same_set(a, b):
    names = {}
    for conj in (a, b):
        for e, _ in conj or []:
            for v in e:
                if v is not None:
                    names.setdefault(v, "|%s|" % v)
    query = ["(set-logic QF_LRA)"]
    query += ["(declare-fun %s () Real)" % n for n in names.values()]
    query.append("(assert (not (= %s %s)))" % (smt_conj(a, names), smt_conj(b, names)))
    query.append("(check-sat)")
    r = subprocess.run(["z3", "-in"], input="\n".join(query), capture_output=True, text=True)
    return r.stdout.strip() == "unsat"


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    try:
        (ia, oa), (ib, ob) = read(sys.argv[1]), read(sys.argv[2])
    except (BadInput, OSError) as err:
        print("same_invariants: %s" % err, file=sys.stderr)
        return 2
    bad = 0
    if oa != ob:
        print("other lines differ")
        bad = 1
    if sorted(ia) != sorted(ib):
        print("not the same names: %s / %s" % (sorted(ia), sorted(ib)))
        return 1
    checked = 0
    for name in ia:
        if len(ia[name]) != len(ib[name]):
            print("%s: not as many invariants" % name)
            bad = 1
            continue
        for a, b in zip(ia[name], ib[name]):
            checked += 1
            if not same_set(a, b):
                print("%s: not the same set" % name)
                bad = 1
    print("%d invariants compared, %s" % (checked, "all the same sets" if not bad else "DIFFERENCES"))
    return bad


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Classifies the samples of `perf script --inline` output (call chains
recorded with --call-graph dwarf) of one serrow or pallix run, and prints
the share of each class of the run's samples.

How a sample is counted: its call chain is walked from the outermost frame
towards the leaf, inlined frames included, and the first frame that belongs
to the polyhedra library decides:
  - a frame of libppl, libgmp or libgmpxx, or a function (out of line or
    inlined into our code) of the library's namespace or of GMP's C++ layer
    (__gmp...), is library code;
  - but when that first frame destroys a library object (a destructor, a
    std::destroy_at or std::vector destructor of library types), the sample
    is a free of a value, and when it constructs one from another (a
    constructor of Box, Polyhedron or Octagonal_Shape, or an uninitialised
    copy of library objects), it is a copy of a value: both are the cost of
    how our code holds values, not of the domain operations.
Everything under a library frame counts with it (malloc and free called by
the library, the kernel's page faults on its behalf).
A sample with no library frame is ours: reading the problem (lexer, parser,
token stream), setting up the system (System, PplizedSystem, Linexp, Cpoly,
Coeff), or the rest (engines, domain wrappers, printing).
The run is what happens under BraskMain::braskmain; samples outside it
(exec, the dynamic loader, exit) are shown but not counted in the shares.
The last column is the library's share of the analysis alone, the span the
program reports as "Time for analysis" (PplizedSystem::pplizeSystem and
BraskMain::dispatch: setting up the system, the analyses, the printing of
their results), which leaves reading the problem out.

  ppl_share.py SCRIPT_OUTPUT   (prints one line: the counts and shares)
  ppl_share.py --header
"""
import re
import sys

LIB_DSOS = ("libppl", "libgmp")
CLASSES = ("ppl", "copy", "free", "parse", "setup", "ours")

CTOR = re.compile(r"^Parma_Polyhedra_Library::(?:\w+::)*(Box|Polyhedron|C_Polyhedron|Octagonal_Shape)"
                  r"(?:<.*>)?::\1\b")


def frame_name(line):
    # "\t   addr name (dso)"; name may contain spaces and parentheses.
    body = line.strip()
    parts = body.split(" ", 1)
    if len(parts) < 2:
        return "", ""
    rest = parts[1]
    m = re.match(r"^(.*) \(([^()]*)\)$", rest)
    if not m:
        return rest, ""
    return m.group(1), m.group(2)


def is_library(name, dso):
    if any(d in dso for d in LIB_DSOS):
        return True
    if name.startswith("Parma_Polyhedra_Library::") or name.startswith("__gmp"):
        return True
    return name.startswith("std::") and "Parma_Polyhedra_Library::" in name


def classify(frames):
    """frames: (name, dso) from the leaf outwards. Returns (in_run,
    in_analysis, class)."""
    outer = list(reversed(frames))
    in_run = any(n.startswith("BraskMain::braskmain") for n, _ in outer)
    in_analysis = in_run and any(
        n.startswith("BraskMain::dispatch") or n.startswith("PplizedSystem::pplizeSystem")
        for n, _ in outer)
    return (in_run, in_analysis, sample_class(outer))


def sample_class(outer):
    """outer: the frames (name, dso) from the outermost one."""
    for name, dso in outer:
        if not is_library(name, dso):
            continue
        head = name.split("<", 1)[0] if name.startswith("std::") else name
        if "::~" in name.split("(")[0] or head.startswith("std::destroy") or \
                head.startswith("std::_Destroy") or "_M_erase_at_end" in name:
            return "free"
        if CTOR.match(name) or "uninit_copy" in name:
            return "copy"
        return "ppl"
    names = " ".join(n for n, _ in outer)
    if re.search(r"Trs_parsr|Trs_lexer|Tokstream|yylex|yyparse|BraskMain::parse_file", names):
        return "parse"
    if re.search(r"PplizedSystem::|System::|Linexp::|Cpoly::|Coeff::", names):
        return "setup"
    return "ours"


def main():
    if sys.argv[1:] == ["--header"]:
        print("%-8s %7s  %6s %6s %6s %6s %6s %6s  %s" % ("samples", "outside", *CLASSES,
                                                         "ppl/analysis"))
        return
    counts = {c: 0 for c in CLASSES}
    outside = 0
    analysis = analysis_ppl = 0
    frames = []

    def flush():
        nonlocal outside, analysis, analysis_ppl
        if not frames:
            return
        in_run, in_analysis, c = classify(frames)
        if in_run:
            counts[c] += 1
        else:
            outside += 1
        if in_analysis:
            analysis += 1
            analysis_ppl += c == "ppl"
        frames.clear()

    with open(sys.argv[1], errors="replace") as f:
        for line in f:
            if line.startswith("\t") or line.startswith(" " * 8):
                frames.append(frame_name(line))
            elif line.strip():
                flush()
        flush()
    total = sum(counts.values())
    if total == 0:
        print("%-8d %7d  (no samples in the run)" % (0, outside))
        return
    print("%-8d %7d  " % (total, outside) +
          " ".join("%5.1f%%" % (100.0 * counts[c] / total) for c in CLASSES) +
          "  %5.1f%%" % (100.0 * analysis_ppl / max(analysis, 1)))


if __name__ == "__main__":
    main()

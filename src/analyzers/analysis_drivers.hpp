#pragma once

// The four analysis drivers: each runs the engine of the running analyzer
// (Analysis::settings().analyzer) over one domain instance and prints what it found, on
// standard output: its line with the widening delay, the engine's progress
// lines, then, with the print flag set, the invariant block of every
// location (" Invariant @name ( \n constraints \n ) \n "). The polyhedra and
// octagon drivers then give the assertion verdict of every location that
// has one; the interval driver conjoins its result into every location's
// invariant, which every later analysis of the run meets its images with.
// The equality analysis runs with the widening delay 100000.

namespace PplAbstractDomain {

void polyhedralAnalysis(bool print);
void intervalAnalysis(bool print);
void octagonAnalysis(bool print);
void equalityAnalysis(bool print);

}  // namespace PplAbstractDomain

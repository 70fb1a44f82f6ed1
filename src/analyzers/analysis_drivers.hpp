#pragma once

// The analyses a run can ask for, one row each, and the drivers that run
// them. A driver runs the engine of the running analyzer
// (Analysis::settings().analyzer) over the domain instance of one kind and
// prints what it found, on standard output: its line with the widening
// delay, the engine's progress lines, then, with the print flag set, the
// invariant block of every location (" Invariant @name ( \n constraints \n
// ) \n "). The polyhedra and octagon drivers then give the assertion verdict
// of every location that has one; the interval driver conjoins its result
// into every location's invariant, which every later analysis of the run
// meets its images with. The equality analysis runs with the widening delay
// kEqualityWideningDelay, whatever "-w" says.

#include <array>
#include <cstddef>
#include <iterator>

#include "analyzers/ppl_abstract_domain.hpp"

namespace PplAbstractDomain {

// One analysis of the command line.
struct analysis_row {
  const char* option;  // the option that asks for it
  const char* help;    // its help line
  Kind kind;           // the domain whose invariants it prints
  // The analysis of intervals runs before it, unprinted: its invariants
  // strengthen every location's invariant first.
  bool after_intervals;
  // The analyses asked for run by ascending rank (the ranks are 0 .. n-1).
  int rank;
};

// In the order of the help lines. The invariant generator's table of
// domains (Numprog::kDomains) names each of these options; its tests check
// that both analyzers take every option it names.
inline constexpr analysis_row kAnalyses[] = {
    {"-intvl", " Interval analysis. ", Kind::Intervals, false, 0},
    {"-oct", " Octagonal analysis. ", Kind::Octagons, false, 1},
    {"-eq", " Equality analysis. ", Kind::Equalities, false, 3},
    {"-poly", " Polyhedral Analysis. ", Kind::Polyhedra, false, 2},
    {"-intvl+poly", " Interval + Polyhedral Analysis ", Kind::Polyhedra, true, 4},
};
inline constexpr std::size_t kAnalysisCount = std::size(kAnalyses);

// Which rows a command line asks for: asked[i] for kAnalyses[i].
using analyses_asked = std::array<bool, kAnalysisCount>;

// The widening delay of the analysis of equalities: a longer one on a loop
// whose values grow without bound is no run that ends.
inline constexpr int kEqualityWideningDelay = 100000;

// The driver of one domain kind.
void analysis(Kind k, bool print);

// The rows asked for, by ascending rank: for each, the analysis of
// intervals unprinted when the row runs after it, then the row's analysis,
// printed.
void run_analyses(const analyses_asked& asked);

}  // namespace PplAbstractDomain

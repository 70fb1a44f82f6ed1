/*
 * Runs the requested analyses by rank, each through one template that builds an engine over a
 * domain instance, computes the fixpoint and then queries it. The analyzer setting selects the
 * engine type and the wording of the delay line. What an interval run finds reaches later runs
 * through the locations' invariants, so the order of runs can change their results.
 */
#include "analyzers/analysis_drivers.hpp"

#include <cstdio>

#include "analyzers/interference_analysis.hpp"
#include "analyzers/ppl_abstract_domain.hpp"
#include "analyzers/system.hpp"
#include "analyzers/worklist_analysis.hpp"

namespace PplAbstractDomain {

namespace {

// Every rank once, so that every row asked for runs.
constexpr bool ranks_are_distinct() {
  // With n rows and exactly one row for each rank 0 .. n-1, a rank outside that range fails too.
  // Giving two rows rank 3, for instance, leaves some other rank without a row.
  for (std::size_t r = 0; r < kAnalysisCount; ++r) {
    int rows = 0;
    for (const analysis_row& a : kAnalyses)
      if (a.rank == static_cast<int>(r)) ++rows;
    if (rows != 1) return false;
  }
  return true;
}
static_assert(ranks_are_distinct(), "the ranks of kAnalyses are 0 .. n-1, each once");

AD& instance(Kind k) {
  switch (k) {
    case Kind::Polyhedra:
      return polyhedra();
    case Kind::Intervals:
      return intervals();
    case Kind::Octagons:
      return octagons();
    case Kind::Equalities:
      break;
  }
  return equalities();
}

// Each text holds exactly one %d, because run passes it to printf as the format with the delay as
// its one argument.
const char* driver_line(Kind k) {
  const bool serrow = Analysis::settings().analyzer == Analysis::Analyzer::Serrow;
  switch (k) {
    case Kind::Polyhedra:
      return serrow ? "--> Widening delay for polyhedral analysis is: %d \n"
                    : " \t --> Widening delay for polyhedral analysis is: %d \n";
    case Kind::Intervals:
      return serrow ? " --> Starting interval analysis with widening delay: %d \n"
                    : "\t --> Starting interval analysis with widening delay: %d \n";
    case Kind::Octagons:
      return serrow ? " --> Widening delay for octagon analysis is: %d \n"
                    : " \t --> Widening delay for octagon analysis is: %d \n";
    case Kind::Equalities:
      break;
  }
  return serrow ? "  --> Widening delay for equality analysis is: %d \n"
                : " \t --> Widening delay for equality analysis is: %d \n";
}

void printInvariant(const Locs::location& l, const Cpoly::cpoly& inv) {
  std::printf(" Invariant @%s ( \n %s \n ) \n ", l.name.c_str(),
              Cpoly::to_string(System::get_variable_name_list(), inv).c_str());
}

template <class Engine>
void run(Kind k, bool print) {
  // The run's settings, with the delay of this analysis.
  Analysis::Settings s = Analysis::settings();
  // s is a copy, so this delay ends with the run: "-intvl+poly" (rank 4), which follows "-eq"
  // (rank 3), still gets the delay of "-w".
  if (k == Kind::Equalities) s.wideningDelay = kEqualityWideningDelay;
  std::printf(driver_line(k), s.wideningDelay);
  if (s.analyzer == Analysis::Analyzer::Serrow) std::fflush(stdout);

  Engine st(instance(k), s);
  st.doIt();

  if (print)
    System::forEachLocation(
        [&](Locs::location& l) { printInvariant(l, st.getInvariantForLoc(l)); });
  switch (k) {
    case Kind::Polyhedra:
    case Kind::Octagons:
      System::forEachLocation([&](Locs::location& l) {
        if (!l.assert_) return;
        std::printf(" Assertion satisfied at location %s ? --> ", l.name.c_str());
        std::fputs(st.checkTargetForLoc(l) ? "YES.\n" : "NO. \n", stdout);
      });
      break;
    case Kind::Intervals:
      // This happens whether or not print is set; the unprinted interval run before "-intvl+poly"
      // is made for this effect.
      System::forEachLocation(
          [&](Locs::location& l) { Locs::strengthen_invariant(l, st.getInvariantForLoc(l)); });
      break;
    case Kind::Equalities:
      break;
  }
}

}  // namespace

void analysis(Kind k, bool print) {
  if (Analysis::settings().analyzer == Analysis::Analyzer::Serrow)
    run<Analysis::Interference::AbstractInterpretation>(k, print);
  else
    run<Analysis::Worklist::AbstractInterpretation>(k, print);
}

void run_analyses(const analyses_asked& asked) {
  for (std::size_t r = 0; r < kAnalysisCount; ++r)
    for (std::size_t i = 0; i < kAnalysisCount; ++i) {
      // asked is indexed by table position, not by rank: "-poly" at position 3 has rank 2 and so
      // runs before "-eq" at position 2 with rank 3.
      const analysis_row& a = kAnalyses[i];
      if (!asked[i] || a.rank != static_cast<int>(r)) continue;
      if (a.after_intervals) analysis(Kind::Intervals, false);
      analysis(a.kind, true);
    }
}

}  // namespace PplAbstractDomain

#include "analyzers/analysis_drivers.hpp"

#include <cstdio>

#include "analyzers/interference_analysis.hpp"
#include "analyzers/ppl_abstract_domain.hpp"
#include "analyzers/system.hpp"
#include "analyzers/worklist_analysis.hpp"

namespace PplAbstractDomain {

namespace {

enum class driver { polyhedra, intervals, octagons, equalities };

constexpr int kEqualityWideningDelay = 100000;

const char* driver_line(driver d) {
  const bool serrow = Analysis::settings().analyzer == Analysis::Analyzer::Serrow;
  switch (d) {
    case driver::polyhedra:
      return serrow ? "--> Widening delay for polyhedral analysis is: %d \n"
                    : " \t --> Widening delay for polyhedral analysis is: %d \n";
    case driver::intervals:
      return serrow ? " --> Starting interval analysis with widening delay: %d \n"
                    : "\t --> Starting interval analysis with widening delay: %d \n";
    case driver::octagons:
      return serrow ? " --> Widening delay for octagon analysis is: %d \n"
                    : " \t --> Widening delay for octagon analysis is: %d \n";
    case driver::equalities:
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
void run(AD& dom, driver which, bool print) {
  const int kept = Analysis::settings().wideningDelay;
  if (which == driver::equalities) Analysis::settings().wideningDelay = kEqualityWideningDelay;
  std::printf(driver_line(which), Analysis::settings().wideningDelay);
  if (Analysis::settings().analyzer == Analysis::Analyzer::Serrow) std::fflush(stdout);

  Engine st(dom);
  st.doIt();
  if (which == driver::equalities) Analysis::settings().wideningDelay = kept;

  if (print)
    System::forEachLocation(
        [&](Locs::location& l) { printInvariant(l, st.getInvariantForLoc(l)); });
  switch (which) {
    case driver::polyhedra:
    case driver::octagons:
      System::forEachLocation([&](Locs::location& l) {
        if (!l.assert_) return;
        std::printf(" Assertion satisfied at location %s ? --> ", l.name.c_str());
        std::fputs(st.checkTargetForLoc(l) ? "YES.\n" : "NO. \n", stdout);
      });
      break;
    case driver::intervals:
      System::forEachLocation(
          [&](Locs::location& l) { Locs::strengthen_invariant(l, st.getInvariantForLoc(l)); });
      break;
    case driver::equalities:
      break;
  }
}

void run(AD& dom, driver which, bool print) {
  if (Analysis::settings().analyzer == Analysis::Analyzer::Serrow)
    run<Analysis::Interference::AbstractInterpretation>(dom, which, print);
  else
    run<Analysis::Worklist::AbstractInterpretation>(dom, which, print);
}

}  // namespace

void polyhedralAnalysis(bool print) {
  run(polyhedra(), driver::polyhedra, print);
}
void intervalAnalysis(bool print) {
  run(intervals(), driver::intervals, print);
}
void octagonAnalysis(bool print) {
  run(octagons(), driver::octagons, print);
}
void equalityAnalysis(bool print) {
  run(equalities(), driver::equalities, print);
}

}  // namespace PplAbstractDomain

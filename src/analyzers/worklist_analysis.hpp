#pragma once

// pallix's fixpoint engine: chaotic iteration over a first-in first-out
// worklist of locations. A location is taken from the front, its new value
// computed from the current values of its predecessors, and when it changes
// the targets of its outgoing transitions are queued. Each location counts
// its visits: widening starts once a location has been visited more often
// than the widening delay; a narrowing pass then updates every location at
// most four times. One thread, one variable list: no mirror transitions.

#include <deque>
#include <vector>

#include "analyzers/analysis.hpp"

namespace Analysis::Worklist {

class AbstractInterpretation : public engine_base {
 public:
  // Analysis.init: starts the domain, seeds the initial values and queues
  // the locations that have one.
  explicit AbstractInterpretation(PplAbstractDomain::AD& d, const Settings& s = settings());

  // The widening pass and then the narrowing pass, each to an empty
  // worklist.
  void doIt();

  // During narrowing, a location visited more often than this is not
  // updated again.
  int narrowingVisits = 3;

 private:
  enum class phase { widening, narrowing };

  value processLocation(int i);
  void processWorklist(phase p);
  void addLocationToWorklist(int i);
  void addSuccessorsToWorklist(int i);
  void initializeForNarrowing();

  int delay;
  std::deque<int> worklist;
  std::vector<bool> queued_;  // per location: in the worklist
  std::vector<int> visits;    // per location, in the current pass
  std::vector<cached> new_cache_;
};

}  // namespace Analysis::Worklist

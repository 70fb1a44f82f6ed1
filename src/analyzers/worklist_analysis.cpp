#include "analyzers/worklist_analysis.hpp"

#include <algorithm>

namespace Analysis::Worklist {

AbstractInterpretation::AbstractInterpretation(PplAbstractDomain::AD& d, const Settings& s)
    : engine_base(d),
      delay(s.wideningDelay),
      queued_(g_.locations.size(), false),
      visits(g_.locations.size(), 0),
      new_cache_(g_.locations.size()) {
  seed_initial_values([this](int i) { addLocationToWorklist(i); });
}

void AbstractInterpretation::addLocationToWorklist(int i) {
  if (queued_[i]) return;
  queued_[i] = true;
  worklist.push_back(i);
}

void AbstractInterpretation::addSuccessorsToWorklist(int i) {
  for (int e : g_.outgoing[i]) addLocationToWorklist(g_.transitions[e].dst);
}

// The join of i's initial value and its images through its incoming
// transitions, from the current values; reused while no predecessor changed.
value AbstractInterpretation::processLocation(int i) {
  cached& c = new_cache_[i];
  if (c.fresh(newest_source(i))) return c.v;
  c.v = join_incoming(i);
  c.at = ++clock;
  return c.v;
}

// One visit. Widening: a new value not included in the old one is stored,
// widened once the location has been visited more than `delay` times (the
// stored values grow: the domain operations are monotone and widening
// includes both its arguments). Narrowing: the first four visits store a
// new value that the old one does not include (narrowing starts at a
// post-fixpoint, so values shrink). A store queues the successors.
void AbstractInterpretation::processWorklist(phase p) {
  if (worklist.empty()) return;
  const int i = worklist.front();
  worklist.pop_front();
  queued_[i] = false;
  const int k = visits[i]++;
  // A visit past the narrowing limit changes nothing, so its new value is
  // not needed.
  if (p == phase::narrowing && k > narrowingVisits) return;
  const value& old = value_at(i);
  const value nw = processLocation(i);
  if (p == phase::widening) {
    if (same(nw, old) || d_.leq(nw, old)) return;
    value v = g_.locations[i]->widen && k > delay ? d_.widen(old, nw) : nw;
    replaceAbstractValueAtLoc(i, std::move(v));
  } else {
    if (same(nw, old) || d_.leq(old, nw)) return;
    replaceAbstractValueAtLoc(i, d_.narrow(old, nw));
  }
  addSuccessorsToWorklist(i);
}

void AbstractInterpretation::initializeForNarrowing() {
  for (int i = 0; i < g_.size(); ++i) addLocationToWorklist(i);
  std::fill(visits.begin(), visits.end(), 0);
}

void AbstractInterpretation::doIt() {
  for (int i = 0; i < g_.size(); ++i) addLocationToWorklist(i);
  while (!worklist.empty()) processWorklist(phase::widening);
  initializeForNarrowing();
  while (!worklist.empty()) processWorklist(phase::narrowing);
}

}  // namespace Analysis::Worklist

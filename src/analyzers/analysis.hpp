#pragma once

// The settings of the analyses, and what both fixpoint engines share: the
// transition system read once into a form the loops walk without lookups,
// and the bookkeeping that lets an engine reuse a domain result whose
// inputs have not changed.
//
// An engine computes with the domain values of one domain instance
// (PplAbstractDomain::AD). Values are immutable handles, so a result
// computed from given values stays valid as long as those values are the
// current ones; the engines stamp every value they store and remember, with
// each cached result, the stamps it was computed from.

#include <cstdint>
#include <optional>
#include <vector>

#include "analyzers/cpoly.hpp"
#include "analyzers/locs.hpp"
#include "analyzers/ppl_abstract_domain.hpp"
#include "analyzers/ppl_utils.hpp"
#include "analyzers/trs.hpp"

namespace Analysis {

// Which analyzer runs: it selects the engine the drivers run and their texts.
enum class Analyzer {
  Serrow,  // every location updated in each pass, with interference
  Pallix,  // first-in first-out worklist
};

// The settings of a run, from the command line.
struct Settings {
  // Widening starts once the iteration (serrow) or the visits of a location
  // (pallix) exceed it. Set by "-w"; the equality analysis runs with 100000.
  int wideningDelay = 2;
  // serrow's modes ("-lazy", "-interf-only", "-eager+"); all off: eager.
  bool lazyMode = false;
  bool interferenceOnly = false;
  bool eagerPlus = false;
  Analyzer analyzer = Analyzer::Serrow;

  void reset() { *this = Settings{}; }
};
Settings& settings();

using value = PplAbstractDomain::value;

// The same handle (the same domain element), which is cheaper to test than
// equality. Both must be set.
inline bool same(const value& a, const value& b) {
  return &a.get() == &b.get();
}

// A transition as the loops use it.
struct edge {
  const Trs::transition* t = nullptr;
  int src = 0;  // index of the source location in graph::locations
  int dst = 0;  // index of the target location
};

// The system's locations and transitions in ascending identifier order, with
// the links the engines follow. Built once per analysis; the tables do not
// change while an analysis runs.
struct graph {
  std::vector<Locs::location*> locations;
  std::vector<edge> transitions;
  // Per location, indices into transitions: the incoming transitions in the
  // order of the location's incoming list, and the outgoing ones in the
  // order of its outgoing list.
  std::vector<std::vector<int>> incoming;
  std::vector<std::vector<int>> outgoing;
  // Per location, its invariant in constraint form, converted once.
  std::vector<std::optional<PplUtils::constraint_array>> invariant;

  graph();  // from System's tables
  int size() const { return static_cast<int>(locations.size()); }
  // The index of the location with that identifier; -1 when it has none.
  int index_of(int location_id) const;
};

// Stamps order the stores of an engine: every stored value gets a new one.
using stamp = std::uint64_t;

// A domain result with the stamp it was computed at (taken from the
// engine's clock after every input was stored); fresh while no input has a
// newer stamp.
struct cached {
  stamp at = 0;  // 0: nothing cached
  value v;
  bool fresh(stamp input) const { return at != 0 && input < at; }
};

// What both engines hold and do alike: the domain instance, the system's
// graph, the initial and current value of every location with their stamps,
// the images through the incoming transitions, and the queries the drivers
// make once the fixpoint is computed. Constructing it starts the domain
// (domain_init over System::num_variables()).
class engine_base {
 public:
  engine_base(const engine_base&) = delete;
  engine_base& operator=(const engine_base&) = delete;

  // The value of l; bottom when it has none.
  value getAbstractElementForLoc(const Locs::location& l) const;
  // That value as a conjunction.
  Cpoly::cpoly getInvariantForLoc(const Locs::location& l) const;
  // True without an assertion; else whether every state of the value of l
  // satisfies the assertion (decided exactly, whatever the domain).
  bool checkTargetForLoc(const Locs::location& l) const;

 protected:
  explicit engine_base(PplAbstractDomain::AD& d);

  // initValues and values of every location whose initial condition is not
  // FALSE: the abstraction of that condition. Calls f(i) for each of them,
  // in ascending identifier order.
  template <class F>
  void seed_initial_values(F f) {
    for (int i = 0; i < g_.size(); ++i) {
      const Locs::location& l = *g_.locations[i];
      if (Cpoly::is_empty(l.init)) continue;
      initValues[i] = d_.abstract(l.init);
      values[i] = initValues[i];
      f(i);
    }
  }

  const value& value_at(int i) const { return values[i].valid() ? values[i] : bot_; }
  void replaceAbstractValueAtLoc(int i, value v);
  // Every value unset (bottom), with new stamps.
  void clear_values();

  // The newest stamp among the sources of i's incoming transitions.
  stamp newest_source(int i) const;
  // The join of i's initial value (bottom when it has none) and the images
  // through its incoming transitions in the order of its incoming list,
  // folded from the left. An image is bottom when the source's value is,
  // else the source's value put through the transition and met with i's
  // invariant when it has one; images whose source has not changed since
  // they were computed are reused.
  value join_incoming(int i);
  // i's initial value (bottom when it has none) and, after it, the images
  // that join_incoming joins, in its order.
  const value& initial_or_bottom(int i) const {
    return initValues[i].valid() ? initValues[i] : bot_;
  }
  std::vector<const value*> incoming_images(int i);

  PplAbstractDomain::AD& d_;
  graph g_;
  value bot_;
  std::vector<value> initValues;  // unset: the initial condition is FALSE
  std::vector<value> values;      // unset: bottom
  std::vector<stamp> stamps;      // of values
  stamp clock = 1;

 private:
  const value& image(int edge_index);
  std::vector<cached> images_;  // per transition
};

}  // namespace Analysis

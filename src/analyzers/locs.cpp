/*
 * Creates locations and updates them in place, holding transitions by identifier only. Each add
 * call changes one list of one location, so linking a transition takes a call on its source and
 * another on its target.
 */
#include "analyzers/locs.hpp"

#include "support/join.hpp"
#include "support/module_state.hpp"

namespace Locs {

namespace {
// The identifier of the next location: one count over every problem file of
// the run.
struct Counter {
  int next_id = 0;
};
Counter counter;
const ModuleState::Registration registered{reset_counter};

std::string text_or_true(const std::vector<std::string>& names,
                         const std::optional<Cpoly::cpoly>& p) {
  return p ? Cpoly::to_string(names, *p) : "TRUE";
}
}  // namespace

// Identifiers follow call order: after a reset, two calls give 0 and 1.
location construct(std::string name, Cpoly::cpoly init, std::optional<Cpoly::cpoly> inv,
                   std::optional<Cpoly::cpoly> assert_) {
  location l;
  l.id = counter.next_id++;
  l.name = std::move(name);
  l.init = std::move(init);
  l.inv = std::move(inv);
  l.assert_ = std::move(assert_);
  return l;
}

void add_outgoing_transition(location& l, int transition_id) {
  // Adding 3, then 5, leaves 5, 3, the order to_string prints.
  l.outgoing.insert(l.outgoing.begin(), transition_id);
}

void add_incoming_transition(location& l, int transition_id) {
  l.incoming.insert(l.incoming.begin(), transition_id);
}

std::string to_string(const std::vector<std::string>& names, const location& l) {
  return Glbdefs::strprintf(
      "Location %s [\n init: (%s) \n inv: (%s) \n assert: (%s) \n incoming: (%s) \n outgoing: "
      "(%s) \n  ]\n",
      l.name.c_str(), Cpoly::to_string(names, l.init).c_str(), text_or_true(names, l.inv).c_str(),
      text_or_true(names, l.assert_).c_str(), join(l.incoming, ", ").c_str(),
      join(l.outgoing, ", ").c_str());
}

// A missing invariant counts as TRUE, so conjoining p leaves p itself.
void strengthen_invariant(location& l, Cpoly::cpoly p) {
  if (l.inv)
    Cpoly::intersect_assign(*l.inv, p);
  else
    l.inv = std::move(p);
}

// Existing locations keep their identifiers, so later ones can repeat them.
void reset_counter() {
  counter = Counter();
}

}  // namespace Locs

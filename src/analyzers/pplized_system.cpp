#include "analyzers/pplized_system.hpp"

#include "analyzers/ppl_abstract_domain.hpp"
#include "analyzers/system.hpp"
#include "analyzers/trs.hpp"

namespace PplizedSystem {

namespace {

struct tables {
  int n = -1;
  Glbdefs::IntHashtbl<domain_form> transitions = Glbdefs::IntHashtbl<domain_form>(100);
  PplUtils::constraint_array locals_preserved;
  std::vector<int> local_dimensions;
};

tables& state() {
  static tables t;
  return t;
}

}  // namespace

void pplizeSystem() {
  tables& s = state();
  s.transitions.clear();
  s.n = System::num_variables();
  const int n = s.n;
  System::forEachTransition([&s, n](const Trs::transition& t) {
    domain_form f;
    f.id = t.id;
    f.guard = PplUtils::to_constraint_system(t.guard);
    f.update = PplUtils::to_constraint_system(t.update);
    f.preserves_all = static_cast<int>(t.preserved.size()) == n;
    s.transitions.insert_or_assign(t.id, std::move(f));
  });
  s.locals_preserved = PplUtils::getPreservedConstraints(n, System::getLocals());
  s.local_dimensions = System::getLocalVarArrayWithPrimed();
}

int num_variables() {
  return state().n;
}

const domain_form& getTransition(const Trs::transition& t) {
  const tables& s = state();
  const auto it = s.transitions.find(t.id);
  if (it == s.transitions.end())
    throw PplAbstractDomain::Internal_error(
        Glbdefs::strprintf("transition %d has no domain form", t.id));
  return it->second;
}

const PplUtils::constraint_array& getLocalsPreserved() {
  return state().locals_preserved;
}

const std::vector<int>& getLocalDimensions() {
  return state().local_dimensions;
}

void clear() {
  state() = tables();
}

}  // namespace PplizedSystem

#include "analyzers/pplized_system.hpp"

#include <utility>
#include <vector>

#include "analyzers/ppl_abstract_domain.hpp"
#include "analyzers/system.hpp"
#include "analyzers/trs.hpp"
#include "support/module_state.hpp"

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

// The image form of t's update over n variables (see domain_form).
void image_form(int n, const Trs::transition& t, domain_form& f) {
  for (int v : Cpoly::collectPrimedVariables(n, t.update))
    if (!t.preserved.count(v)) f.modified.push_back(v);
  std::vector<int> primed_to(n);
  for (int v = 0; v < n; ++v) primed_to[v] = v;  // preserved: the variable itself
  for (size_t j = 0; j < f.modified.size(); ++j) primed_to[f.modified[j]] = n + static_cast<int>(j);
  for (int v = 0; v < n; ++v)
    if (!t.preserved.count(v) && primed_to[v] == v) f.havoc.push_back(v);
  const int dim = n + static_cast<int>(f.modified.size());
  if (Cpoly::is_empty(t.update)) {
    f.image = PplUtils::to_constraint_system(Cpoly::empty_poly(dim));
    return;
  }
  // Conjoined oldest first, so the renamed list keeps the order of t's.
  Cpoly::cpoly c = Cpoly::universal_poly(dim);
  for (auto it = t.update.constraints.rbegin(); it != t.update.constraints.rend(); ++it) {
    const Linexp::linexp e = Linexp::transform(
        [n, &primed_to](int v, const Coeff::coeff& k) {
          // Beyond 2n: left as it is, for the domains to reject.
          return std::make_pair(v < n || v >= 2 * n ? v : primed_to[v - n], k);
        },
        Cpoly::expression(*it));
    Cpoly::add_constraint(c, Cpoly::is_inequality(*it) ? Cpoly::lin_constraint{Cpoly::LeqZero{e}}
                                                       : Cpoly::lin_constraint{Cpoly::EqZero{e}});
  }
  f.image = PplUtils::to_constraint_system(c);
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
    image_form(n, t, f);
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

const ModuleState::Registration registered{clear};

}  // namespace PplizedSystem

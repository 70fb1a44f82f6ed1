#include "analyzers/pplized_system.hpp"

#include <utility>
#include <vector>

#include "analyzers/ppl_internal.hpp"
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

// The image form of f as assignments (see domain_form::assigned): k
// equalities, each with exactly one new dimension n + j, which no other
// equality has, so modified[j] := -(the rest) / (its coefficient). They are
// ordered so that an assignment comes before those of the variables it
// reads; a cycle (a swap, say) has no such order.
std::shared_ptr<const assignments> assignments_of(int n, const domain_form& f) {
  const PplUtils::constraint_array::rep& img = f.image.get();
  const size_t k = f.modified.size();
  if (img.is_false || k == 0 || img.count != k) return nullptr;
  std::vector<assignments::one> by_new(
      k, {PPL::Variable(0), PPL::Linear_Expression(), PPL::Coefficient(0)});
  std::vector<bool> seen(k, false);
  for (const PPL::Constraint_System* cs : {&img.intervals, &img.others})
    for (const PPL::Constraint& c : *cs) {
      if (!c.is_equality()) return nullptr;
      PPL::Linear_Expression rest(c.inhomogeneous_term());
      int primed = -1;
      PPL::Coefficient coeff;
      const auto expr = c.expression();
      for (auto it = expr.begin(); it != expr.end(); ++it) {
        const int d = static_cast<int>(it.variable().id());
        if (d < n) {
          PPL::add_mul_assign(rest, *it, it.variable());
        } else {
          if (primed >= 0) return nullptr;
          primed = d - n;
          coeff = *it;
        }
      }
      if (primed < 0 || static_cast<size_t>(primed) >= k || seen[primed]) return nullptr;
      seen[primed] = true;
      // coeff * x' + rest = 0
      if (coeff > 0) {
        rest = -rest;
      } else {
        coeff = -coeff;
      }
      by_new[primed] = {PPL::Variable(static_cast<PPL::dimension_type>(f.modified[primed])),
                        std::move(rest), coeff};
    }
  // j must come before every i whose old value it reads.
  std::vector<std::vector<size_t>> after(k);
  std::vector<int> pending(k, 0);
  for (size_t j = 0; j < k; ++j)
    for (size_t i = 0; i < k; ++i)
      if (i != j && by_new[j].expr.coefficient(by_new[i].var) != 0) {
        after[j].push_back(i);
        ++pending[i];
      }
  auto r = std::make_shared<assignments>();
  std::vector<size_t> ready;
  for (size_t j = 0; j < k; ++j)
    if (pending[j] == 0) ready.push_back(j);
  while (!ready.empty()) {
    const size_t j = ready.back();
    ready.pop_back();
    r->in_order.push_back(by_new[j]);
    for (size_t i : after[j])
      if (--pending[i] == 0) ready.push_back(i);
  }
  if (r->in_order.size() != k) return nullptr;
  return r;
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
    f.assigned = assignments_of(n, f);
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
    throw Internal_error(Glbdefs::strprintf("transition %d has no domain form", t.id));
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

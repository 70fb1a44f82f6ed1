/*
 * Builds a record of decision functions that share one back end view and one numeric translator. A
 * formula is turned into query text and run; validity is asked as unsatisfiability of the
 * negation, and implications and equivalences are built as formulas and passed to is_valid. The
 * widenings instead test one literal per run. The functions are assigned in dependency order,
 * since later ones copy earlier ones.
 */
#include "solvers/num_solver.hpp"

#include <memory>

#include "solvers/backend_solvers.hpp"

namespace NumSolver {

namespace N = NumExpression;

namespace {

struct context {
  BackendSolvers::backend_view b;
  BackendSolvers::num_translator t;
};

N::int_formula negation(const N::int_formula& f) {
  return {N::Not{f}};
}
N::int_formula implication(const N::int_formula& a, const N::int_formula& b) {
  return {N::Implies{a, b}};
}
N::int_formula equivalence(const N::int_formula& a, const N::int_formula& b) {
  return {N::Iff{a, b}};
}

// The variables of the literals, in ascending order.
std::vector<N::int_variable> variables_of(const std::vector<N::int_literal>& ls) {
  N::IntVarSet vs;
  for (const auto& l : ls) vs.merge(N::var_set_from_int_literal(l));
  return {vs.begin(), vs.end()};
}

// The literals of la that b implies: one run per literal.
std::vector<N::int_literal> implied_literals(const context& c,
                                             const std::vector<N::int_variable>& vs,
                                             const N::int_formula& b,
                                             const std::vector<N::int_literal>& la) {
  std::vector<N::int_literal> kept;
  // Only an unsat answer keeps a literal, in the order of la. With b as x = 3 and la as x > 0, x >
  // 5, two runs are made and x > 0 is left.
  for (const auto& l : la)
    if (c.b.unsat(c.t.standard_widening(vs, b, l))) kept.push_back(l);
  return kept;
}

}  // namespace

num_solver Make(const BackendSolvers::backend_solver& backend) {
  // Each function that runs queries itself holds a share of this context, so it outlives this call
  // and lasts as long as any copy of those functions.
  auto c = std::make_shared<const context>(
      context{BackendSolvers::backend_view(backend), BackendSolvers::num_of(backend)});
  num_solver s;
  s.is_sat = [c](const N::int_formula& f) { return c->b.sat(c->t.int_formula_to_str(f)); };
  s.is_valid = [c](const N::int_formula& f) {
    return !c->b.sat(c->t.int_formula_to_str(negation(f)));
  };
  s.valid_each = [c](const std::vector<N::int_formula>& fs,
                     const std::function<void(std::size_t, bool)>& answer) {
    auto query = [&](std::size_t i) { return c->t.int_formula_to_str(negation(fs[i])); };
    c->b.sat_each(fs.size(), query, [&](std::size_t i, bool sat) { answer(i, !sat); });
  };
  s.is_valid_plus_info = [c, is_valid = s.is_valid](const N::int_formula& f) {
    // The counter belongs to the back end, so this also discards the count of other records over
    // it.
    c->b.reset_calls();
    // The verdict gets its own statement because the arguments of make_pair have no fixed order:
    // the count could otherwise be read before the run.
    const bool valid = is_valid(f);
    return std::make_pair(valid, c->b.calls_count());
  };
  s.is_sat_with_lines = [c](int n, const N::int_formula& f) {
    return c->b.sat(c->t.int_formula_with_lines_to_str(f, n));
  };
  s.is_valid_with_lines = [c](int n, const N::int_formula& f) {
    return !c->b.sat(c->t.int_formula_with_lines_to_str(negation(f), n));
  };
  s.is_valid_with_lines_plus_info = [c, is_valid = s.is_valid_with_lines](int n,
                                                                          const N::int_formula& f) {
    c->b.reset_calls();
    const bool valid = is_valid(n, f);
    return std::make_pair(valid, c->b.calls_count());
  };
  // A copy is captured below, since a reference to the local record would dangle once Make
  // returns.
  const auto is_valid = s.is_valid;
  s.int_implies = [is_valid](const N::int_formula& a, const N::int_formula& b) {
    return is_valid(implication(a, b));
  };
  s.int_equivalent = [is_valid](const N::int_formula& a, const N::int_formula& b) {
    return is_valid(equivalence(a, b));
  };
  // The operands are swapped: with a as x > 0 and b as x > 5 this is true, while int_implies(a, b)
  // is false.
  s.compare_int_formulas = [is_valid](const N::int_formula& a, const N::int_formula& b) {
    return is_valid(implication(b, a));
  };
  // Copies the function as it stands now, so int_equivalent must already be assigned; an empty one
  // would throw when called.
  s.compare_eq_int_formulas = s.int_equivalent;
  s.implies = [is_valid](const Expression::formula& a, const Expression::formula& b) {
    const N::int_formula ia = N::formula_to_int_formula(a);
    const N::int_formula ib = N::formula_to_int_formula(b);
    return is_valid(implication(ia, ib));
  };
  s.equivalent = [is_valid](const Expression::formula& a, const Expression::formula& b) {
    const N::int_formula ia = N::formula_to_int_formula(a);
    const N::int_formula ib = N::formula_to_int_formula(b);
    return is_valid(equivalence(ia, ib));
  };
  s.compare_formulas = [implies = s.implies](const Expression::formula& a,
                                             const Expression::formula& b) {
    return implies(b, a);
  };
  s.compare_eq_formulas = s.equivalent;
  s.standard_widening = [c](const N::int_formula& a, const N::int_formula& b) {
    const std::vector<N::int_literal> la = N::formula_to_conj_literals(a);
    N::IntVarSet vs = N::var_set_from_int_formula(b);
    vs.merge(N::var_set_from_int_formula(a));
    // The variables of both formulas go into every query, as a literal of a may use one that b
    // lacks.
    const std::vector<N::int_variable> vars(vs.begin(), vs.end());
    return N::list_literals_to_formula(implied_literals(*c, vars, b, la));
  };
  s.standard_widening_conj = [c](const std::vector<N::int_literal>& la,
                                 const std::vector<N::int_literal>& lb) {
    std::vector<N::int_literal> all = la;
    all.insert(all.end(), lb.begin(), lb.end());
    return implied_literals(*c, variables_of(all), N::list_literals_to_formula(lb), la);
  };
  return s;
}

num_solver choose(const std::string& name) {
  // The record carries no back end name, so a caller cannot tell from it that the default was
  // taken.
  if (auto b = BackendSolvers::lookup(BackendSolvers::num_backends(), name)) return Make(*b);
  return Make(BackendSolvers::defaultNum());
}

}  // namespace NumSolver

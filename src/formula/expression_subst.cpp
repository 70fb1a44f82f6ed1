// Thread parameters of procedure-local variables and substitutions of
// thread identifiers.

#include "formula/expression.hpp"

#include "formula/traversal.hpp"
#include "formula/vorn_lib.hpp"
#include "support/std_errors.hpp"

namespace Expression {

namespace {

// ---------------------------------------------------------------------------
// The two rewritings of threads, as policies of the generic rebuild.

// Parametrisation: every variable occurrence, thread variables included,
// takes the parameter the rule gives it; PC and PCRange take the rule's
// thread for no variable; indices and PCUpdate stay.
struct Parametrise : traversal::Rewrite<Parametrise> {
  // Held by reference, so the rewriter must not outlive the rule it was built from.
  const param_rule& rule;

  explicit Parametrise(const param_rule& r) : rule(r) {}

  using Rewrite::operator();
  // The rule sees the variable with its present parameter, and its answer replaces that parameter
  // outright. A nullopt answer therefore clears a parameter that was there before.
  variable operator()(const variable& v) const { return set_var_th(v, rule(v)); }
  tid index(const tid& t) const { return t; }

  // The atom's old thread is not consulted: whatever the rule answers for no variable takes its
  // place, and nullopt leaves the atom without a thread.
  PC on(const PC& x) const { return PC{x.pos, rule(std::nullopt), x.primed}; }
  PCUpdate on(const PCUpdate& x) const { return x; }
  PCRange on(const PCRange& x) const { return PCRange{x.lo, x.hi, rule(std::nullopt), x.primed}; }
};

// Substitution: see subst_tid_th for the lookup. The threads of the
// program-counter atoms are thread positions like any other.
struct Substitute : traversal::Rewrite<Substitute> {
  const tid_subst& s;

  explicit Substitute(const tid_subst& sub) : s(sub) {}

  using Rewrite::operator();
  // The whole identifier is compared before its parts, and the first matching pair ends the
  // search. The replacement is returned without another lookup, so all pairs act at once: with i
  // to j and j to k, an i becomes j and not k, and a swap of i and j needs no fresh name.
  tid operator()(const tid& t) const {
    for (const auto& [from, to] : s)
      if (from == t) return to;
    // No pair matches the identifier as a whole, so its components are rewritten instead.
    return traversal::rebuild(*this, t);
  }
  // Only the thread parameter is rewritten, through the lookup above. A variable without one has
  // nothing to replace and must not gain one here.
  variable operator()(const variable& v) const {
    if (!v.th) return v;
    return set_var_th(v, (*this)(*v.th));
  }
  // The index of an array read of any sort but tid, and of an update, stays.
  tid index(const tid& t) const { return t; }

  // A thread variable stands as it is: its own parameter is not looked up.
  VarTh on(const VarTh& x) const { return x; }
  // Here the index goes through the lookup directly and not through the index hook, which would
  // leave it unchanged.
  ThidArrayRd on(const ThidArrayRd& x) const { return ThidArrayRd{(*this)(*x.a), (*this)(*x.t)}; }
};

template <class T>
T parametrise(const param_rule& rule, const T& x) {
  // The temporary rewriter lasts until the call has returned its result, so its reference to the
  // rule stays valid throughout.
  return Parametrise{rule}(x);
}

template <class T>
T substitute(const tid_subst& s, const T& x) {
  return Substitute{s}(x);
}

// The closure keeps its own copy of th, so the rule does not depend on the caller's argument once
// this function has returned.
param_rule local_only(const std::optional<tid>& th) {
  return [th](const std::optional<variable>& v) { return param_local_only(th, v); };
}

}  // namespace

// ---------------------------------------------------------------------------
// Thread parameters

std::optional<tid> param_local_only(const std::optional<tid>& th,
                                    const std::optional<variable>& v) {
  // No variable stands for a program counter, which takes th just as a local variable does. Other
  // variables get nullopt, which removes a parameter they already carry.
  if (!v || is_local_var(*v)) return th;
  return std::nullopt;
}

formula param(const std::optional<tid>& th, const formula& f) {
  return param_formula(local_only(th), f);
}
term param_term(const std::optional<tid>& th, const term& t) {
  return param_a_term(local_only(th), t);
}
expr param_expr(const std::optional<tid>& th, const expr& e) {
  return param_expr_aux(local_only(th), e);
}
cell param_cell(const std::optional<tid>& th, const cell& c) {
  return param_cell_aux(local_only(th), c);
}
elem param_elem(const std::optional<tid>& th, const elem& e) {
  return param_elem_aux(local_only(th), e);
}
addr param_addr(const std::optional<tid>& th, const addr& a) {
  return param_addr_aux(local_only(th), a);
}
tid param_th(const std::optional<tid>& th, const tid& t) {
  return param_tid_aux(local_only(th), t);
}
// Gives one variable the result the local-only rule would give it, without a traversal.
variable param_variable(const std::optional<tid>& th, const variable& v) {
  return set_var_th(v, is_local_var(v) ? th : std::nullopt);
}

// These walkers take an arbitrary rule; the functions above call some of them with the local-only
// one.
#define VORN_PARAM_WALKER(NAME, TYPE)             \
  TYPE NAME(const param_rule& r, const TYPE& x) { \
    return parametrise(r, x);                     \
  }

VORN_PARAM_WALKER(param_formula, formula)
VORN_PARAM_WALKER(param_conjunctive_formula, conjunctive_formula)
VORN_PARAM_WALKER(param_literal, literal)
VORN_PARAM_WALKER(param_atom, atom)
VORN_PARAM_WALKER(param_eq, eq)
VORN_PARAM_WALKER(param_ineq, diseq)
VORN_PARAM_WALKER(param_a_term, term)
VORN_PARAM_WALKER(param_expr_aux, expr)
VORN_PARAM_WALKER(param_arrays, arrays)
VORN_PARAM_WALKER(param_tid_aux, tid)
VORN_PARAM_WALKER(param_elem_aux, elem)
VORN_PARAM_WALKER(param_addr_aux, addr)
VORN_PARAM_WALKER(param_cell_aux, cell)
VORN_PARAM_WALKER(param_set, set)
VORN_PARAM_WALKER(param_setth, setth)
VORN_PARAM_WALKER(param_setint, setint)
VORN_PARAM_WALKER(param_setelem, setelem)
VORN_PARAM_WALKER(param_path, path)
VORN_PARAM_WALKER(param_mem, mem)
VORN_PARAM_WALKER(param_int, integer)

#undef VORN_PARAM_WALKER

// ---------------------------------------------------------------------------
// Substitutions

tid_subst new_tid_subst(const std::vector<std::pair<tid, tid>>& pairs) {
  // Order and duplicates are kept. Since the lookup stops at the first match, the earlier of two
  // pairs with the same source wins.
  return pairs;
}

std::vector<tid_subst> new_multiple_tid_subst(const std::vector<tid>& ths,
                                              const std::vector<std::vector<tid>>& thss) {
  // The fill below indexes each row by the positions of ths, so a shorter row would be read past
  // its end.
  for (const auto& xs : thss) VORN_ASSERT(xs.size() == ths.size());
  std::vector<tid_subst> r;
  r.reserve(thss.size());
  // Rows are taken last to first, so the result is in reverse order: for ths [i, j] and rows [a,
  // b], [c, d], the substitution to c and d comes before the one to a and b.
  for (auto it = thss.rbegin(); it != thss.rend(); ++it) {
    tid_subst s;
    s.reserve(ths.size());
    for (std::size_t i = 0; i < ths.size(); ++i) s.emplace_back(ths[i], (*it)[i]);
    r.push_back(std::move(s));
  }
  return r;
}

std::vector<tid_subst> new_comb_subst(const std::vector<tid>& domain,
                                      const std::vector<tid>& range) {
  std::vector<tid_subst> r;
  // With nothing to map to, the result is an empty list, not a list holding an empty substitution.
  if (range.empty()) return r;
  const int n = static_cast<int>(domain.size());
  for (const std::vector<tid>& xs : VornLib::choose_range(domain, 1, n)) {
    for (const std::vector<tid>& ys : VornLib::comb(range, static_cast<int>(xs.size()))) {
      tid_subst s;
      s.reserve(xs.size());
      // Source and target are paired by position, so each ys needs at least as many entries as xs.
      for (std::size_t i = 0; i < xs.size(); ++i) s.emplace_back(xs[i], ys[i]);
      r.push_back(std::move(s));
    }
  }
  return r;
}

// Sources that occur in several pairs are merged by the set, so it can be smaller than s.
ThreadSet subst_domain(const tid_subst& s) {
  ThreadSet r;
  for (const auto& [from, to] : s) r.insert(from);
  return r;
}

ThreadSet subst_codomain(const tid_subst& s) {
  ThreadSet r;
  for (const auto& [from, to] : s) r.insert(to);
  return r;
}

namespace {

bool member(const tid& t, const std::vector<tid>& l) {
  for (const tid& x : l)
    if (x == t) return true;
  return false;
}

}  // namespace

// Checks that no source lies outside l; members of l without a pair are accepted, and an empty
// substitution passes.
bool subst_domain_in(const std::vector<tid>& l, const tid_subst& s) {
  for (const auto& [from, to] : s)
    if (!member(from, l)) return false;
  return true;
}

bool subst_codomain_in(const std::vector<tid>& l, const tid_subst& s) {
  for (const auto& [from, to] : s)
    if (!member(to, l)) return false;
  return true;
}

// The converse check: each member of l needs a pair, while sources outside l are accepted. An
// empty l passes.
bool subst_full_assign(const std::vector<tid>& l, const tid_subst& s) {
  const ThreadSet d = subst_domain(s);
  for (const tid& t : l)
    if (!d.contains(t)) return false;
  return true;
}

std::string subst_to_str(const tid_subst& s) {
  return "{" +
         VornLib::print_list(
             [](const std::pair<tid, tid>& p) {
               // The target is printed first, so a pair from i to j reads j<-i.
               return tid_to_str(p.second) + "<-" + tid_to_str(p.first);
             },
             s) +
         "}";
}

formula subst_tid(const tid_subst& s, const formula& f) {
  return substitute(s, f);
}

#define VORN_SUBST_WALKER(NAME, TYPE)            \
  TYPE NAME(const tid_subst& s, const TYPE& x) { \
    return substitute(s, x);                     \
  }

VORN_SUBST_WALKER(subst_tid_conjunctive_formula, conjunctive_formula)
VORN_SUBST_WALKER(subst_tid_literal, literal)
VORN_SUBST_WALKER(subst_tid_atom, atom)
VORN_SUBST_WALKER(subst_tid_eq, eq)
VORN_SUBST_WALKER(subst_tid_ineq, diseq)
VORN_SUBST_WALKER(subst_tid_term, term)
VORN_SUBST_WALKER(subst_tid_expr, expr)
VORN_SUBST_WALKER(subst_tid_array, arrays)
VORN_SUBST_WALKER(subst_tid_th, tid)
VORN_SUBST_WALKER(subst_tid_elem, elem)
VORN_SUBST_WALKER(subst_tid_addr, addr)
VORN_SUBST_WALKER(subst_tid_cell, cell)
VORN_SUBST_WALKER(subst_tid_set, set)
VORN_SUBST_WALKER(subst_tid_setth, setth)
VORN_SUBST_WALKER(subst_tid_setint, setint)
VORN_SUBST_WALKER(subst_tid_setelem, setelem)
VORN_SUBST_WALKER(subst_tid_path, path)
VORN_SUBST_WALKER(subst_tid_mem, mem)
VORN_SUBST_WALKER(subst_tid_int, integer)

#undef VORN_SUBST_WALKER

}  // namespace Expression

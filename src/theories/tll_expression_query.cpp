// List-and-lock formulas: variable sets, term sets, sorts of terms and
// flatness.

#include "formula/traversal.hpp"
#include "theories/tll_expression.hpp"

namespace TllExpression {

// ---------------------------------------------------------------------------
// Variable sets

namespace {

// Every variable occurrence, with the variable of its thread parameter when
// that is a VarTh. A parameter is not walked further.
struct Vars : traversal::Walk<Vars> {
  // Filled during the walk and moved out by vars_of, which uses a new walker for each call so that
  // no results carry over.
  VariableSet out;
  using Walk::operator();
  // Declaring this overload would hide those of Walk, hence the using line above. The variable
  // goes in with its th part intact, and a VarTh parameter adds its own variable as a second
  // entry.
  void operator()(const variable& v) {
    out.insert(v);
    if (v.th)
      if (const auto* k = std::get_if<VarTh>(&v.th->v)) out.insert(*k->v);
  }
};

template <class T>
VariableSet vars_of(const T& x) {
  Vars w;
  w(x);
  // A member of a local object is not moved implicitly on return, so the explicit move avoids
  // copying the set.
  return std::move(w.out);
}

}  // namespace

VariableSet get_varset_from_formula(const formula& f) {
  return vars_of(f);
}
VariableSet get_varset_from_conj(const conjunctive_formula& c) {
  return vars_of(c);
}
VariableSet get_varset_literal(const literal& l) {
  return vars_of(l);
}
VariableSet get_varset_atom(const atom& a) {
  return vars_of(a);
}
VariableSet get_varset_term(const term& t) {
  return vars_of(t);
}
VariableSet get_varset_tid(const tid& t) {
  return vars_of(t);
}
VariableSet get_varset_elem(const elem& e) {
  return vars_of(e);
}
VariableSet get_varset_addr(const addr& a) {
  return vars_of(a);
}
VariableSet get_varset_cell(const cell& c) {
  return vars_of(c);
}
VariableSet get_varset_set(const set& s) {
  return vars_of(s);
}
VariableSet get_varset_setth(const setth& s) {
  return vars_of(s);
}
VariableSet get_varset_setelem(const setelem& s) {
  return vars_of(s);
}
VariableSet get_varset_path(const path& p) {
  return vars_of(p);
}
VariableSet get_varset_mem(const mem& m) {
  return vars_of(m);
}

// Looks only at the thread parameter; v itself is not in the result. The set is empty when there
// is no parameter or when it is not a VarTh.
VariableSet get_varset_from_param(const variable& v) {
  VariableSet r;
  if (v.th)
    if (const auto* k = std::get_if<VarTh>(&v.th->v)) r.insert(*k->v);
  return r;
}

VariableSet operator|(const VariableSet& a, const VariableSet& b) {
  VariableSet r = a;
  r.insert(b.begin(), b.end());
  return r;
}

// Selects by sort and drops the thread parameter, so entries that differ only in th collapse into
// one.
VariableSet varset_of_sort(const VariableSet& vs, sort s) {
  VariableSet r;
  for (const variable& v : vs)
    if (v.sort == s) {
      // Set elements are const, so th is cleared on a copy that is then inserted.
      variable u = v;
      u.th.reset();
      r.insert(std::move(u));
    }
  return r;
}

VariableSet get_varset_of_sort_from_conj(const conjunctive_formula& c, sort s) {
  return varset_of_sort(get_varset_from_conj(c), s);
}

// The list follows the set's ordering, not the order in which variables occur in c, and each
// variable keeps its th part.
std::vector<variable> get_varlist_from_conj(const conjunctive_formula& c) {
  VariableSet vs = get_varset_from_conj(c);
  return {vs.begin(), vs.end()};
}

std::string localize_with_underscore(const std::string& name,
                                     const std::optional<std::string>& proc) {
  // With name x and proc insert the result is insert_x; without a proc it is plain x.
  std::string prefix = proc ? *proc + "_" : "";
  return prefix + name;
}

// Unlike varset_of_sort this returns strings, in the order of vs and with repeats kept. The string
// is built from id and proc alone, so th does not show in it.
std::vector<std::string> varlist_of_sort(const std::vector<variable>& vs, sort s) {
  std::vector<std::string> r;
  for (const variable& v : vs)
    if (v.sort == s) r.push_back(localize_with_underscore(v.id, v.proc));
  return r;
}

std::vector<std::string> get_varlist_of_sort_from_conj(const conjunctive_formula& c, sort s) {
  return varlist_of_sort(get_varlist_from_conj(c), s);
}

// ---------------------------------------------------------------------------
// Term sets

namespace {

// Wraps each argument in the term constructor of its sort, so arguments of different sorts can
// share one set. The visit has no catch-all case, so a new atom kind will not compile until its
// arguments are listed here.
void atom_terms(TermSet& out, const atom& a) {
  auto put = [&](auto wrapped) { out.insert(term{std::move(wrapped)}); };
  // PC and PCRange may lack a thread, in which case they add no term.
  auto opt_tid = [&](const std::optional<tid>& t) {
    if (t) put(TidT{*t});
  };
  std::visit(overloaded{
                 [&](const Append& x) {
                   put(PathT{x.p1});
                   put(PathT{x.p2});
                   put(PathT{x.p3});
                 },
                 [&](const Reach& x) {
                   put(MemT{x.m});
                   put(AddrT{x.a1});
                   put(AddrT{x.a2});
                   put(PathT{x.p});
                 },
                 [&](const OrderList& x) {
                   put(MemT{x.m});
                   put(AddrT{x.a1});
                   put(AddrT{x.a2});
                 },
                 [&](const In& x) {
                   put(AddrT{x.a});
                   put(SetT{x.s});
                 },
                 [&](const SubsetEq& x) {
                   put(SetT{x.x});
                   put(SetT{x.y});
                 },
                 [&](const InTh& x) {
                   put(TidT{x.t});
                   put(SetThT{x.s});
                 },
                 [&](const SubsetEqTh& x) {
                   put(SetThT{x.x});
                   put(SetThT{x.y});
                 },
                 [&](const InElem& x) {
                   put(ElemT{x.e});
                   put(SetElemT{x.s});
                 },
                 [&](const SubsetEqElem& x) {
                   put(SetElemT{x.x});
                   put(SetElemT{x.y});
                 },
                 [&](const LessElem& x) {
                   put(ElemT{x.x});
                   put(ElemT{x.y});
                 },
                 [&](const GreaterElem& x) {
                   put(ElemT{x.x});
                   put(ElemT{x.y});
                 },
                 [&](const Eq& x) {
                   // The sides of an equality are already terms, so they go in as they are,
                   // including a VarT or VarUpdate that no other atom can contribute.
                   out.insert(*x.e.l);
                   out.insert(*x.e.r);
                 },
                 [&](const InEq& x) {
                   out.insert(*x.e.l);
                   out.insert(*x.e.r);
                 },
                 [&](const PC& x) { opt_tid(x.th); },
                 [&](const PCUpdate& x) { put(TidT{x.th}); },
                 [&](const PCRange& x) { opt_tid(x.th); },
             },
             a.v);
}

// The argument terms of every atom reached; terms are not entered.
struct Terms : traversal::Walk<Terms> {
  TermSet out;
  using Walk::operator();
  // Handles the atom without calling back into Walk, which is why the walk stops here and subterms
  // are not collected. For an address nested inside a cell argument, only the cell is recorded.
  void operator()(const atom& a) { atom_terms(out, a); }
};

template <class T>
TermSet terms_of(const T& x) {
  Terms w;
  w(x);
  return std::move(w.out);
}

}  // namespace

TermSet get_termset_from_formula(const formula& f) {
  return terms_of(f);
}
TermSet get_termset_from_conjformula(const conjunctive_formula& c) {
  return terms_of(c);
}
TermSet get_termset_literal(const literal& l) {
  return terms_of(l);
}
TermSet get_termset_atom(const atom& a) {
  return terms_of(a);
}

// Keeps only terms built by a sort's wrapper. A VarUpdate is left out even when its variable has
// sort s, and asking for sort::Unknown always gives an empty set.
TermSet termset_of_sort(const TermSet& ts, sort s) {
  TermSet r;
  for (const term& t : ts) {
    const bool wrapper =
        !std::holds_alternative<VarT>(t.v) && !std::holds_alternative<VarUpdate>(t.v);
    if (wrapper && s != sort::Unknown && get_sort_from_term(t) == s) r.insert(t);
  }
  return r;
}

// ---------------------------------------------------------------------------
// Variable tests and sorts of terms

bool is_set_var(const set& s) {
  return std::holds_alternative<VarSet>(s.v);
}
bool is_elem_var(const elem& e) {
  return std::holds_alternative<VarElem>(e.v);
}
bool is_tid_var(const tid& t) {
  return std::holds_alternative<VarTh>(t.v);
}
bool is_addr_var(const addr& a) {
  return std::holds_alternative<VarAddr>(a.v);
}
bool is_cell_var(const cell& c) {
  return std::holds_alternative<VarCell>(c.v);
}
bool is_setth_var(const setth& s) {
  return std::holds_alternative<VarSetTh>(s.v);
}
bool is_setelem_var(const setelem& s) {
  return std::holds_alternative<VarSetElem>(s.v);
}
bool is_path_var(const path& p) {
  return std::holds_alternative<VarPath>(p.v);
}
bool is_mem_var(const mem& m) {
  return std::holds_alternative<VarMem>(m.v);
}

namespace {
// The variable inside a variable constructor.
bool is_var(const variable&) {
  return true;
}
bool is_var(const set& s) {
  return is_set_var(s);
}
bool is_var(const elem& e) {
  return is_elem_var(e);
}
bool is_var(const tid& t) {
  return is_tid_var(t);
}
bool is_var(const addr& a) {
  return is_addr_var(a);
}
bool is_var(const cell& c) {
  return is_cell_var(c);
}
bool is_var(const setth& s) {
  return is_setth_var(s);
}
bool is_var(const setelem& s) {
  return is_setelem_var(s);
}
bool is_var(const path& p) {
  return is_path_var(p);
}
bool is_var(const mem& m) {
  return is_mem_var(m);
}
// Constructor fields may be boxed, so this looks through the box and picks the overload for the
// content.
template <class T>
bool is_var(const Box<T>& b) {
  return is_var(*b);
}

// Every component of the constructor is its sort's variable.
template <class C>
bool all_vars(const C& c) {
  // The fold over && is true for an empty field list, so a constant without components passes.
  // That is what lets flat accept constants.
  return std::apply([](const auto&... f) { return (is_var(f) && ...); }, c.fields());
}
}  // namespace

// For a wrapper, tests its content: an AddrT around a VarAddr is a variable, an AddrT around any
// other address constructor is not. A VarUpdate never counts as one.
bool is_term_var(const term& t) {
  return std::visit(overloaded{
                        [](const VarT&) { return true; },
                        [](const VarUpdate&) { return false; },
                        [](const auto& w) { return all_vars(w); },
                    },
                    t.v);
}

// A VarT reports Unknown whatever sort its variable carries, while a VarUpdate reports the sort of
// the variable it updates.
sort get_sort_from_term(const term& t) {
  return std::visit(overloaded{
                        [](const VarT&) { return sort::Unknown; },
                        [](const SetT&) { return sort::Set; },
                        [](const ElemT&) { return sort::Elem; },
                        [](const TidT&) { return sort::Thid; },
                        [](const AddrT&) { return sort::Addr; },
                        [](const CellT&) { return sort::Cell; },
                        [](const SetThT&) { return sort::SetTh; },
                        [](const SetElemT&) { return sort::SetElem; },
                        [](const PathT&) { return sort::Path; },
                        [](const MemT&) { return sort::Mem; },
                        [](const VarUpdate& x) { return x.v->sort; },
                    },
                    t.v);
}

// Compares the reported sorts, so two VarT terms always match, both being Unknown, whereas a VarT
// and an AddrT do not.
bool terms_same_type(const term& a, const term& b) {
  return get_sort_from_term(a) == get_sort_from_term(b);
}

// One variable side is enough, and the other may be nested to any depth; flatness is not tested
// here.
bool is_eq_normalized(const term& a, const term& b) {
  return terms_same_type(a, b) && (is_term_var(a) || is_term_var(b));
}

// Stricter than the equality test: both sides must be variables.
bool is_ineq_normalized(const term& a, const term& b) {
  return terms_same_type(a, b) && is_term_var(a) && is_term_var(b);
}

// ---------------------------------------------------------------------------
// Flatness: a constant, a variable, or one constructor over variables.

namespace {
template <class U>
bool flat(const U& u) {
  // Looks one level deep: the outer constructor may be anything, but each of its components must
  // be a variable. A set constructor over two set variables is flat; replace one of them by
  // another constructor and it is not.
  return std::visit([](const auto& c) { return all_vars(c); }, u.v);
}
}  // namespace

bool is_tid_flat(const tid& t) {
  return flat(t);
}
bool is_elem_flat(const elem& e) {
  return flat(e);
}
bool is_addr_flat(const addr& a) {
  return flat(a);
}
bool is_cell_flat(const cell& c) {
  return flat(c);
}
bool is_set_flat(const set& s) {
  return flat(s);
}
bool is_setth_flat(const setth& s) {
  return flat(s);
}
bool is_setelem_flat(const setelem& s) {
  return flat(s);
}
bool is_path_flat(const path& p) {
  return flat(p);
}
bool is_mem_flat(const mem& m) {
  return flat(m);
}

bool is_term_flat(const term& t) {
  return std::visit(overloaded{
                        [](const VarT&) { return true; },
                        [](const VarUpdate&) { return true; },
                        [](const auto& w) {
                          // The lambda takes exactly one argument, so each sort wrapper must have
                          // a single boxed field. The wrapper itself does not count as a level;
                          // flatness is judged on its content.
                          return std::apply([](const auto& x) { return flat(*x); }, w.fields());
                        },
                    },
                    t.v);
}

namespace {
// One side must be a variable and the other flat, in either order. So x = f(y) passes, while f(x)
// = g(y) fails because neither side is a variable. Sorts are not compared.
bool equality_flat(const term& l, const term& r) {
  return (is_term_var(l) && is_term_flat(r)) || (is_term_var(r) && is_term_flat(l));
}
bool disequality_flat(const term& l, const term& r) {
  return is_term_var(l) && is_term_var(r);
}
}  // namespace

// Decides by meaning for equalities and by arguments for the other atoms, where the sign of the
// literal plays no part.
bool is_literal_flat(const literal& l) {
  const bool negated = std::holds_alternative<NegAtom>(l.v);
  // The explicit return type makes the visit yield a reference into l instead of a copy of the
  // atom.
  const atom& a = std::visit([](const auto& x) -> const atom& { return *x.a; }, l.v);
  return std::visit(
      overloaded{
          [&](const Eq& x) {
            return negated ? disequality_flat(*x.e.l, *x.e.r) : equality_flat(*x.e.l, *x.e.r);
          },
          [&](const InEq& x) {
            // Negation swaps the two rules: not (x != f(y)) says x = f(y) and is flat, but x !=
            // f(y) is not, since a disequality needs variables on both sides.
            return negated ? equality_flat(*x.e.l, *x.e.r) : disequality_flat(*x.e.l, *x.e.r);
          },
          [](const PC&) { return true; },
          [](const PCUpdate&) { return true; },
          [](const PCRange&) { return true; },
          [](const auto& x) { return all_vars(x); },
      },
      a.v);
}

}  // namespace TllExpression

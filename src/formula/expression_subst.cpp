// Thread parameters of procedure-local variables and substitutions of
// thread identifiers.

#include "formula/expression.hpp"

#include "formula/component_map.hpp"
#include "formula/vorn_lib.hpp"
#include "support/std_errors.hpp"

namespace Expression {

namespace {

// ---------------------------------------------------------------------------
// One rebuilding map for both rewritings. The policy P decides:
//   at_tid(t, r)        a thread identifier standing in a thread position;
//   var(v, r)           an occurrence of v in any variable constructor but
//                       VarTh, and in BoolVar;
//   var_th(v, r)        an occurrence of v as a thread variable;
//   index(t, r)         the index of a read of a thread-valued array;
//   pc_thread(th, r)    the optional thread of PC and PCRange;
//   pcupd_thread(t, r)  the thread of PCUpdate.
// The index of every other array read and of an array update is kept.
// Every other constructor is rebuilt from its mapped components, lists in
// their order; constants are kept.

template <class P>
struct Rebuild {
  const P& p;

  template <class T>
  T operator()(const Box<T>& b) const {
    return (*this)(*b);
  }

  tid operator()(const tid& t) const { return p.at_tid(t, *this); }

  // The thread identifier rebuilt from its components.
  tid descend(const tid& t) const {
    return std::visit(overloaded{
                          [&](const NoThid&) { return t; },
                          [&](const VarTh& x) { return tid{VarTh{p.var_th(*x.v, *this)}}; },
                          [&](const CellLockId& x) { return tid{CellLockId{(*this)(x.c)}}; },
                          [&](const ThidArrayRd& x) {
                            return tid{ThidArrayRd{(*this)(x.a), p.index(*x.t, *this)}};
                          },
                      },
                      t.v);
  }

  variable operator()(const variable& v) const { return p.var(v, *this); }

  elem operator()(const elem& e) const {
    return std::visit(overloaded{
                          [&](const HavocListElem&) { return e; },
                          [&](const LowestElem&) { return e; },
                          [&](const HighestElem&) { return e; },
                          [&](const VarElem& x) { return elem{VarElem{(*this)(x.v)}}; },
                          [&](const CellData& x) { return elem{CellData{(*this)(x.c)}}; },
                          [&](const ElemArrayRd& x) {
                            return elem{ElemArrayRd{(*this)(x.a), x.t}};
                          },
                      },
                      e.v);
  }

  addr operator()(const addr& a) const {
    return std::visit(overloaded{
                          [&](const Null&) { return a; },
                          [&](const VarAddr& x) { return addr{VarAddr{(*this)(x.v)}}; },
                          [&](const Next& x) { return addr{Next{(*this)(x.c)}}; },
                          [&](const FirstLocked& x) {
                            return addr{FirstLocked{(*this)(x.m), (*this)(x.p)}};
                          },
                          [&](const AddrArrayRd& x) {
                            return addr{AddrArrayRd{(*this)(x.a), x.t}};
                          },
                      },
                      a.v);
  }

  cell operator()(const cell& c) const {
    return std::visit(overloaded{
                          [&](const Error&) { return c; },
                          [&](const VarCell& x) { return cell{VarCell{(*this)(x.v)}}; },
                          [&](const MkCell& x) {
                            return cell{MkCell{(*this)(x.e), (*this)(x.a), (*this)(x.t)}};
                          },
                          [&](const CellLock& x) { return cell{CellLock{(*this)(x.c)}}; },
                          [&](const CellUnlock& x) { return cell{CellUnlock{(*this)(x.c)}}; },
                          [&](const CellAt& x) {
                            return cell{CellAt{(*this)(x.m), (*this)(x.a)}};
                          },
                          [&](const CellArrayRd& x) {
                            return cell{CellArrayRd{(*this)(x.a), x.t}};
                          },
                      },
                      c.v);
  }

  set operator()(const set& s) const {
    return std::visit(overloaded{
                          [&](const EmptySet&) { return s; },
                          [&](const VarSet& x) { return set{VarSet{(*this)(x.v)}}; },
                          [&](const Singl& x) { return set{Singl{(*this)(x.a)}}; },
                          [&](const Union& x) {
                            return set{Union{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const Intr& x) {
                            return set{Intr{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const SetDiff& x) {
                            return set{SetDiff{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const PathToSet& x) { return set{PathToSet{(*this)(x.p)}}; },
                          [&](const AddrToSet& x) {
                            return set{AddrToSet{(*this)(x.m), (*this)(x.a)}};
                          },
                          [&](const SetArrayRd& x) {
                            return set{SetArrayRd{(*this)(x.a), x.t}};
                          },
                      },
                      s.v);
  }

  setth operator()(const setth& s) const {
    return std::visit(overloaded{
                          [&](const EmptySetTh&) { return s; },
                          [&](const VarSetTh& x) { return setth{VarSetTh{(*this)(x.v)}}; },
                          [&](const SinglTh& x) { return setth{SinglTh{(*this)(x.t)}}; },
                          [&](const UnionTh& x) {
                            return setth{UnionTh{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const IntrTh& x) {
                            return setth{IntrTh{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const SetDiffTh& x) {
                            return setth{SetDiffTh{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const SetThArrayRd& x) {
                            return setth{SetThArrayRd{(*this)(x.a), x.t}};
                          },
                      },
                      s.v);
  }

  setint operator()(const setint& s) const {
    return std::visit(overloaded{
                          [&](const EmptySetInt&) { return s; },
                          [&](const VarSetInt& x) { return setint{VarSetInt{(*this)(x.v)}}; },
                          [&](const SinglInt& x) { return setint{SinglInt{(*this)(x.i)}}; },
                          [&](const UnionInt& x) {
                            return setint{UnionInt{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const IntrInt& x) {
                            return setint{IntrInt{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const SetDiffInt& x) {
                            return setint{SetDiffInt{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const SetIntArrayRd& x) {
                            return setint{SetIntArrayRd{(*this)(x.a), x.t}};
                          },
                      },
                      s.v);
  }

  setelem operator()(const setelem& s) const {
    return std::visit(overloaded{
                          [&](const EmptySetElem&) { return s; },
                          [&](const VarSetElem& x) { return setelem{VarSetElem{(*this)(x.v)}}; },
                          [&](const SinglElem& x) { return setelem{SinglElem{(*this)(x.e)}}; },
                          [&](const UnionElem& x) {
                            return setelem{UnionElem{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const IntrElem& x) {
                            return setelem{IntrElem{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const SetDiffElem& x) {
                            return setelem{SetDiffElem{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const SetToElems& x) {
                            return setelem{SetToElems{(*this)(x.s), (*this)(x.m)}};
                          },
                          [&](const SetElemArrayRd& x) {
                            return setelem{SetElemArrayRd{(*this)(x.a), x.t}};
                          },
                      },
                      s.v);
  }

  path operator()(const path& pa) const {
    return std::visit(overloaded{
                          [&](const Epsilon&) { return pa; },
                          [&](const VarPath& x) { return path{VarPath{(*this)(x.v)}}; },
                          [&](const SimplePath& x) { return path{SimplePath{(*this)(x.a)}}; },
                          [&](const GetPath& x) {
                            return path{GetPath{(*this)(x.m), (*this)(x.from), (*this)(x.to)}};
                          },
                          [&](const PathArrayRd& x) {
                            return path{PathArrayRd{(*this)(x.a), x.t}};
                          },
                      },
                      pa.v);
  }

  mem operator()(const mem& m) const {
    return std::visit(overloaded{
                          [&](const VarMem& x) { return mem{VarMem{(*this)(x.v)}}; },
                          [&](const Update& x) {
                            return mem{Update{(*this)(x.m), (*this)(x.a), (*this)(x.c)}};
                          },
                          [&](const MemArrayRd& x) {
                            return mem{MemArrayRd{(*this)(x.a), x.t}};
                          },
                      },
                      m.v);
  }

  integer operator()(const integer& i) const {
    return std::visit(overloaded{
                          [&](const IntVal&) { return i; },
                          [&](const VarInt& x) { return integer{VarInt{(*this)(x.v)}}; },
                          [&](const IntNeg& x) { return integer{IntNeg{(*this)(x.i)}}; },
                          [&](const IntAdd& x) {
                            return integer{IntAdd{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const IntSub& x) {
                            return integer{IntSub{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const IntMul& x) {
                            return integer{IntMul{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const IntDiv& x) {
                            return integer{IntDiv{(*this)(x.x), (*this)(x.y)}};
                          },
                          [&](const IntArrayRd& x) {
                            return integer{IntArrayRd{(*this)(x.a), x.t}};
                          },
                          [&](const IntSetMin& x) { return integer{IntSetMin{(*this)(x.s)}}; },
                          [&](const IntSetMax& x) { return integer{IntSetMax{(*this)(x.s)}}; },
                      },
                      i.v);
  }

  arrays operator()(const arrays& a) const {
    return std::visit(overloaded{
                          [&](const VarArray& x) { return arrays{VarArray{(*this)(x.v)}}; },
                          [&](const ArrayUp& x) {
                            return arrays{ArrayUp{(*this)(x.a), x.t, (*this)(x.e)}};
                          },
                      },
                      a.v);
  }

  term operator()(const term& t) const { return map_components(t, *this); }

  expr operator()(const expr& e) const { return map_components(e, *this); }

  eq operator()(const eq& e) const { return map_components(e, *this); }
  diseq operator()(const diseq& d) const { return map_components(d, *this); }

  atom operator()(const atom& a) const {
    const Rebuild& r = *this;
    return std::visit(overloaded{
                          PredicateMap{r},
                          [&](const BoolArrayRd& x) {
                            return atom{BoolArrayRd{r(x.a), x.t}};
                          },
                          [&](const PC& x) {
                            return atom{PC{x.pos, p.pc_thread(x.th, r), x.primed}};
                          },
                          [&](const PCUpdate& x) {
                            return atom{PCUpdate{x.pos, p.pcupd_thread(*x.th, r)}};
                          },
                          [&](const PCRange& x) {
                            return atom{PCRange{x.lo, x.hi, p.pc_thread(x.th, r), x.primed}};
                          },
                      },
                      a.v);
  }

  literal operator()(const literal& l) const { return map_components(l, *this); }

  conjunctive_formula operator()(const conjunctive_formula& cf) const {
    return map_components(cf, *this);
  }

  formula operator()(const formula& f) const { return map_components(f, *this); }
};

// Parametrisation: every variable occurrence, thread variables included,
// takes the parameter the rule gives it; PC and PCRange take the rule's
// thread for no variable; indices and PCUpdate stay.
struct Parametrise {
  const param_rule& rule;
  using R = Rebuild<Parametrise>;

  tid at_tid(const tid& t, const R& r) const { return r.descend(t); }
  variable var(const variable& v, const R&) const { return set_var_th(v, rule(v)); }
  variable var_th(const variable& v, const R& r) const { return var(v, r); }
  tid index(const tid& t, const R&) const { return t; }
  std::optional<tid> pc_thread(const std::optional<tid>&, const R&) const {
    return rule(std::nullopt);
  }
  tid pcupd_thread(const tid& t, const R&) const { return t; }
};

// Substitution: see subst_tid_th for the lookup.
struct Substitute {
  const tid_subst& s;
  using R = Rebuild<Substitute>;

  tid at_tid(const tid& t, const R& r) const {
    for (const auto& [from, to] : s)
      if (from == t) return to;
    return r.descend(t);
  }
  variable var(const variable& v, const R& r) const {
    if (!v.th) return v;
    return set_var_th(v, r(*v.th));
  }
  variable var_th(const variable& v, const R&) const { return v; }
  tid index(const tid& t, const R& r) const { return r(t); }
  std::optional<tid> pc_thread(const std::optional<tid>& th, const R& r) const {
    if (!th) return std::nullopt;
    return r(*th);
  }
  tid pcupd_thread(const tid& t, const R& r) const { return r(t); }
};

template <class T>
T parametrise(const param_rule& rule, const T& x) {
  const Parametrise p{rule};
  return Rebuild<Parametrise>{p}(x);
}

template <class T>
T substitute(const tid_subst& s, const T& x) {
  const Substitute p{s};
  return Rebuild<Substitute>{p}(x);
}

param_rule local_only(const std::optional<tid>& th) {
  return [th](const std::optional<variable>& v) { return param_local_only(th, v); };
}

}  // namespace

// ---------------------------------------------------------------------------
// Thread parameters

std::optional<tid> param_local_only(const std::optional<tid>& th,
                                    const std::optional<variable>& v) {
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
variable param_variable(const std::optional<tid>& th, const variable& v) {
  return set_var_th(v, is_local_var(v) ? th : std::nullopt);
}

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
  return pairs;
}

std::vector<tid_subst> new_multiple_tid_subst(const std::vector<tid>& ths,
                                              const std::vector<std::vector<tid>>& thss) {
  for (const auto& xs : thss) VORN_ASSERT(xs.size() == ths.size());
  std::vector<tid_subst> r;
  r.reserve(thss.size());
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
  if (range.empty()) return r;
  const int n = static_cast<int>(domain.size());
  for (const std::vector<tid>& xs : VornLib::choose_range(domain, 1, n)) {
    for (const std::vector<tid>& ys : VornLib::comb(range, static_cast<int>(xs.size()))) {
      tid_subst s;
      s.reserve(xs.size());
      for (std::size_t i = 0; i < xs.size(); ++i) s.emplace_back(xs[i], ys[i]);
      r.push_back(std::move(s));
    }
  }
  return r;
}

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

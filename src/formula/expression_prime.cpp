// Qualified names of procedure-local variables and the priming maps.

#include "formula/expression.hpp"

#include "formula/component_map.hpp"
#include "support/strprintf.hpp"

namespace Expression {

// ---------------------------------------------------------------------------
// Names

std::string localize_var_id(const std::string& name, const std::string& proc) {
  return strprintf("%s::%s", proc.c_str(), name.c_str());
}

std::string loc_var_option(const std::string& name, const std::optional<std::string>& proc) {
  if (proc && !proc->empty()) return localize_var_id(name, *proc);
  return name;
}

std::string prime_var_name(const std::string& name) {
  return name + "'";
}

// ---------------------------------------------------------------------------
// Tests

bool is_primed(const variable& v) {
  return v.primed;
}

bool is_primed_array(const arrays& a) {
  const arrays* p = &a;
  while (const auto* up = std::get_if<ArrayUp>(&p->v)) p = &*up->a;
  return std::get<VarArray>(p->v).v->primed;
}

bool is_primed_tid(const tid& t) {
  if (const auto* x = std::get_if<VarTh>(&t.v)) return x->v->primed;
  if (const auto* x = std::get_if<ThidArrayRd>(&t.v)) return is_primed_array(*x->a);
  return false;
}

// ---------------------------------------------------------------------------
// Variables

variable prime_variable(const variable& v) {
  return set_var_pr(v, true);
}
variable unprime_variable(const variable& v) {
  return set_var_pr(v, false);
}

std::optional<tid> priming_option_tid(bool, const VariableSet*, const std::optional<tid>& th) {
  return th;
}
std::optional<tid> prime_option_tid(const std::optional<tid>& th) {
  return priming_option_tid(true, nullptr, th);
}
std::optional<tid> unprime_option_tid(const std::optional<tid>& th) {
  return priming_option_tid(false, nullptr, th);
}

variable priming_variable(bool flag, const VariableSet* only, const variable& v) {
  // The thread parameter is kept as it is (priming_option_tid is the
  // identity), so only the flag changes.
  if (only && !only->contains(var_clear_param_info(v))) return v;
  return set_var_pr(v, flag);
}

// ---------------------------------------------------------------------------
// The maps: every component of a term or formula type goes through its own
// map; constants, numbers and names are copied.

namespace {

// The mapping context of one call of the family.
struct Priming {
  bool flag;
  const VariableSet* only;

  variable operator()(const variable& v) const { return priming_variable(flag, only, v); }
  tid operator()(const tid& t) const { return priming_tid(flag, only, t); }
  elem operator()(const elem& e) const { return priming_elem(flag, only, e); }
  addr operator()(const addr& a) const { return priming_addr(flag, only, a); }
  cell operator()(const cell& c) const { return priming_cell(flag, only, c); }
  set operator()(const set& s) const { return priming_set(flag, only, s); }
  setth operator()(const setth& s) const { return priming_setth(flag, only, s); }
  setint operator()(const setint& s) const { return priming_setint(flag, only, s); }
  setelem operator()(const setelem& s) const { return priming_setelem(flag, only, s); }
  path operator()(const path& p) const { return priming_path(flag, only, p); }
  mem operator()(const mem& m) const { return priming_mem(flag, only, m); }
  integer operator()(const integer& i) const { return priming_int(flag, only, i); }
  arrays operator()(const arrays& a) const { return priming_array(flag, only, a); }
  term operator()(const term& t) const { return priming_term(flag, only, t); }
  expr operator()(const expr& e) const { return priming_expr(flag, only, e); }
  formula operator()(const formula& f) const { return priming_formula(flag, only, f); }
  literal operator()(const literal& l) const { return priming_literal(flag, only, l); }
  atom operator()(const atom& a) const { return priming_atom(flag, only, a); }
  eq operator()(const eq& e) const { return priming_eq(flag, only, e); }
  diseq operator()(const diseq& d) const { return priming_ineq(flag, only, d); }
  template <class T>
  Box<T> operator()(const Box<T>& b) const {
    return (*this)(*b);
  }
};

}  // namespace

tid priming_tid(bool flag, const VariableSet* only, const tid& t) {
  const Priming p{flag, only};
  return std::visit(overloaded{
                        [](const NoThid& x) { return tid{x}; },
                        [&](const VarTh& x) { return tid{VarTh{p(x.v)}}; },
                        [&](const CellLockId& x) { return tid{CellLockId{p(x.c)}}; },
                        [&](const ThidArrayRd& x) {
                          return tid{ThidArrayRd{p(x.a), p(x.t)}};
                        },
                    },
                    t.v);
}

elem priming_elem(bool flag, const VariableSet* only, const elem& e) {
  const Priming p{flag, only};
  return std::visit(overloaded{
                        [&](const HavocListElem&) { return e; },
                        [&](const LowestElem&) { return e; },
                        [&](const HighestElem&) { return e; },
                        [&](const VarElem& x) { return elem{VarElem{p(x.v)}}; },
                        [&](const CellData& x) { return elem{CellData{p(x.c)}}; },
                        [&](const ElemArrayRd& x) {
                          return elem{ElemArrayRd{p(x.a), p(x.t)}};
                        },
                    },
                    e.v);
}

addr priming_addr(bool flag, const VariableSet* only, const addr& a) {
  const Priming p{flag, only};
  return std::visit(overloaded{
                        [&](const Null&) { return a; },
                        [&](const VarAddr& x) { return addr{VarAddr{p(x.v)}}; },
                        [&](const Next& x) { return addr{Next{p(x.c)}}; },
                        [&](const FirstLocked& x) {
                          return addr{FirstLocked{p(x.m), p(x.p)}};
                        },
                        [&](const AddrArrayRd& x) {
                          return addr{AddrArrayRd{p(x.a), p(x.t)}};
                        },
                    },
                    a.v);
}

cell priming_cell(bool flag, const VariableSet* only, const cell& c) {
  const Priming p{flag, only};
  return std::visit(overloaded{
                        [&](const Error&) { return c; },
                        [&](const VarCell& x) { return cell{VarCell{p(x.v)}}; },
                        [&](const MkCell& x) {
                          return cell{MkCell{p(x.e), p(x.a), p(x.t)}};
                        },
                        [&](const CellLock& x) { return cell{CellLock{p(x.c)}}; },
                        [&](const CellUnlock& x) { return cell{CellUnlock{p(x.c)}}; },
                        [&](const CellAt& x) {
                          return cell{CellAt{p(x.m), p(x.a)}};
                        },
                        [&](const CellArrayRd& x) {
                          return cell{CellArrayRd{p(x.a), p(x.t)}};
                        },
                    },
                    c.v);
}

set priming_set(bool flag, const VariableSet* only, const set& s) {
  const Priming p{flag, only};
  return std::visit(overloaded{
                        [&](const EmptySet&) { return s; },
                        [&](const VarSet& x) { return set{VarSet{p(x.v)}}; },
                        [&](const Singl& x) { return set{Singl{p(x.a)}}; },
                        [&](const Union& x) {
                          return set{Union{p(x.x), p(x.y)}};
                        },
                        [&](const Intr& x) {
                          return set{Intr{p(x.x), p(x.y)}};
                        },
                        [&](const SetDiff& x) {
                          return set{SetDiff{p(x.x), p(x.y)}};
                        },
                        [&](const PathToSet& x) { return set{PathToSet{p(x.p)}}; },
                        [&](const AddrToSet& x) {
                          return set{AddrToSet{p(x.m), p(x.a)}};
                        },
                        [&](const SetArrayRd& x) {
                          return set{SetArrayRd{p(x.a), p(x.t)}};
                        },
                    },
                    s.v);
}

setth priming_setth(bool flag, const VariableSet* only, const setth& s) {
  const Priming p{flag, only};
  return std::visit(overloaded{
                        [&](const EmptySetTh&) { return s; },
                        [&](const VarSetTh& x) { return setth{VarSetTh{p(x.v)}}; },
                        [&](const SinglTh& x) { return setth{SinglTh{p(x.t)}}; },
                        [&](const UnionTh& x) {
                          return setth{UnionTh{p(x.x), p(x.y)}};
                        },
                        [&](const IntrTh& x) {
                          return setth{IntrTh{p(x.x), p(x.y)}};
                        },
                        [&](const SetDiffTh& x) {
                          return setth{SetDiffTh{p(x.x), p(x.y)}};
                        },
                        [&](const SetThArrayRd& x) {
                          return setth{SetThArrayRd{p(x.a), p(x.t)}};
                        },
                    },
                    s.v);
}

setint priming_setint(bool flag, const VariableSet* only, const setint& s) {
  const Priming p{flag, only};
  return std::visit(overloaded{
                        [&](const EmptySetInt&) { return s; },
                        [&](const VarSetInt& x) { return setint{VarSetInt{p(x.v)}}; },
                        [&](const SinglInt& x) { return setint{SinglInt{p(x.i)}}; },
                        [&](const UnionInt& x) {
                          return setint{UnionInt{p(x.x), p(x.y)}};
                        },
                        [&](const IntrInt& x) {
                          return setint{IntrInt{p(x.x), p(x.y)}};
                        },
                        [&](const SetDiffInt& x) {
                          return setint{SetDiffInt{p(x.x), p(x.y)}};
                        },
                        [&](const SetIntArrayRd& x) {
                          return setint{SetIntArrayRd{p(x.a), p(x.t)}};
                        },
                    },
                    s.v);
}

setelem priming_setelem(bool flag, const VariableSet* only, const setelem& s) {
  const Priming p{flag, only};
  return std::visit(overloaded{
                        [&](const EmptySetElem&) { return s; },
                        [&](const VarSetElem& x) { return setelem{VarSetElem{p(x.v)}}; },
                        [&](const SinglElem& x) { return setelem{SinglElem{p(x.e)}}; },
                        [&](const UnionElem& x) {
                          return setelem{UnionElem{p(x.x), p(x.y)}};
                        },
                        [&](const IntrElem& x) {
                          return setelem{IntrElem{p(x.x), p(x.y)}};
                        },
                        [&](const SetDiffElem& x) {
                          return setelem{SetDiffElem{p(x.x), p(x.y)}};
                        },
                        [&](const SetToElems& x) {
                          return setelem{SetToElems{p(x.s), p(x.m)}};
                        },
                        [&](const SetElemArrayRd& x) {
                          return setelem{SetElemArrayRd{p(x.a), p(x.t)}};
                        },
                    },
                    s.v);
}

path priming_path(bool flag, const VariableSet* only, const path& pa) {
  const Priming p{flag, only};
  return std::visit(overloaded{
                        [&](const Epsilon&) { return pa; },
                        [&](const VarPath& x) { return path{VarPath{p(x.v)}}; },
                        [&](const SimplePath& x) { return path{SimplePath{p(x.a)}}; },
                        [&](const GetPath& x) {
                          return path{GetPath{p(x.m), p(x.from), p(x.to)}};
                        },
                        [&](const PathArrayRd& x) {
                          return path{PathArrayRd{p(x.a), p(x.t)}};
                        },
                    },
                    pa.v);
}

mem priming_mem(bool flag, const VariableSet* only, const mem& m) {
  const Priming p{flag, only};
  return std::visit(overloaded{
                        [&](const VarMem& x) { return mem{VarMem{p(x.v)}}; },
                        [&](const Update& x) {
                          return mem{Update{p(x.m), p(x.a), p(x.c)}};
                        },
                        [&](const MemArrayRd& x) {
                          return mem{MemArrayRd{p(x.a), p(x.t)}};
                        },
                    },
                    m.v);
}

integer priming_int(bool flag, const VariableSet* only, const integer& i) {
  const Priming p{flag, only};
  return std::visit(overloaded{
                        [&](const IntVal&) { return i; },
                        [&](const VarInt& x) { return integer{VarInt{p(x.v)}}; },
                        [&](const IntNeg& x) { return integer{IntNeg{p(x.i)}}; },
                        [&](const IntAdd& x) {
                          return integer{IntAdd{p(x.x), p(x.y)}};
                        },
                        [&](const IntSub& x) {
                          return integer{IntSub{p(x.x), p(x.y)}};
                        },
                        [&](const IntMul& x) {
                          return integer{IntMul{p(x.x), p(x.y)}};
                        },
                        [&](const IntDiv& x) {
                          return integer{IntDiv{p(x.x), p(x.y)}};
                        },
                        [&](const IntArrayRd& x) {
                          return integer{IntArrayRd{p(x.a), p(x.t)}};
                        },
                        [&](const IntSetMin& x) { return integer{IntSetMin{p(x.s)}}; },
                        [&](const IntSetMax& x) { return integer{IntSetMax{p(x.s)}}; },
                    },
                    i.v);
}

arrays priming_array(bool flag, const VariableSet* only, const arrays& a) {
  const Priming p{flag, only};
  return std::visit(overloaded{
                        [&](const VarArray& x) { return arrays{VarArray{p(x.v)}}; },
                        [&](const ArrayUp& x) {
                          return arrays{ArrayUp{p(x.a), p(x.t), p(x.e)}};
                        },
                    },
                    a.v);
}

term priming_term(bool flag, const VariableSet* only, const term& t) {
  return map_components(t, Priming{flag, only});
}

expr priming_expr(bool flag, const VariableSet* only, const expr& e) {
  return map_components(e, Priming{flag, only});
}

eq priming_eq(bool flag, const VariableSet* only, const eq& e) {
  return map_components(e, Priming{flag, only});
}

diseq priming_ineq(bool flag, const VariableSet* only, const diseq& d) {
  return map_components(d, Priming{flag, only});
}

atom priming_atom(bool flag, const VariableSet* only, const atom& a) {
  const Priming p{flag, only};
  return std::visit(overloaded{
                        PredicateMap{p},
                        [&](const BoolArrayRd& x) {
                          return atom{BoolArrayRd{p(x.a), p(x.t)}};
                        },
                        // The program-counter atoms take the flag whatever the restriction,
                        // and keep their threads as they are.
                        [&](const PC& x) {
                          return atom{PC{x.pos, x.th, flag}};
                        },
                        [&](const PCUpdate&) { return a; },
                        [&](const PCRange& x) {
                          return atom{PCRange{x.lo, x.hi, x.th, flag}};
                        },
                    },
                    a.v);
}

literal priming_literal(bool flag, const VariableSet* only, const literal& l) {
  return map_components(l, Priming{flag, only});
}

conjunctive_formula priming_conjunctive_formula(bool flag, const VariableSet* only,
                                                const conjunctive_formula& cf) {
  return map_components(cf, Priming{flag, only});
}

formula priming_formula(bool flag, const VariableSet* only, const formula& f) {
  return map_components(f, Priming{flag, only});
}

// ---------------------------------------------------------------------------
// Wrappers

formula prime(const formula& f) {
  return priming_formula(true, nullptr, f);
}
formula unprime(const formula& f) {
  return priming_formula(false, nullptr, f);
}
formula prime_only(const VariableSet& s, const formula& f) {
  return priming_formula(true, &s, f);
}
formula unprime_only(const VariableSet& s, const formula& f) {
  return priming_formula(false, &s, f);
}
atom prime_atom(const atom& a) {
  return priming_atom(true, nullptr, a);
}
atom unprime_atom(const atom& a) {
  return priming_atom(false, nullptr, a);
}
term prime_term(const term& t) {
  return priming_term(true, nullptr, t);
}
term unprime_term(const term& t) {
  return priming_term(false, nullptr, t);
}
term prime_term_only(const VariableSet& s, const term& t) {
  return priming_term(true, &s, t);
}
term unprime_term_only(const VariableSet& s, const term& t) {
  return priming_term(false, &s, t);
}
tid prime_tid(const tid& t) {
  return priming_tid(true, nullptr, t);
}
tid unprime_tid(const tid& t) {
  return priming_tid(false, nullptr, t);
}
elem prime_elem(const elem& e) {
  return priming_elem(true, nullptr, e);
}
elem unprime_elem(const elem& e) {
  return priming_elem(false, nullptr, e);
}
addr prime_addr(const addr& a) {
  return priming_addr(true, nullptr, a);
}
addr unprime_addr(const addr& a) {
  return priming_addr(false, nullptr, a);
}
cell prime_cell(const cell& c) {
  return priming_cell(true, nullptr, c);
}
cell unprime_cell(const cell& c) {
  return priming_cell(false, nullptr, c);
}
mem prime_mem(const mem& m) {
  return priming_mem(true, nullptr, m);
}
mem unprime_mem(const mem& m) {
  return priming_mem(false, nullptr, m);
}
integer prime_int(const integer& i) {
  return priming_int(true, nullptr, i);
}
integer unprime_int(const integer& i) {
  return priming_int(false, nullptr, i);
}

}  // namespace Expression

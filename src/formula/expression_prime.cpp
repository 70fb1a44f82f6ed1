// Qualified names of procedure-local variables and the priming maps.

#include "formula/expression.hpp"

#include "formula/traversal.hpp"
#include "support/strprintf.hpp"

namespace Expression {

// ---------------------------------------------------------------------------
// Names

std::string localize_var_id(const std::string& name, const std::string& proc) {
  // The procedure comes first, so name "x" in procedure "main" gives "main::x".
  return strprintf("%s::%s", proc.c_str(), name.c_str());
}

std::string loc_var_option(const std::string& name, const std::optional<std::string>& proc) {
  // An absent and an empty procedure both mean a variable outside any procedure. Without the empty
  // test such a variable would come out as "::x" instead of "x".
  if (proc && !proc->empty()) return localize_var_id(name, *proc);
  return name;
}

// Works on the text alone and looks at no flag, so a name that already ends in a prime gets a
// second one.
std::string prime_var_name(const std::string& name) {
  return name + "'";
}

// ---------------------------------------------------------------------------
// Tests

bool is_primed(const variable& v) {
  return v.primed;
}

// An updated array counts as primed when the array at the bottom of its chain of updates is. The
// indices and values written by the updates are not looked at.
bool is_primed_array(const arrays& a) {
  const arrays* p = &a;
  while (const auto* up = std::get_if<ArrayUp>(&p->v)) p = &*up->a;
  // The loop stops at the first node that is not an ArrayUp; std::get throws
  // std::bad_variant_access if that node is not a VarArray.
  return std::get<VarArray>(p->v).v->primed;
}

// Looks at a thread variable or at the array of a read, not at the index of that read. Other forms
// give false, so the lockid of a cell counts as unprimed even when the cell's variable is primed.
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

// The flag and the restriction are ignored, so priming and unpriming an optional thread both give
// back what was passed in.
std::optional<tid> priming_option_tid(bool, const VariableSet*, const std::optional<tid>& th) {
  return th;
}
std::optional<tid> prime_option_tid(const std::optional<tid>& th) {
  return priming_option_tid(true, nullptr, th);
}
std::optional<tid> unprime_option_tid(const std::optional<tid>& th) {
  return priming_option_tid(false, nullptr, th);
}

// A null `only` means no restriction. Otherwise the lookup uses the result of
// var_clear_param_info, so the set has to hold variables in that cleared form to match. A variable
// outside the set keeps the flag it has; it is not forced to the opposite value.
variable priming_variable(bool flag, const VariableSet* only, const variable& v) {
  // The thread parameter is kept as it is (priming_option_tid is the
  // identity), so only the flag changes.
  if (only && !only->contains(var_clear_param_info(v))) return v;
  return set_var_pr(v, flag);
}

// ---------------------------------------------------------------------------
// The maps: every variable occurrence gets the flag, and so do the
// program-counter atoms; everything else is rebuilt as it stands.

namespace {

struct Priming : traversal::Rewrite<Priming> {
  bool flag;
  // Not owned: the set must outlive this object. The functions below build a Priming for a single
  // call, so a caller's set is held no longer than that.
  const VariableSet* only;

  Priming(bool f, const VariableSet* o) : flag(f), only(o) {}

  using Rewrite::operator();
  // Declaring operator() here would hide the ones of the base class, hence the using declaration
  // above; without it terms and formulas could not be passed to this object.
  variable operator()(const variable& v) const { return priming_variable(flag, only, v); }
  // An array index goes through the same rewrite, so a variable used as an index takes the flag
  // too.
  tid index(const tid& t) const { return (*this)(t); }

  // The program-counter atoms take the flag whatever the restriction, and
  // keep their threads as they are.
  PC on(const PC& x) const { return PC{x.pos, x.th, flag}; }
  // An update has no flag to set, so unpriming leaves it as it is as well.
  PCUpdate on(const PCUpdate& x) const { return x; }
  PCRange on(const PCRange& x) const { return PCRange{x.lo, x.hi, x.th, flag}; }
};

}  // namespace

// Defines one priming function per syntax type. A true flag primes and a false one unprimes, with
// `only` read as in priming_variable.
#define VORN_PRIMING(NAME, TYPE)                                 \
  TYPE NAME(bool flag, const VariableSet* only, const TYPE& x) { \
    return Priming{flag, only}(x);                               \
  }

VORN_PRIMING(priming_tid, tid)
VORN_PRIMING(priming_elem, elem)
VORN_PRIMING(priming_addr, addr)
VORN_PRIMING(priming_cell, cell)
VORN_PRIMING(priming_set, set)
VORN_PRIMING(priming_setth, setth)
VORN_PRIMING(priming_setint, setint)
VORN_PRIMING(priming_setelem, setelem)
VORN_PRIMING(priming_path, path)
VORN_PRIMING(priming_mem, mem)
VORN_PRIMING(priming_int, integer)
VORN_PRIMING(priming_array, arrays)
VORN_PRIMING(priming_term, term)
VORN_PRIMING(priming_expr, expr)
VORN_PRIMING(priming_eq, eq)
VORN_PRIMING(priming_ineq, diseq)
VORN_PRIMING(priming_atom, atom)
VORN_PRIMING(priming_literal, literal)
VORN_PRIMING(priming_conjunctive_formula, conjunctive_formula)
VORN_PRIMING(priming_formula, formula)

#undef VORN_PRIMING

// ---------------------------------------------------------------------------
// Wrappers

formula prime(const formula& f) {
  return priming_formula(true, nullptr, f);
}
// Not an exact inverse of prime, because flags are set and not toggled: x' = x primes to x' = x',
// which unprimes to x = x.
formula unprime(const formula& f) {
  return priming_formula(false, nullptr, f);
}
// With an empty set no variable changes, yet PC and PCRange atoms are still primed, since they
// ignore the restriction.
formula prime_only(const VariableSet& s, const formula& f) {
  return priming_formula(true, &s, f);
}
// Variables outside s keep their primes, while PC and PCRange atoms lose theirs whatever s holds.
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
// Unlike unprime_option_tid, which returns its argument untouched, this clears the flag on the
// variables inside the thread.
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

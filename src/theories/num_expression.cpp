// Integer formulas: variables, concrete text, variable collections, thread
// vocabulary and linearity.

#include "theories/num_expression.hpp"

#include "support/strprintf.hpp"

namespace NumExpression {

namespace E = Expression;

// ---------------------------------------------------------------------------
// Variables

int var_compare(const int_variable& a, const int_variable& b) {
  auto head = std::tie(a.id, a.primed, a.th) <=> std::tie(b.id, b.primed, b.th);
  if (head != 0) return head < 0 ? -1 : 1;
  // An absent procedure equals the empty one.
  static const std::string none;
  const std::string& pa = a.proc ? *a.proc : none;
  const std::string& pb = b.proc ? *b.proc : none;
  int c = pa.compare(pb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int_variable build_var(const std::string& id, int_sort s, bool primed,
                       const std::optional<E::tid>& th, const std::optional<std::string>& proc) {
  return int_variable{id, s, primed, th, proc};
}

const std::string& get_id(const int_variable& v) {
  return v.id;
}
int_sort get_sort(const int_variable& v) {
  return v.sort;
}
const std::optional<std::string>& get_proc(const int_variable& v) {
  return v.proc;
}
const std::optional<E::tid>& get_th(const int_variable& v) {
  return v.th;
}

int_variable var_clear_param_info(const int_variable& v) {
  int_variable r = v;
  r.th.reset();
  return r;
}

int_variable param_var(const int_variable& v, const E::tid& t) {
  int_variable r = v;
  r.th = t;
  return r;
}

bool var_is_global(const int_variable& v) {
  return (!v.proc || v.proc->empty()) && !v.th;
}

std::string sort_to_string(int_sort s) {
  switch (s) {
    case int_sort::Int:
      return "int";
    case int_sort::SetInt:
      return "set";
    case int_sort::Thid:
      return "tid";
  }
  return "int";
}

// ---------------------------------------------------------------------------
// Concrete text

namespace {

std::string fmt2(const char* f, const std::string& a, const std::string& b) {
  return strprintf(f, a.c_str(), b.c_str());
}

std::string pc_word(bool primed) {
  return primed ? E::pc_name + "'" : E::pc_name;
}

}  // namespace

std::string no_parenthesis(const std::string& s) {
  return s;
}

std::string add_parenthesis(const std::string& s) {
  return "(" + s + ")";
}

std::string variable_to_string(const int_variable& v) {
  std::string r = E::loc_var_option(v.id, v.proc);
  r += E::tid_option_to_str(v.th);
  if (v.primed) r += "'";
  return r;
}

std::string generic_int_integer_to_string(const wrapper& w, const int_integer& i) {
  auto sub = [&](const Box<int_integer>& x) { return generic_int_integer_to_string(w, *x); };
  return std::visit(overloaded{
                        [](const IntVal& x) { return strprintf("%i", x.n); },
                        [](const VarInt& x) { return variable_to_string(*x.v); },
                        [&](const IntNeg& x) { return w("-" + sub(x.i)); },
                        [&](const IntAdd& x) { return w(fmt2("%s + %s", sub(x.x), sub(x.y))); },
                        [&](const IntSub& x) { return w(fmt2("%s - %s", sub(x.x), sub(x.y))); },
                        [&](const IntMul& x) { return w(fmt2("%s * %s", sub(x.x), sub(x.y))); },
                        [&](const IntDiv& x) { return w(fmt2("%s / %s", sub(x.x), sub(x.y))); },
                        [&](const IntArrayRd& x) {
                          return w(fmt2("%s[%s]", E::arrays_to_str(*x.a), E::tid_to_str(*x.t)));
                        },
                        [&](const IntSetMin& x) {
                          return w("setIntMin(" + generic_int_set_to_string(w, *x.s) + ")");
                        },
                        [&](const IntSetMax& x) {
                          return w("setIntMax(" + generic_int_set_to_string(w, *x.s) + ")");
                        },
                    },
                    i.v);
}

std::string generic_int_set_to_string(const wrapper& w, const int_set& s) {
  auto sub = [&](const Box<int_set>& x) { return generic_int_set_to_string(w, *x); };
  return std::visit(
      overloaded{
          [&](const EmptySetInt&) { return w("emptyset"); },
          [](const VarSetInt& x) { return variable_to_string(*x.v); },
          [&](const SinglInt& x) { return w("{" + generic_int_integer_to_string(w, *x.i) + "}"); },
          [&](const UnionInt& x) { return w(fmt2("%s union %s", sub(x.x), sub(x.y))); },
          [&](const IntrInt& x) { return w(fmt2("%s intr %s", sub(x.x), sub(x.y))); },
          [&](const SetDiffInt& x) { return w(fmt2("%s diff %s", sub(x.x), sub(x.y))); },
      },
      s.v);
}

std::string generic_int_term_to_string(const wrapper& w, const int_term& t) {
  return std::visit(overloaded{
                        [&](const IntT& x) { return generic_int_integer_to_string(w, *x.i); },
                        [&](const SetIntT& x) { return generic_int_set_to_string(w, *x.s); },
                    },
                    t.v);
}

std::string generic_funterm_to_string(const wrapper& w, const funterm& f) {
  return std::visit(
      overloaded{
          [](const VarArray& x) { return variable_to_string(*x.v); },
          [&](const ArrayUp& x) {
            return w(strprintf("%s{%s<-%s}", generic_funterm_to_string(w, *x.f).c_str(),
                               E::tid_to_str(*x.t).c_str(),
                               generic_int_term_to_string(w, *x.e).c_str()));
          },
      },
      f.v);
}

std::string generic_atom_to_string(const wrapper& w, const int_atom& a) {
  auto i = [&](const Box<int_integer>& x) { return generic_int_integer_to_string(w, *x); };
  auto s = [&](const Box<int_set>& x) { return generic_int_set_to_string(w, *x); };
  auto t = [&](const Box<int_term>& x) { return generic_int_term_to_string(w, *x); };
  auto f = [&](const Box<funterm>& x) { return generic_funterm_to_string(w, *x); };
  auto th = [](const Box<E::tid>& x) { return E::tid_to_str(*x); };
  return std::visit(
      overloaded{
          [&](const Less& x) { return w(fmt2("%s < %s", i(x.x), i(x.y))); },
          [&](const Greater& x) { return w(fmt2("%s > %s", i(x.x), i(x.y))); },
          [&](const LessEq& x) { return w(fmt2("%s <= %s", i(x.x), i(x.y))); },
          [&](const GreaterEq& x) { return w(fmt2("%s >= %s", i(x.x), i(x.y))); },
          [&](const LessTid& x) { return w(fmt2("%s < %s", th(x.x), th(x.y))); },
          [&](const InInt& x) { return w(fmt2("%s in %s", i(x.i), s(x.s))); },
          [&](const SubsetEqInt& x) { return w(fmt2("%s subset %s", s(x.x), s(x.y))); },
          [&](const Eq& x) { return w(fmt2("%s = %s", t(x.x), t(x.y))); },
          [&](const InEq& x) { return w(fmt2("%s != %s", t(x.x), t(x.y))); },
          [&](const TidEq& x) { return w(fmt2("%s = %s", th(x.x), th(x.y))); },
          [&](const TidInEq& x) { return w(fmt2("%s != %s", th(x.x), th(x.y))); },
          [&](const FunEq& x) { return w(fmt2("%s = %s", f(x.x), f(x.y))); },
          [&](const FunInEq& x) { return w(fmt2("%s != %s", f(x.x), f(x.y))); },
          [](const PC& x) {
            return strprintf("%s(%s) = %i", pc_word(x.primed).c_str(),
                             E::tid_option_to_str(x.th).c_str(), x.pos);
          },
          [](const PCUpdate& x) {
            return strprintf("pc' = pc{%s<-%i}", E::tid_to_str(*x.th).c_str(), x.pos);
          },
          [](const PCRange& x) {
            return strprintf("%i <= %s(%s) <= %i", x.lo, pc_word(x.primed).c_str(),
                             E::tid_option_to_str(x.th).c_str(), x.hi);
          },
      },
      a.v);
}

std::string generic_literal_to_string(const wrapper& w, const int_literal& l) {
  return std::visit(overloaded{
                        [&](const Atom& x) { return generic_atom_to_string(w, *x.a); },
                        [&](const NegAtom& x) { return w("~" + generic_atom_to_string(w, *x.a)); },
                    },
                    l.v);
}

std::string generic_int_formula_to_string(const wrapper& w, const int_formula& f) {
  auto sub = [&](const Box<int_formula>& x) { return generic_int_formula_to_string(w, *x); };
  return std::visit(overloaded{
                        [](const True&) -> std::string { return "true"; },
                        [](const False&) -> std::string { return "false"; },
                        [&](const Literal& x) { return generic_literal_to_string(w, *x.l); },
                        [&](const And& x) { return w(fmt2("%s /\\ %s", sub(x.x), sub(x.y))); },
                        [&](const Or& x) { return w(fmt2("%s \\/ %s", sub(x.x), sub(x.y))); },
                        [&](const Not& x) { return w("~" + sub(x.f)); },
                        [&](const Implies& x) { return w(fmt2("%s -> %s", sub(x.x), sub(x.y))); },
                        [&](const Iff& x) { return w(fmt2("%s <->%s", sub(x.x), sub(x.y))); },
                    },
                    f.v);
}

std::string conjlit_to_string(const wrapper& w, const conjunctive_formula& cf) {
  return std::visit(overloaded{
                        [](const TrueConj&) -> std::string { return "true"; },
                        [](const FalseConj&) -> std::string { return "false"; },
                        [&](const Conj& x) {
                          std::string r;
                          for (std::size_t k = 0; k < x.ls.size(); ++k) {
                            if (k > 0) r += " /\\ ";
                            r += generic_literal_to_string(w, x.ls[k]);
                          }
                          return r;
                        },
                    },
                    cf.v);
}

std::string int_integer_to_string(const int_integer& i) {
  return generic_int_integer_to_string(no_parenthesis, i);
}
std::string funterm_to_string(const funterm& f) {
  return generic_funterm_to_string(no_parenthesis, f);
}
std::string int_atom_to_string(const int_atom& a) {
  return generic_atom_to_string(no_parenthesis, a);
}
std::string int_literal_to_string(const int_literal& l) {
  return generic_literal_to_string(no_parenthesis, l);
}
std::string int_formula_to_string(const int_formula& f) {
  return generic_int_formula_to_string(no_parenthesis, f);
}

std::string int_integer_to_par_string(const int_integer& i) {
  return generic_int_integer_to_string(add_parenthesis, i);
}
std::string funterm_to_par_string(const funterm& f) {
  return generic_funterm_to_string(add_parenthesis, f);
}
std::string int_literal_to_par_string(const int_literal& l) {
  return generic_literal_to_string(add_parenthesis, l);
}
std::string int_formula_to_par_string(const int_formula& f) {
  return generic_int_formula_to_string(add_parenthesis, f);
}

// ---------------------------------------------------------------------------
// Variable occurrences and thread identifiers
//
// One walk reports, left to right, every variable occurrence and every thread
// identifier that the formula speaks of. Every variable is reported, the sets
// under a minimum or maximum and the value stored by an array update
// included: the query writers declare exactly the variables and threads
// reported here, and one left out would reach the solver undeclared. An array
// read holds a general array, which is no integer variable.

namespace {

using tid_visitor = std::function<void(const E::tid&)>;

struct Walk {
  const var_visitor& on_var;
  const tid_visitor& on_tid;

  void var(const int_variable& v) {
    on_var(v);
    if (v.th) on_tid(*v.th);
  }
  void opt(const std::optional<E::tid>& t) {
    if (t) on_tid(*t);
  }
  template <class Pair>
  void both(const Pair& x) {
    walk(x.x);
    walk(x.y);
  }
  template <class Pair>
  void threads(const Pair& x) {
    on_tid(*x.x);
    on_tid(*x.y);
  }
  template <class T>
  void walk(const Box<T>& b) {
    walk(*b);
  }

  void walk(const int_integer& i) {
    std::visit(overloaded{
                   [](const IntVal&) {},
                   [&](const VarInt& x) { var(*x.v); },
                   [&](const IntNeg& x) { walk(*x.i); },
                   [&](const IntAdd& x) { both(x); },
                   [&](const IntSub& x) { both(x); },
                   [&](const IntMul& x) { both(x); },
                   [&](const IntDiv& x) { both(x); },
                   [](const IntArrayRd&) {},
                   [&](const IntSetMin& x) { walk(*x.s); },
                   [&](const IntSetMax& x) { walk(*x.s); },
               },
               i.v);
  }
  void walk(const int_set& s) {
    std::visit(overloaded{
                   [](const EmptySetInt&) {},
                   [&](const VarSetInt& x) { var(*x.v); },
                   [&](const SinglInt& x) { walk(*x.i); },
                   [&](const UnionInt& x) { both(x); },
                   [&](const IntrInt& x) { both(x); },
                   [&](const SetDiffInt& x) { both(x); },
               },
               s.v);
  }
  void walk(const int_term& t) {
    std::visit(overloaded{
                   [&](const IntT& x) { walk(*x.i); },
                   [&](const SetIntT& x) { walk(*x.s); },
               },
               t.v);
  }
  void walk(const funterm& f) {
    std::visit(overloaded{
                   [&](const VarArray& x) { var(*x.v); },
                   [&](const ArrayUp& x) {
                     walk(*x.f);
                     on_tid(*x.t);
                     walk(*x.e);
                   },
               },
               f.v);
  }
  void walk(const int_atom& a) {
    std::visit(overloaded{
                   [&](const Less& x) { both(x); },
                   [&](const Greater& x) { both(x); },
                   [&](const LessEq& x) { both(x); },
                   [&](const GreaterEq& x) { both(x); },
                   [&](const LessTid& x) { threads(x); },
                   [&](const InInt& x) {
                     walk(*x.i);
                     walk(*x.s);
                   },
                   [&](const SubsetEqInt& x) { both(x); },
                   [&](const Eq& x) { both(x); },
                   [&](const InEq& x) { both(x); },
                   [&](const TidEq& x) { threads(x); },
                   [&](const TidInEq& x) { threads(x); },
                   [&](const FunEq& x) { both(x); },
                   [&](const FunInEq& x) { both(x); },
                   [&](const PC& x) { opt(x.th); },
                   [&](const PCUpdate& x) { on_tid(*x.th); },
                   [&](const PCRange& x) { opt(x.th); },
               },
               a.v);
  }
  void walk(const int_literal& l) {
    std::visit([&](const auto& x) { walk(*x.a); }, l.v);
  }
  void walk(const int_formula& f) {
    std::visit(overloaded{
                   [](const True&) {},
                   [](const False&) {},
                   [&](const Literal& x) { walk(*x.l); },
                   [&](const And& x) { both(x); },
                   [&](const Or& x) { both(x); },
                   [&](const Not& x) { walk(*x.f); },
                   [&](const Implies& x) { both(x); },
                   [&](const Iff& x) { both(x); },
               },
               f.v);
  }
  void walk(const conjunctive_formula& cf) {
    if (const auto* c = std::get_if<Conj>(&cf.v))
      for (const auto& l : c->ls) walk(l);
  }
};

const tid_visitor no_tid = [](const E::tid&) {};
const var_visitor no_var = [](const int_variable&) {};

template <class T>
void walk_vars_of(const var_visitor& visit, const T& value) {
  Walk{visit, no_tid}.walk(value);
}

template <class T>
ThreadSet voc_of(const T& value) {
  ThreadSet r;
  Walk{no_var, [&](const E::tid& t) { r.insert(t); }}.walk(value);
  return r;
}

}  // namespace

void walk_vars(const var_visitor& visit, const int_integer& i) {
  walk_vars_of(visit, i);
}
void walk_vars(const var_visitor& visit, const int_set& s) {
  walk_vars_of(visit, s);
}
void walk_vars(const var_visitor& visit, const int_term& t) {
  walk_vars_of(visit, t);
}
void walk_vars(const var_visitor& visit, const funterm& f) {
  walk_vars_of(visit, f);
}
void walk_vars(const var_visitor& visit, const int_atom& a) {
  walk_vars_of(visit, a);
}
void walk_vars(const var_visitor& visit, const int_literal& l) {
  walk_vars_of(visit, l);
}
void walk_vars(const var_visitor& visit, const int_formula& f) {
  walk_vars_of(visit, f);
}
void walk_vars(const var_visitor& visit, const conjunctive_formula& cf) {
  walk_vars_of(visit, cf);
}

// ---------------------------------------------------------------------------
// Variable collections

namespace {

bool has_proc(const int_variable& v) {
  return v.proc.has_value();
}
bool has_nonempty_proc(const int_variable& v) {
  return v.proc && !v.proc->empty();
}

// The names of the variables that pass the test.
template <class T, class Test>
VarIdSet names(const T& value, Test test) {
  VarIdSet r;
  walk_vars(
      [&](const int_variable& v) {
        if (test(v)) r.insert(v.id);
      },
      value);
  return r;
}

// The variables that pass the test; of equal ones the first met is kept.
template <class T, class Test>
IntVarSet vars(const T& value, Test test) {
  IntVarSet r;
  walk_vars(
      [&](const int_variable& v) {
        if (test(v)) r.insert(v);
      },
      value);
  return r;
}

auto any = [](const int_variable&) { return true; };
auto name_global = [](const int_variable& v) { return !has_proc(v); };
auto name_local = [](const int_variable& v) { return has_proc(v); };
auto var_global = [](const int_variable& v) { return !has_nonempty_proc(v); };
auto var_local = [](const int_variable& v) { return has_nonempty_proc(v); };

template <class S>
auto to_list(const S& s) {
  return std::vector<typename S::value_type>(s.begin(), s.end());
}

}  // namespace

VarIdSet vset_from_int_integer(const int_integer& i) {
  return names(i, any);
}
VarIdSet vset_from_funterm(const funterm& f) {
  return names(f, any);
}
VarIdSet vset_from_int_literal(const int_literal& l) {
  return names(l, any);
}
VarIdSet vset_from_int_formula(const int_formula& f) {
  return names(f, any);
}
std::vector<std::string> vlist_from_int_formula(const int_formula& f) {
  return to_list(vset_from_int_formula(f));
}
std::vector<std::string> all_varid(const int_formula& f) {
  return to_list(vset_from_int_formula(f));
}
std::vector<std::string> all_varid_literal(const int_literal& l) {
  return to_list(vset_from_int_literal(l));
}

VarIdSet global_vset_from_int_integer(const int_integer& i) {
  return names(i, name_global);
}
VarIdSet global_vset_from_funterm(const funterm& f) {
  return names(f, name_global);
}
VarIdSet global_vset_from_int_literal(const int_literal& l) {
  return names(l, name_global);
}
VarIdSet global_vset_from_int_formula(const int_formula& f) {
  return names(f, name_global);
}
std::vector<std::string> all_global_varid(const int_formula& f) {
  return to_list(global_vset_from_int_formula(f));
}

VarIdSet local_vset_from_int_integer(const int_integer& i) {
  return names(i, name_local);
}
VarIdSet local_vset_from_funterm(const funterm& f) {
  return names(f, name_local);
}
VarIdSet local_vset_from_int_literal(const int_literal& l) {
  return names(l, name_local);
}
VarIdSet local_vset_from_int_formula(const int_formula& f) {
  return names(f, name_local);
}
std::vector<std::string> all_local_varid(const int_formula& f) {
  return to_list(local_vset_from_int_formula(f));
}

VarIdSet vset_primed_from_int_formula(const int_formula& f) {
  return names(f, [](const int_variable& v) { return v.primed; });
}

IntVarSet var_set_from_int_integer(const int_integer& i) {
  return vars(i, any);
}
IntVarSet var_set_from_funterm(const funterm& f) {
  return vars(f, any);
}
IntVarSet var_set_from_int_literal(const int_literal& l) {
  return vars(l, any);
}
IntVarSet var_set_from_int_formula(const int_formula& f) {
  return vars(f, any);
}
std::vector<int_variable> all_vars(const int_formula& f) {
  return to_list(var_set_from_int_formula(f));
}
std::vector<int_variable> all_vars_literal(const int_literal& l) {
  return to_list(var_set_from_int_literal(l));
}

IntVarSet var_global_set_from_int_integer(const int_integer& i) {
  return vars(i, var_global);
}
IntVarSet var_global_set_from_funterm(const funterm& f) {
  return vars(f, var_global);
}
IntVarSet var_global_set_from_int_literal(const int_literal& l) {
  return vars(l, var_global);
}
IntVarSet var_global_set_from_int_formula(const int_formula& f) {
  return vars(f, var_global);
}
std::vector<int_variable> all_global_vars(const int_formula& f) {
  return to_list(var_global_set_from_int_formula(f));
}
std::vector<int_variable> all_global_vars_without_param(const int_formula& f) {
  return filter_var_set(var_global_set_from_int_formula(f));
}

IntVarSet var_local_set_from_int_integer(const int_integer& i) {
  return vars(i, var_local);
}
IntVarSet var_local_set_from_funterm(const funterm& f) {
  return vars(f, var_local);
}
IntVarSet var_local_set_from_int_literal(const int_literal& l) {
  return vars(l, var_local);
}
IntVarSet var_local_set_from_int_formula(const int_formula& f) {
  return vars(f, var_local);
}
std::vector<int_variable> all_local_vars(const int_formula& f) {
  return to_list(var_local_set_from_int_formula(f));
}
std::vector<int_variable> all_local_vars_without_param(const int_formula& f) {
  return filter_var_set(var_local_set_from_int_formula(f));
}

std::vector<int_variable> filter_var_set(const IntVarSet& s) {
  IntVarSet r;
  for (const auto& v : s) r.insert(var_clear_param_info(v));
  return to_list(r);
}

// ---------------------------------------------------------------------------
// Thread vocabulary

ThreadSet opt_th(const std::optional<E::tid>& th) {
  return th ? ThreadSet{*th} : ThreadSet{};
}

ThreadSet thset_from(const std::vector<E::tid>& ts) {
  return ThreadSet(ts.begin(), ts.end());
}

ThreadSet voc_from_int_integer(const int_integer& i) {
  return voc_of(i);
}
ThreadSet voc_from_funterm(const funterm& f) {
  return voc_of(f);
}
ThreadSet voc_from_int_set(const int_set& s) {
  return voc_of(s);
}
ThreadSet voc_from_int_term(const int_term& t) {
  return voc_of(t);
}
ThreadSet voc_from_int_atom(const int_atom& a) {
  return voc_of(a);
}
ThreadSet voc_from_int_literal(const int_literal& l) {
  return voc_of(l);
}
ThreadSet voc_from_int_formula(const int_formula& f) {
  return voc_of(f);
}
ThreadSet voc_from_conjlit(const conjunctive_formula& cf) {
  return voc_of(cf);
}

std::vector<E::tid> voc(const int_formula& f) {
  return to_list(voc_from_int_formula(f));
}

// ---------------------------------------------------------------------------
// Linearity

bool has_variable(const int_integer& i) {
  return std::visit(overloaded{
                        [](const VarInt&) { return true; },
                        [](const IntNeg& x) { return has_variable(*x.i); },
                        [](const IntAdd& x) { return has_variable(*x.x) || has_variable(*x.y); },
                        [](const IntSub& x) { return has_variable(*x.x) || has_variable(*x.y); },
                        [](const IntMul& x) { return has_variable(*x.x) || has_variable(*x.y); },
                        [](const IntDiv& x) { return has_variable(*x.x) || has_variable(*x.y); },
                        [](const auto&) { return false; },
                    },
                    i.v);
}

bool term_is_linear(const int_integer& i) {
  return std::visit(
      overloaded{
          [](const IntNeg& x) { return term_is_linear(*x.i); },
          [](const IntAdd& x) { return term_is_linear(*x.x) && term_is_linear(*x.y); },
          [](const IntSub& x) { return term_is_linear(*x.x) && term_is_linear(*x.y); },
          [](const IntMul& x) {
            return term_is_linear(*x.x) && term_is_linear(*x.y) &&
                   !(has_variable(*x.x) && has_variable(*x.y));
          },
          [](const IntDiv&) { return false; },
          [](const auto&) { return true; },
      },
      i.v);
}

bool atom_is_linear(const int_atom& a) {
  auto cmp = [](const auto& x) { return term_is_linear(*x.x) && term_is_linear(*x.y); };
  auto terms = [](const auto& x) {
    const auto* l = std::get_if<IntT>(&x.x->v);
    const auto* r = std::get_if<IntT>(&x.y->v);
    return l && r && term_is_linear(*l->i) && term_is_linear(*r->i);
  };
  return std::visit(overloaded{
                        [&](const Less& x) { return cmp(x); },
                        [&](const Greater& x) { return cmp(x); },
                        [&](const LessEq& x) { return cmp(x); },
                        [&](const GreaterEq& x) { return cmp(x); },
                        [&](const Eq& x) { return terms(x); },
                        [&](const InEq& x) { return terms(x); },
                        [](const auto&) { return false; },
                    },
                    a.v);
}

bool literal_is_linear(const int_literal& l) {
  return std::visit([](const auto& x) { return atom_is_linear(*x.a); }, l.v);
}

bool formula_is_linear(const int_formula& f) {
  auto both = [](const auto& x) { return formula_is_linear(*x.x) && formula_is_linear(*x.y); };
  return std::visit(overloaded{
                        [](const True&) { return true; },
                        [](const False&) { return true; },
                        [](const Literal& x) { return literal_is_linear(*x.l); },
                        [&](const And& x) { return both(x); },
                        [&](const Or& x) { return both(x); },
                        [](const Not& x) { return formula_is_linear(*x.f); },
                        [&](const Implies& x) { return both(x); },
                        [&](const Iff& x) { return both(x); },
                    },
                    f.v);
}

}  // namespace NumExpression

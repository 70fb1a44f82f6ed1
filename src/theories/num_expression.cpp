// Integer formulas: variables, concrete text, variable collections, thread
// vocabulary and linearity.

#include "theories/num_expression.hpp"

#include "formula/traversal.hpp"
#include "support/strprintf.hpp"
#include "support/text_format.hpp"

#include <tuple>
#include <type_traits>

namespace NumExpression {

namespace E = Expression;

// ---------------------------------------------------------------------------
// Variables

int var_compare(const int_variable& a, const int_variable& b) {
  // Orders by name first, then unprimed before primed, then thread, where an absent thread comes
  // before a present one. The sort is not compared, so an int x and a set x that agree in the rest
  // compare as 0.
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

// get_id, get_proc and get_th return references into v, so v must outlive what the caller holds;
// copy the value to keep it longer.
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

// Only the thread is dropped from the copy: the name, sort, prime and procedure stay, so instances
// of one local variable in two threads become the same value.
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

// Needs both no procedure (absent or empty) and no thread. The var_global test further down looks
// at the procedure alone, so a variable with a thread but no procedure passes that test and fails
// this one.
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

std::string pc_word(bool primed) {
  return primed ? E::pc_name + "'" : E::pc_name;
}

}  // namespace

// Text::kind_of recognises this function by its address and then skips the call, so a change to
// this body alone would not reach the printers here; Text::constructor has to follow.
std::string no_parenthesis(const std::string& s) {
  return s;
}

// Also recognised by address: Text writes the two brackets itself, and these must stay equal to
// the ones it writes.
std::string add_parenthesis(const std::string& s) {
  return "(" + s + ")";
}

std::string variable_to_string(const int_variable& v) {
  std::string r = E::loc_var_option(v.id, v.proc);
  r += E::tid_option_to_str(v.th);
  if (v.primed) r += "'";
  return r;
}

namespace {

// The pattern of each constructor, filled with the texts of its components in
// declaration order. A wrapped pattern is a composite construct, handed to
// the wrapping function; a plain one is never wrapped.
struct Wrapped {
  // The number of "%s" or "%i" must equal the number of fields of the constructor: a field without
  // a placeholder trips the assertion in Formatter, and a placeholder without a field is printed
  // as it stands.
  const char* text;
};
struct Plain {
  const char* text;
};

// clang-format off
Plain pattern(const IntVal&) { return {"%i"}; }
Plain pattern(const VarInt&) { return {"%s"}; }
Wrapped pattern(const IntNeg&) { return {"-%s"}; }
Wrapped pattern(const IntAdd&) { return {"%s + %s"}; }
Wrapped pattern(const IntSub&) { return {"%s - %s"}; }
Wrapped pattern(const IntMul&) { return {"%s * %s"}; }
Wrapped pattern(const IntDiv&) { return {"%s / %s"}; }
Wrapped pattern(const IntArrayRd&) { return {"%s[%s]"}; }
Wrapped pattern(const IntSetMin&) { return {"setIntMin(%s)"}; }
Wrapped pattern(const IntSetMax&) { return {"setIntMax(%s)"}; }

// Wrapped although it has no component: add_parenthesis gives "(emptyset)", while the plain true
// and false below stay bare.
Wrapped pattern(const EmptySetInt&) { return {"emptyset"}; }
Plain pattern(const VarSetInt&) { return {"%s"}; }
Wrapped pattern(const SinglInt&) { return {"{%s}"}; }
Wrapped pattern(const UnionInt&) { return {"%s union %s"}; }
Wrapped pattern(const IntrInt&) { return {"%s intr %s"}; }
Wrapped pattern(const SetDiffInt&) { return {"%s diff %s"}; }

Plain pattern(const IntT&) { return {"%s"}; }
Plain pattern(const SetIntT&) { return {"%s"}; }

Plain pattern(const VarArray&) { return {"%s"}; }
Wrapped pattern(const ArrayUp&) { return {"%s{%s<-%s}"}; }

Wrapped pattern(const Less&) { return {"%s < %s"}; }
Wrapped pattern(const Greater&) { return {"%s > %s"}; }
Wrapped pattern(const LessEq&) { return {"%s <= %s"}; }
Wrapped pattern(const GreaterEq&) { return {"%s >= %s"}; }
Wrapped pattern(const LessTid&) { return {"%s < %s"}; }
Wrapped pattern(const InInt&) { return {"%s in %s"}; }
Wrapped pattern(const SubsetEqInt&) { return {"%s subset %s"}; }
Wrapped pattern(const Eq&) { return {"%s = %s"}; }
Wrapped pattern(const InEq&) { return {"%s != %s"}; }
Wrapped pattern(const TidEq&) { return {"%s = %s"}; }
Wrapped pattern(const TidInEq&) { return {"%s != %s"}; }
Wrapped pattern(const FunEq&) { return {"%s = %s"}; }
Wrapped pattern(const FunInEq&) { return {"%s != %s"}; }

// Plain, as is Literal, because the atom inside is wrapped already: under add_parenthesis the
// formula x < 1 prints as "(x < 1)" with one pair, and its NegAtom as "(~(x < 1))".
Plain pattern(const Atom&) { return {"%s"}; }
Wrapped pattern(const NegAtom&) { return {"~%s"}; }

Plain pattern(const True&) { return {"true"}; }
Plain pattern(const False&) { return {"false"}; }
Plain pattern(const Literal&) { return {"%s"}; }
Wrapped pattern(const And&) { return {"%s /\\ %s"}; }
Wrapped pattern(const Or&) { return {"%s \\/ %s"}; }
Wrapped pattern(const Not&) { return {"~%s"}; }
Wrapped pattern(const Implies&) { return {"%s -> %s"}; }
Wrapped pattern(const Iff&) { return {"%s <->%s"}; }

Plain pattern(const TrueConj&) { return {"true"}; }
Plain pattern(const FalseConj&) { return {"false"}; }
// clang-format on

// Appends the text of each component to one buffer, so that a deeply nested
// formula prints in time linear in its text. The two wrappers of this file
// are applied in place; any other one is handed the text of each composite.
struct Text {
  using plain_wrapper = std::string (*)(const std::string&);
  enum class Wrap { None, Parenthesis, Other };

  // Held by reference, so a Text must not outlive its wrapper; the callers below use it within one
  // expression.
  const wrapper& w;
  const Wrap how;

  explicit Text(const wrapper& w) : w(w), how(kind_of(w)) {}

  // target() yields a pointer only when the wrapper holds exactly this function pointer type. A
  // lambda that adds the same brackets is therefore Other: its text is the same, but each level is
  // built in a string of its own and copied outward.
  static Wrap kind_of(const wrapper& w) {
    const plain_wrapper* f = w.target<plain_wrapper>();
    if (f && *f == &no_parenthesis) return Wrap::None;
    if (f && *f == &add_parenthesis) return Wrap::Parenthesis;
    return Wrap::Other;
  }

  template <traversal::Union U>
  std::string operator()(const U& u) const {
    std::string out;
    into(out, u);
    return out;
  }

  template <traversal::Union U>
  void into(std::string& out, const U& u) const {
    // The overloads for PC, PCUpdate, PCRange and Conj are no templates, so they win over the
    // generic one for their types, and those types need no pattern().
    std::visit([&](const auto& c) { constructor(out, c); }, u.v);
  }

  // The program-counter atoms and conjunctions of literals: their text does
  // not list their components in order, and is never wrapped.
  void constructor(std::string& out, const PC& x) const {
    out += strprintf("%s(%s) = %i", pc_word(x.primed).c_str(), E::tid_option_to_str(x.th).c_str(),
                     x.pos);
  }
  void constructor(std::string& out, const PCUpdate& x) const {
    out += strprintf("pc' = pc{%s<-%i}", E::tid_to_str(*x.th).c_str(), x.pos);
  }
  void constructor(std::string& out, const PCRange& x) const {
    out += strprintf("%i <= %s(%s) <= %i", x.lo, pc_word(x.primed).c_str(),
                     E::tid_option_to_str(x.th).c_str(), x.hi);
  }
  void constructor(std::string& out, const Conj& x) const {
    for (std::size_t k = 0; k < x.ls.size(); ++k) {
      if (k > 0) out += " /\\ ";
      into(out, x.ls[k]);
    }
  }
  template <traversal::Constructor C>
  void constructor(std::string& out, const C& c) const {
    // p is const, so decltype(p) is const Wrapped; the comparison must name the const too, or
    // every constructor would take the plain branch.
    const auto p = pattern(c);
    if constexpr (std::is_same_v<decltype(p), const Wrapped>) {
      // An unknown wrapper has to see the finished text, so the components are filled into a
      // buffer of their own first; composites nested inside have already been through w by then.
      if (how == Wrap::Other) {
        std::string inner;
        fill(inner, p.text, c);
        out += w(inner);
        return;
      }
      // For 2 * (x + 1) the product writes "(", fill writes 2 and " * ", the sum writes its own
      // "(x + 1)", and the result is "(2 * (x + 1))". Under no_parenthesis the same term reads "2
      // * x + 1", so that text does not show the nesting.
      if (how == Wrap::Parenthesis) out += '(';
      fill(out, p.text, c);
      if (how == Wrap::Parenthesis) out += ')';
    } else {
      fill(out, p.text, c);
    }
  }

  // The pattern with the text of each field of c in its place.
  template <class C>
  void fill(std::string& out, const char* text, const C& c) const {
    const TextFormat::Formatter format{
        [this](std::string& o, const auto& field) { this->part(o, field); }};
    // Each field goes to the next placeholder by position alone, so a new order of fields() can
    // change the text without a compile error.
    std::apply([&](const auto&... f) { format(out, text, f...); }, c.fields());
  }

  // The overloads for Box of tid, arrays and int_variable are no templates and win over this one;
  // any other boxed type must be a traversal::Union, or into() does not compile.
  template <class T>
  void part(std::string& out, const Box<T>& b) const {
    into(out, *b);
  }
  void part(std::string& out, traversal::Index<E::tid> t) const { out += E::tid_to_str(*t.at); }
  void part(std::string& out, const Box<E::tid>& t) const { out += E::tid_to_str(*t); }
  void part(std::string& out, const Box<E::arrays>& a) const { out += E::arrays_to_str(*a); }
  void part(std::string& out, const Box<int_variable>& v) const { out += variable_to_string(*v); }
  void part(std::string& out, int n) const { out += std::to_string(n); }
};

}  // namespace

std::string generic_int_integer_to_string(const wrapper& w, const int_integer& i) {
  return Text{w}(i);
}
std::string generic_int_set_to_string(const wrapper& w, const int_set& s) {
  return Text{w}(s);
}
std::string generic_int_term_to_string(const wrapper& w, const int_term& t) {
  return Text{w}(t);
}
std::string generic_funterm_to_string(const wrapper& w, const funterm& f) {
  return Text{w}(f);
}
std::string generic_atom_to_string(const wrapper& w, const int_atom& a) {
  return Text{w}(a);
}
std::string generic_literal_to_string(const wrapper& w, const int_literal& l) {
  return Text{w}(l);
}
std::string generic_int_formula_to_string(const wrapper& w, const int_formula& f) {
  return Text{w}(f);
}
// TrueConj and FalseConj have plain patterns and Conj its own overload, so the wrapper acts on the
// literals and what they hold, not on the conjunction itself.
std::string conjlit_to_string(const wrapper& w, const conjunctive_formula& cf) {
  return Text{w}(cf);
}

// The function name converts to a temporary wrapper holding a function pointer, which is what
// Text::kind_of looks for; a lambda in its place would lose the direct path.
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

// The generic walk reports each variable, each general thread identifier it
// meets and the thread of an array update; a thread identifier is reported
// whole, never entered.
struct Walk : traversal::Walk<Walk> {
  const var_visitor& on_var;
  const tid_visitor& on_tid;

  Walk(const var_visitor& v, const tid_visitor& t) : on_var(v), on_tid(t) {}

  using traversal::Walk<Walk>::operator();
  void operator()(const int_variable& v) {
    on_var(v);
    if (v.th) on_tid(*v.th);
  }
  void operator()(const E::tid& t) { on_tid(t); }
  void index(const E::tid& t) { on_tid(t); }

  void on(const IntArrayRd&) {}
};

// Named objects, not lambdas written at the call: Walk keeps references, and a temporary function
// object made for its constructor would be gone when the walk runs.
const tid_visitor no_tid = [](const E::tid&) {};
const var_visitor no_var = [](const int_variable&) {};

template <class T>
void walk_vars_of(const var_visitor& visit, const T& value) {
  Walk w{visit, no_tid};
  w(value);
}

// The set merges repeats: x and y both of thread i yield just i. A variable adds its thread,
// though the variable itself goes to no_var and is dropped.
template <class T>
ThreadSet voc_of(const T& value) {
  ThreadSet r;
  const tid_visitor add = [&](const E::tid& t) { r.insert(t); };
  Walk w{no_var, add};
  w(value);
  return r;
}

}  // namespace

// Nothing is merged here: x + x calls visit twice. names() and vars() below build their sets from
// these calls, with the overload chosen by the type of the value.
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
        // Only the id is kept, so x, x' and the x of some thread come out as one name.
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

constexpr auto any = [](const int_variable&) { return true; };
// name_global and name_local split on whether a procedure is present, var_global and var_local on
// whether its name is non-empty. A variable whose procedure is the empty string is thus local in
// the sets of names and global in the sets of variables.
constexpr auto name_global = [](const int_variable& v) { return !has_proc(v); };
constexpr auto name_local = [](const int_variable& v) { return has_proc(v); };
constexpr auto var_global = [](const int_variable& v) { return !has_nonempty_proc(v); };
constexpr auto var_local = [](const int_variable& v) { return has_nonempty_proc(v); };

// Keeps the order in which the set iterates, which need not be the order in the formula.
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

// A name can be in both the global and the local set, when the formula has one variable of that
// name with a procedure and another without.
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

// Holds the bare names: x' adds x, and it does so even if the formula also has an unprimed x.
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

// The thread plays no part in this test, so the result may hold variables with a thread;
// all_global_vars_without_param clears it.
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
  // Clearing the threads can make members equal, so they go through a second set before the list:
  // x of thread i and x of thread j leave a single x.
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

// The voc functions gather the threads of variables as well as those the formula names directly,
// for instance the thread in an array update.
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
  // Looks at the form alone and simplifies nothing: x - x has a variable although its value is
  // fixed.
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

// 2 * x + y passes and x * y fails. A division fails whatever its operands are, so even 4 / 2 is
// not linear.
bool term_is_linear(const int_integer& i) {
  return std::visit(
      overloaded{
          [](const IntNeg& x) { return term_is_linear(*x.i); },
          [](const IntAdd& x) { return term_is_linear(*x.x) && term_is_linear(*x.y); },
          [](const IntSub& x) { return term_is_linear(*x.x) && term_is_linear(*x.y); },
          [](const IntMul& x) {
            // Both factors must be linear in themselves and at most one may have a variable. For
            // (x + 1) * 3, has_variable gives true and false, so the product passes; for (x + 1) *
            // x it gives true twice.
            return term_is_linear(*x.x) && term_is_linear(*x.y) &&
                   !(has_variable(*x.x) && has_variable(*x.y));
          },
          [](const IntDiv&) { return false; },
          [](const auto&) { return true; },
      },
      i.v);
}

// Only the integer comparisons, and equalities between two integer terms, can be linear. Thread
// orders and set membership fall to the last case and answer false.
bool atom_is_linear(const int_atom& a) {
  auto cmp = [](const auto& x) { return term_is_linear(*x.x) && term_is_linear(*x.y); };
  auto terms = [](const auto& x) {
    // The sides of Eq and InEq are terms of more than one kind, so both must hold an IntT; get_if
    // gives null for a set, and && stops before the dereference.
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

// A negation does not matter: ~(x < 3) is linear exactly when x < 3 is. The generic lambda needs a
// member a in each alternative of the literal.
bool literal_is_linear(const int_literal& l) {
  return std::visit([](const auto& x) { return atom_is_linear(*x.a); }, l.v);
}

// Every literal must be linear, whatever the connectives around it: true \/ x * y < 1 fails,
// although it always holds. There is no catch-all case, so a new kind of formula stops the
// compilation until it is handled here.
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

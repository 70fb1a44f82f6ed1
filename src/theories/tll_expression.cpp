// List-and-lock formulas: variables and concrete text.

#include "theories/tll_expression.hpp"

#include "formula/traversal.hpp"
#include "support/strprintf.hpp"
#include "support/text_format.hpp"

#include <tuple>

namespace TllExpression {

// ---------------------------------------------------------------------------
// Variables

variable build_var(const std::string& id, sort s, bool primed, const std::optional<tid>& th,
                   const std::optional<std::string>& proc) {
  // The values are listed in the order in which the struct declares its fields, so reordering the
  // fields of variable means changing this line too.
  return variable{id, s, primed, th, proc};
}

// Works on a copy, so v keeps its own parameter. Since variables compare by all five fields, the
// result counts as a different element from v in a VariableSet unless v already had the parameter
// t.
variable param_var(const variable& v, const tid& t) {
  variable r = v;
  r.th = t;
  return r;
}

bool is_global_var(const variable& v) {
  return !v.proc.has_value();
}

sort get_sort(const variable& v) {
  return v.sort;
}

const std::optional<tid>& var_th(const variable& v) {
  // This is a reference into v, not a copy: it is valid only as long as v lives, so the function
  // must not be given a temporary whose result is kept.
  return v.th;
}

bool is_primed_var(const variable& v) {
  return v.primed;
}

// Only the variable's own flag is set. A thread parameter keeps its flag, so x(i) becomes x(i)'
// and not x(i')'. Priming a primed variable changes nothing.
variable prime_var(const variable& v) {
  variable r = v;
  r.primed = true;
  return r;
}

variable unprime_var(const variable& v) {
  variable r = v;
  r.primed = false;
  return r;
}

bool is_primed_tid(const tid& t) {
  // get_if gives null for NoThid and CellLockId, and the && below then stops before the
  // dereference. A lock owner therefore counts as unprimed even when its cell is a primed
  // variable.
  const auto* x = std::get_if<VarTh>(&t.v);
  return x && x->v->primed;
}

// The name is the first argument but the last part of the text: ("x", "p") gives "p::x", and an
// empty procedure gives "::x".
std::string localize_var_id(const std::string& name, const std::string& proc) {
  return strprintf("%s::%s", proc.c_str(), name.c_str());
}

// ---------------------------------------------------------------------------
// Concrete text

std::string sort_to_str(sort s) {
  // There is no default case, so compilers that check enum switches can point out a sort added
  // without a text. The return after the switch is reached only by a value outside the
  // enumerators.
  switch (s) {
    case sort::Set:
      return "Set";
    case sort::Elem:
      return "Elem";
    case sort::Thid:
      return "Thid";
    case sort::Addr:
      return "Addr";
    case sort::Cell:
      return "Cell";
    case sort::SetTh:
      return "SetTh";
    case sort::SetElem:
      return "SetElem";
    case sort::Path:
      return "Path";
    case sort::Mem:
      return "Mem";
    case sort::Unknown:
      return "Unknown";
  }
  return "Unknown";
}

namespace {

// The pattern of each constructor, filled with the texts of its components in
// declaration order. Every connective carries its own parentheses; nothing
// else is added.
// clang-format off
const char* pattern(const NoThid&) { return "NoThid"; }
// The number of %s in a pattern must equal the number of components that the constructor lists in
// VORN_NODE, because Text fills them one for one.
const char* pattern(const VarTh&) { return "%s"; }
const char* pattern(const CellLockId&) { return "%s.lockid"; }

const char* pattern(const HavocListElem&) { return "havocListElem()"; }
const char* pattern(const LowestElem&) { return "lowestElem"; }
const char* pattern(const HighestElem&) { return "highestElem"; }
const char* pattern(const VarElem&) { return "%s"; }
const char* pattern(const CellData&) { return "%s.data"; }

const char* pattern(const Null&) { return "null"; }
const char* pattern(const VarAddr&) { return "%s"; }
const char* pattern(const Next&) { return "%s.next"; }
const char* pattern(const FirstLocked&) { return "firstlocked(%s,%s)"; }

const char* pattern(const Error&) { return "Error"; }
const char* pattern(const VarCell&) { return "%s"; }
const char* pattern(const MkCell&) { return "mkcell(%s,%s,%s)"; }
const char* pattern(const CellLock&) { return "%s.lock(%s)"; }
const char* pattern(const CellUnlock&) { return "%s.unlock"; }
const char* pattern(const CellAt&) { return "%s [ %s ]"; }

const char* pattern(const EmptySet&) { return "EmptySet"; }
const char* pattern(const VarSet&) { return "%s"; }
const char* pattern(const Singl&) { return "{ %s }"; }
// Set operators add no parentheses, so different trees can share a text: Union(x, Intr(y, z)) and
// Intr(Union(x, y), z) both give "x Union y Intr z". The text cannot serve as a key for a term.
const char* pattern(const Union&) { return "%s Union %s"; }
const char* pattern(const Intr&) { return "%s Intr %s"; }
const char* pattern(const SetDiff&) { return "%s SetDiff %s"; }
const char* pattern(const PathToSet&) { return "path2set(%s)"; }
const char* pattern(const AddrToSet&) { return "addr2set(%s,%s)"; }

const char* pattern(const EmptySetTh&) { return "EmptySetTh"; }
const char* pattern(const VarSetTh&) { return "%s"; }
// Square brackets also enclose SinglElem and SimplePath, so only the context tells these three
// apart; Singl uses braces.
const char* pattern(const SinglTh&) { return "[ %s ]"; }
const char* pattern(const UnionTh&) { return "%s UnionTh %s"; }
const char* pattern(const IntrTh&) { return "%s IntrTh %s"; }
const char* pattern(const SetDiffTh&) { return "%s SetDiffTh %s"; }

const char* pattern(const EmptySetElem&) { return "EmptySetElem"; }
const char* pattern(const VarSetElem&) { return "%s"; }
const char* pattern(const SinglElem&) { return "[ %s ]"; }
const char* pattern(const UnionElem&) { return "%s UnionElem %s"; }
const char* pattern(const IntrElem&) { return "%s IntrElem %s"; }
const char* pattern(const SetToElems&) { return "SetToElems(%s,%s)"; }
const char* pattern(const SetDiffElem&) { return "%s SetDiffElem %s"; }

const char* pattern(const Epsilon&) { return "epsilon"; }
const char* pattern(const VarPath&) { return "%s"; }
const char* pattern(const SimplePath&) { return "[ %s ]"; }
const char* pattern(const GetPath&) { return "getp(%s,%s,%s)"; }

const char* pattern(const Emp&) { return "emp"; }
const char* pattern(const VarMem&) { return "%s"; }
const char* pattern(const Update&) { return "upd(%s,%s,%s)"; }

// The sort wrappers add nothing of their own: AddrT around Null prints just "null".
const char* pattern(const VarT&) { return "%s"; }
const char* pattern(const SetT&) { return "%s"; }
const char* pattern(const ElemT&) { return "%s"; }
const char* pattern(const TidT&) { return "%s"; }
const char* pattern(const AddrT&) { return "%s"; }
const char* pattern(const CellT&) { return "%s"; }
const char* pattern(const SetThT&) { return "%s"; }
const char* pattern(const SetElemT&) { return "%s"; }
const char* pattern(const PathT&) { return "%s"; }
const char* pattern(const MemT&) { return "%s"; }

const char* pattern(const eq&) { return "%s = %s"; }
const char* pattern(const diseq&) { return "%s != %s"; }

const char* pattern(const Append&) { return "append(%s,%s,%s)"; }
const char* pattern(const Reach&) { return "reach(%s,%s,%s,%s)"; }
const char* pattern(const OrderList&) { return "orderlist(%s,%s,%s)"; }
const char* pattern(const In&) { return "%s in %s "; }
const char* pattern(const SubsetEq&) { return "%s subseteq %s"; }
const char* pattern(const InTh&) { return "%s inTh %s"; }
const char* pattern(const SubsetEqTh&) { return "%s subseteqTh %s"; }
const char* pattern(const InElem&) { return "%s inElem %s"; }
const char* pattern(const SubsetEqElem&) { return "%s subseteqElem %s"; }
const char* pattern(const LessElem&) { return "%s < %s"; }
const char* pattern(const GreaterElem&) { return "%s > %s"; }
// The component is the inline eq, whose own pattern supplies the "=" sign; InEq relies on diseq in
// the same way.
const char* pattern(const Eq&) { return "%s"; }
const char* pattern(const InEq&) { return "%s"; }

const char* pattern(const Atom&) { return "%s"; }
// This is the same text as for Not, so a negated atom reads alike whether the negation sits in the
// literal or in the formula above it.
const char* pattern(const NegAtom&) { return "(~ %s)"; }

const char* pattern(const FalseConj&) { return "false"; }
const char* pattern(const TrueConj&) { return "true"; }

const char* pattern(const True&) { return "true"; }
const char* pattern(const False&) { return "false"; }
const char* pattern(const Literal&) { return "%s"; }
const char* pattern(const And&) { return "(%s /\\ %s)"; }
const char* pattern(const Or&) { return "(%s \\/ %s)"; }
const char* pattern(const Not&) { return "(~ %s)"; }
const char* pattern(const Implies&) { return "(%s -> %s)"; }
const char* pattern(const Iff&) { return "(%s <-> %s)"; }
// clang-format on

std::string pc_word(bool primed) {
  // The prime belongs to the word and so stands before the thread, as in pc'(i), whereas a primed
  // variable has it after its parameter, as in x(i)'.
  return primed ? "pc'" : "pc";
}

// Turns any value of the fragment into text by recursion. A union passes on its active
// constructor; a constructor goes to its own overload below if it has one, otherwise to the
// generic one that fills its pattern. The struct has no state, so the functions further down each
// use a temporary.
struct Text {
  template <traversal::Union U>
  std::string operator()(const U& u) const {
    // The call is resolved separately for each alternative, and a non-template overload wins over
    // the constrained template when both match exactly.
    return std::visit([&](const auto& c) { return (*this)(c); }, u.v);
  }

  std::string operator()(const variable& v) const {
    // Tests presence, not emptiness, so an empty procedure still prints its "::". For id x,
    // procedure p, thread parameter i and the primed flag set, the steps give "p::x", then
    // "p::x(i)", then "p::x(i)'".
    std::string name = v.proc ? localize_var_id(v.id, *v.proc) : v.id;
    std::string param = v.th ? "(" + (*this)(*v.th) + ")" : "";
    std::string r = strprintf("%s%s", name.c_str(), param.c_str());
    if (v.primed) r += "'";
    return r;
  }

  // The constructors whose text does not list their components in order.
  std::string operator()(const VarUpdate& x) const {
    std::string v = (*this)(*x.v);
    // prime_var returns a copy, so the stored variable stays as it is for the right-hand side.
    // Updating a at i with b prints "a' = a{i<-b}".
    std::string pv = (*this)(prime_var(*x.v));
    return strprintf("%s = %s{%s<-%s}", pv.c_str(), v.c_str(), (*this)(*x.t).c_str(),
                     (*this)(*x.x).c_str());
  }
  std::string operator()(const PC& x) const {
    // Position 4 of thread i prints as "pc(i) = 4". Without a thread the parentheses stay, empty:
    // "pc() = 4".
    return strprintf("%s(%s) = %i", pc_word(x.primed).c_str(), opt(x.th).c_str(), x.pos);
  }
  std::string operator()(const PCUpdate& x) const {
    // The constructor has no primed flag: the left side is always the next counter and the right
    // side the current one, as in "pc' = pc{i<-7}".
    return strprintf("pc' = pc{%s<-%i}", (*this)(*x.th).c_str(), x.pos);
  }
  std::string operator()(const PCRange& x) const {
    // Both bounds are inclusive and printed as stored, without checking their order: 2 and 5 give
    // "2 <= pc(i) <= 5".
    return strprintf("%i <= %s(%s) <= %i", x.lo, pc_word(x.primed).c_str(), opt(x.th).c_str(),
                     x.hi);
  }
  std::string operator()(const Conj& x) const {
    std::string r;
    for (std::size_t k = 0; k < x.ls.size(); ++k) {
      std::string l = (*this)(x.ls[k]);
      r = k == 0 ? l : strprintf("%s /\\ %s", r.c_str(), l.c_str());
    }
    return r;
  }

  template <traversal::Constructor C>
  std::string operator()(const C& c) const {
    // Appends each component's text to the output string. The lambda captures nothing, so one
    // constant formatter serves all calls for a constructor type.
    static constexpr TextFormat::Formatter fill{
        [](std::string& out, const std::string& part) { TextFormat::text(out, part); }};
    std::string out;
    // Unpacks the components in declaration order and renders each through part, which recurses.
    // CellLock of c and t fills "%s.lock(%s)" to give "c.lock(t)"; a constructor without
    // components yields its pattern alone.
    std::apply([&](const auto&... f) { fill(out, pattern(c), part(f)...); }, c.fields());
    return out;
  }

  // Shared components are followed through their Box; the overload below takes nodes held inline,
  // such as the eq inside Eq. Numbers, flags and optional threads are handled by the separate
  // overloads above.
  template <class T>
  std::string part(const Box<T>& b) const {
    return (*this)(*b);
  }
  template <traversal::Node T>
  std::string part(const T& x) const {
    return (*this)(x);
  }

  // An absent thread gives an empty string, while a present NoThid prints as "NoThid".
  std::string opt(const std::optional<tid>& t) const { return t ? (*this)(*t) : ""; }
};

}  // namespace

std::string variable_to_str(const variable& v) {
  return Text{}(v);
}
std::string tid_to_str(const tid& t) {
  return Text{}(t);
}
std::string elem_to_str(const elem& e) {
  return Text{}(e);
}
std::string addr_to_str(const addr& a) {
  return Text{}(a);
}
std::string cell_to_str(const cell& c) {
  return Text{}(c);
}
std::string set_to_str(const set& s) {
  return Text{}(s);
}
std::string setth_to_str(const setth& s) {
  return Text{}(s);
}
std::string setelem_to_str(const setelem& s) {
  return Text{}(s);
}
std::string path_to_str(const path& p) {
  return Text{}(p);
}
std::string mem_to_str(const mem& m) {
  return Text{}(m);
}
std::string term_to_str(const term& t) {
  return Text{}(t);
}
std::string eq_to_str(const eq& e) {
  return Text{}(e);
}
std::string diseq_to_str(const diseq& e) {
  return Text{}(e);
}
std::string atom_to_str(const atom& a) {
  return Text{}(a);
}
std::string literal_to_str(const literal& l) {
  return Text{}(l);
}
std::string conjunctive_formula_to_str(const conjunctive_formula& c) {
  return Text{}(c);
}
std::string formula_to_str(const formula& f) {
  return Text{}(f);
}

std::string variable_list_to_str(const std::vector<std::string>& names) {
  std::string r;
  // Every name ends its line, the last one included, so an empty list gives an empty string.
  for (const std::string& n : names) r += n + "\n";
  return r;
}

std::string variable_set_to_str(const std::set<std::string>& names) {
  std::string r;
  for (const std::string& n : names) r += n + "\n";
  return r;
}

namespace {
// Shared by the list and the set version; the lines follow the container's own iteration order,
// which for a VariableSet is by id first.
template <class Vs>
std::string typed_lines(const Vs& vs) {
  std::string r;
  // Uses the bare id, so variables that differ only in procedure, parameter or prime give
  // identical lines.
  for (const variable& v : vs) r += v.id + ": " + sort_to_str(v.sort) + "\n";
  return r;
}
}  // namespace

std::string typed_variable_list_to_str(const std::vector<variable>& vs) {
  return typed_lines(vs);
}

std::string typed_variable_set_to_str(const VariableSet& vs) {
  return typed_lines(vs);
}

// Each printer below pairs a text function with generic_printer, which adds no newline. Formulas
// and terms therefore run on with whatever is written next, while the list and set texts already
// end their lines.
void print_atom(const atom& a) {
  generic_printer(atom_to_str, a);
}
void print_formula(const formula& f) {
  generic_printer(formula_to_str, f);
}
void print_conjunctive_formula(const conjunctive_formula& c) {
  generic_printer(conjunctive_formula_to_str, c);
}
void print_literal(const literal& l) {
  generic_printer(literal_to_str, l);
}
void print_addr(const addr& a) {
  generic_printer(addr_to_str, a);
}
void print_cell(const cell& c) {
  generic_printer(cell_to_str, c);
}
void print_elem(const elem& e) {
  generic_printer(elem_to_str, e);
}
void print_tid(const tid& t) {
  generic_printer(tid_to_str, t);
}
void print_mem(const mem& m) {
  generic_printer(mem_to_str, m);
}
void print_path(const path& p) {
  generic_printer(path_to_str, p);
}
void print_set(const set& s) {
  generic_printer(set_to_str, s);
}
void print_setth(const setth& s) {
  generic_printer(setth_to_str, s);
}
void print_variable_list(const std::vector<std::string>& names) {
  generic_printer(variable_list_to_str, names);
}
void print_typed_variable_list(const std::vector<variable>& vs) {
  generic_printer(typed_variable_list_to_str, vs);
}
void print_variable_set(const std::set<std::string>& names) {
  generic_printer(variable_set_to_str, names);
}
void print_typed_variable_set(const VariableSet& vs) {
  generic_printer(typed_variable_set_to_str, vs);
}

}  // namespace TllExpression

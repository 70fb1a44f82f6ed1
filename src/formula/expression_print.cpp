// The concrete text of formulas, terms and variables.
//
// Every printer appends to one output string, so the text of a value is built
// in time linear in its length however deep the value is nested.

#include "formula/expression.hpp"
#include "formula/traversal.hpp"
#include "support/text_format.hpp"

#include <tuple>

namespace Expression {

namespace {

// The parameter form of a thread identifier, as a part of a pattern.
struct Param {
  // A reference, so a Param must not outlive the thread it wraps. It is built in place as a call
  // argument. The wrapper exists to pick another overload for the same type: a thread variable i
  // prints as "i" by itself and as "(i)" through Param.
  const tid& t;
};

using TextFormat::text;
// These overloads call one another, and the generic lambda of fmt below has to see them when it is
// defined: argument-dependent lookup on the types of Expression does not reach into this unnamed
// namespace. A new overload for such a type therefore needs its declaration here, ahead of fmt.
void text(std::string& out, const variable& v);
void text(std::string& out, Param p);
// The thread-parameter text of an optional thread: nothing when absent.
void text(std::string& out, const std::optional<tid>& t);
void text(std::string& out, const tid& t);
void text(std::string& out, const elem& e);
void text(std::string& out, const addr& a);
void text(std::string& out, const cell& c);
void text(std::string& out, const set& s);
void text(std::string& out, const setth& s);
void text(std::string& out, const setint& s);
void text(std::string& out, const setelem& s);
void text(std::string& out, const path& p);
void text(std::string& out, const mem& m);
void text(std::string& out, const integer& i);
void text(std::string& out, const arrays& a);
void text(std::string& out, const term& t);
void text(std::string& out, const expr& e);
void text(std::string& out, const eq& e);
void text(std::string& out, const diseq& d);
void text(std::string& out, const atom& a);
void text(std::string& out, const literal& l);
void text(std::string& out, const conjunctive_formula& cf);
void text(std::string& out, const formula& f);
template <class T>
void text(std::string& out, const Box<T>& b) {
  // A boxed component prints as the value it holds, so patterns need not tell boxed operands from
  // plain ones.
  text(out, *b);
}
// An index in its parameter form.
template <class T>
void text(std::string& out, traversal::Index<T> i) {
  // The Index wrapper marks a component as an array index. Turning it into a Param is what makes a
  // read of array a at thread i come out as "a(i)" and not "ai".
  text(out, Param{*i.at});
}

// Fills a pattern, each part printed by the text overloads above.
constexpr TextFormat::Formatter fmt{[](std::string& out, const auto& part) { text(out, part); }};

template <class T>
std::string str(const T& x) {
  // Gives the text of one value as a new string; the nested parts are appended to that same string
  // by the overloads of text.
  return fmt.str(x);
}

// The program-counter name, primed when the atom is.
std::string pc_prefix(bool primed) {
  return primed ? pc_name + "'" : pc_name;
}

// The order is qualified name, thread parameter, prime. A primed x of procedure main with
// parameter i gives "main::x(i)'", so the prime follows the parameter and not the name.
void text(std::string& out, const variable& v) {
  out += loc_var_option(v.id, v.proc);
  text(out, v.th);
  if (v.primed) out += "'";
}

void text(std::string& out, Param p) {
  std::visit(overloaded{
                 [&](const NoThid&) { out += "(#)"; },
                 [&](const VarTh& x) {
                   // A thread variable whose identifier reads as a number stands for a concrete
                   // thread and goes in square brackets: identifier "3" gives "[3]". The number
                   // alone is printed, without the variable's procedure, parameter or prime.
                   if (auto n = read_int(x.v->id)) {
                     fmt(out, "[%i]", *n);
                   } else {
                     // Passes the whole variable, so its qualified name and prime appear inside
                     // the brackets, as in "(i')".
                     fmt(out, "(%s)", x.v);
                   }
                 },
                 [&](const auto&) { fmt(out, "(%s)", p.t); },
             },
             p.t.v);
}

// An absent thread adds nothing, whereas a present NoThid adds "(#)".
void text(std::string& out, const std::optional<tid>& t) {
  if (t) text(out, Param{*t});
}

// ---------------------------------------------------------------------------
// The pattern of each constructor: its components fill the "%s" and "%i" in
// declaration order, the index of an array read in its parameter form.

// clang-format off
const char* pattern(const NoThid&) { return "#"; }
// The placeholders must agree in number and kind with what fields() of the constructor gives,
// since constructor_text passes those components straight to the formatter. A constructor that is
// new to a union needs an overload here or one of special.
const char* pattern(const VarTh&) { return "%s"; }
const char* pattern(const CellLockId&) { return "%s.lockid"; }
// The two parts of an array read stand side by side because the index brings its own brackets:
// array a at i gives "a(i)", at the thread with identifier "3" it gives "a[3]".
const char* pattern(const ThidArrayRd&) { return "%s%s"; }

// Without a placeholder the text is fixed; the brackets here are plain characters of it.
const char* pattern(const HavocListElem&) { return "havocListElem()"; }
const char* pattern(const LowestElem&) { return "lowestElem"; }
const char* pattern(const HighestElem&) { return "highestElem"; }
const char* pattern(const VarElem&) { return "%s"; }
const char* pattern(const CellData&) { return "%s.data"; }
const char* pattern(const ElemArrayRd&) { return "%s%s"; }

const char* pattern(const Null&) { return "null"; }
const char* pattern(const VarAddr&) { return "%s"; }
const char* pattern(const Next&) { return "%s.next"; }
const char* pattern(const FirstLocked&) { return "firstlocked(%s,%s)"; }
const char* pattern(const AddrArrayRd&) { return "%s%s"; }

const char* pattern(const Error&) { return "Error"; }
const char* pattern(const VarCell&) { return "%s"; }
const char* pattern(const MkCell&) { return "mkcell(%s,%s,%s)"; }
const char* pattern(const CellLock&) { return "%s.lock"; }
const char* pattern(const CellUnlock&) { return "%s.unlock"; }
const char* pattern(const CellAt&) { return "rd(%s,%s)"; }
const char* pattern(const CellArrayRd&) { return "%s%s"; }

const char* pattern(const EmptySet&) { return "EmptySet"; }
const char* pattern(const VarSet&) { return "%s"; }
const char* pattern(const Singl&) { return "{ %s }"; }
const char* pattern(const Union&) { return "%s Union %s"; }
const char* pattern(const Intr&) { return "%s Intr %s"; }
const char* pattern(const SetDiff&) { return "%s SetDiff %s"; }
const char* pattern(const PathToSet&) { return "path2set(%s)"; }
const char* pattern(const AddrToSet&) { return "addr2set(%s,%s)"; }
const char* pattern(const SetArrayRd&) { return "%s%s"; }

const char* pattern(const EmptySetTh&) { return "EmptySetTh"; }
const char* pattern(const VarSetTh&) { return "%s"; }
const char* pattern(const SinglTh&) { return "SinglTh(%s)"; }
const char* pattern(const UnionTh&) { return "%s UnionTh %s"; }
const char* pattern(const IntrTh&) { return "%s IntrTh %s"; }
const char* pattern(const SetDiffTh&) { return "%s SetDiffTh %s"; }
const char* pattern(const SetThArrayRd&) { return "%s%s"; }

const char* pattern(const EmptySetInt&) { return "EmptySetInt"; }
const char* pattern(const VarSetInt&) { return "%s"; }
const char* pattern(const SinglInt&) { return "SinglInt(%s)"; }
const char* pattern(const UnionInt&) { return "%s UnionInt %s"; }
const char* pattern(const IntrInt&) { return "%s IntrInt %s"; }
const char* pattern(const SetDiffInt&) { return "%s SetDiffInt %s"; }
const char* pattern(const SetIntArrayRd&) { return "%s%s"; }

const char* pattern(const EmptySetElem&) { return "EmptySetElem"; }
const char* pattern(const VarSetElem&) { return "%s"; }
const char* pattern(const SinglElem&) { return "SinglElem(%s)"; }
const char* pattern(const UnionElem&) { return "%s UnionElem %s"; }
const char* pattern(const IntrElem&) { return "%s IntrElem %s"; }
const char* pattern(const SetDiffElem&) { return "%s SetDiffElem %s"; }
const char* pattern(const SetToElems&) { return "SetToElems (%s,%s)"; }
const char* pattern(const SetElemArrayRd&) { return "%s%s"; }

const char* pattern(const Epsilon&) { return "epsilon"; }
const char* pattern(const VarPath&) { return "%s"; }
const char* pattern(const SimplePath&) { return "[ %s ]"; }
const char* pattern(const GetPath&) { return "getp(%s,%s,%s)"; }
const char* pattern(const PathArrayRd&) { return "%s%s"; }

const char* pattern(const VarMem&) { return "%s"; }
const char* pattern(const Update&) { return "upd(%s,%s,%s)"; }
const char* pattern(const MemArrayRd&) { return "%s%s"; }

// The one pattern with "%i": the component is the number itself and not a nested term. The other
// integer constructors print their operands through the text overloads.
const char* pattern(const IntVal&) { return "%i"; }
const char* pattern(const VarInt&) { return "%s"; }
const char* pattern(const IntNeg&) { return "-%s"; }
const char* pattern(const IntAdd&) { return "%s + %s"; }
const char* pattern(const IntSub&) { return "%s - %s"; }
const char* pattern(const IntMul&) { return "%s * %s"; }
const char* pattern(const IntDiv&) { return "%s / %s"; }
const char* pattern(const IntArrayRd&) { return "%s%s"; }
const char* pattern(const IntSetMin&) { return "setIntMin(%s)"; }
const char* pattern(const IntSetMax&) { return "setIntMax(%s)"; }

// The other array form, ArrayUp, has no pattern; its text comes from special below.
const char* pattern(const VarArray&) { return "%s"; }

// The term constructors add no text of their own, so an IntT holding the integer variable x and a
// VarT holding x both print as "x".
const char* pattern(const VarT&) { return "%s"; }
const char* pattern(const SetT&) { return "%s"; }
const char* pattern(const ElemT&) { return "%s"; }
const char* pattern(const TidT&) { return "%s"; }
const char* pattern(const AddrT&) { return "%s"; }
const char* pattern(const CellT&) { return "%s"; }
const char* pattern(const SetThT&) { return "%s"; }
const char* pattern(const SetIntT&) { return "%s"; }
const char* pattern(const SetElemT&) { return "%s"; }
const char* pattern(const PathT&) { return "%s"; }
const char* pattern(const MemT&) { return "%s"; }
const char* pattern(const IntT&) { return "%s"; }
const char* pattern(const ArrayT&) { return "%s"; }

const char* pattern(const Term&) { return "%s"; }
const char* pattern(const Formula&) { return "%s"; }

// eq and diseq are records and not unions, so their text overloads go straight to
// constructor_text. The atoms Eq and InEq wrap them and add nothing, which leaves the sign to
// these two patterns.
const char* pattern(const eq&) { return "%s = %s"; }
const char* pattern(const diseq&) { return "%s != %s"; }

const char* pattern(const Append&) { return "append(%s,%s,%s)"; }
const char* pattern(const Reach&) { return "reach(%s,%s,%s,%s)"; }
const char* pattern(const OrderList&) { return "orderlist(%s,%s,%s)"; }
const char* pattern(const In&) { return "%s in %s "; }
const char* pattern(const SubsetEq&) { return "%s subseteq %s"; }
const char* pattern(const InTh&) { return "%s inTh %s"; }
const char* pattern(const SubsetEqTh&) { return "%s subseteqTh %s"; }
const char* pattern(const InInt&) { return "%s inInt %s"; }
const char* pattern(const SubsetEqInt&) { return "%s subseteqInt %s"; }
const char* pattern(const InElem&) { return "%s inElem %s"; }
const char* pattern(const SubsetEqElem&) { return "%s subseteqElem %s"; }
const char* pattern(const Less&) { return "%s < %s"; }
const char* pattern(const Greater&) { return "%s > %s"; }
const char* pattern(const LessEq&) { return "%s <= %s"; }
const char* pattern(const GreaterEq&) { return "%s >= %s"; }
// Shares its text with Less and LessElem; which of them was printed shows in the operands and not
// in the sign.
const char* pattern(const LessTid&) { return "%s < %s"; }
const char* pattern(const LessElem&) { return "%s < %s"; }
const char* pattern(const GreaterElem&) { return "%s > %s"; }
const char* pattern(const Eq&) { return "%s"; }
const char* pattern(const InEq&) { return "%s"; }
const char* pattern(const BoolVar&) { return "%s"; }
const char* pattern(const BoolArrayRd&) { return "%s%s"; }

const char* pattern(const Atom&) { return "%s"; }
// A negated literal reads the same as Not around the plain one: both give "~ " and then the atom.
const char* pattern(const NegAtom&) { return "~ %s"; }

// Conj, the remaining form of a conjunctive formula, holds a list of any length, which a pattern
// with fixed placeholders cannot take; special prints it.
const char* pattern(const FalseConj&) { return "false"; }
const char* pattern(const TrueConj&) { return "true"; }

const char* pattern(const True&) { return "true"; }
const char* pattern(const False&) { return "false"; }
const char* pattern(const Literal&) { return "%s"; }
const char* pattern(const And&) { return "%s /\\ %s"; }
const char* pattern(const Or&) { return "%s \\/ %s"; }
const char* pattern(const Not&) { return "~ %s"; }
const char* pattern(const Implies&) { return "%s -> %s"; }
const char* pattern(const Iff&) { return "%s <-> %s"; }
// clang-format on

// The constructors whose text is not their components in order.
void special(std::string& out, const ArrayUp& x) {
  // An update prints as the array followed by the change in braces: a with v stored at i gives
  // "a{i<-v}". The index is passed as an ordinary thread here, so it has no brackets of its own.
  fmt(out, "%s{%s<-%s}", x.a, x.t, x.e);
}
// The position is the first component of the atom but the last part of its text, and the flag
// turns into a prime on the name, so a pattern filled in component order would not do.
void special(std::string& out, const PC& x) {
  fmt(out, "%s%s=%i", pc_prefix(x.primed), x.th, x.pos);
}
void special(std::string& out, const PCUpdate& x) {
  // The prime is fixed text because an update always speaks of the next value and holds no flag.
  // The name is spelled out here and not taken from pc_name, so a change of that constant does not
  // reach this line.
  fmt(out, "pc' = pc{%s<-%i}", x.th, x.pos);
}
void special(std::string& out, const PCRange& x) {
  // Both bounds are printed even when they are equal, so a range from 4 to 4 ends in "[4,4]".
  fmt(out, "%s%s = [%i,%i]", pc_prefix(x.primed), x.th, x.lo, x.hi);
}
void special(std::string& out, const Conj& x) {
  for (std::size_t i = 0; i < x.ls.size(); ++i) {
    if (i > 0) out += " /\\ ";
    text(out, x.ls[i]);
  }
}

// A constructor (or record) through its pattern or its special text.
template <traversal::Constructor C>
void constructor_text(std::string& out, const C& c) {
  // Chosen at compile time: if special accepts this constructor it is used, and a pattern is not
  // consulted. The overloads of special have to stand above this template to be found; one
  // declared further down would be passed over.
  if constexpr (requires { special(out, c); })
    special(out, c);
  else
    std::apply([&](const auto&... f) { fmt(out, pattern(c), f...); }, c.fields());
}

template <traversal::Union U>
void union_text(std::string& out, const U& u) {
  std::visit([&](const auto& c) { constructor_text(out, c); }, u.v);
}

// The overloads from here on give each type a plain function under the name declared at the top,
// so that nested components find their printer by type alone.
void text(std::string& out, const tid& t) {
  union_text(out, t);
}
void text(std::string& out, const elem& e) {
  union_text(out, e);
}
void text(std::string& out, const addr& a) {
  union_text(out, a);
}
void text(std::string& out, const cell& c) {
  union_text(out, c);
}
void text(std::string& out, const set& s) {
  union_text(out, s);
}
void text(std::string& out, const setth& s) {
  union_text(out, s);
}
void text(std::string& out, const setint& s) {
  union_text(out, s);
}
void text(std::string& out, const setelem& s) {
  union_text(out, s);
}
void text(std::string& out, const path& p) {
  union_text(out, p);
}
void text(std::string& out, const mem& m) {
  union_text(out, m);
}
void text(std::string& out, const integer& i) {
  union_text(out, i);
}
void text(std::string& out, const arrays& a) {
  union_text(out, a);
}
void text(std::string& out, const term& t) {
  union_text(out, t);
}
void text(std::string& out, const expr& e) {
  union_text(out, e);
}
// A record has no variant to visit, so union_text does not apply.
void text(std::string& out, const eq& e) {
  constructor_text(out, e);
}
void text(std::string& out, const diseq& d) {
  constructor_text(out, d);
}
void text(std::string& out, const atom& a) {
  union_text(out, a);
}
void text(std::string& out, const literal& l) {
  union_text(out, l);
}
// Covers the two constants through their patterns and the literal list through special.
void text(std::string& out, const conjunctive_formula& cf) {
  union_text(out, cf);
}
void text(std::string& out, const formula& f) {
  union_text(out, f);
}

}  // namespace

std::string formula_to_str(const formula& f) {
  return str(f);
}
std::string conjunctive_formula_to_str(const conjunctive_formula& cf) {
  return str(cf);
}
std::string literal_to_str(const literal& l) {
  return str(l);
}
std::string atom_to_str(const atom& a) {
  return str(a);
}
std::string eq_to_str(const eq& e) {
  return str(e);
}
std::string diseq_to_str(const diseq& d) {
  return str(d);
}
std::string expr_to_str(const expr& e) {
  return str(e);
}
std::string term_to_str(const term& t) {
  return str(t);
}
// The plain form: a thread variable i gives "i" and NoThid gives "#". For the bracketed form used
// after a name, see param_tid_to_str.
std::string tid_to_str(const tid& t) {
  return str(t);
}
std::string elem_to_str(const elem& e) {
  return str(e);
}
std::string addr_to_str(const addr& a) {
  return str(a);
}
std::string cell_to_str(const cell& c) {
  return str(c);
}
std::string set_to_str(const set& s) {
  return str(s);
}
std::string setth_to_str(const setth& s) {
  return str(s);
}
std::string setint_to_str(const setint& s) {
  return str(s);
}
std::string setelem_to_str(const setelem& s) {
  return str(s);
}
std::string path_to_str(const path& p) {
  return str(p);
}
std::string mem_to_str(const mem& m) {
  return str(m);
}
std::string integer_to_str(const integer& i) {
  return str(i);
}
std::string arrays_to_str(const arrays& a) {
  return str(a);
}
// Includes the procedure, the thread parameter and the prime, so the result can differ from the
// bare identifier of the variable.
std::string variable_to_str(const variable& v) {
  return str(v);
}
// The form a thread takes as a parameter or index: "(i)" for a variable i, "[3]" for the
// identifier "3", "(#)" for NoThid.
std::string param_tid_to_str(const tid& t) {
  return str(Param{t});
}
// Gives the empty string when there is no thread, so the result can be put after a name without a
// test.
std::string tid_option_to_str(const std::optional<tid>& t) {
  return str(t);
}

std::string sort_to_str(sort s) {
  // There is no default case, which lets a compiler warn when an enumerator has no name here.
  switch (s) {
    case sort::Set:
      return "set";
    case sort::Elem:
      return "elem";
    case sort::Thid:
      return "tid";
    case sort::Addr:
      return "addr";
    case sort::Cell:
      return "cell";
    case sort::SetTh:
      return "setTh";
    case sort::SetInt:
      return "setInt";
    case sort::SetElem:
      return "setElem";
    case sort::Path:
      return "path";
    case sort::Mem:
      return "mem";
    case sort::Bool:
      return "bool";
    case sort::Int:
      return "int";
    case sort::Array:
      return "array";
    case sort::Unknown:
      return "unknown";
  }
  // Reached when the value matches none of the cases, for instance after a cast from an integer;
  // it then reads like sort::Unknown.
  return "unknown";
}

// Gives just the decimal number, without the program-counter name that the atoms print: position 7
// gives "7".
std::string pc_to_str(int pos) {
  return std::to_string(pos);
}

}  // namespace Expression

// The concrete text of formulas, terms and variables.
//
// Every printer appends to one output string, so the text of a value is built
// in time linear in its length however deep the value is nested.

#include "formula/expression.hpp"
#include "support/text_format.hpp"

namespace Expression {

namespace {

// The parameter form of a thread identifier, as a part of a pattern.
struct Param {
  const tid& t;
};

using TextFormat::text;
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
  text(out, *b);
}

// Fills a pattern, each part printed by the text overloads above.
constexpr TextFormat::Formatter fmt{[](std::string& out, const auto& part) { text(out, part); }};

template <class T>
std::string str(const T& x) {
  return fmt.str(x);
}

// "%s%s": an array read, the array followed by the parameter form of the
// thread.
void array_read(std::string& out, const arrays& a, const tid& t) {
  fmt(out, "%s%s", a, Param{t});
}

// The program-counter name, primed when the atom is.
std::string pc_prefix(bool primed) {
  return primed ? pc_name + "'" : pc_name;
}

void text(std::string& out, const variable& v) {
  out += loc_var_option(v.id, v.proc);
  text(out, v.th);
  if (v.primed) out += "'";
}

void text(std::string& out, Param p) {
  std::visit(overloaded{
                 [&](const NoThid&) { out += "(#)"; },
                 [&](const VarTh& x) {
                   if (auto n = read_int(x.v->id)) {
                     fmt(out, "[%i]", *n);
                   } else {
                     fmt(out, "(%s)", x.v);
                   }
                 },
                 [&](const auto&) { fmt(out, "(%s)", p.t); },
             },
             p.t.v);
}

void text(std::string& out, const std::optional<tid>& t) {
  if (t) text(out, Param{*t});
}

void text(std::string& out, const tid& t) {
  std::visit(overloaded{
                 [&](const NoThid&) { out += "#"; },
                 [&](const VarTh& x) { text(out, x.v); },
                 [&](const CellLockId& x) { fmt(out, "%s.lockid", x.c); },
                 [&](const ThidArrayRd& x) { array_read(out, *x.a, *x.t); },
             },
             t.v);
}

void text(std::string& out, const elem& e) {
  std::visit(overloaded{
                 [&](const HavocListElem&) { out += "havocListElem()"; },
                 [&](const LowestElem&) { out += "lowestElem"; },
                 [&](const HighestElem&) { out += "highestElem"; },
                 [&](const VarElem& x) { text(out, x.v); },
                 [&](const CellData& x) { fmt(out, "%s.data", x.c); },
                 [&](const ElemArrayRd& x) { array_read(out, *x.a, *x.t); },
             },
             e.v);
}

void text(std::string& out, const addr& a) {
  std::visit(overloaded{
                 [&](const Null&) { out += "null"; },
                 [&](const VarAddr& x) { text(out, x.v); },
                 [&](const Next& x) { fmt(out, "%s.next", x.c); },
                 [&](const FirstLocked& x) { fmt(out, "firstlocked(%s,%s)", x.m, x.p); },
                 [&](const AddrArrayRd& x) { array_read(out, *x.a, *x.t); },
             },
             a.v);
}

void text(std::string& out, const cell& c) {
  std::visit(overloaded{
                 [&](const Error&) { out += "Error"; },
                 [&](const VarCell& x) { text(out, x.v); },
                 [&](const MkCell& x) { fmt(out, "mkcell(%s,%s,%s)", x.e, x.a, x.t); },
                 [&](const CellLock& x) { fmt(out, "%s.lock", x.c); },
                 [&](const CellUnlock& x) { fmt(out, "%s.unlock", x.c); },
                 [&](const CellAt& x) { fmt(out, "rd(%s,%s)", x.m, x.a); },
                 [&](const CellArrayRd& x) { array_read(out, *x.a, *x.t); },
             },
             c.v);
}

void text(std::string& out, const set& s) {
  std::visit(overloaded{
                 [&](const EmptySet&) { out += "EmptySet"; },
                 [&](const VarSet& x) { text(out, x.v); },
                 [&](const Singl& x) { fmt(out, "{ %s }", x.a); },
                 [&](const Union& x) { fmt(out, "%s Union %s", x.x, x.y); },
                 [&](const Intr& x) { fmt(out, "%s Intr %s", x.x, x.y); },
                 [&](const SetDiff& x) { fmt(out, "%s SetDiff %s", x.x, x.y); },
                 [&](const PathToSet& x) { fmt(out, "path2set(%s)", x.p); },
                 [&](const AddrToSet& x) { fmt(out, "addr2set(%s,%s)", x.m, x.a); },
                 [&](const SetArrayRd& x) { array_read(out, *x.a, *x.t); },
             },
             s.v);
}

void text(std::string& out, const setth& s) {
  std::visit(overloaded{
                 [&](const EmptySetTh&) { out += "EmptySetTh"; },
                 [&](const VarSetTh& x) { text(out, x.v); },
                 [&](const SinglTh& x) { fmt(out, "SinglTh(%s)", x.t); },
                 [&](const UnionTh& x) { fmt(out, "%s UnionTh %s", x.x, x.y); },
                 [&](const IntrTh& x) { fmt(out, "%s IntrTh %s", x.x, x.y); },
                 [&](const SetDiffTh& x) { fmt(out, "%s SetDiffTh %s", x.x, x.y); },
                 [&](const SetThArrayRd& x) { array_read(out, *x.a, *x.t); },
             },
             s.v);
}

void text(std::string& out, const setint& s) {
  std::visit(overloaded{
                 [&](const EmptySetInt&) { out += "EmptySetInt"; },
                 [&](const VarSetInt& x) { text(out, x.v); },
                 [&](const SinglInt& x) { fmt(out, "SinglInt(%s)", x.i); },
                 [&](const UnionInt& x) { fmt(out, "%s UnionInt %s", x.x, x.y); },
                 [&](const IntrInt& x) { fmt(out, "%s IntrInt %s", x.x, x.y); },
                 [&](const SetDiffInt& x) { fmt(out, "%s SetDiffInt %s", x.x, x.y); },
                 [&](const SetIntArrayRd& x) { array_read(out, *x.a, *x.t); },
             },
             s.v);
}

void text(std::string& out, const setelem& s) {
  std::visit(overloaded{
                 [&](const EmptySetElem&) { out += "EmptySetElem"; },
                 [&](const VarSetElem& x) { text(out, x.v); },
                 [&](const SinglElem& x) { fmt(out, "SinglElem(%s)", x.e); },
                 [&](const UnionElem& x) { fmt(out, "%s UnionElem %s", x.x, x.y); },
                 [&](const IntrElem& x) { fmt(out, "%s IntrElem %s", x.x, x.y); },
                 [&](const SetDiffElem& x) { fmt(out, "%s SetDiffElem %s", x.x, x.y); },
                 [&](const SetToElems& x) { fmt(out, "SetToElems (%s,%s)", x.s, x.m); },
                 [&](const SetElemArrayRd& x) { array_read(out, *x.a, *x.t); },
             },
             s.v);
}

void text(std::string& out, const path& p) {
  std::visit(overloaded{
                 [&](const Epsilon&) { out += "epsilon"; },
                 [&](const VarPath& x) { text(out, x.v); },
                 [&](const SimplePath& x) { fmt(out, "[ %s ]", x.a); },
                 [&](const GetPath& x) { fmt(out, "getp(%s,%s,%s)", x.m, x.from, x.to); },
                 [&](const PathArrayRd& x) { array_read(out, *x.a, *x.t); },
             },
             p.v);
}

void text(std::string& out, const mem& m) {
  std::visit(overloaded{
                 [&](const VarMem& x) { text(out, x.v); },
                 [&](const Update& x) { fmt(out, "upd(%s,%s,%s)", x.m, x.a, x.c); },
                 [&](const MemArrayRd& x) { array_read(out, *x.a, *x.t); },
             },
             m.v);
}

void text(std::string& out, const integer& i) {
  std::visit(overloaded{
                 [&](const IntVal& x) { fmt(out, "%i", x.n); },
                 [&](const VarInt& x) { text(out, x.v); },
                 [&](const IntNeg& x) { fmt(out, "-%s", x.i); },
                 [&](const IntAdd& x) { fmt(out, "%s + %s", x.x, x.y); },
                 [&](const IntSub& x) { fmt(out, "%s - %s", x.x, x.y); },
                 [&](const IntMul& x) { fmt(out, "%s * %s", x.x, x.y); },
                 [&](const IntDiv& x) { fmt(out, "%s / %s", x.x, x.y); },
                 [&](const IntArrayRd& x) { array_read(out, *x.a, *x.t); },
                 [&](const IntSetMin& x) { fmt(out, "setIntMin(%s)", x.s); },
                 [&](const IntSetMax& x) { fmt(out, "setIntMax(%s)", x.s); },
             },
             i.v);
}

void text(std::string& out, const arrays& a) {
  std::visit(overloaded{
                 [&](const VarArray& x) { text(out, x.v); },
                 [&](const ArrayUp& x) { fmt(out, "%s{%s<-%s}", x.a, x.t, x.e); },
             },
             a.v);
}

void text(std::string& out, const term& t) {
  std::visit(overloaded{
                 [&](const VarT& x) { text(out, x.v); },
                 [&](const SetT& x) { text(out, x.s); },
                 [&](const ElemT& x) { text(out, x.e); },
                 [&](const TidT& x) { text(out, x.t); },
                 [&](const AddrT& x) { text(out, x.a); },
                 [&](const CellT& x) { text(out, x.c); },
                 [&](const SetThT& x) { text(out, x.s); },
                 [&](const SetIntT& x) { text(out, x.s); },
                 [&](const SetElemT& x) { text(out, x.s); },
                 [&](const PathT& x) { text(out, x.p); },
                 [&](const MemT& x) { text(out, x.m); },
                 [&](const IntT& x) { text(out, x.i); },
                 [&](const ArrayT& x) { text(out, x.a); },
             },
             t.v);
}

void text(std::string& out, const expr& e) {
  std::visit(overloaded{
                 [&](const Term& x) { text(out, x.t); },
                 [&](const Formula& x) { text(out, x.f); },
             },
             e.v);
}

void text(std::string& out, const eq& e) {
  fmt(out, "%s = %s", e.left, e.right);
}
void text(std::string& out, const diseq& d) {
  fmt(out, "%s != %s", d.left, d.right);
}

void text(std::string& out, const atom& a) {
  std::visit(overloaded{
                 [&](const Append& x) { fmt(out, "append(%s,%s,%s)", x.p, x.q, x.r); },
                 [&](const Reach& x) { fmt(out, "reach(%s,%s,%s,%s)", x.m, x.a, x.b, x.p); },
                 [&](const OrderList& x) { fmt(out, "orderlist(%s,%s,%s)", x.m, x.a, x.b); },
                 [&](const In& x) { fmt(out, "%s in %s ", x.a, x.s); },
                 [&](const SubsetEq& x) { fmt(out, "%s subseteq %s", x.x, x.y); },
                 [&](const InTh& x) { fmt(out, "%s inTh %s", x.t, x.s); },
                 [&](const SubsetEqTh& x) { fmt(out, "%s subseteqTh %s", x.x, x.y); },
                 [&](const InInt& x) { fmt(out, "%s inInt %s", x.i, x.s); },
                 [&](const SubsetEqInt& x) { fmt(out, "%s subseteqInt %s", x.x, x.y); },
                 [&](const InElem& x) { fmt(out, "%s inElem %s", x.e, x.s); },
                 [&](const SubsetEqElem& x) { fmt(out, "%s subseteqElem %s", x.x, x.y); },
                 [&](const Less& x) { fmt(out, "%s < %s", x.x, x.y); },
                 [&](const Greater& x) { fmt(out, "%s > %s", x.x, x.y); },
                 [&](const LessEq& x) { fmt(out, "%s <= %s", x.x, x.y); },
                 [&](const GreaterEq& x) { fmt(out, "%s >= %s", x.x, x.y); },
                 [&](const LessTid& x) { fmt(out, "%s < %s", x.x, x.y); },
                 [&](const LessElem& x) { fmt(out, "%s < %s", x.x, x.y); },
                 [&](const GreaterElem& x) { fmt(out, "%s > %s", x.x, x.y); },
                 [&](const Eq& x) { text(out, x.e); },
                 [&](const InEq& x) { text(out, x.d); },
                 [&](const BoolVar& x) { text(out, x.v); },
                 [&](const BoolArrayRd& x) { array_read(out, *x.a, *x.t); },
                 [&](const PC& x) { fmt(out, "%s%s=%i", pc_prefix(x.primed), x.th, x.pos); },
                 [&](const PCUpdate& x) { fmt(out, "pc' = pc{%s<-%i}", x.th, x.pos); },
                 [&](const PCRange& x) {
                   fmt(out, "%s%s = [%i,%i]", pc_prefix(x.primed), x.th, x.lo, x.hi);
                 },
             },
             a.v);
}

void text(std::string& out, const literal& l) {
  std::visit(overloaded{
                 [&](const Atom& x) { text(out, x.a); },
                 [&](const NegAtom& x) { fmt(out, "~ %s", x.a); },
             },
             l.v);
}

void text(std::string& out, const conjunctive_formula& cf) {
  std::visit(overloaded{
                 [&](const FalseConj&) { out += "false"; },
                 [&](const TrueConj&) { out += "true"; },
                 [&](const Conj& x) {
                   for (std::size_t i = 0; i < x.ls.size(); ++i) {
                     if (i > 0) out += " /\\ ";
                     text(out, x.ls[i]);
                   }
                 },
             },
             cf.v);
}

void text(std::string& out, const formula& f) {
  std::visit(overloaded{
                 [&](const True&) { out += "true"; },
                 [&](const False&) { out += "false"; },
                 [&](const Literal& x) { text(out, x.l); },
                 [&](const And& x) { fmt(out, "%s /\\ %s", x.x, x.y); },
                 [&](const Or& x) { fmt(out, "%s \\/ %s", x.x, x.y); },
                 [&](const Not& x) { fmt(out, "~ %s", x.f); },
                 [&](const Implies& x) { fmt(out, "%s -> %s", x.x, x.y); },
                 [&](const Iff& x) { fmt(out, "%s <-> %s", x.x, x.y); },
             },
             f.v);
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
std::string variable_to_str(const variable& v) {
  return str(v);
}
std::string param_tid_to_str(const tid& t) {
  return str(Param{t});
}
std::string tid_option_to_str(const std::optional<tid>& t) {
  return str(t);
}

std::string sort_to_str(sort s) {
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
  return "unknown";
}

std::string pc_to_str(int pos) {
  return std::to_string(pos);
}

}  // namespace Expression

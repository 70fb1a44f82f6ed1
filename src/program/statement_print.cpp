// The concrete text of program values and the listing of statements.
//
// Every term printer appends to one output string, so a text is built in time
// linear in its length however deep the value is nested. One procedure flag
// governs a whole text.

#include "program/statement.hpp"

#include "formula/traversal.hpp"
#include "support/strprintf.hpp"

#include <cassert>
#include <cstring>
#include <tuple>

namespace Statement {

namespace {

// The pattern of each constructor: its components fill the "%s" in
// declaration order; the thread of an array read directly follows the array.

// clang-format off
const char* pattern(const NoThid&) { return "#"; }
const char* pattern(const VarTh&) { return "%s"; }
const char* pattern(const CellLockId&) { return "%s.lockid"; }
const char* pattern(const ThidArrayRd&) { return "%s%s"; }
// The arrow marks access through a heap address and the dot access to a cell value, so address a
// gives "a->lockid" and cell c gives "c.lockid". The conversion into the formula language turns
// the arrow form into the lock owner of the heap cell at a.
const char* pattern(const PointerLockid&) { return "%s->lockid"; }

const char* pattern(const VarElem&) { return "%s"; }
const char* pattern(const CellData&) { return "%s.data"; }
const char* pattern(const ElemArrayRd&) { return "%s%s"; }
const char* pattern(const PointerData&) { return "%s->data"; }

const char* pattern(const Null&) { return "null"; }
const char* pattern(const VarAddr&) { return "%s"; }
const char* pattern(const Next&) { return "%s.next"; }
const char* pattern(const FirstLocked&) { return "firstlocked(%s,%s)"; }
const char* pattern(const AddrArrayRd&) { return "%s%s"; }
// Malloc has a text but no formula counterpart: its conversion throws, and this pattern supplies
// the text that the exception carries.
const char* pattern(const Malloc&) { return "malloc(%s,%s,%s)"; }
const char* pattern(const PointerNext&) { return "%s->next"; }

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

const char* pattern(const Epsilon&) { return "epsilon"; }
const char* pattern(const VarPath&) { return "%s"; }
const char* pattern(const SimplePath&) { return "[ %s ]"; }
const char* pattern(const GetPath&) { return "getp(%s,%s,%s)"; }
const char* pattern(const PathArrayRd&) { return "%s%s"; }

const char* pattern(const VarMem&) { return "%s"; }
const char* pattern(const Update&) { return "upd(%s,%s,%s)"; }
const char* pattern(const MemArrayRd&) { return "%s%s"; }

// The component is a plain number, which ends up in the int overload of Printer::text, so 7 gives
// "7".
const char* pattern(const IntVal&) { return "%s"; }
const char* pattern(const VarInt&) { return "%s"; }
const char* pattern(const IntNeg&) { return "-%s"; }
const char* pattern(const IntAdd&) { return "%s + %s"; }
const char* pattern(const IntSub&) { return "%s - %s"; }
const char* pattern(const IntMul&) { return "%s * %s"; }
const char* pattern(const IntDiv&) { return "%s / %s"; }
const char* pattern(const IntArrayRd&) { return "%s%s"; }
const char* pattern(const IntSetMin&) { return "setIntMin(%s)"; }
const char* pattern(const IntSetMax&) { return "setIntMax(%s)"; }

const char* pattern(const VarArray&) { return "%s"; }
const char* pattern(const ArrayUp&) { return "%s{%s<-%s}"; }

// The term wrappers add nothing to the text of the value they hold. A variable x therefore reads
// "x" whether it is wrapped as SetT, IntT or VarT, and the sort cannot be recovered from the text.
const char* pattern(const VarT&) { return "%s"; }
const char* pattern(const SetT&) { return "%s"; }
const char* pattern(const ElemT&) { return "%s"; }
const char* pattern(const TidT&) { return "%s"; }
const char* pattern(const AddrT&) { return "%s"; }
const char* pattern(const CellT&) { return "%s"; }
const char* pattern(const SetThT&) { return "%s"; }
const char* pattern(const SetIntT&) { return "%s"; }
const char* pattern(const PathT&) { return "%s"; }
const char* pattern(const MemT&) { return "%s"; }
const char* pattern(const IntT&) { return "%s"; }
const char* pattern(const ArrayT&) { return "%s"; }

const char* pattern(const Term&) { return "%s"; }
const char* pattern(const Formula&) { return "%s"; }

// Equalities are records, not alternatives of a union, yet they print through a pattern like any
// constructor. Eq and InEq further down only wrap them, so their pattern is a bare "%s" and the
// sign is written once, here.
const char* pattern(const stm_eq&) { return "%s = %s"; }
const char* pattern(const stm_diseq&) { return "%s != %s"; }

const char* pattern(const Append&) { return "append(%s,%s,%s)"; }
const char* pattern(const Reach&) { return "reach(%s,%s,%s,%s)"; }
const char* pattern(const In&) { return "%s in %s "; }
const char* pattern(const SubsetEq&) { return "%s subseteq %s"; }
const char* pattern(const InTh&) { return "%s inTh %s"; }
const char* pattern(const SubsetEqTh&) { return "%s subseteqTh %s"; }
const char* pattern(const InInt&) { return "%s inInt %s"; }
const char* pattern(const SubsetEqInt&) { return "%s subseteqInt %s"; }
const char* pattern(const Less&) { return "%s < %s"; }
const char* pattern(const Greater&) { return "%s > %s"; }
const char* pattern(const LessEq&) { return "%s <= %s"; }
const char* pattern(const GreaterEq&) { return "%s >= %s"; }
const char* pattern(const LessTid&) { return "%s < %s"; }
const char* pattern(const Eq&) { return "%s"; }
const char* pattern(const InEq&) { return "%s"; }
const char* pattern(const BoolVar&) { return "%s"; }
const char* pattern(const BoolArrayRd&) { return "%s%s"; }

const char* pattern(const True&) { return "true"; }
const char* pattern(const False&) { return "false"; }
const char* pattern(const Literal&) { return "%s"; }
const char* pattern(const And&) { return "%s /\\ %s"; }
const char* pattern(const Or&) { return "%s \\/ %s"; }
const char* pattern(const Not&) { return "~ %s"; }
const char* pattern(const Implies&) { return "%s -> %s"; }
const char* pattern(const Iff&) { return "%s <-> %s"; }
// clang-format on

struct Printer {
  // Refers to the caller's string, which must outlive the printer. Every nested call appends to
  // this same string, so no partial texts are built and copied on the way up.
  std::string& out;
  // When true, a variable's id and its optional process go through loc_var_option; when false, the
  // bare id is written and the process is left out.
  bool proc;

  void text(const std::string& s) { out += s; }
  void text(int n) { out += std::to_string(n); }
  void text(const stm_variable& v) { out += proc ? loc_var_option(v.id, v.proc) : v.id; }
  template <class T>
  void text(const Box<T>& b) {
    text(*b);
  }
  // Index marks the thread position of an array read or update. The conversion and the variable
  // search treat that position specially, but for printing it is an ordinary value.
  template <class T>
  void text(traversal::Index<T> i) {
    text(*i.at);
  }
  // A union has no pattern itself: the visit picks the alternative it holds and calls text again,
  // which resolves to the constructor overload. The two overloads call each other down to
  // variables, numbers and constructors without components.
  template <traversal::Union U>
  void text(const U& u) {
    std::visit([&](const auto& c) { text(c); }, u.v);
  }
  // A constructor (or record) through its pattern.
  template <traversal::Constructor C>
  void text(const C& c) {
    // fields() yields the components as a tuple, and apply spreads them as the arguments of fmt.
    // The order of fields() thus decides which "%s" each one fills, so reordering a constructor's
    // components changes its text. Without components only the one-argument fmt runs and the
    // pattern is written as it stands.
    std::apply([&](const auto&... f) { fmt(pattern(c), f...); }, c.fields());
  }

  // Appends the pattern f with each "%s" replaced by the text of the next
  // part, in order.
  void fmt(const char* f) { out += f; }
  // Each call handles one part and passes on the rest of the pattern. With "%s + %s" and the parts
  // x and 1, the first call writes x and leaves " + %s", the second writes " + " and 1 and leaves
  // "", which the one-argument overload ends with.
  template <class P, class... Ps>
  void fmt(const char* f, const P& part, const Ps&... parts) {
    const char* at = std::strstr(f, "%s");
    // A pattern needs exactly one "%s" per component. With too few, this assertion fails where
    // assertions are enabled; with too many, the surplus "%s" is written out literally.
    assert(at);
    // Only the pattern is searched, never the text already written, so a "%s" inside a component's
    // own text is not taken for a placeholder.
    out.append(f, at);
    text(part);
    fmt(at + 2, parts...);
  }
};

// Creates the single buffer for a whole text and fixes the flag for every variable in it.
template <class T>
std::string str(bool proc, const T& x) {
  std::string out;
  Printer{out, proc}.text(x);
  return out;
}

}  // namespace

// Forwarding to Expression keeps localized names the same in program texts and in the formula
// language.
std::string localize_var_id(const std::string& name, const std::string& proc) {
  return Expression::localize_var_id(name, proc);
}

std::string loc_var_option(const std::string& name, const std::optional<std::string>& proc) {
  return Expression::loc_var_option(name, proc);
}

std::string variable_to_str(bool proc, const stm_variable& v) {
  return str(proc, v);
}
std::string tid_to_str(bool proc, const stm_tid& t) {
  return str(proc, t);
}
std::string elem_to_str(bool proc, const stm_elem& e) {
  return str(proc, e);
}
std::string addr_to_str(bool proc, const stm_addr& a) {
  return str(proc, a);
}
std::string cell_to_str(bool proc, const stm_cell& c) {
  return str(proc, c);
}
std::string set_to_str(bool proc, const stm_set& s) {
  return str(proc, s);
}
std::string setth_to_str(bool proc, const stm_setth& s) {
  return str(proc, s);
}
std::string setint_to_str(bool proc, const stm_setint& s) {
  return str(proc, s);
}
std::string path_to_str(bool proc, const stm_path& p) {
  return str(proc, p);
}
std::string mem_to_str(bool proc, const stm_mem& m) {
  return str(proc, m);
}
std::string integer_to_str(bool proc, const stm_integer& i) {
  return str(proc, i);
}
std::string arrays_to_str(bool proc, const stm_arrays& a) {
  return str(proc, a);
}
std::string literal_to_str(bool proc, const stm_literal& l) {
  return str(proc, l);
}
std::string eq_to_str(bool proc, const stm_eq& e) {
  return str(proc, e);
}
std::string diseq_to_str(bool proc, const stm_diseq& d) {
  return str(proc, d);
}
// The _aux forms let the caller choose the flag. The short forms below fix it to true, and the
// listings pass false.
std::string term_to_str_aux(bool proc, const stm_term& t) {
  return str(proc, t);
}
std::string boolean_to_str_aux(bool proc, const stm_boolean& b) {
  return str(proc, b);
}
std::string expr_to_str_aux(bool proc, const stm_expr& e) {
  return str(proc, e);
}

std::string term_to_str(const stm_term& t) {
  return term_to_str_aux(true, t);
}
std::string boolean_to_str(const stm_boolean& b) {
  return boolean_to_str_aux(true, b);
}
std::string expr_to_str(const stm_expr& e) {
  return expr_to_str_aux(true, e);
}
// The counterpart of boolean_to_str with the flag off: variables appear without their process.
std::string boolean_to_simp_str(const stm_boolean& b) {
  return boolean_to_str_aux(false, b);
}

std::string unit_cmd_to_str(const unit_cmd& c) {
  return std::visit(overloaded{
                        [](const Lock& x) { return addr_to_str(false, *x.a) + "->lock"; },
                        [](const Unlock& x) { return addr_to_str(false, *x.a) + "->unlock"; },
                    },
                    c.v);
}

// ---------------------------------------------------------------------------
// Listings

std::string pad(int n, const std::string& text, const std::string& ghost) {
  // A depth of zero or less gives no tabs. The test comes before the cast because a negative int
  // converted to size_t would become an enormous length.
  const std::string ind(n > 0 ? static_cast<std::size_t>(n) : 0, '\t');
  std::string out = ind + text + "\n";
  // The ghost text is inserted without ind because its lines bring their own tabs and final
  // newline. An empty text draws no rules at all.
  if (!ghost.empty()) out += ind + "+-------\n" + ghost + ind + "+-------\n";
  return out;
}

namespace {

// Ghost code is listed at the depth n of the statement it belongs to. Absent ghost code, or an
// empty sequence, gives an empty string, which pad takes as nothing to show.
std::string ghost_text(int n, const ghost_code& g) {
  return g ? statement_to_str(n, **g) : std::string();
}

// Callers put this before the result of pad, so the position stands ahead of the tabs: position 3
// at depth 2 gives "3:", two tabs, then the statement. Without a record nothing is written.
std::string prefix(const info_opt& i) {
  return i ? strprintf("%i:", (*i)->pos) : std::string();
}

std::string cond(const Box<stm_boolean>& c) {
  return boolean_to_str_aux(false, *c);
}

}  // namespace

// Here n is the depth in tabs. Each statement other than a sequence yields whole lines ending in a
// newline, which lets callers join the results without separators.
std::string statement_to_str(int n, const statement& s) {
  return std::visit(
      overloaded{
          [&](const StSkip& x) { return prefix(x.info) + pad(n, "skip", ghost_text(n, x.ghost)); },
          [&](const StNonCritical& x) {
            return prefix(x.info) + pad(n, "noncritical", ghost_text(n, x.ghost));
          },
          [&](const StCritical& x) {
            return prefix(x.info) + pad(n, "critical", ghost_text(n, x.ghost));
          },
          [&](const StAssert& x) {
            return prefix(x.info) + pad(n, "assert (" + cond(x.cond) + ")", ghost_text(n, x.ghost));
          },
          [&](const StAwait& x) {
            return prefix(x.info) + pad(n, "await (" + cond(x.cond) + ")", ghost_text(n, x.ghost));
          },
          [&](const StAssign& x) {
            return prefix(x.info) + pad(n,
                                        term_to_str_aux(false, *x.target) +
                                            " := " + expr_to_str_aux(false, *x.value),
                                        ghost_text(n, x.ghost));
          },
          [&](const StUnit& x) {
            return prefix(x.info) + pad(n, unit_cmd_to_str(x.cmd), ghost_text(n, x.ghost));
          },
          [&](const StIf& x) {
            // At position 4 and depth 1 the header is "4:", a tab and "if (...) then"; its ghost
            // block comes next, then the branch at depth 2.
            std::string out = prefix(x.info) +
                              pad(n, "if (" + cond(x.cond) + ") then", ghost_text(n, x.ghost)) +
                              statement_to_str(n + 1, *x.then_part);
            // The else and closing lines carry no position, since only the statement as a whole
            // has a record.
            if (x.else_part) out += pad(n, "else", "") + statement_to_str(n + 1, **x.else_part);
            return out + pad(n, "end if", "");
          },
          [&](const StWhile& x) {
            return prefix(x.info) + pad(n, "while (" + cond(x.cond) + ")", ghost_text(n, x.ghost)) +
                   statement_to_str(n + 1, *x.body) + pad(n, "end while", "");
          },
          [&](const StChoice& x) {
            std::string out = prefix(x.info) + pad(n, "choose", "");
            for (std::size_t i = 0; i < x.alternatives.size(); ++i) {
              // The separator goes before each alternative but the first, so three alternatives
              // give two "or" lines.
              if (i > 0) out += pad(n, "or", "");
              out += statement_to_str(n + 1, *x.alternatives[i]);
            }
            return out + pad(n, "end choose", "");
          },
          [&](const StAtomic& x) {
            std::string out = prefix(x.info) + pad(n, "{", "");
            for (const auto& st : x.body) out += statement_to_str(n + 1, *st);
            // The ghost block follows the closing brace, after the body, whereas for if and while
            // it sits between the header and the body.
            return out + pad(n, "}", ghost_text(n, x.ghost));
          },
          [&](const StSeq& x) {
            std::string out;
            // A sequence adds no line, position or depth of its own, so nested sequences read as
            // one flat list and an empty one gives an empty text.
            for (const auto& st : x.sts) out += statement_to_str(n, *st);
            return out;
          },
      },
      s.v);
}

}  // namespace Statement

// The typing helpers of the formula and diagram reader: name lookup, the
// conversions of terms to the per-sort terms, and the error reports.

#include <map>
#include <utility>

#include "formula/global.hpp"
#include "formula/interface.hpp"
#include "support/module_state.hpp"
#include "support/strprintf.hpp"
#include "vcgen/exprparser.hpp"
#include "vcgen/exprsymtable.hpp"

namespace Exprparser {

namespace E = Expression;

namespace {

std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}

}  // namespace

// Bases are initialized before members, so the message is built from name while it is still whole,
// and only then is name moved into name_. The two constructors below rely on the same order;
// reading the argument after the move could give an empty text.
Sort_mismatch::Sort_mismatch(std::string name, E::sort found, E::sort expected)
    : VornError("Exprparser.Sort_mismatch(" + quoted(name) + ", " + quoted(E::sort_to_str(found)) +
                ", " + quoted(E::sort_to_str(expected)) + ")"),
      name_(std::move(name)),
      found_(found),
      expected_(expected) {}

Variable_not_in_procedure::Variable_not_in_procedure(std::string var, std::string proc)
    : VornError("Exprparser.Variable_not_in_procedure(" + quoted(var) + ", " + quoted(proc) + ")"),
      var_(std::move(var)),
      proc_(std::move(proc)) {}

WrongType::WrongType(E::term t)
    : VornError("Exprparser.WrongType(" + quoted(E::term_to_str(t)) + ")"), term_(std::move(t)) {}

const std::string& get_name(const ident& id) {
  return id.text;
}
int get_line(const ident& id) {
  return id.line;
}

// The state is built on the first call, so the hook registered below and code in other files can
// reach it without depending on the order of static initialization.
State& state() {
  static State s;
  return s;
}

namespace {
const ModuleState::Registration registered{[] { state().reset(); }};
}  // namespace

// Gives out the table itself, not a copy: decl_inv_var adds to it, and sort_of_name passes it as
// the last table of each lookup.
System::var_table& param_table() {
  return state().params;
}

// A variable declared here can be found by later calls of get_sort and check_sort_var, until the
// state is reset.
void decl_inv_var(const std::string& name, E::sort s, const std::optional<E::expr>& init) {
  System::add_var(param_table(), name, s, init, std::nullopt, E::kind::Normal);
}

// ---------------------------------------------------------------------------
// Lookup

namespace {

// The sort of a bare variable's name, with the variable's procedure (none
// for a global name). A procedure's own parameters and locals come first: a
// global of the same name does not hide them.
E::sort sort_of_name(const E::variable& v) {
  const System::system& sys = Exprsymtable::system();
  const System::var_table& global = System::get_global(sys);
  // The lookup takes a term, so the variable is wrapped as a bare one; the sort wanted is the
  // declared one, not the one v carries.
  const E::term bare{E::VarT{v}};
  // A missing procedure, an empty one and a name that is no procedure of the stored system all
  // take the global lookup below. Without the is_proc test, find would be asked for a procedure
  // that the system does not hold.
  if (v.proc && !v.proc->empty() && System::is_proc(sys, *v.proc)) {
    const System::proc_info& p = System::get_procs(sys).find(*v.proc);
    return System::get_sort_from_term(System::proc_info_get_input(p),
                                      System::proc_info_get_local(p), global, param_table(), bare);
  }
  // The globals move to the first place and two empty tables fill the places after them, which
  // keeps the declared parameters in the fourth place as in the call above.
  return System::get_sort_from_term(global, System::empty_var_table, System::empty_var_table,
                                    param_table(), bare);
}

}  // namespace

// Only a bare variable needs the symbol tables, because its constructor says nothing of its sort.
// Other terms get their sort from term_sort.
E::sort get_sort(const E::term& t) {
  if (const auto* v = std::get_if<E::VarT>(&t.v)) return sort_of_name(*v->v);
  return E::term_sort(t);
}

// Gives a bare variable the constructor of its declared sort, so that later code can tell the sort
// from the term's shape. For example, x declared as addr comes back as AddrT around VarAddr. No
// sort is expected here, so unlike the check_type functions it has nothing to compare with, and a
// term that already has a constructor is returned as it came.
E::term inject_sort(const E::term& t) {
  const auto* bare = std::get_if<E::VarT>(&t.v);
  if (bare == nullptr) return t;
  const E::sort s = get_sort(t);
  const E::variable v = E::inject_var_sort(*bare->v, s);
  switch (s) {
    case E::sort::Set:
      return E::term{E::SetT{E::set{E::VarSet{v}}}};
    case E::sort::Elem:
      return E::term{E::ElemT{E::elem{E::VarElem{v}}}};
    case E::sort::Thid:
      return E::term{E::TidT{E::tid{E::VarTh{v}}}};
    case E::sort::Addr:
      return E::term{E::AddrT{E::addr{E::VarAddr{v}}}};
    case E::sort::Cell:
      return E::term{E::CellT{E::cell{E::VarCell{v}}}};
    case E::sort::SetTh:
      return E::term{E::SetThT{E::setth{E::VarSetTh{v}}}};
    case E::sort::SetInt:
      return E::term{E::SetIntT{E::setint{E::VarSetInt{v}}}};
    case E::sort::Path:
      return E::term{E::PathT{E::path{E::VarPath{v}}}};
    case E::sort::Mem:
      return E::term{E::MemT{E::mem{E::VarMem{v}}}};
    case E::sort::Int:
      return E::term{E::IntT{E::integer{E::VarInt{v}}}};
    case E::sort::Array:
      return E::term{E::ArrayT{E::arrays{E::VarArray{v}}}};
    // Sorts without a case of their own, Bool among them, stay bare variables.
    // parser_check_boolean_type depends on this shape, since it looks for a VarT.
    default:
      return E::term{E::VarT{v}};
  }
}

// ---------------------------------------------------------------------------
// Conversions

namespace {

// The payload of the term constructor Wrap, or for a bare variable the
// per-sort variable term Var of sort s (after check_sort_var).
template <class Wrap, class Var, class Out>
Out convert(const E::term& t, E::sort s, const Out* /*tag*/) {
  if (const auto* w = std::get_if<Wrap>(&t.v)) {
    // The wrappers name their payload member differently, so the branch is chosen at compile time
    // by the member that Wrap has. The order matters only for a wrapper with two of these names,
    // where the first one listed would be taken. A new wrapper with another member name needs a
    // branch here, as the last one assumes m.
    if constexpr (requires { w->i; }) {
      return *w->i;
    } else if constexpr (requires { w->s; }) {
      return *w->s;
    } else if constexpr (requires { w->e; }) {
      return *w->e;
    } else if constexpr (requires { w->t; }) {
      return *w->t;
    } else if constexpr (requires { w->a; }) {
      return *w->a;
    } else if constexpr (requires { w->c; }) {
      return *w->c;
    } else if constexpr (requires { w->p; }) {
      return *w->p;
    } else {
      return *w->m;
    }
  }
  if (const auto* bare = std::get_if<E::VarT>(&t.v)) {
    const E::variable v = E::inject_var_sort(*bare->v, s);
    // The variable now carries the sort the context asks for, and this compares it with the
    // declared one. For example, check_type_addr on a bare x declared as int gives v the sort
    // Addr, the lookup finds Int, and Sort_mismatch is thrown before a term is built.
    check_sort_var(v);
    return Out{Var{v}};
  }
  // Reached by terms that already have the constructor of another sort, such as an IntT given to
  // check_type_set. No message is shown on this path; the exception carries the term.
  throw WrongType(t);
}

}  // namespace

// This function and its siblings below differ only in the constructor, the variable form and the
// sort, and these must agree with each other. The null pointer is never read: it only lets the
// compiler deduce the result type.
E::integer check_type_int(const E::term& t) {
  return convert<E::IntT, E::VarInt>(t, E::sort::Int, static_cast<const E::integer*>(nullptr));
}
E::set check_type_set(const E::term& t) {
  return convert<E::SetT, E::VarSet>(t, E::sort::Set, static_cast<const E::set*>(nullptr));
}
E::elem check_type_elem(const E::term& t) {
  return convert<E::ElemT, E::VarElem>(t, E::sort::Elem, static_cast<const E::elem*>(nullptr));
}
E::tid check_type_thid(const E::term& t) {
  return convert<E::TidT, E::VarTh>(t, E::sort::Thid, static_cast<const E::tid*>(nullptr));
}
E::addr check_type_addr(const E::term& t) {
  return convert<E::AddrT, E::VarAddr>(t, E::sort::Addr, static_cast<const E::addr*>(nullptr));
}
E::cell check_type_cell(const E::term& t) {
  return convert<E::CellT, E::VarCell>(t, E::sort::Cell, static_cast<const E::cell*>(nullptr));
}
E::setth check_type_setth(const E::term& t) {
  return convert<E::SetThT, E::VarSetTh>(t, E::sort::SetTh, static_cast<const E::setth*>(nullptr));
}
E::setint check_type_setint(const E::term& t) {
  return convert<E::SetIntT, E::VarSetInt>(t, E::sort::SetInt,
                                           static_cast<const E::setint*>(nullptr));
}
E::path check_type_path(const E::term& t) {
  return convert<E::PathT, E::VarPath>(t, E::sort::Path, static_cast<const E::path*>(nullptr));
}
E::mem check_type_mem(const E::term& t) {
  return convert<E::MemT, E::VarMem>(t, E::sort::Mem, static_cast<const E::mem*>(nullptr));
}

// ---------------------------------------------------------------------------
// Error reports

void parser_error(const std::string& message) {
  // The line number is read at the moment of the throw, so it is where the reader stands then,
  // which can be past the start of the faulty expression.
  throw Global::ParserError(strprintf("Error at line %i:\n%s", Global::linenum, message.c_str()));
}

// The expression's text comes as a function and is produced only here, so checks that succeed do
// not pay for printing it.
void parser_typing_error(const E::term& t, E::sort expected, const text_fn& text) {
  parser_error(strprintf(
      "Term \"%s\" is of sort %s, but it was expected to be of sort %s in expression \"%s\"",
      E::term_to_str(t).c_str(), E::sort_to_str(get_sort(t)).c_str(),
      E::sort_to_str(expected).c_str(), text().c_str()));
}

void parser_types_incompatible(const E::term& a, const E::term& b, const text_fn& text) {
  parser_error(strprintf(
      "Unexpectedly \"%s\" is of type \"%s\" and  \"%s\" is of type \"%s\", when they should have "
      "the same type in expression \"%s\".",
      E::term_to_str(a).c_str(), E::sort_to_str(get_sort(a)).c_str(), E::term_to_str(b).c_str(),
      E::sort_to_str(get_sort(b)).c_str(), text().c_str()));
}

// Compares sorts only, by way of get_sort, so a bare variable counts with its declared sort and
// can be matched with a term that has a constructor.
void parser_check_compatibility(const E::term& a, const E::term& b, const text_fn& text) {
  if (get_sort(a) != get_sort(b)) parser_types_incompatible(a, b, text);
}

void parser_check_compatibility_with_op_cond(const E::term& a, const E::term& b,
                                             const text_fn& text, comparison c) {
  using S = E::sort;
  const S sa = get_sort(a), sb = get_sort(b);
  // Starts as false, so a comparison without a case in the switch would be reported rather than
  // accepted.
  bool ok = false;
  switch (c) {
    case comparison::Less:
    case comparison::Greater:
    case comparison::LessEq:
    case comparison::GreaterEq:
      // The orderings ask only for equal sorts and do not insist on integers: two terms of sort
      // Elem pass as well as two of sort Int.
      ok = sa == sb;
      break;
    case comparison::In:
      // Membership and inclusion fix the sort of each side, and the order of the sides counts. An
      // Addr on the left and a Set on the right pass; an Int on the left fails, as integers have
      // their own case in InInt.
      ok = sa == S::Addr && sb == S::Set;
      break;
    case comparison::SubsetEq:
      ok = sa == S::Set && sb == S::Set;
      break;
    case comparison::InTh:
      ok = sa == S::Thid && sb == S::SetTh;
      break;
    case comparison::SubsetEqTh:
      ok = sa == S::SetTh && sb == S::SetTh;
      break;
    case comparison::InInt:
      ok = sa == S::Int && sb == S::SetInt;
      break;
    case comparison::SubsetEqInt:
      ok = sa == S::SetInt && sb == S::SetInt;
      break;
  }
  if (!ok) parser_types_incompatible(a, b, text);
}

E::formula parser_check_boolean_type(const E::term& t, const text_fn& text) {
  if (const auto* bare = std::get_if<E::VarT>(&t.v)) {
    // The sort tested here is the one held in the variable, so it must have been filled in before
    // the call. check_sort_var then confirms it against the declaration.
    if (bare->v->sort == E::sort::Bool) {
      check_sort_var(*bare->v);
      return E::boolvar(*bare->v);
    }
  }
  // This call ends in an exception, so the function needs no return value here.
  parser_typing_error(t, E::sort::Bool, text);
}

// Shows the message and returns; unlike the checks below it does not throw, so stopping is left to
// the caller.
void wrong_sort_msg_for(const E::term& t, E::sort s) {
  Interface::msg("Wrong type",
                 strprintf("A term of sort %s was expected, but term \"%s\" has sort %s.",
                           E::sort_to_str(s).c_str(), E::term_to_str(t).c_str(),
                           E::sort_to_str(get_sort(t)).c_str()));
}

// Sort, prime and thread are stripped so that the lookup depends on the name and procedure alone:
// a primed x of some thread is checked against the declaration of x. The procedure must stay,
// since sort_of_name chooses the tables by it.
void check_sort_var(const E::variable& v) {
  E::variable plain = v;
  plain.sort = E::sort::Unknown;
  plain.primed = false;
  plain.th = std::nullopt;
  const E::sort found = sort_of_name(plain);
  if (found == v.sort) return;
  Interface::msg(
      "Mismatch variable type",
      strprintf("Variable %s is of sort %s, while it is trying to be assigned to an expression of "
                "sort %s",
                v.id.c_str(), E::sort_to_str(found).c_str(), E::sort_to_str(v.sort).c_str()));
  throw Sort_mismatch(v.id, found, v.sort);
}

// Maps the words of the input language to sorts, and the two do not always look alike: addrSet
// gives Set, tidSet gives SetTh. The match is exact, so "Addr" or "set" is refused with a message
// and an exception.
E::sort check_and_get_sort(const std::string& word) {
  static const std::map<std::string, E::sort> words = {
      {"addr", E::sort::Addr},     {"addrSet", E::sort::Set},  {"bool", E::sort::Bool},
      {"cell", E::sort::Cell},     {"elem", E::sort::Elem},    {"int", E::sort::Int},
      {"intSet", E::sort::SetInt}, {"mem", E::sort::Mem},      {"path", E::sort::Path},
      {"tid", E::sort::Thid},      {"tidSet", E::sort::SetTh},
  };
  auto it = words.find(word);
  if (it != words.end()) return it->second;
  Interface::msg("Unrecognized sort",
                 strprintf("A sort was expected, but \"%s\" was found", word.c_str()));
  throw Not_sort_name(word);
}

void check_is_procedure(const std::string& proc) {
  if (System::get_procs(Exprsymtable::system()).mem(proc)) return;
  Interface::msg("Unknown procedure",
                 strprintf("Identifier \"%s\" is used as a procedure identifier, but no procedure "
                           "with such name has been parsed.",
                           proc.c_str()));
  throw Unknown_procedure(proc);
}

// Accepts the inputs and locals of proc only; a global or a variable from decl_inv_var is refused.
// Whether proc exists is not tested here, which is the task of check_is_procedure.
void check_var_belongs_to_procedure(const std::string& var, const std::string& proc) {
  const System::system& sys = Exprsymtable::system();
  if (System::mem_var(System::get_input_by_name(sys, proc), var) ||
      System::mem_var(System::get_local_by_name(sys, proc), var)) {
    return;
  }
  Interface::msg(
      "Variable not declared in procedure",
      strprintf("Variable \"%s\" does not belong to procedure %s", var.c_str(), proc.c_str()));
  throw Variable_not_in_procedure(var, proc);
}

// Does not return: the message is shown first, then the exception carries the same statement text
// to the caller.
void unexpected_statement(const std::string& text) {
  Interface::msg("Unexpected statement",
                 strprintf("Ghost and atomic statements admit only assignments or conditional "
                           "statements. However, the following statement was found:\n\n%s\n",
                           text.c_str()));
  throw Unexpected_statement(text);
}

}  // namespace Exprparser

// The program parser's state and the declarations, sort lookups and checks
// that its grammar actions call.

#include "program/stmparser.hpp"

#include "formula/global.hpp"
#include "formula/interface.hpp"
#include "support/module_state.hpp"
#include "support/strprintf.hpp"

#include <algorithm>

namespace Stmparser {

namespace E = Expression;
namespace S = Statement;

// ---------------------------------------------------------------------------
// State

// The record is never destroyed: its tables may hold trees as deep as the
// input allows, and the programs walk such trees only on their job's large
// stack, while static destructors would run on the main thread's small one.
State& state() {
  // The record is built on the first call, so code that runs during static initialisation can
  // already reach it.
  static State& s = *new State;
  return s;
}

// The lambda goes through reset_state, so whatever runs this registration resets Global's state
// along with the parser's own tables.
const ModuleState::Registration registered{[] { reset_state(); }};

// The tables are replaced or emptied inside the same record. A reference obtained from state()
// therefore stays valid across a reset, but pointers to entries held before it, such as those
// parsed_proc returns, must not be used afterwards. The position counter restarts at 1, not 0.
void State::reset() {
  global_vars = System::var_table{System::initial_var_table_size};
  input_vars = System::var_table{System::initial_var_table_size};
  local_vars = System::var_table{System::initial_var_table_size};
  current_procedure.clear();
  parsed_procs.clear();
  formula_params.clear();
  position_counter = 1;
  stmt_table = System::statement_table{400};
  parsed_labels = System::label_table{System::initial_label_table_size};
}

// Both records have to go back together: parser errors quote the line held in Global's state, so a
// second run that reset only the tables would report lines counted on from the first.
void reset_state() {
  state().reset();
  Global::state().reset();
}

// ---------------------------------------------------------------------------
// Exceptions

namespace {

// Adds the surrounding quotes only; a quote inside the text is not escaped.
std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}

std::string sort_text(E::sort s) {
  return E::sort_to_str(s);
}

// The separator goes before each term except the first, so two terms x and y give "x, y" and an
// empty list gives an empty string.
std::string terms_text(const std::vector<S::stm_term>& ts) {
  std::string out;
  for (std::size_t i = 0; i < ts.size(); ++i) out += (i ? ", " : "") + S::term_to_str(ts[i]);
  return out;
}

}  // namespace

// The base class is initialised before the member, so the message is built from the term while it
// is still whole; only then is the term moved into t_. The constructors below rely on the same
// order.
WrongType::WrongType(S::stm_term t)
    : VornError("Stmparser.WrongType(" + quoted(S::term_to_str(t)) + ")"), t_(std::move(t)) {}

// The text gives the sort found first and the expected one second, the same order as the
// arguments; swapping them at a throw site would compile without complaint.
Sort_mismatch::Sort_mismatch(std::string name, E::sort found, E::sort expected)
    : VornError("Stmparser.Sort_mismatch(" + quoted(name) + ", " + quoted(sort_text(found)) + ", " +
                quoted(sort_text(expected)) + ")"),
      name_(std::move(name)),
      found_(found),
      expected_(expected) {}

Duplicated_local_var::Duplicated_local_var(std::string name, E::sort s)
    : VornError("Stmparser.Duplicated_local_var(" + quoted(name) + ", " + quoted(sort_text(s)) +
                ")"),
      name_(std::move(name)),
      sort_(s) {}

Variable_not_in_procedure::Variable_not_in_procedure(std::string var, std::string proc)
    : VornError("Stmparser.Variable_not_in_procedure(" + quoted(var) + ", " + quoted(proc) + ")"),
      var_(std::move(var)),
      proc_(std::move(proc)) {}

Wrong_assignment::Wrong_assignment(S::stm_term t)
    : VornError("Stmparser.Wrong_assignment(" + quoted(S::term_to_str(t)) + ")"),
      t_(std::move(t)) {}

Atomic_double_assignment::Atomic_double_assignment(S::stm_expr e)
    : VornError("Stmparser.Atomic_double_assignment(" + quoted(S::expr_to_str(e)) + ")"),
      e_(std::move(e)) {}

// The qualified name is the prefix of the text, which lets derived exceptions share this
// constructor. The initial value and the kind are kept as fields only and do not appear in the
// message.
Ghost_var_in_decl::Ghost_var_in_decl(const char* qualified, std::string name, E::sort s,
                                     std::optional<E::expr> init, E::kind k)
    : VornError(std::string(qualified) + "(" + quoted(name) + ", " + quoted(sort_text(s)) + ")"),
      name_(std::move(name)),
      sort_(s),
      init_(std::move(init)),
      kind_(k) {}

// The whole list is printed as one quoted string, so terms x and y appear as "x, y" after the
// qualified name.
Wrong_kind_vars::Wrong_kind_vars(const char* qualified, std::vector<S::stm_term> vars)
    : VornError(std::string(qualified) + "(" + quoted(terms_text(vars)) + ")"),
      vars_(std::move(vars)) {}

// ---------------------------------------------------------------------------
// Declarations and lookup

namespace {

// The ghost variables in the value a declaration's initial value refers to;
// a normal declaration may not use any.
void check_ghost_free_decl(const char* text, const std::string& name, E::sort s,
                           const std::optional<E::expr>& init, E::kind k, bool global) {
  // There is nothing to check for a ghost declaration, which may read ghost variables, or for one
  // without an initial value.
  if (k != E::kind::Normal || !init) return;
  const E::expr value = E::get_initVal_restriction(*init);
  const std::vector<E::term> ghosts = E::var_kind(E::kind::Ghost, value);
  if (ghosts.empty()) return;
  std::string list;
  for (std::size_t i = 0; i < ghosts.size(); ++i)
    list += (i ? ", " : "") + E::term_to_str(ghosts[i]);
  // The format passed as text must hold exactly four %s, in the order name, sort, value, ghost
  // list, since the arguments are fixed here. The report is issued before the throw.
  Interface::msg("Ghost variable used in non-ghost declaration",
                 strprintf(text, name.c_str(), sort_text(s).c_str(), E::expr_to_str(value).c_str(),
                           list.c_str()));
  // The exception carries the full initial value as declared, whereas the message shows the
  // restricted value that was searched for ghosts.
  if (global) throw Ghost_var_in_global_decl(name, s, init, k);
  throw Ghost_var_in_local_decl(name, s, init, k);
}

}  // namespace

void decl_global_var(const std::string& name, E::sort s, const std::optional<E::expr>& init,
                     E::kind k) {
  // The check comes before the table is touched, so a refused declaration leaves no entry behind.
  check_ghost_free_decl(
      "Global variable \"%s\" of sort \"%s\" is assigned in its declaration to expression "
      "\"%s\", which contains ghost variables: %s.",
      name, s, init, k, true);
  System::add_var(state().global_vars, name, s, init, std::nullopt, k);
}

void decl_local_var(const std::string& name, E::sort s, const std::optional<E::expr>& init,
                    E::kind k) {
  // Only clashes with the inputs are looked for here. A global of the same name is not refused,
  // and get_var_kind then finds the local first.
  if (System::mem_var(state().input_vars, name)) {
    Interface::msg("Input and local variables conflict",
                   strprintf("Variable \"%s\" of sort %s cannot be defined as local since its name "
                             "conflicts with a procedure input variable.",
                             name.c_str(), sort_text(s).c_str()));
    throw Duplicated_local_var(name, s);
  }
  check_ghost_free_decl(
      "Local variable \"%s\" of sort \"%s\" is assigned in its declaration to expression \"%s\", "
      "which contains ghost variables: %s.",
      name, s, init, k, false);
  System::add_var(state().local_vars, name, s, init, std::nullopt, k);
}

// Inputs have no kind of their own to declare: they are stored as Normal, so a later get_var_kind
// on one that no local hides answers Normal.
void decl_input_var(const std::string& name, E::sort s, const std::optional<E::expr>& init) {
  System::add_var(state().input_vars, name, s, init, std::nullopt, E::kind::Normal);
}

// This lookup can change the state. Tables are searched from the innermost scope outwards, local,
// input, then global, and the first match decides. A name found in none is taken to be a parameter
// of the formula and is declared on the spot.
E::kind get_var_kind(const std::string& name) {
  for (const System::var_table* t :
       {&state().local_vars, &state().input_vars, &state().global_vars}) {
    if (const E::var_entry* e = t->find_opt(name)) return e->kind;
  }
  // New names go to the front, so the parameters end up in reverse order of first use: meeting i
  // and then j leaves j, i.
  state().formula_params.insert(state().formula_params.begin(), name);
  // Declaring the parameter as a global of thread sort lets later sort lookups, which read the
  // same table, find it.
  decl_global_var(name, E::sort::Thid, std::nullopt, E::kind::Normal);
  return E::kind::Normal;
}

// Goes by the identifier of the term's variable alone, and so shares get_var_kind's side effect:
// asking about an unknown name declares it.
E::kind get_term_kind(const E::term& t) {
  return get_var_kind(E::get_var_info(t).id);
}

E::sort get_sort(const S::stm_term& t) {
  if (const auto* a = std::get_if<S::AddrT>(&t.v)) {
    // A malloc term is answered here and is never converted to an expression term; every other
    // term takes the conversion and table lookup below.
    if (std::holds_alternative<S::Malloc>(a->a->v)) return E::sort::Addr;
  }
  return System::get_sort_from_term(state().global_vars, state().input_vars, state().local_vars,
                                    System::empty_var_table, S::term_to_expr_term(t));
}

// Anything but a bare variable comes back unchanged. A bare variable is rebuilt in the form of the
// sort that get_sort finds for it, keeping its name, procedure and kind, so the sort stored in the
// incoming variable is not relied on.
S::stm_term inject_sort(const S::stm_term& t) {
  const auto* x = std::get_if<S::VarT>(&t.v);
  if (!x) return t;
  const E::sort s = get_sort(t);
  const S::stm_variable& v = *x->v;
  return S::construct_var_from_sort(v.id, v.proc, s, v.kind);
}

// The match is exact and case-sensitive: "addrSet" gives Set, while "Set" or "Addr" is reported
// and raises Not_sort_name. A sort missing from this list cannot be written in a declaration that
// comes through here.
E::sort check_and_get_sort(const std::string& word) {
  static const std::pair<const char*, E::sort> words[] = {
      {"addr", E::sort::Addr},     {"addrSet", E::sort::Set},  {"bool", E::sort::Bool},
      {"cell", E::sort::Cell},     {"elem", E::sort::Elem},    {"int", E::sort::Int},
      {"intSet", E::sort::SetInt}, {"mem", E::sort::Mem},      {"path", E::sort::Path},
      {"tid", E::sort::Thid},      {"tidSet", E::sort::SetTh},
  };
  for (const auto& [w, s] : words) {
    if (word == w) return s;
  }
  Interface::msg("Unrecognized sort",
                 strprintf("A sort was expected, but \"%s\" was found", word.c_str()));
  throw Not_sort_name(word);
}

// The result refers into the token, so it must not outlive the token it came from.
const std::string& get_name(const Stmlexer::ident& i) {
  return i.name;
}
int get_line(const Stmlexer::ident& i) {
  return i.line;
}

// ---------------------------------------------------------------------------
// Typing

void parser_error(const std::string& message) {
  throw Global::ParserError(
      strprintf("Error at line %i:\n%s", Global::get_linenum(), message.c_str()));
}

// Does not return, because parser_error throws; parser_check_boolean_type depends on that. The
// text function is called only here, so callers pay for printing the expression only when it
// fails.
void parser_typing_error(const S::stm_term& t, E::sort expected, const text_fn& text) {
  parser_error(strprintf(
      "Term \"%s\" is of sort %s, but it was expected to be of sort %s in expression \"%s\"",
      S::term_to_str_aux(true, t).c_str(), sort_text(get_sort(t)).c_str(),
      sort_text(expected).c_str(), text().c_str()));
}

void parser_types_incompatible(const S::stm_term& t1, const S::stm_term& t2, const text_fn& text) {
  parser_error(strprintf(
      "Unexpectedly \"%s\" is of type \"%s\" and  \"%s\" is of type \"%s\", when they should "
      "have the same type in expression \"%s\".",
      S::term_to_str_aux(true, t1).c_str(), sort_text(get_sort(t1)).c_str(),
      S::term_to_str_aux(true, t2).c_str(), sort_text(get_sort(t2)).c_str(), text().c_str()));
}

// Equality of the looked-up sorts is the whole test; no sort converts to another.
void parser_check_compatibility(const S::stm_term& t1, const S::stm_term& t2, const text_fn& text) {
  if (get_sort(t1) != get_sort(t2)) parser_types_incompatible(t1, t2, text);
}

// The words are used in the error text of global_decl_cond. The return after the switch is reached
// only by a value that matches no case.
const char* cond_op_word(cond_op op) {
  switch (op) {
    case cond_op::Less:
      return "<";
    case cond_op::Greater:
      return ">";
    case cond_op::LessEq:
      return "<=";
    case cond_op::GreaterEq:
      return ">=";
    case cond_op::In:
      return "in";
    case cond_op::SubsetEq:
      return "subseteq";
    case cond_op::InTh:
      return "inTh";
    case cond_op::SubsetEqTh:
      return "subseteqTh";
    case cond_op::InInt:
      return "inInt";
    case cond_op::SubsetEqInt:
      return "subseteqInt";
  }
  return "";
}

// The order of the operands matters for membership. With In, an address on the left and an address
// set on the right pass, and the reverse is refused.
void parser_check_compatibility_with_op_cond(const S::stm_term& t1, const S::stm_term& t2,
                                             const text_fn& text, cond_op op) {
  const E::sort s1 = get_sort(t1);
  const E::sort s2 = get_sort(t2);
  const auto need = [&](E::sort a, E::sort b) { return s1 == a && s2 == b; };
  // Starting from false means an operator that matches no case is refused rather than accepted.
  bool ok = false;
  switch (op) {
    case cond_op::Less:
    case cond_op::Greater:
    case cond_op::LessEq:
    case cond_op::GreaterEq:
      // The four orderings ask only that both sides have one sort; they do not name which.
      ok = s1 == s2;
      break;
    case cond_op::In:
      ok = need(E::sort::Addr, E::sort::Set);
      break;
    case cond_op::SubsetEq:
      ok = need(E::sort::Set, E::sort::Set);
      break;
    case cond_op::InTh:
      ok = need(E::sort::Thid, E::sort::SetTh);
      break;
    case cond_op::SubsetEqTh:
      ok = need(E::sort::SetTh, E::sort::SetTh);
      break;
    case cond_op::InInt:
      ok = need(E::sort::Int, E::sort::SetInt);
      break;
    case cond_op::SubsetEqInt:
      ok = need(E::sort::SetInt, E::sort::SetInt);
      break;
  }
  if (!ok) parser_types_incompatible(t1, t2, text);
}

namespace {

// The sort check of one sort: Wrapper is its term kind, Var its variable
// constructor.
template <class Wrapper, class Var, class Result, class Member>
Result check_type(const S::stm_term& t, E::sort s, Member Wrapper::*inner) {
  // A term already wrapped in the wanted sort needs no lookup: the tree it holds is copied out.
  if (const auto* w = std::get_if<Wrapper>(&t.v)) return *((*w).*inner);
  if (const auto* x = std::get_if<S::VarT>(&t.v)) {
    const S::stm_variable& v = *x->v;
    // A bare variable says nothing reliable about its sort, so it is checked against the
    // declarations first. This throws on a mismatch, which is why the next line may wrap the
    // variable in the wanted sort without a further test.
    check_sort_var(v.id, v.proc, s, v.kind);
    return Result{Var{v}};
  }
  // What is left is a term built for some other sort. This raises WrongType, whereas a variable of
  // the wrong sort raises Sort_mismatch.
  throw WrongType(t);
}

}  // namespace

// For example, a SetT yields the set inside it, a bare variable declared addrSet yields a VarSet,
// and an AddrT raises WrongType. The functions below follow the same pattern for their own sorts.
S::stm_set check_type_set(const S::stm_term& t) {
  return check_type<S::SetT, S::VarSet, S::stm_set>(t, E::sort::Set, &S::SetT::s);
}
S::stm_elem check_type_elem(const S::stm_term& t) {
  return check_type<S::ElemT, S::VarElem, S::stm_elem>(t, E::sort::Elem, &S::ElemT::e);
}
S::stm_tid check_type_thid(const S::stm_term& t) {
  return check_type<S::TidT, S::VarTh, S::stm_tid>(t, E::sort::Thid, &S::TidT::t);
}
S::stm_addr check_type_addr(const S::stm_term& t) {
  return check_type<S::AddrT, S::VarAddr, S::stm_addr>(t, E::sort::Addr, &S::AddrT::a);
}
S::stm_cell check_type_cell(const S::stm_term& t) {
  return check_type<S::CellT, S::VarCell, S::stm_cell>(t, E::sort::Cell, &S::CellT::c);
}
S::stm_setth check_type_setth(const S::stm_term& t) {
  return check_type<S::SetThT, S::VarSetTh, S::stm_setth>(t, E::sort::SetTh, &S::SetThT::s);
}
S::stm_setint check_type_setint(const S::stm_term& t) {
  return check_type<S::SetIntT, S::VarSetInt, S::stm_setint>(t, E::sort::SetInt, &S::SetIntT::s);
}
S::stm_path check_type_path(const S::stm_term& t) {
  return check_type<S::PathT, S::VarPath, S::stm_path>(t, E::sort::Path, &S::PathT::p);
}
S::stm_mem check_type_mem(const S::stm_term& t) {
  return check_type<S::MemT, S::VarMem, S::stm_mem>(t, E::sort::Mem, &S::MemT::m);
}
S::stm_integer check_type_int(const S::stm_term& t) {
  return check_type<S::IntT, S::VarInt, S::stm_integer>(t, E::sort::Int, &S::IntT::i);
}

void check_sort_var(const std::string& name, const std::optional<std::string>& proc,
                    E::sort expected, E::kind k) {
  // The probe variable is built with sort Unknown, so the sort compared is the one get_sort finds
  // and not one the caller supplied.
  const E::sort found =
      get_sort(S::stm_term{S::VarT{S::build_var(name, E::sort::Unknown, proc, k)}});
  if (found == expected) return;
  Interface::msg("Mismatch variable type",
                 strprintf("Variable %s is of sort %s, while it is trying to be assigned to an "
                           "expression of sort %s",
                           name.c_str(), sort_text(found).c_str(), sort_text(expected).c_str()));
  throw Sort_mismatch(name, found, expected);
}

void parser_check_var_assign(const std::string& name, E::sort s, E::sort expected,
                             const text_fn& text) {
  // The text is produced before the comparison, so here, unlike in the other checks, the function
  // runs even when the sorts agree.
  const std::string t = text();
  if (s == expected) return;
  Interface::msg(
      "Unexpected sort",
      strprintf("Variable %s has sort %s, but sort %s was expected in:\n\n%s", name.c_str(),
                sort_text(s).c_str(), sort_text(expected).c_str(), t.c_str()));
  throw Sort_mismatch(name, s, expected);
}

// Accepts only a bare variable of sort bool and hands it back unchanged, so the grammar action can
// go on using the result as its term.
S::stm_term parser_check_boolean_type(const S::stm_term& t, const text_fn& text) {
  const auto* x = std::get_if<S::VarT>(&t.v);
  // This call throws, so x is not null in the lines that follow. It would have to stay so if the
  // error handling changed.
  if (!x) parser_typing_error(t, E::sort::Bool, text);
  check_sort_var(x->v->id, x->v->proc, E::sort::Bool, x->v->kind);
  return t;
}

// Only prints the report; it does not throw, so the caller must raise the error itself.
void wrong_sort_msg_for(const S::stm_term& t, E::sort expected) {
  Interface::msg("Wrong type", strprintf("A term of sort %s was expected, but term \"%s\" has "
                                         "sort %s.",
                                         sort_text(expected).c_str(), S::term_to_str(t).c_str(),
                                         sort_text(get_sort(t)).c_str()));
}

// ---------------------------------------------------------------------------
// Assignments and blocks

namespace {

bool is_cell_var(const Box<S::stm_cell>& c) {
  return std::holds_alternative<S::VarCell>(c->v);
}

// Decides by the shape of the term alone, without looking up any declaration. Bare variables pass,
// and so do the variable and field forms picked out below; a shape that no branch names falls to
// the last one and is refused.
bool assignable(const S::stm_term& t) {
  return std::visit(
      overloaded{
          [](const S::VarT&) { return true; },
          [](const S::SetT& x) { return std::holds_alternative<S::VarSet>(x.s->v); },
          [](const S::ElemT& x) {
            // The data field of a cell counts only when the cell is itself a variable, since a
            // cell produced by another expression has no place to store into. Access through a
            // pointer passes whatever the pointer is.
            return std::visit(overloaded{
                                  [](const S::VarElem&) { return true; },
                                  [](const S::CellData& d) { return is_cell_var(d.c); },
                                  [](const S::PointerData&) { return true; },
                                  [](const auto&) { return false; },
                              },
                              x.e->v);
          },
          [](const S::TidT& x) {
            return std::holds_alternative<S::VarTh>(x.t->v) ||
                   std::holds_alternative<S::PointerLockid>(x.t->v);
          },
          [](const S::AddrT& x) {
            // The next field follows the same rule as data: it passes through a cell variable or a
            // pointer, and a computed address is refused.
            return std::visit(overloaded{
                                  [](const S::VarAddr&) { return true; },
                                  [](const S::Next& n) { return is_cell_var(n.c); },
                                  [](const S::PointerNext&) { return true; },
                                  [](const auto&) { return false; },
                              },
                              x.a->v);
          },
          [](const S::CellT& x) { return std::holds_alternative<S::VarCell>(x.c->v); },
          [](const S::SetThT& x) { return std::holds_alternative<S::VarSetTh>(x.s->v); },
          [](const S::PathT& x) { return std::holds_alternative<S::VarPath>(x.p->v); },
          [](const S::MemT& x) { return std::holds_alternative<S::VarMem>(x.m->v); },
          [](const S::IntT& x) { return std::holds_alternative<S::VarInt>(x.i->v); },
          [](const auto&) { return false; },
      },
      t.v);
}

}  // namespace

void check_assignment_term(const S::stm_term& target, const text_fn& text) {
  if (assignable(target)) return;
  Interface::msg("Invalid assignment",
                 strprintf("The assignment \"%s\" is invalid. Assignments can be done only over "
                           "variables or cells fields.",
                           text().c_str()));
  throw Wrong_assignment(target);
}

// An ordinary assignment may not mention ghost variables on either side. Those of the target are
// collected first and those of the value appended, so one report lists both.
void check_assignment_kind(const S::stm_term& target, const S::stm_expr& value,
                           const std::string& text) {
  std::vector<S::stm_term> vars = S::var_kind(E::kind::Ghost, S::stm_expr{S::Term{target}});
  const std::vector<S::stm_term> in_value = S::var_kind(E::kind::Ghost, value);
  vars.insert(vars.end(), in_value.begin(), in_value.end());
  if (vars.empty()) return;
  Interface::msg("Ghost variable in assignement",
                 strprintf("Ghost variables [%s] are present in the assignment:\n%s\n",
                           terms_text(vars).c_str(), text.c_str()));
  throw Ghost_vars_in_assignment(vars);
}

// Only the target is examined, so a ghost variable may be assigned from normal ones: with ghost g
// and normal x, g := x passes and x := g is refused.
void check_ghost_assignment_kind(const S::stm_term& target, const std::string& text) {
  const std::vector<S::stm_term> vars = S::var_kind(E::kind::Normal, S::stm_expr{S::Term{target}});
  if (vars.empty()) return;
  Interface::msg(
      "No ghost variable in ghost assignment",
      strprintf("No ghost variables [%s] are assigned within the ghost assignment:\n%s\n",
                terms_text(vars).c_str(), text.c_str()));
  throw Normal_vars_in_ghost_assignment(vars);
}

// Compares the new targets with those already assigned in the same block, and returns the joined
// list, which can be passed as seen for the next statement.
std::vector<S::stm_expr> check_no_double_assignment(const std::vector<S::stm_expr>& fresh,
                                                    const std::vector<S::stm_expr>& seen,
                                                    const text_fn& text) {
  for (const S::stm_expr& e : fresh) {
    if (std::find(seen.begin(), seen.end(), e) == seen.end()) continue;
    Interface::msg("Double assignment to term",
                   strprintf("The term [%s] is assigned twice within the following ghost code or "
                             "atomic assignment:\n\n%s\n",
                             S::expr_to_str_aux(true, e).c_str(), text().c_str()));
    throw Atomic_double_assignment(e);
  }
  // The new targets go in front, in reverse: fresh a, b with seen c gives b, a, c. The first one
  // found in seen has already thrown above, so the list is built only when there was none.
  std::vector<S::stm_expr> out(fresh.rbegin(), fresh.rend());
  out.insert(out.end(), seen.begin(), seen.end());
  return out;
}

// Always throws, after the report; the text is both printed and carried by the exception.
void unexpected_statement(const std::string& text) {
  Interface::msg("Unexpected statement",
                 strprintf("Ghost and atomic statements admit only assignments or conditional "
                           "statements. However, the following statement was found:\n\n%s\n",
                           text.c_str()));
  throw Unexpected_statement(text);
}

namespace {

// Returns the first match in parsing order, or null when there is none. The pointer leads into the
// state's list, so it must not be kept across a reset or a change to that list.
const System::proc_info* parsed_proc(const std::string& name) {
  for (const auto& [n, info] : state().parsed_procs) {
    if (n == name) return &info;
  }
  return nullptr;
}

}  // namespace

void check_is_procedure(const std::string& name) {
  if (parsed_proc(name)) return;
  Interface::msg("Unknown procedure",
                 strprintf("Identifier \"%s\" is used as a procedure identifier, but no procedure "
                           "with such name has been parsed.",
                           name.c_str()));
  throw Unknown_procedure(name);
}

// Only the procedure's own inputs and locals count. A global variable does not belong to any
// procedure here, even if the procedure uses it.
void check_var_belongs_to_procedure(const std::string& var, const std::string& proc) {
  const System::proc_info* p = parsed_proc(proc);
  if (!p) {
    // Repeats the failed lookup in order to report the unknown procedure and throw, so p is not
    // null in the test below.
    check_is_procedure(proc);
    return;
  }
  if (System::mem_var(p->inputs, var) || System::mem_var(p->locals, var)) return;
  Interface::msg(
      "Variable not declared in procedure",
      strprintf("Variable \"%s\" does not belong to procedure %s", var.c_str(), proc.c_str()));
  throw Variable_not_in_procedure(var, proc);
}

// ---------------------------------------------------------------------------
// Initial conditions

void global_decl_cond(E::kind k, const std::string& sort_word, const std::string& name, cond_op op,
                      const S::stm_term& t) {
  // Resolving the sort word first means an unknown sort is reported before anything is built or
  // declared.
  const E::sort s = check_and_get_sort(sort_word);
  const S::stm_variable v = S::build_var(name, s, std::nullopt, k);
  // The integer form is built whatever the declared sort is, but only the orderings and InInt use
  // it. Whether that sort really suits the operator is settled by the compatibility check at the
  // end.
  const S::stm_integer iv{S::VarInt{v}};
  // Turns the condition into a literal, with the new variable on the left in the form the operator
  // needs and the term converted to match. For "int x < 5" it builds Less from the variable x and
  // the integer 5.
  const auto lit = [&]() -> S::stm_literal {
    switch (op) {
      case cond_op::Less:
        return S::stm_literal{S::Less{iv, S::term_to_integer(t)}};
      case cond_op::Greater:
        return S::stm_literal{S::Greater{iv, S::term_to_integer(t)}};
      case cond_op::LessEq:
        return S::stm_literal{S::LessEq{iv, S::term_to_integer(t)}};
      case cond_op::GreaterEq:
        return S::stm_literal{S::GreaterEq{iv, S::term_to_integer(t)}};
      case cond_op::In:
        return S::stm_literal{S::In{S::stm_addr{S::VarAddr{v}}, S::term_to_set(t)}};
      case cond_op::SubsetEq:
        return S::stm_literal{S::SubsetEq{S::stm_set{S::VarSet{v}}, S::term_to_set(t)}};
      case cond_op::InTh:
        return S::stm_literal{S::InTh{S::stm_tid{S::VarTh{v}}, S::term_to_setth(t)}};
      case cond_op::SubsetEqTh:
        return S::stm_literal{S::SubsetEqTh{S::stm_setth{S::VarSetTh{v}}, S::term_to_setth(t)}};
      case cond_op::InInt:
        return S::stm_literal{S::InInt{iv, S::term_to_setint(t)}};
      case cond_op::SubsetEqInt:
        return S::stm_literal{S::SubsetEqInt{S::stm_setint{S::VarSetInt{v}}, S::term_to_setint(t)}};
    }
    return S::stm_literal{S::BoolVar{v}};
  }();
  // The literal becomes a formula, and that formula is stored as the variable's initial value. The
  // entry thus holds the condition x < 5, not a single value for x.
  const E::formula f = S::boolean_to_expr_formula(S::stm_boolean{S::Literal{lit}});
  decl_global_var(name, s, E::expr{E::Formula{f}}, k);
  const S::stm_term vt{S::VarT{v}};
  // This must follow the declaration, because it finds the sort of the new variable through the
  // tables. As a result, when the check throws, the variable is already in the global table. For
  // "int x < 5" both sides are int and it passes.
  parser_check_compatibility_with_op_cond(
      vt, t,
      [&] {
        return strprintf("%s %s %s %s", sort_text(s).c_str(), name.c_str(), cond_op_word(op),
                         S::term_to_str_aux(true, t).c_str());
      },
      op);
}

}  // namespace Stmparser

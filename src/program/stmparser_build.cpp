// Statement building with positions, variable lookup, declarations,
// procedures and the assembly of the system, for the program grammar.

#include "program/stmparser_build.hpp"

#include "formula/global.hpp"
#include "formula/interface.hpp"
#include "support/input_limits.hpp"
#include "support/std_errors.hpp"
#include "support/strprintf.hpp"

namespace Stmparser {

namespace E = Expression;
namespace S = Statement;

// The flag true asks the printer for procedure names, so two procedures' variables of the same
// name stay apart in messages.
std::string term_text(const S::stm_term& t) {
  return S::term_to_str_aux(true, t);
}

// Builds a closure, so the text is only put together when a check needs it. The closure owns the
// operands but keeps fmt as a bare pointer, so fmt must outlive it; string literals do.
text_fn txt(const char* fmt, std::vector<S::stm_term> operands) {
  return [fmt, operands = std::move(operands)] {
    std::string out;
    std::size_t k = 0;
    for (const char* p = fmt; *p; ++p) {
      // A "%s" beyond the last operand is copied as it stands. Operand text is appended without
      // being scanned, so a "%s" inside it is not filled.
      if (p[0] == '%' && p[1] == 's' && k < operands.size()) {
        out += term_text(operands[k++]);
        // Steps onto the 's'; the loop's own increment then passes it.
        ++p;
      } else {
        out += *p;
      }
    }
    return out;
  };
}

// The largest depth returned is max_nesting itself: a part at max_nesting - 1 still gets a node
// over it, a part at max_nesting raises. The line reported is the lexer's current one.
int one_deeper(const reader& rd, int depth) {
  if (depth < InputLimits::max_nesting) return depth + 1;
  throw Sys::Failure(
      strprintf("%s: line %i: expressions and statements nest deeper than the limit of %i levels "
                "(each operator of an unbracketed chain such as a + b + c counts as one level)",
                rd.buf.name().c_str(), Global::get_linenum(), InputLimits::max_nesting));
}

// Counts first and compares after, so exactly max_statement_nesting compounds may be open at once.
// The count is not lowered here; it has to drop again when a compound is built, or later siblings
// would count as nested.
void open_compound(reader& rd) {
  if (++rd.open_compounds <= InputLimits::max_statement_nesting) return;
  throw Sys::Failure(
      strprintf("%s: line %i: if, while and choice statements nest deeper than the "
                "limit of %i levels",
                rd.buf.name().c_str(), Global::get_linenum(), InputLimits::max_statement_nesting));
}

// Wraps the list in an StSeq even when it holds one statement or none, so branch and loop bodies
// have one shape for last_position and collect_exits.
S::statement seq(const std::vector<S::statement>& sts) {
  return S::statement{S::StSeq{std::vector<Box<S::statement>>(sts.begin(), sts.end())}};
}

// ---------------------------------------------------------------------------
// Variables

namespace {

// The procedure that owns a name: the current one for its parameters and
// locals, none for a global.
std::optional<std::string> owner_of(const std::string& name) {
  // Parameters and locals are tested before any thought of globals, so a local name that repeats a
  // global one belongs to the procedure.
  if ((System::mem_var(state().input_vars, name) || System::mem_var(state().local_vars, name)) &&
      !state().current_procedure.empty()) {
    return state().current_procedure;
  }
  return std::nullopt;
}

// Used for local declarations, where owner_of would not do: the name enters local_vars only when
// it is declared, after its owner has been worked out.
std::optional<std::string> current_owner() {
  if (state().current_procedure.empty()) return std::nullopt;
  return state().current_procedure;
}

}  // namespace

// The variable starts with sort Unknown and inject_sort then wraps it by its declared sort.
// get_var_kind must come first because it has a side effect: an undeclared name is declared there
// as a global thread identifier, so it comes back as a tid term and is listed among the formula
// parameters.
S::stm_term var_term(const std::string& name) {
  const std::optional<std::string> owner = owner_of(name);
  const E::kind k = get_var_kind(name);
  return inject_sort(S::stm_term{S::VarT{S::build_var(name, E::sort::Unknown, owner, k)}});
}

// The sort Bool comes from the name's place in a formula, not from a lookup as in var_term.
S::stm_boolean bool_var(const std::string& name) {
  const std::optional<std::string> owner = owner_of(name);
  const E::kind k = get_var_kind(name);
  return S::stm_boolean{
      S::Literal{S::stm_literal{S::BoolVar{S::build_var(name, E::sort::Bool, owner, k)}}}};
}

// ---------------------------------------------------------------------------
// Declarations

namespace {

using declare_fn = void (*)(const std::string&, E::sort, const std::optional<E::expr>&, E::kind);

// name := t: declared with the term as initial value, then the sorts of the
// variable and the term must agree.
void decl_term(declare_fn declare, const std::optional<std::string>& proc, E::kind k,
               const std::string& sort_word, const std::string& name, const S::stm_term& t) {
  // An unknown sort word raises here, before anything has been declared.
  const E::sort s = check_and_get_sort(sort_word);
  // The declaration comes before the sort check, so when the check below raises, the name is
  // already in the table.
  declare(name, s, E::expr{E::Term{S::term_to_expr_term(t)}}, k);
  parser_check_compatibility(S::stm_term{S::VarT{S::build_var(name, s, proc, k)}}, t, [&] {
    return strprintf("%s %s := %s", E::sort_to_str(s).c_str(), name.c_str(), term_text(t).c_str());
  });
}

// name := f: declared with the condition name <-> f, then the variable must
// be boolean.
void decl_formula(declare_fn declare, const std::optional<std::string>& proc, E::kind k,
                  const std::string& sort_word, const std::string& name, const S::stm_boolean& f) {
  const E::sort s = check_and_get_sort(sort_word);
  const E::formula ef = S::boolean_to_expr_formula(f);
  // The left side of the condition is built as Bool whatever the sort word says; the declared sort
  // s is compared with Bool only at the end.
  const E::variable b = E::build_var(name, E::sort::Bool, false, std::nullopt, proc, k);
  declare(name, s, E::expr{E::Formula{E::formula{E::Iff{E::boolvar(b), ef}}}}, k);
  parser_check_var_assign(name, s, E::sort::Bool, [&] {
    return strprintf("%s %s := %s", E::sort_to_str(s).c_str(), name.c_str(),
                     E::formula_to_str(ef).c_str());
  });
}

}  // namespace

void global_decl_term(E::kind k, const std::string& sort_word, const std::string& name,
                      const S::stm_term& t) {
  // A global belongs to no procedure, hence the empty owner.
  decl_term(decl_global_var, std::nullopt, k, sort_word, name, t);
}

void global_decl_formula(E::kind k, const std::string& sort_word, const std::string& name,
                         const S::stm_boolean& f) {
  decl_formula(decl_global_var, std::nullopt, k, sort_word, name, f);
}

void local_decl_plain(E::kind k, const std::string& sort_word, const std::string& name) {
  decl_local_var(name, check_and_get_sort(sort_word), std::nullopt, k);
}

void local_decl_term(E::kind k, const std::string& sort_word, const std::string& name,
                     const S::stm_term& t) {
  decl_term(decl_local_var, current_owner(), k, sort_word, name, t);
}

void local_decl_formula(E::kind k, const std::string& sort_word, const std::string& name,
                        const S::stm_boolean& f) {
  decl_formula(decl_local_var, current_owner(), k, sort_word, name, f);
}

// Parameters take no initial value and are entered as Normal, so there is no ghost parameter.
void decl_param(const std::string& name, const std::string& sort_word) {
  System::add_var(state().input_vars, name, check_and_get_sort(sort_word), std::nullopt,
                  std::nullopt, E::kind::Normal);
}

void decl_heap() {
  decl_global_var(System::heap_name, E::sort::Mem, std::nullopt, E::kind::Normal);
}

// ---------------------------------------------------------------------------
// Assignments

namespace {

// Main and Atomic share one rule, that neither side may use ghost variables. For ghost code only
// the target is checked, so a ghost assignment may read normal variables.
void check_kind(code_kind where, const S::stm_term& target, const S::stm_expr& value,
                const std::string& text) {
  if (where == code_kind::Ghost) {
    check_ghost_assignment_kind(target, text);
  } else {
    check_assignment_kind(target, value, text);
  }
}

}  // namespace

// The checks run from sorts to form of the target to variable kinds, and the first to fail decides
// the error. The statement leaves without ghost code or position; enter_simple adds them for main
// statements.
S::statement assign_terms(code_kind where, const S::stm_term& t1, const S::stm_term& t2) {
  const text_fn text = txt("%s = %s", {t1, t2});
  parser_check_compatibility(t1, t2, text);
  check_assignment_term(t1, text);
  const S::stm_expr value{S::Term{t2}};
  // check_kind takes a finished string, so the text is built here even when the check passes.
  check_kind(where, t1, value, text());
  return S::statement{S::StAssign{t1, value, std::nullopt, std::nullopt}};
}

S::statement assign_name(code_kind where, const std::string& name, const S::stm_expr& value) {
  const auto* t = std::get_if<S::Term>(&value.v);
  // A value that is not a term is a formula, so the variable must then be boolean.
  const E::sort s = t ? get_sort(*t->t) : E::sort::Bool;
  check_sort_var(name, state().current_procedure, s, E::kind::Normal);
  std::optional<std::string> owner;
  if (System::mem_var(state().local_vars, name) || System::mem_var(state().input_vars, name)) {
    owner = state().current_procedure;
  }
  const E::kind k = get_var_kind(name);
  // The sort check above has passed, so the sort of the value also serves to build the typed
  // target.
  const S::stm_term x = S::construct_var_from_sort(name, owner, s, k);
  const std::string text = term_text(x) + " = " + S::expr_to_str_aux(true, value);
  check_kind(where, x, value, text);
  return S::statement{S::StAssign{x, value, std::nullopt, std::nullopt}};
}

// Only for an StAssign; std::get throws std::bad_variant_access for any other statement.
S::stm_expr assigned_target(const S::statement& s) {
  return S::stm_expr{S::Term{*std::get<S::StAssign>(s.v).target}};
}

// ---------------------------------------------------------------------------
// Main statements

namespace {

// Files the statement under its position with the procedure being read. The stored copy shares its
// info with s, so exits redirected later change the table entry too.
void enter(int p, const S::statement& s) {
  state().stmt_table.replace(p, {state().current_procedure, s});
}

// The position of the textually last main statement in s.
int last_position(const S::statement& s) {
  // Positions follow the text, so this is also the highest position in s. For an if at 3 with 4
  // and 5 in its then branch and 6 in its else branch the result is 6. An empty sequence gives -1.
  return std::visit(
      overloaded{
          [](const S::StSeq& x) { return x.sts.empty() ? -1 : last_position(*x.sts.back()); },
          [&](const S::StIf& x) {
            return last_position(x.else_part ? **x.else_part : *x.then_part);
          },
          [](const S::StWhile& x) { return last_position(*x.body); },
          [&](const S::StChoice& x) {
            return x.alternatives.empty() ? S::get_st_pos(s)
                                          : last_position(*x.alternatives.back());
          },
          [&](const auto&) { return S::get_st_pos(s); },
      },
      s.v);
}

// The position fields through which control leaves s for the statement
// after it: the next position of a simple statement, the else position of a
// while, the exits of both branches of an if (its else position when it has
// no else branch), the exits of every alternative of a choice, and those of
// the last statement of a sequence.
struct exit_field {
  S::info_ref info;
  // True when the exit is the else position, false when it is the next position.
  bool else_field;
};

void collect_exits(const S::statement& s, std::vector<exit_field>& out) {
  std::visit(overloaded{
                 [&](const S::StSeq& x) {
                   // Earlier statements of a sequence lead to their successors, so only the last
                   // one can leave it.
                   if (!x.sts.empty()) collect_exits(*x.sts.back(), out);
                 },
                 [&](const S::StIf& x) {
                   collect_exits(*x.then_part, out);
                   if (x.else_part) {
                     collect_exits(**x.else_part, out);
                   } else if (x.info) {
                     // Without an else branch a false condition leaves the if directly from its
                     // head.
                     out.push_back({*x.info, true});
                   }
                 },
                 [&](const S::StWhile& x) {
                   // The body is not searched: build_while has sent its exits back to the head,
                   // and only a false condition leaves the loop.
                   if (x.info) out.push_back({*x.info, true});
                 },
                 [&](const S::StChoice& x) {
                   for (const auto& a : x.alternatives) collect_exits(*a, out);
                 },
                 [&](const auto& x) {
                   // Statements inside atomic blocks and ghost code carry no info and so add no
                   // exit.
                   if (x.info) out.push_back({*x.info, false});
                 },
             },
             s.v);
}

// Every exit of s continues at position target.
void redirect_exits(const S::statement& s, int target) {
  // Compounds are built from the inside out, so an outer one overwrites the targets an inner one
  // set. An if that ends a while body first continues after itself, then build_while points its
  // exits at the loop head.
  std::vector<exit_field> exits;
  collect_exits(s, exits);
  for (exit_field& e : exits) (e.else_field ? e.info->else_pos : e.info->next_pos) = target;
}

}  // namespace

S::statement enter_simple(const S::statement& s, const S::ghost_code& g) {
  const int p = state().position_counter;
  S::statement st = s;
  std::visit(
      [&](auto& x) {
        // Decided at compile time for each alternative, since a sequence has no info field to
        // fill.
        if constexpr (requires { x.info; }) {
          x.ghost = g;
          // Control falls through to the next position by default: at counter 4 the statement gets
          // position 4 with next and else position 5, and the counter becomes 5. An enclosing
          // compound may redirect this later.
          x.info = S::new_info(p, p + 1, p + 1);
        }
      },
      st.v);
  enter(p, st);
  state().position_counter = p + 1;
  return st;
}

int take_position() {
  // A head must take its position before its branches are read, because the builders below rely on
  // the first inner statement standing at p + 1.
  return state().position_counter++;
}

S::statement build_if(int p, const S::stm_boolean& c, const std::vector<S::statement>& then_list,
                      const std::optional<S::statement>& else_part, const S::ghost_code& g) {
  const S::statement then_part = seq(then_list);
  // With the if at 3, then branch 4 and 5, else branch 6 and 7, after_then is 6 and after_if is 8.
  // The head gets next 4 and else 6. Without an else branch both values are 6.
  const int after_then = last_position(then_part) + 1;
  const int after_if = else_part ? last_position(*else_part) + 1 : after_then;
  // Statement 5 of that example would fall into the else branch at 6, so it is sent to 8. The else
  // branch needs no change, as its exits already lead to the position after it.
  redirect_exits(then_part, after_if);
  std::optional<Box<S::statement>> els;
  if (else_part) els = *else_part;
  const S::statement st{S::StIf{c, then_part, els, g, S::new_info(p, p + 1, after_then)}};
  enter(p, st);
  return st;
}

S::statement build_while(int p, const S::stm_boolean& c, const std::vector<S::statement>& body) {
  const S::statement b = seq(body);
  // With the head at 3 and the body at 4 and 5, after is 6: the head gets next 4 and else 6, and
  // the exit of 5 goes back to 3.
  const int after = last_position(b) + 1;
  redirect_exits(b, p);
  const S::statement st{S::StWhile{c, b, std::nullopt, S::new_info(p, p + 1, after)}};
  enter(p, st);
  return st;
}

S::statement build_choice(int p, const std::vector<S::statement>& branches) {
  // At least one branch is required, since back() on an empty vector is undefined.
  const int after = last_position(branches.back()) + 1;
  std::vector<int> targets;
  for (const S::statement& b : branches) {
    // The head keeps the first position of every branch. For a choice at 2 with branches 3 to 4
    // and 5, the targets are 3 and 5, and the exit of 4 moves from 5 to 6 so that it skips the
    // second branch.
    targets.push_back(S::get_fst_st_pos(b));
    redirect_exits(b, after);
  }
  const S::statement st{
      S::StChoice{std::vector<Box<S::statement>>(branches.begin(), branches.end()), std::nullopt,
                  S::new_info(p, p + 1, p + 1, targets)}};
  enter(p, st);
  return st;
}

S::statement build_lock(const S::stm_term& t, bool lock, const S::ghost_code& g) {
  // A term that is not an address ends here with a typing error that quotes the statement, before
  // any position is used up.
  const S::stm_addr a = parser_check_type(check_type_addr, t, E::sort::Addr,
                                          txt(lock ? "%s->lock" : "%s->unlock", {t}));
  const S::unit_cmd cmd = lock ? S::unit_cmd{S::Lock{a}} : S::unit_cmd{S::Unlock{a}};
  return enter_simple(S::statement{S::StUnit{cmd, std::nullopt, std::nullopt}}, g);
}

// ---------------------------------------------------------------------------
// Atomic blocks and ghost code

inner_list inner_cons(const inner_stmt& s, const inner_list& rest) {
  // Puts s in front of a list that is already complete, so a block is assembled from its last
  // statement backwards.
  std::vector<S::statement> sts;
  sts.reserve(rest.second.size() + 1);
  sts.push_back(s.second);
  sts.insert(sts.end(), rest.second.begin(), rest.second.end());
  // The targets of s are compared with those of all later statements: x before a list assigning y
  // gives x, y, while x before a list assigning x is refused. The lambda reads sts by reference,
  // so sts may be moved only after this call.
  std::vector<S::stm_expr> assigned = check_no_double_assignment(
      s.first, rest.first, [&sts] { return S::statement_to_str(1, seq(sts)); });
  return {std::move(assigned), std::move(sts)};
}

inner_stmt inner_if(const S::stm_boolean& c, const inner_list& then_list,
                    const inner_else& else_part) {
  // The targets of both branches are joined without comparing them, because only one branch runs:
  // x may be assigned in each. inner_cons then holds the joined list against the statements after
  // the if, so a further assignment to x is refused.
  std::vector<S::stm_expr> assigned = then_list.first;
  assigned.insert(assigned.end(), else_part.first.begin(), else_part.first.end());
  std::optional<Box<S::statement>> els;
  if (else_part.second) els = *else_part.second;
  return {std::move(assigned),
          S::statement{S::StIf{c, seq(then_list.second), els, std::nullopt, std::nullopt}}};
}

void reject_while(const S::stm_boolean& c, const inner_list& body) {
  // Loops are not accepted in atomic blocks or ghost code; the loop is printed back as the text of
  // the exception.
  unexpected_statement(strprintf("while (%s) do \n%s\n endwhile",
                                 E::formula_to_str(S::boolean_to_expr_formula(c)).c_str(),
                                 S::statement_to_str(1, seq(body.second)).c_str()));
}

void reject_choice(const std::vector<std::pair<std::vector<S::stm_expr>, S::statement>>& branches) {
  std::string text;
  for (std::size_t i = 0; i < branches.size(); ++i) {
    // The separator goes before every branch but the first, so branches A and B read "A _or_ B".
    text += (i ? " _or_ " : "") + S::statement_to_str(1, branches[i].second);
  }
  unexpected_statement(strprintf("choice \n%s\n endchoice", text.c_str()));
}

// ---------------------------------------------------------------------------
// Labels, procedures, system

void label_single(const std::string& name) {
  // The counter holds the next free position, so the label marks the statement that follows it.
  System::add_single_label(state().parsed_labels, name, state().position_counter);
}
void label_open(const std::string& name) {
  System::add_open_label(state().parsed_labels, name, state().position_counter);
}
void label_close(const std::string& name) {
  // One less than the counter is the last position handed out. A label opened at counter 3 and
  // closed at counter 6 spans 3 to 5.
  System::add_close_label(state().parsed_labels, name, state().position_counter - 1);
}

void begin_procedure(const std::string& name) {
  // From here on owner_of, assign_name and enter attribute names and statements to this procedure.
  state().current_procedure = name;
}

void end_procedure(const std::string& name, const std::optional<S::statement>& body) {
  // The record keeps copies because the working tables are emptied below for the next procedure.
  const System::var_table inputs = System::copy_var_table(state().input_vars);
  const System::var_table locals = System::copy_var_table(state().local_vars);
  // Positions start at 1, so 0 stands for a procedure without a body.
  const int first = body ? S::get_fst_st_pos(*body) : 0;
  const int last = body ? last_position(*body) : 0;
  state().parsed_procs.insert(state().parsed_procs.begin(),
                              {name, System::new_proc_info(inputs, locals, first, last, body)});
  System::clear_table(state().input_vars);
  System::clear_table(state().local_vars);
}

result assemble(const std::optional<S::stm_boolean>& assume) {
  const System::proc_table procs = System::new_proc_table_from_list(state().parsed_procs);
  // Variables and statements are handed over as copies, the label table as it is.
  System::system sys = System::new_system(System::copy_var_table(state().global_vars), assume,
                                          procs, System::module_trans_table, {},
                                          state().stmt_table.copy(), state().parsed_labels);
  state().current_procedure.clear();
  std::vector<std::string> params = std::move(state().formula_params);
  // A moved-from vector has no guaranteed content, so it is cleared explicitly.
  state().formula_params.clear();
  // Tested last, so the current procedure and the parameter list are already cleared when No_main
  // is raised.
  if (!procs.mem(System::main_name)) {
    Interface::msg("No \"main\" procedure defined",
                   "A \"main\" procedure could not be found in the system description.");
    throw No_main();
  }
  return {std::move(sys), std::move(params)};
}

}  // namespace Stmparser

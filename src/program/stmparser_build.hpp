#pragma once

// What the actions of the program grammar do beyond the checks: statement
// building with positions, variable lookup, declarations, procedures and the
// assembly of the system. For the grammar only.

#include "program/stmparser.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Stmparser {

// The state the grammar carries through one parse.
struct reader {
  Stmlexer::lexer lex;
  Stmlexer::lexbuf& buf;
  std::optional<result> out;
  // If, while and choice statements begun and not yet built.
  int open_compounds = 0;
};

// depth + 1, the depth of a node over a part of the given depth. Beyond
// InputLimits::max_nesting it raises Sys::Failure naming the file and line.
int one_deeper(const reader& rd, int depth);

// One more if, while or choice statement begun. Beyond
// InputLimits::max_statement_nesting open at once it raises Sys::Failure
// naming the file and line.
void open_compound(reader& rd);

// A statement inside an atomic block or ghost code, with the targets it
// assigns.
using inner_stmt = std::pair<std::vector<Statement::stm_expr>, Statement::statement>;
using inner_list = std::pair<std::vector<Statement::stm_expr>, std::vector<Statement::statement>>;
using inner_else = std::pair<std::vector<Statement::stm_expr>, std::optional<Statement::statement>>;

// The message text of a construct: fmt with each "%s" filled, in order, by
// the text of the operands (procedure names shown).
text_fn txt(const char* fmt, std::vector<Statement::stm_term> operands);

std::string term_text(const Statement::stm_term& t);

// ---------------------------------------------------------------------------
// Variables

// The term of a name used in a term, typed by its declared sort.
Statement::stm_term var_term(const std::string& name);
// The boolean variable ( name ) of a formula.
Statement::stm_boolean bool_var(const std::string& name);

// ---------------------------------------------------------------------------
// Declarations

void global_decl_term(Expression::kind k, const std::string& sort_word, const std::string& name,
                      const Statement::stm_term& t);
void global_decl_formula(Expression::kind k, const std::string& sort_word, const std::string& name,
                         const Statement::stm_boolean& f);
void local_decl_plain(Expression::kind k, const std::string& sort_word, const std::string& name);
void local_decl_term(Expression::kind k, const std::string& sort_word, const std::string& name,
                     const Statement::stm_term& t);
void local_decl_formula(Expression::kind k, const std::string& sort_word, const std::string& name,
                        const Statement::stm_boolean& f);
void decl_param(const std::string& name, const std::string& sort_word);
// The memory variable "heap", declared after the last global.
void decl_heap();

// ---------------------------------------------------------------------------
// Assignments

enum class code_kind { Main, Atomic, Ghost };

// t1 := t2 after its checks.
Statement::statement assign_terms(code_kind where, const Statement::stm_term& t1,
                                  const Statement::stm_term& t2);
// name := value (a term or a formula) after its checks.
Statement::statement assign_name(code_kind where, const std::string& name,
                                 const Statement::stm_expr& value);
// The target of an assignment statement (without position).
Statement::stm_expr assigned_target(const Statement::statement& s);

// ---------------------------------------------------------------------------
// Main statements

// Gives s (built without position) the next position and its ghost code,
// and enters it in the statement table.
Statement::statement enter_simple(const Statement::statement& s, const Statement::ghost_code& g);
// The position of an if, while or choice head.
int take_position();
Statement::statement build_if(int p, const Statement::stm_boolean& c,
                              const std::vector<Statement::statement>& then_list,
                              const std::optional<Statement::statement>& else_part,
                              const Statement::ghost_code& g);
Statement::statement build_while(int p, const Statement::stm_boolean& c,
                                 const std::vector<Statement::statement>& body);
Statement::statement build_choice(int p, const std::vector<Statement::statement>& branches);
Statement::statement build_lock(const Statement::stm_term& t, bool lock,
                                const Statement::ghost_code& g);

// ---------------------------------------------------------------------------
// Atomic blocks and ghost code

// s followed by the rest, after the double-assignment check.
inner_list inner_cons(const inner_stmt& s, const inner_list& rest);
inner_stmt inner_if(const Statement::stm_boolean& c, const inner_list& then_list,
                    const inner_else& else_part);
[[noreturn]] void reject_while(const Statement::stm_boolean& c, const inner_list& body);
[[noreturn]] void reject_choice(
    const std::vector<std::pair<std::vector<Statement::stm_expr>, Statement::statement>>& branches);

Statement::statement seq(const std::vector<Statement::statement>& sts);

// ---------------------------------------------------------------------------
// Labels, procedures, system

void label_single(const std::string& name);
void label_open(const std::string& name);
void label_close(const std::string& name);

void begin_procedure(const std::string& name);
void end_procedure(const std::string& name, const std::optional<Statement::statement>& body);
result assemble(const std::optional<Statement::stm_boolean>& assume);

}  // namespace Stmparser

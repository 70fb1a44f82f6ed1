// Grammar of program description files: declarations, procedures and
// statements, and below them the formulas and terms of conditions and
// values. The actions declare variables, build statements with their
// positions and run the checks in the order their productions reduce.
//
// Default reductions happen only in states with a single action, so a
// construct is reduced exactly when its last token (and, where the table
// needs it, the token after it) has been read.
//
// Precedence, loosest first: "=" between formulas (no chaining), "/\",
// "\/", "~", then the term operators: Union Intr SetDiff, their thread and
// integer forms, + -, * /, unary minus, and the field access "." / "->".
// The atom operators never chain, since an atom is not a term. Two shifts
// are settled against reducing a name to a variable term: ":=" after a name
// (the assignment to a name) and ")" in "( name )" where a formula may stand
// (the boolean variable). A label name followed by "[" always opens a
// label range, also where a path term "[ a ]" could begin a statement.

%require "3.8"
%language "c++"
%define api.namespace {stm_grammar}
%define api.parser.class {parser}
%define api.value.type variant
%define api.token.constructor
%define api.token.prefix {TOK_}
%define lr.default-reduction consistent
%define parse.error detailed
%locations
%define api.location.type {Stmparser::nesting}

%code requires {
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formula/expression.hpp"
#include "program/statement.hpp"
#include "support/input_limits.hpp"

namespace Stmlexer {
// An identifier and the line it was read on.
struct ident {
  std::string name;
  int line = 0;
};
}  // namespace Stmlexer

namespace Stmparser {
struct reader;
// What the parser tracks of every symbol in place of a position: the depth
// of the tree built for it.
struct nesting {
  int depth = 0;
};
}  // namespace Stmparser

namespace stm_grammar {
namespace S = Statement;
namespace E = Expression;
using inner_stmt_t = std::pair<std::vector<S::stm_expr>, S::statement>;
using inner_list_t = std::pair<std::vector<S::stm_expr>, std::vector<S::statement>>;
using inner_else_t = std::pair<std::vector<S::stm_expr>, std::optional<S::statement>>;
using inner_branches_t = std::vector<inner_stmt_t>;
// Lists of main statements are kept last statement first while they grow.
using rev_stmts = std::vector<S::statement>;
}  // namespace stm_grammar
}

%code {
#include "program/stmparser_build.hpp"

#include <algorithm>

// Every rule of two or more symbols builds a node (or a parenthesis level)
// one deeper than its deepest part; a rule of one symbol passes its part on.
// The lists below, kept as vectors, override this and nest no deeper than
// their elements.
#define YYLLOC_DEFAULT(Current, Rhs, N)                                       \
  do {                                                                        \
    int deepest_ = 0;                                                         \
    for (int k_ = 1; k_ <= (N); ++k_) {                                       \
      deepest_ = std::max(deepest_, YYRHSLOC(Rhs, k_).depth);                 \
    }                                                                         \
    (Current).depth = (N) > 1 ? Stmparser::one_deeper(rd, deepest_) : deepest_; \
  } while (0)
#define FLAT(r, a, b) ((r).depth = std::max((a).depth, (b).depth))

namespace stm_grammar {

parser::symbol_type yylex(Stmparser::reader& rd, InputLimits::NestingGauge& nesting);

using namespace Stmparser;
using Expression::sort;

namespace {

template <class Check>
auto cast(Check check, const S::stm_term& t, sort s, const text_fn& text) {
  return parser_check_type(check, t, s, text);
}

std::vector<S::statement> in_order(const rev_stmts& l) {
  return std::vector<S::statement>(l.rbegin(), l.rend());
}

}  // namespace
}  // namespace stm_grammar
}

%parse-param {Stmparser::reader& rd} {InputLimits::NestingGauge& nesting}
%lex-param {Stmparser::reader& rd} {InputLimits::NestingGauge& nesting}

%token EOF 0
%token GLOBAL GHOST ASSUME PROCEDURE BEGIN END
%token ST_SKIP ST_ASSERT ST_AWAIT ST_NONCRITICAL ST_CRITICAL
%token ST_IF ST_THEN ST_ELSE ST_ENDIF ST_WHILE ST_DO ST_ENDWHILE ST_CHOICE ST_OR ST_ENDCHOICE
%token MALLOC POINTER ME ERROR MKCELL DATA NEXT LOCKID LOCK UNLOCK MEMORY_READ COMMA NULL
%token UPDATE EPSILON EMPTYSET UNION INTR SETDIFF EMPTYSETTH UNIONTH INTRTH SETDIFFTH SINGLETH
%token EMPTYSETINT UNIONINT INTRINT SETDIFFINT SINGLEINT PATH2SET ADDR2SET GETP FIRSTLOCKED
%token APPEND REACH IN SUBSETEQ INTH SUBSETEQTH ININT SUBSETEQINT SETINTMIN SETINTMAX THREAD
%token OPEN_BRACKET CLOSE_BRACKET OPEN_SET CLOSE_SET OPEN_PAREN CLOSE_PAREN GHOST_DELIMITER
%token VERTICAL_BAR COLON DOUBLECOLON SEMICOLON EQUALS NOT_EQUALS ASSIGN LOGICAL_AND LOGICAL_OR
%token LOGICAL_NOT LOGICAL_THEN LOGICAL_IFF LOGICAL_TRUE LOGICAL_FALSE DOT INVARIANT PARAM AT
%token UNDERSCORE SHARP MATH_PLUS MATH_MINUS MATH_MULT MATH_DIV MATH_LESS MATH_GREATER
%token MATH_LESS_EQ MATH_GREATER_EQ
%token <Stmlexer::ident> IDENT
%token <int> NUMBER

%precedence NAME_AS_TERM LABEL_NAME
%precedence ASSIGN CLOSE_PAREN OPEN_BRACKET
%nonassoc EQUALS
%right LOGICAL_AND
%right LOGICAL_OR
%precedence LOGICAL_NOT
%left UNION INTR SETDIFF
%left UNIONTH INTRTH SETDIFFTH
%left UNIONINT INTRINT SETDIFFINT
%left MATH_PLUS MATH_MINUS
%left MATH_MULT MATH_DIV
%precedence UNARY_MINUS
%precedence DOT POINTER

%type <E::kind> kind_opt
%type <std::string> proc_name
%type <std::optional<S::stm_boolean>> assume_opt
%type <int> if_head while_head choice_head
%type <S::statement> stmt
%type <rev_stmts> stmt_list
%type <std::optional<S::statement>> else_opt body_opt
%type <rev_stmts> choice_branches
%type <S::ghost_code> stmt_end ghost_opt ghost_code
%type <inner_stmt_t> atomic_stmt ghost_stmt
%type <inner_list_t> atomic_stmt_list ghost_stmt_list
%type <inner_else_t> atomic_else_opt ghost_else_opt
%type <inner_branches_t> atomic_branches ghost_branches
%type <S::stm_boolean> formula
%type <std::optional<S::stm_literal>> prog_atom
%type <std::optional<S::stm_eq>> equality
%type <std::optional<S::stm_diseq>> disequality
%type <std::optional<S::stm_term>> term var
%type <S::stm_set> set_term
%type <std::optional<S::stm_elem>> elem_term
%type <S::stm_tid> tid_term
%type <S::stm_addr> addr_term
%type <S::stm_cell> cell_term
%type <S::stm_setth> setth_term
%type <S::stm_setint> setint_term
%type <S::stm_path> path_term
%type <std::optional<S::stm_mem>> mem_term
%type <S::stm_integer> integer_term

%start system

%%

/* ---- the system ---- */

system:
    GLOBAL global_decls assume_opt procedure_list  { rd.out = assemble($3); }
  ;

global_decls:
    %empty              { decl_heap(); }
  | global_decl_list    { decl_heap(); }
  ;

global_decl_list:
    global_decl
  | global_decl global_decl_list  { FLAT(@$, @1, @2); }
  ;

global_decl:
    kind_opt IDENT IDENT {
      decl_global_var($3.name, check_and_get_sort($2.name), std::nullopt, $1);
    }
  | kind_opt IDENT IDENT ASSIGN term     { global_decl_term($1, $2.name, $3.name, *$5); }
  | kind_opt IDENT IDENT ASSIGN formula  { global_decl_formula($1, $2.name, $3.name, $5); }
  | kind_opt IDENT IDENT MATH_LESS term
      { global_decl_cond($1, $2.name, $3.name, cond_op::Less, *$5); }
  | kind_opt IDENT IDENT MATH_GREATER term
      { global_decl_cond($1, $2.name, $3.name, cond_op::Greater, *$5); }
  | kind_opt IDENT IDENT MATH_LESS_EQ term
      { global_decl_cond($1, $2.name, $3.name, cond_op::LessEq, *$5); }
  | kind_opt IDENT IDENT MATH_GREATER_EQ term
      { global_decl_cond($1, $2.name, $3.name, cond_op::GreaterEq, *$5); }
  | kind_opt IDENT IDENT IN term
      { global_decl_cond($1, $2.name, $3.name, cond_op::In, *$5); }
  | kind_opt IDENT IDENT SUBSETEQ term
      { global_decl_cond($1, $2.name, $3.name, cond_op::SubsetEq, *$5); }
  | kind_opt IDENT IDENT INTH term
      { global_decl_cond($1, $2.name, $3.name, cond_op::InTh, *$5); }
  | kind_opt IDENT IDENT SUBSETEQTH term
      { global_decl_cond($1, $2.name, $3.name, cond_op::SubsetEqTh, *$5); }
  | kind_opt IDENT IDENT ININT term
      { global_decl_cond($1, $2.name, $3.name, cond_op::InInt, *$5); }
  | kind_opt IDENT IDENT SUBSETEQINT term
      { global_decl_cond($1, $2.name, $3.name, cond_op::SubsetEqInt, *$5); }
  ;

assume_opt:
    %empty          { $$ = std::nullopt; }
  | ASSUME formula  { $$ = $2; }
  ;

local_decls:
    %empty
  | local_decl_list
  ;

local_decl_list:
    local_decl
  | local_decl local_decl_list  { FLAT(@$, @1, @2); }
  ;

local_decl:
    kind_opt IDENT IDENT                  { local_decl_plain($1, $2.name, $3.name); }
  | kind_opt IDENT IDENT ASSIGN term     { local_decl_term($1, $2.name, $3.name, *$5); }
  | kind_opt IDENT IDENT ASSIGN formula  { local_decl_formula($1, $2.name, $3.name, $5); }
  ;

kind_opt:
    %empty  { $$ = E::kind::Normal; }
  | GHOST   { $$ = E::kind::Ghost; }
  ;

/* ---- procedures ---- */

procedure_list:
    procedure
  | procedure procedure_list  { FLAT(@$, @1, @2); }
  ;

procedure:
    PROCEDURE proc_name params_opt local_decls BEGIN body_opt END  { end_procedure($2, $6); }
  ;

proc_name:
    IDENT  { begin_procedure($1.name); $$ = $1.name; }
  ;

params_opt:
    %empty
  | OPEN_PAREN CLOSE_PAREN
  | OPEN_PAREN param_seq CLOSE_PAREN
  ;

param_seq:
    param
  | param COMMA param_seq  { FLAT(@$, @1, @3); }
  ;

param:
    IDENT COLON IDENT  { decl_param($1.name, $3.name); }
  ;

body_opt:
    %empty     { $$ = std::nullopt; }
  | stmt_list  { $$ = seq(in_order($1)); }
  ;

/* ---- main statements ---- */

stmt_list:
    stmt labels_opt  { $$ = rev_stmts{$1}; FLAT(@$, @1, @2); }
  | stmt stmt_list   { $$ = std::move($2); $$.push_back($1); FLAT(@$, @1, @2); }
  ;

stmt:
    labels_opt ST_SKIP stmt_end  { $$ = enter_simple(S::statement{S::StSkip{}}, $3); }
  | labels_opt ST_ASSERT formula stmt_end
      { $$ = enter_simple(S::statement{S::StAssert{$3, {}, {}}}, $4); }
  | labels_opt ST_AWAIT formula stmt_end
      { $$ = enter_simple(S::statement{S::StAwait{$3, {}, {}}}, $4); }
  | labels_opt ST_NONCRITICAL stmt_end
      { $$ = enter_simple(S::statement{S::StNonCritical{}}, $3); }
  | labels_opt ST_CRITICAL stmt_end  { $$ = enter_simple(S::statement{S::StCritical{}}, $3); }
  | labels_opt term ASSIGN term stmt_end
      { $$ = enter_simple(assign_terms(code_kind::Main, *$2, *$4), $5); }
  | labels_opt IDENT ASSIGN term stmt_end
      { $$ = enter_simple(assign_name(code_kind::Main, $2.name, S::stm_expr{S::Term{*$4}}), $5); }
  | labels_opt IDENT ASSIGN formula stmt_end
      { $$ = enter_simple(assign_name(code_kind::Main, $2.name, S::stm_expr{S::Formula{$4}}), $5); }
  | labels_opt term POINTER LOCK stmt_end    { $$ = build_lock(*$2, true, $5); }
  | labels_opt term POINTER UNLOCK stmt_end  { $$ = build_lock(*$2, false, $5); }
  | if_head formula ST_THEN stmt_list else_opt ST_ENDIF ghost_opt
      { $$ = build_if($1, $2, in_order($4), $5, $7); --rd.open_compounds; }
  | while_head formula ST_DO stmt_list ST_ENDWHILE  {
      $$ = build_while($1, $2, in_order($4));
      --rd.open_compounds;
    }
  | choice_head choice_branches ST_ENDCHOICE        {
      $$ = build_choice($1, in_order($2));
      --rd.open_compounds;
    }
  | labels_opt OPEN_SET atomic_stmt_list CLOSE_SET ghost_opt {
      std::vector<Box<S::statement>> body($3.second.begin(), $3.second.end());
      $$ = enter_simple(S::statement{S::StAtomic{std::move(body), {}, {}}}, $5);
    }
  ;

else_opt:
    %empty              { $$ = std::nullopt; }
  | ST_ELSE stmt_list   { $$ = seq(in_order($2)); }
  ;

choice_branches:
    stmt_list                        { $$ = rev_stmts{seq(in_order($1))}; }
  | stmt_list ST_OR choice_branches {
      $$ = std::move($3);
      $$.push_back(seq(in_order($1)));
      FLAT(@$, @1, @3);
    }
  ;

labels_opt:
    %empty
  | label labels_opt  { FLAT(@$, @1, @2); }
  ;

label:
    COLON IDENT %prec LABEL_NAME  { label_single($2.name); }
  | COLON IDENT OPEN_BRACKET   { label_open($2.name); }
  | COLON IDENT CLOSE_BRACKET  { label_close($2.name); }
  ;

if_head:
    labels_opt ST_IF  { $$ = take_position(); open_compound(rd); }
  ;

inner_if_head:
    labels_opt ST_IF
  ;

while_head:
    labels_opt ST_WHILE  { $$ = take_position(); open_compound(rd); }
  ;

choice_head:
    labels_opt ST_CHOICE  { $$ = take_position(); open_compound(rd); }
  ;

stmt_end:
    SEMICOLON   { $$ = std::nullopt; }
  | ghost_code  { $$ = $1; }
  ;

ghost_opt:
    %empty      { $$ = std::nullopt; }
  | ghost_code  { $$ = $1; }
  ;

ghost_code:
    GHOST_DELIMITER GHOST_DELIMITER                  { $$ = std::nullopt; }
  | GHOST_DELIMITER ghost_stmt_list GHOST_DELIMITER  { $$ = seq($2.second); }
  ;

/* ---- atomic blocks ---- */

atomic_stmt_list:
    atomic_stmt                   { $$ = inner_list_t{$1.first, {$1.second}}; }
  | atomic_stmt atomic_stmt_list  { $$ = inner_cons($1, $2); FLAT(@$, @1, @2); }
  ;

atomic_stmt:
    ST_SKIP SEMICOLON  { $$ = inner_stmt_t{{}, S::statement{S::StSkip{}}}; }
  | ST_ASSERT formula SEMICOLON
      { unexpected_statement("assert " + S::boolean_to_str_aux(true, $2)); }
  | ST_AWAIT formula SEMICOLON  { $$ = inner_stmt_t{{}, S::statement{S::StAwait{$2, {}, {}}}}; }
  | ST_NONCRITICAL SEMICOLON    { unexpected_statement("noncritical"); }
  | ST_CRITICAL SEMICOLON       { unexpected_statement("critical"); }
  | term ASSIGN term SEMICOLON {
      S::statement s = assign_terms(code_kind::Atomic, *$1, *$3);
      $$ = inner_stmt_t{{assigned_target(s)}, s};
    }
  | IDENT ASSIGN term SEMICOLON {
      S::statement s = assign_name(code_kind::Atomic, $1.name, S::stm_expr{S::Term{*$3}});
      $$ = inner_stmt_t{{assigned_target(s)}, s};
    }
  | IDENT ASSIGN formula SEMICOLON {
      S::statement s = assign_name(code_kind::Atomic, $1.name, S::stm_expr{S::Formula{$3}});
      $$ = inner_stmt_t{{assigned_target(s)}, s};
    }
  | inner_if_head formula ST_THEN atomic_stmt_list atomic_else_opt ST_ENDIF
      { $$ = inner_if($2, $4, $5); }
  | while_head formula ST_DO atomic_stmt_list ST_ENDWHILE  { reject_while($2, $4); }
  | choice_head atomic_branches ST_ENDCHOICE               { reject_choice($2); }
  ;

atomic_else_opt:
    %empty                    { $$ = inner_else_t{}; }
  | ST_ELSE atomic_stmt_list  { $$ = inner_else_t{$2.first, seq($2.second)}; }
  ;

atomic_branches:
    atomic_stmt_list  { $$ = inner_branches_t{{$1.first, seq($1.second)}}; }
  | atomic_stmt_list ST_OR atomic_branches {
      $$ = std::move($3);
      $$.insert($$.begin(), inner_stmt_t{$1.first, seq($1.second)});
      FLAT(@$, @1, @3);
    }
  ;

/* ---- ghost code ---- */

ghost_stmt_list:
    ghost_stmt                  { $$ = inner_list_t{$1.first, {$1.second}}; }
  | ghost_stmt ghost_stmt_list  { $$ = inner_cons($1, $2); FLAT(@$, @1, @2); }
  ;

ghost_stmt:
    ST_SKIP SEMICOLON  { $$ = inner_stmt_t{{}, S::statement{S::StSkip{}}}; }
  | ST_ASSERT formula SEMICOLON {
      unexpected_statement("assert " + E::formula_to_str(S::boolean_to_expr_formula($2)));
    }
  | ST_AWAIT formula SEMICOLON {
      unexpected_statement("await " + E::formula_to_str(S::boolean_to_expr_formula($2)));
    }
  | ST_NONCRITICAL SEMICOLON  { unexpected_statement("noncritical"); }
  | ST_CRITICAL SEMICOLON     { unexpected_statement("critical"); }
  | term ASSIGN term SEMICOLON {
      S::statement s = assign_terms(code_kind::Ghost, *$1, *$3);
      $$ = inner_stmt_t{{assigned_target(s)}, s};
    }
  | IDENT ASSIGN term SEMICOLON {
      S::statement s = assign_name(code_kind::Ghost, $1.name, S::stm_expr{S::Term{*$3}});
      $$ = inner_stmt_t{{assigned_target(s)}, s};
    }
  | IDENT ASSIGN formula SEMICOLON {
      S::statement s = assign_name(code_kind::Ghost, $1.name, S::stm_expr{S::Formula{$3}});
      $$ = inner_stmt_t{{assigned_target(s)}, s};
    }
  | inner_if_head formula ST_THEN ghost_stmt_list ghost_else_opt ST_ENDIF
      { $$ = inner_if($2, $4, $5); }
  | while_head formula ST_DO ghost_stmt_list ST_ENDWHILE  { reject_while($2, $4); }
  | choice_head ghost_branches ST_ENDCHOICE               { reject_choice($2); }
  ;

ghost_else_opt:
    %empty                   { $$ = inner_else_t{}; }
  | ST_ELSE ghost_stmt_list  { $$ = inner_else_t{$2.first, seq($2.second)}; }
  ;

ghost_branches:
    ghost_stmt_list  { $$ = inner_branches_t{{$1.first, seq($1.second)}}; }
  | ghost_stmt_list ST_OR ghost_branches {
      $$ = std::move($3);
      $$.insert($$.begin(), inner_stmt_t{$1.first, seq($1.second)});
      FLAT(@$, @1, @3);
    }
  ;

/* ---- formulas ---- */

formula:
    OPEN_PAREN formula CLOSE_PAREN  { $$ = $2; }
  | prog_atom                       { $$ = S::stm_boolean{S::Literal{*$1}}; }
  | LOGICAL_TRUE                    { $$ = S::stm_boolean{S::True{}}; }
  | LOGICAL_FALSE                   { $$ = S::stm_boolean{S::False{}}; }
  | LOGICAL_NOT formula             { $$ = S::stm_boolean{S::Not{$2}}; }
  | formula LOGICAL_AND formula     { $$ = S::stm_boolean{S::And{$1, $3}}; }
  | formula LOGICAL_OR formula      { $$ = S::stm_boolean{S::Or{$1, $3}}; }
  | formula EQUALS formula          { $$ = S::stm_boolean{S::Iff{$1, $3}}; }
  | OPEN_PAREN IDENT CLOSE_PAREN    { $$ = bool_var($2.name); }
  ;

prog_atom:
    APPEND OPEN_PAREN term COMMA term COMMA term CLOSE_PAREN {
      const text_fn t = txt("append(%s,%s,%s)", {*$3, *$5, *$7});
      $$ = S::stm_literal{S::Append{cast(check_type_path, *$3, sort::Path, t),
                                    cast(check_type_path, *$5, sort::Path, t),
                                    cast(check_type_path, *$7, sort::Path, t)}};
    }
  | REACH OPEN_PAREN term COMMA term COMMA term COMMA term CLOSE_PAREN {
      const text_fn t = txt("reach(%s,%s,%s,%s)", {*$3, *$5, *$7, *$9});
      $$ = S::stm_literal{S::Reach{cast(check_type_mem, *$3, sort::Mem, t),
                                   cast(check_type_addr, *$5, sort::Addr, t),
                                   cast(check_type_addr, *$7, sort::Addr, t),
                                   cast(check_type_path, *$9, sort::Path, t)}};
    }
  | term IN term {
      const text_fn t = txt("%s in %s", {*$1, *$3});
      $$ = S::stm_literal{S::In{cast(check_type_addr, *$1, sort::Addr, t),
                                cast(check_type_set, *$3, sort::Set, t)}};
    }
  | term SUBSETEQ term {
      const text_fn t = txt("%s subseteq %s", {*$1, *$3});
      $$ = S::stm_literal{S::SubsetEq{cast(check_type_set, *$1, sort::Set, t),
                                      cast(check_type_set, *$3, sort::Set, t)}};
    }
  | term INTH term {
      const text_fn t = txt("%s inTh %s", {*$1, *$3});
      $$ = S::stm_literal{S::InTh{cast(check_type_thid, *$1, sort::Thid, t),
                                  cast(check_type_setth, *$3, sort::SetTh, t)}};
    }
  | term SUBSETEQTH term {
      const text_fn t = txt("%s subseteqTh %s", {*$1, *$3});
      $$ = S::stm_literal{S::SubsetEqTh{cast(check_type_setth, *$1, sort::SetTh, t),
                                        cast(check_type_setth, *$3, sort::SetTh, t)}};
    }
  | term ININT term {
      const text_fn t = txt("%s inInt %s", {*$1, *$3});
      $$ = S::stm_literal{S::InInt{cast(check_type_int, *$1, sort::Int, t),
                                   cast(check_type_setint, *$3, sort::SetInt, t)}};
    }
  | term SUBSETEQINT term {
      const text_fn t = txt("%s subseteqInt %s", {*$1, *$3});
      $$ = S::stm_literal{S::SubsetEqInt{cast(check_type_setint, *$1, sort::SetInt, t),
                                         cast(check_type_setint, *$3, sort::SetInt, t)}};
    }
  | term MATH_LESS term {
      const text_fn t = txt("%s < %s", {*$1, *$3});
      $$ = S::stm_literal{S::Less{cast(check_type_int, *$1, sort::Int, t),
                                  cast(check_type_int, *$3, sort::Int, t)}};
    }
  | term MATH_GREATER term {
      const text_fn t = txt("%s > %s", {*$1, *$3});
      $$ = S::stm_literal{S::Greater{cast(check_type_int, *$1, sort::Int, t),
                                     cast(check_type_int, *$3, sort::Int, t)}};
    }
  | term MATH_LESS_EQ term {
      const text_fn t = txt("%s <= %s", {*$1, *$3});
      $$ = S::stm_literal{S::LessEq{cast(check_type_int, *$1, sort::Int, t),
                                    cast(check_type_int, *$3, sort::Int, t)}};
    }
  | term MATH_GREATER_EQ term {
      const text_fn t = txt("%s >= %s", {*$1, *$3});
      $$ = S::stm_literal{S::GreaterEq{cast(check_type_int, *$1, sort::Int, t),
                                       cast(check_type_int, *$3, sort::Int, t)}};
    }
  | equality     { $$ = S::stm_literal{S::Eq{*$1}}; }
  | disequality  { $$ = S::stm_literal{S::InEq{*$1}}; }
  ;

equality:
    term EQUALS term {
      parser_check_compatibility(*$1, *$3, txt("%s = %s", {*$1, *$3}));
      $$ = S::stm_eq{inject_sort(*$1), inject_sort(*$3)};
    }
  ;

disequality:
    term NOT_EQUALS term {
      parser_check_compatibility(*$1, *$3, txt("%s != %s", {*$1, *$3}));
      $$ = S::stm_diseq{inject_sort(*$1), inject_sort(*$3)};
    }
  ;

/* ---- terms ---- */

term:
    var                           { $$ = $1; }
  | set_term                      { $$ = S::stm_term{S::SetT{$1}}; }
  | elem_term                     { $$ = S::stm_term{S::ElemT{*$1}}; }
  | tid_term                      { $$ = S::stm_term{S::TidT{$1}}; }
  | addr_term                     { $$ = S::stm_term{S::AddrT{$1}}; }
  | cell_term                     { $$ = S::stm_term{S::CellT{$1}}; }
  | setth_term                    { $$ = S::stm_term{S::SetThT{$1}}; }
  | setint_term                   { $$ = S::stm_term{S::SetIntT{$1}}; }
  | path_term                     { $$ = S::stm_term{S::PathT{$1}}; }
  | mem_term                      { $$ = S::stm_term{S::MemT{*$1}}; }
  | integer_term                  { $$ = S::stm_term{S::IntT{$1}}; }
  | OPEN_PAREN term CLOSE_PAREN   { $$ = $2; }
  ;

var:
    IDENT %prec NAME_AS_TERM  { $$ = var_term($1.name); }
  ;

set_term:
    EMPTYSET  { $$ = S::stm_set{S::EmptySet{}}; }
  | OPEN_SET term CLOSE_SET
      { $$ = S::stm_set{S::Singl{cast(check_type_addr, *$2, sort::Addr, txt("{ %s }", {*$2}))}}; }
  | term UNION term {
      const text_fn t = txt("%s Union %s", {*$1, *$3});
      $$ = S::stm_set{S::Union{cast(check_type_set, *$1, sort::Set, t),
                               cast(check_type_set, *$3, sort::Set, t)}};
    }
  | term INTR term {
      const text_fn t = txt("%s Intr %s", {*$1, *$3});
      $$ = S::stm_set{S::Intr{cast(check_type_set, *$1, sort::Set, t),
                              cast(check_type_set, *$3, sort::Set, t)}};
    }
  | term SETDIFF term {
      const text_fn t = txt("%s SetDiff %s", {*$1, *$3});
      $$ = S::stm_set{S::SetDiff{cast(check_type_set, *$1, sort::Set, t),
                                 cast(check_type_set, *$3, sort::Set, t)}};
    }
  | PATH2SET OPEN_PAREN term CLOSE_PAREN {
      $$ = S::stm_set{
          S::PathToSet{cast(check_type_path, *$3, sort::Path, txt("path2set(%s)", {*$3}))}};
    }
  | ADDR2SET OPEN_PAREN term COMMA term CLOSE_PAREN {
      const text_fn t = txt("addr2set(%s,%s)", {*$3, *$5});
      $$ = S::stm_set{S::AddrToSet{cast(check_type_mem, *$3, sort::Mem, t),
                                   cast(check_type_addr, *$5, sort::Addr, t)}};
    }
  ;

elem_term:
    term DOT DATA {
      $$ = S::stm_elem{S::CellData{cast(check_type_cell, *$1, sort::Cell, txt("%s.data", {*$1}))}};
    }
  | term POINTER DATA {
      $$ = S::stm_elem{
          S::PointerData{cast(check_type_addr, *$1, sort::Addr, txt("%s->data", {*$1}))}};
    }
  ;

tid_term:
    term DOT LOCKID {
      $$ = S::stm_tid{
          S::CellLockId{cast(check_type_cell, *$1, sort::Cell, txt("%s.lockid", {*$1}))}};
    }
  | SHARP  { $$ = S::stm_tid{S::NoThid{}}; }
  | term POINTER LOCKID {
      $$ = S::stm_tid{
          S::PointerLockid{cast(check_type_addr, *$1, sort::Addr, txt("%s->lockid", {*$1}))}};
    }
  | ME  { $$ = S::me; }
  ;

addr_term:
    NULL  { $$ = S::stm_addr{S::Null{}}; }
  | term DOT NEXT {
      $$ = S::stm_addr{S::Next{cast(check_type_cell, *$1, sort::Cell, txt("%s.next", {*$1}))}};
    }
  | FIRSTLOCKED OPEN_PAREN term COMMA term CLOSE_PAREN {
      const text_fn t = txt("firstlocked(%s,%s)", {*$3, *$5});
      $$ = S::stm_addr{S::FirstLocked{cast(check_type_mem, *$3, sort::Mem, t),
                                      cast(check_type_path, *$5, sort::Path, t)}};
    }
  | MALLOC OPEN_PAREN term COMMA term COMMA term CLOSE_PAREN {
      const text_fn t = txt("malloc(%s,%s,%s)", {*$3, *$5, *$7});
      $$ = S::stm_addr{S::Malloc{cast(check_type_elem, *$3, sort::Elem, t),
                                 cast(check_type_addr, *$5, sort::Addr, t),
                                 cast(check_type_thid, *$7, sort::Thid, t)}};
    }
  | term POINTER NEXT {
      $$ = S::stm_addr{
          S::PointerNext{cast(check_type_addr, *$1, sort::Addr, txt("%s->next", {*$1}))}};
    }
  ;

cell_term:
    ERROR  { $$ = S::stm_cell{S::Error{}}; }
  | MKCELL OPEN_PAREN term COMMA term COMMA term CLOSE_PAREN {
      const text_fn t = txt("mkcell(%s,%s,%s)", {*$3, *$5, *$7});
      $$ = S::stm_cell{S::MkCell{cast(check_type_elem, *$3, sort::Elem, t),
                                 cast(check_type_addr, *$5, sort::Addr, t),
                                 cast(check_type_thid, *$7, sort::Thid, t)}};
    }
  | term DOT LOCK {
      $$ = S::stm_cell{S::CellLock{cast(check_type_cell, *$1, sort::Cell, txt("%s.lock", {*$1}))}};
    }
  | term DOT UNLOCK {
      $$ = S::stm_cell{
          S::CellUnlock{cast(check_type_cell, *$1, sort::Cell, txt("%s.unlock", {*$1}))}};
    }
  | MEMORY_READ OPEN_PAREN term COMMA term CLOSE_PAREN {
      const text_fn t = txt("%s [ %s ]", {*$3, *$5});
      $$ = S::stm_cell{S::CellAt{cast(check_type_mem, *$3, sort::Mem, t),
                                 cast(check_type_addr, *$5, sort::Addr, t)}};
    }
  ;

setth_term:
    EMPTYSETTH  { $$ = S::stm_setth{S::EmptySetTh{}}; }
  | SINGLETH OPEN_PAREN term CLOSE_PAREN {
      $$ = S::stm_setth{
          S::SinglTh{cast(check_type_thid, *$3, sort::Thid, txt("SingleTh(%s)", {*$3}))}};
    }
  | term UNIONTH term {
      const text_fn t = txt("%s UnionTh %s", {*$1, *$3});
      $$ = S::stm_setth{S::UnionTh{cast(check_type_setth, *$1, sort::SetTh, t),
                                   cast(check_type_setth, *$3, sort::SetTh, t)}};
    }
  | term INTRTH term {
      const text_fn t = txt("%s IntrTh %s", {*$1, *$3});
      $$ = S::stm_setth{S::IntrTh{cast(check_type_setth, *$1, sort::SetTh, t),
                                  cast(check_type_setth, *$3, sort::SetTh, t)}};
    }
  | term SETDIFFTH term {
      const text_fn t = txt("%s SetDiffTh %s", {*$1, *$3});
      $$ = S::stm_setth{S::SetDiffTh{cast(check_type_setth, *$1, sort::SetTh, t),
                                     cast(check_type_setth, *$3, sort::SetTh, t)}};
    }
  ;

setint_term:
    EMPTYSETINT  { $$ = S::stm_setint{S::EmptySetInt{}}; }
  | SINGLEINT OPEN_PAREN term CLOSE_PAREN {
      $$ = S::stm_setint{
          S::SinglInt{cast(check_type_int, *$3, sort::Int, txt("SingleInt(%s)", {*$3}))}};
    }
  | term UNIONINT term {
      const text_fn t = txt("%s UnionInt %s", {*$1, *$3});
      $$ = S::stm_setint{S::UnionInt{cast(check_type_setint, *$1, sort::SetInt, t),
                                     cast(check_type_setint, *$3, sort::SetInt, t)}};
    }
  | term INTRINT term {
      const text_fn t = txt("%s IntrInt %s", {*$1, *$3});
      $$ = S::stm_setint{S::IntrInt{cast(check_type_setint, *$1, sort::SetInt, t),
                                    cast(check_type_setint, *$3, sort::SetInt, t)}};
    }
  | term SETDIFFINT term {
      const text_fn t = txt("%s SetDiffInt %s", {*$1, *$3});
      $$ = S::stm_setint{S::SetDiffInt{cast(check_type_setint, *$1, sort::SetInt, t),
                                       cast(check_type_setint, *$3, sort::SetInt, t)}};
    }
  ;

path_term:
    EPSILON  { $$ = S::stm_path{S::Epsilon{}}; }
  | OPEN_BRACKET term CLOSE_BRACKET {
      $$ = S::stm_path{
          S::SimplePath{cast(check_type_addr, *$2, sort::Addr, txt("[ %s ]", {*$2}))}};
    }
  | GETP OPEN_PAREN term COMMA term COMMA term CLOSE_PAREN {
      const text_fn t = txt("getp(%s,%s,%s)", {*$3, *$5, *$7});
      $$ = S::stm_path{S::GetPath{cast(check_type_mem, *$3, sort::Mem, t),
                                  cast(check_type_addr, *$5, sort::Addr, t),
                                  cast(check_type_addr, *$7, sort::Addr, t)}};
    }
  ;

mem_term:
    UPDATE OPEN_PAREN term COMMA term COMMA term CLOSE_PAREN {
      const text_fn t = txt("update(%s,%s,%s)", {*$3, *$5, *$7});
      $$ = S::stm_mem{S::Update{cast(check_type_mem, *$3, sort::Mem, t),
                                cast(check_type_addr, *$5, sort::Addr, t),
                                cast(check_type_cell, *$7, sort::Cell, t)}};
    }
  ;

integer_term:
    NUMBER  { $$ = S::stm_integer{S::IntVal{$1}}; }
  | MATH_MINUS term %prec UNARY_MINUS {
      $$ = S::stm_integer{S::IntNeg{cast(check_type_int, *$2, sort::Int, txt("-%s", {*$2}))}};
    }
  | term MATH_PLUS term {
      const text_fn t = txt("%s+%s", {*$1, *$3});
      $$ = S::stm_integer{S::IntAdd{cast(check_type_int, *$1, sort::Int, t),
                                    cast(check_type_int, *$3, sort::Int, t)}};
    }
  | term MATH_MINUS term {
      const text_fn t = txt("%s-%s", {*$1, *$3});
      $$ = S::stm_integer{S::IntSub{cast(check_type_int, *$1, sort::Int, t),
                                    cast(check_type_int, *$3, sort::Int, t)}};
    }
  | term MATH_MULT term {
      const text_fn t = txt("%s*%s", {*$1, *$3});
      $$ = S::stm_integer{S::IntMul{cast(check_type_int, *$1, sort::Int, t),
                                    cast(check_type_int, *$3, sort::Int, t)}};
    }
  | term MATH_DIV term {
      const text_fn t = txt("%s/%s", {*$1, *$3});
      $$ = S::stm_integer{S::IntDiv{cast(check_type_int, *$1, sort::Int, t),
                                    cast(check_type_int, *$3, sort::Int, t)}};
    }
  | SETINTMIN OPEN_PAREN term CLOSE_PAREN {
      $$ = S::stm_integer{
          S::IntSetMin{cast(check_type_setint, *$3, sort::SetInt, txt("setIntMin(%s)", {*$3}))}};
    }
  | SETINTMAX OPEN_PAREN term CLOSE_PAREN {
      $$ = S::stm_integer{
          S::IntSetMax{cast(check_type_setint, *$3, sort::SetInt, txt("setIntMax(%s)", {*$3}))}};
    }
  ;

%%

namespace stm_grammar {

void parser::error(const location_type&, const std::string&) {}

// Counts the token into the nesting of what has been read, which refuses
// input nested too deeply before the parser has stacked all of it. If,
// while and choice statements are brackets, closed by their end words.
// Tokens not named here end the chains of operators.
parser::symbol_type yylex(Stmparser::reader& rd, InputLimits::NestingGauge& nesting) {
  parser::symbol_type t = rd.lex(rd.buf);
  using k = parser::symbol_kind;
  switch (t.kind()) {
    case k::S_OPEN_PAREN:
    case k::S_ST_IF:
    case k::S_ST_WHILE:
    case k::S_ST_CHOICE: nesting.open(); break;
    case k::S_CLOSE_PAREN:
    case k::S_ST_ENDIF:
    case k::S_ST_ENDWHILE:
    case k::S_ST_ENDCHOICE: nesting.close(); break;
    case k::S_LOGICAL_NOT: nesting.prefix(); break;
    case k::S_MATH_MINUS: nesting.minus(); break;
    case k::S_LOGICAL_AND: nesting.chain_operator(0); break;
    case k::S_LOGICAL_OR: nesting.chain_operator(1); break;
    case k::S_NOT_EQUALS:
    case k::S_MATH_PLUS:
    case k::S_MATH_MULT:
    case k::S_MATH_DIV:
    case k::S_MATH_LESS:
    case k::S_MATH_GREATER:
    case k::S_MATH_LESS_EQ:
    case k::S_MATH_GREATER_EQ:
    case k::S_UNION:
    case k::S_INTR:
    case k::S_SETDIFF:
    case k::S_UNIONTH:
    case k::S_INTRTH:
    case k::S_SETDIFFTH:
    case k::S_UNIONINT:
    case k::S_INTRINT:
    case k::S_SETDIFFINT:
    case k::S_IN:
    case k::S_SUBSETEQ:
    case k::S_INTH:
    case k::S_SUBSETEQTH:
    case k::S_ININT:
    case k::S_SUBSETEQINT:
    case k::S_DOT:
    case k::S_POINTER: nesting.binary_operator(); break;
    case k::S_IDENT:
    case k::S_NUMBER:
    case k::S_LOGICAL_TRUE:
    case k::S_LOGICAL_FALSE: nesting.operand(); break;
    // "=" between formulas is looser than the chains, and ends them.
    case k::S_EQUALS: nesting.other(); break;
    default: nesting.other(); break;
  }
  if (nesting.too_deep()) Stmparser::one_deeper(rd, InputLimits::max_nesting);
  return t;
}

}  // namespace stm_grammar

namespace Stmparser {

result system(const Stmlexer::lexer& lex, Stmlexer::lexbuf& buf) {
  reset_state();
  reader rd{lex, buf, std::nullopt};
  InputLimits::NestingGauge nesting;
  stm_grammar::parser p(rd, nesting);
  if (p.parse() != 0 || !rd.out) throw Parse_error();
  return std::move(*rd.out);
}

result program(Stmlexer::lexbuf& buf) {
  return system(Stmlexer::norm, buf);
}

}  // namespace Stmparser

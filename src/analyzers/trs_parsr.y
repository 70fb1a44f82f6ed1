// Grammar of trs problem files, both dialects. The reader first hands the
// parser a token that names the dialect; the shared-local dialect (serrow)
// then reads "shared"/"global" and "local" groups, the var dialect (pallix)
// one "var" list. Everything after the declarations is common.
//
// Default reductions happen only in states with a single action, so a
// construct is registered exactly when its last token has been read and a
// token that does not fit is rejected before any further action runs.

%require "3.8"
%language "c++"
%define api.namespace {trs_grammar}
%define api.parser.class {parser}
%define api.value.type variant
%define api.token.constructor
%define lr.default-reduction consistent
%define parse.error simple

%code requires {
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analyzers/coeff.hpp"
#include "analyzers/cpoly.hpp"
#include "analyzers/linexp.hpp"
#include "analyzers/system.hpp"
#include "analyzers/trs.hpp"
#include "analyzers/trs_lexer.hpp"

namespace trs_grammar {
struct reader_state {
  Trs_lexer::lexbuf& buf;
  System::Dialect dialect;
  bool dialect_sent = false;
  int open_parens = 0;  // parentheses read and not yet closed
};
using name_list = std::vector<std::string>;
using id_list_t = std::vector<int>;
using rel_var_t = std::pair<bool, std::string>;
using opt_cpoly = std::optional<Cpoly::cpoly>;
}  // namespace trs_grammar
}

%code {
#include "analyzers/trs_parsr.hpp"
#include "support/input_limits.hpp"

namespace trs_grammar {
parser::symbol_type yylex(reader_state& st);
}

namespace {
int n_vars() { return System::num_variables(); }
}  // namespace
}

%parse-param {reader_state& st}
%lex-param {reader_state& st}

%token DIALECT_SHARED_LOCAL DIALECT_VAR
%token LProblem Lvar LShared LLocal Ltype Linit Linv Lfinal Lloc Ltrs LPres Lgoto
%token Ltrue Lfalse Lend
%token LOpenCurly LCloseCurly Lopenround Lcloseround Lopensqbrace Lclosesqbrace Lcomma
%token Land Leq Lgeq Lleq Lplus Lminus Lmult LPrime Ldiv Lassign Lcolon Larrow
%token <int> Lint
%token <std::string> Lident

%type <name_list> id_list
%type <std::string> ident location_head
%type <Cpoly::cpoly> init_part cond rel
%type <opt_cpoly> inv_part final_part
%type <Trs::transition> transition
%type <id_list_t> pres_part pres_list
%type <Cpoly::lin_constraint> atom rel_atom
%type <Linexp::linexp> lin_expr lin_term rel_expr rel_term
%type <rel_var_t> rel_var
%type <Coeff::coeff> number

%start start

%%

start:
    DIALECT_SHARED_LOCAL prgram_shared_local
  | DIALECT_VAR prgram_var
  ;

/* ---- shared-local dialect ---- */

prgram_shared_local:
    LProblem Lident declarations location_list transition_list Lend  { YYACCEPT; }
  ;

declarations:
    %empty
  | declarations LShared id_list  { for (const std::string& x : $3) System::declare_global_variable(x); }
  | declarations LLocal id_list   { for (const std::string& x : $3) System::declare_local_variable(x); }
  ;

id_list:
    id_list Lcomma ident  { $$ = std::move($1); $$.push_back(std::move($3)); }
  | ident                 { $$ = name_list{std::move($1)}; }
  ;

ident:
    Lident  { $$ = std::move($1); }
  ;

/* ---- var dialect: each name is declared as soon as it is read ---- */

prgram_var:
    LProblem Lident Lvar var_list location_list transition_list Lend  { YYACCEPT; }
  ;

var_list:
    var_list Lcomma var_ident
  | var_ident
  ;

var_ident:
    Lident  { System::add_global_var($1); }
  ;

/* ---- locations ---- */

location_list:
    location location_list
  | location
  ;

location:
    location_head init_part inv_part final_part location_close
      {
        System::add_location(Locs::construct(std::move($1), std::move($2), std::move($3),
                                             std::move($4)));
      }
  ;

location_head:
    Lloc Lident Lopensqbrace  { $$ = std::move($2); }
  ;

init_part:
    Linit cond  { $$ = std::move($2); }
  | %empty      { $$ = Cpoly::empty_poly(n_vars()); }
  ;

inv_part:
    Linv cond  { $$ = std::move($2); }
  | %empty     { $$ = std::nullopt; }
  ;

final_part:
    Lfinal cond  { $$ = std::move($2); }
  | %empty       { $$ = std::nullopt; }
  ;

location_close:
    Lclosesqbrace
  ;

/* ---- transitions ---- */

transition_list:
    transition_list transition  { System::add_transition_relation(std::move($2)); }
  | %empty
  ;

transition:
    Ltrs Lident Lopensqbrace Lident Lcomma Lident Lcomma cond Lcomma rel pres_part Lclosesqbrace
      {
        const int post = System::getLocationIDFromName($6);
        const int pre = System::getLocationIDFromName($4);
        Glbdefs::IntSet preserved($11.begin(), $11.end());
        $$ = Trs::construct_trs(n_vars(), std::move($2), pre, post, std::move($8),
                                std::move($10), std::move(preserved));
      }
  ;

pres_part:
    %empty                                          { $$ = id_list_t{}; }
  | Lcomma LPres LOpenCurly pres_list LCloseCurly   { $$ = std::move($4); }
  ;

pres_list:
    Lident Lcomma pres_list
      {
        const int id = System::get_variable_id($1);
        $$ = std::move($3);
        $$.insert($$.begin(), id);
      }
  | Lident  { $$ = id_list_t{System::get_variable_id($1)}; }
  ;

/* ---- conditions over n variables ---- */

cond:
    cond Land atom               { $$ = std::move($1); Cpoly::add_constraint($$, $3); }
  | atom                         { $$ = Cpoly::universal_poly(n_vars()); Cpoly::add_constraint($$, $1); }
  | Ltrue                        { $$ = Cpoly::universal_poly(n_vars()); }
  | Lfalse                       { $$ = Cpoly::empty_poly(n_vars()); }
  | Lopenround cond Lcloseround  { $$ = std::move($2); }
  ;

atom:
    lin_expr Lgeq lin_expr  { $$ = Cpoly::geq($1, $3); }
  | lin_expr Lleq lin_expr  { $$ = Cpoly::leq($1, $3); }
  | lin_expr Leq lin_expr   { $$ = Cpoly::eq($1, $3); }
  ;

lin_expr:
    lin_expr Lplus lin_term   { $$ = Linexp::add_linexp($1, $3); }
  | lin_expr Lminus lin_term  { $$ = Linexp::subtract_linexp($1, $3); }
  | lin_term                  { $$ = std::move($1); }
  | Lminus lin_term           { $$ = Linexp::multiply_linexp(Coeff::minus_one, $2); }
  ;

lin_term:
    number Lmult Lident  { $$ = Linexp::expr_of($1, Trs_parsr::getVariableID($3)); }
  | Lident               { $$ = Linexp::expr_of(Coeff::one, Trs_parsr::getVariableID($1)); }
  | number               { $$ = Linexp::const_expr($1); }
  ;

/* ---- update relations over 2n variables ---- */

rel:
    rel Land rel_atom           { $$ = std::move($1); Cpoly::add_constraint($$, $3); }
  | rel_atom                    { $$ = Cpoly::universal_poly(2 * n_vars()); Cpoly::add_constraint($$, $1); }
  | Ltrue                       { $$ = Cpoly::universal_poly(2 * n_vars()); }
  | Lfalse                      { $$ = Cpoly::empty_poly(2 * n_vars()); }
  | Lopenround rel Lcloseround  { $$ = std::move($2); }
  ;

rel_atom:
    rel_expr Lgeq rel_expr  { $$ = Cpoly::geq($1, $3); }
  | rel_expr Lleq rel_expr  { $$ = Cpoly::leq($1, $3); }
  | rel_expr Leq rel_expr   { $$ = Cpoly::eq($1, $3); }
  ;

rel_expr:
    rel_expr Lplus rel_term   { $$ = Linexp::add_linexp($1, $3); }
  | rel_expr Lminus rel_term  { $$ = Linexp::subtract_linexp($1, $3); }
  | rel_term                  { $$ = std::move($1); }
  | Lminus rel_term           { $$ = Linexp::multiply_linexp(Coeff::minus_one, $2); }
  ;

rel_term:
    number Lmult rel_var  { $$ = Linexp::expr_of($1, Trs_parsr::getPrimedVariableID($3)); }
  | rel_var               { $$ = Linexp::expr_of(Coeff::one, Trs_parsr::getPrimedVariableID($1)); }
  | number                { $$ = Linexp::const_expr($1); }
  ;

rel_var:
    Lident LPrime  { $$ = rel_var_t(true, std::move($1)); }
  | Lident         { $$ = rel_var_t(false, std::move($1)); }
  ;

number:
    Lint  { $$ = Coeff::of_int($1); }
  ;

%%

namespace trs_grammar {

void parser::error(const std::string&) {}

// The lexer's tokens as the parser's; in the var dialect "shared", "global"
// and "local" are names.
parser::symbol_type yylex(reader_state& st) {
  if (!st.dialect_sent) {
    st.dialect_sent = true;
    return st.dialect == System::Dialect::SharedLocal ? parser::make_DIALECT_SHARED_LOCAL()
                                                      : parser::make_DIALECT_VAR();
  }
  Trs_lexer::token t = Trs_lexer::lexer(st.buf);
  using Trs_lexer::kind;
  switch (t.k) {
    case kind::LProblem: return parser::make_LProblem();
    case kind::Lvar: return parser::make_Lvar();
    case kind::LShared:
      if (st.dialect == System::Dialect::Var) return parser::make_Lident(std::move(t.text));
      return parser::make_LShared();
    case kind::LLocal:
      if (st.dialect == System::Dialect::Var) return parser::make_Lident(std::move(t.text));
      return parser::make_LLocal();
    case kind::Ltype: return parser::make_Ltype();
    case kind::Linit: return parser::make_Linit();
    case kind::Linv: return parser::make_Linv();
    case kind::Lfinal: return parser::make_Lfinal();
    case kind::Lloc: return parser::make_Lloc();
    case kind::Ltrs: return parser::make_Ltrs();
    case kind::LPres: return parser::make_LPres();
    case kind::Lgoto: return parser::make_Lgoto();
    case kind::Ltrue: return parser::make_Ltrue();
    case kind::Lfalse: return parser::make_Lfalse();
    case kind::Lend: return parser::make_Lend();
    case kind::LOpenCurly: return parser::make_LOpenCurly();
    case kind::LCloseCurly: return parser::make_LCloseCurly();
    case kind::Lopenround:
      // Nesting past the readers' limit is a syntax error, found while it
      // is read rather than after the parser has stacked all of it.
      if (++st.open_parens > InputLimits::max_nesting) throw Trs_parsr::Parse_error();
      return parser::make_Lopenround();
    case kind::Lcloseround:
      if (st.open_parens > 0) --st.open_parens;
      return parser::make_Lcloseround();
    case kind::Lopensqbrace: return parser::make_Lopensqbrace();
    case kind::Lclosesqbrace: return parser::make_Lclosesqbrace();
    case kind::Lcomma: return parser::make_Lcomma();
    case kind::Land: return parser::make_Land();
    case kind::Leq: return parser::make_Leq();
    case kind::Lgeq: return parser::make_Lgeq();
    case kind::Lleq: return parser::make_Lleq();
    case kind::Lplus: return parser::make_Lplus();
    case kind::Lminus: return parser::make_Lminus();
    case kind::Lmult: return parser::make_Lmult();
    case kind::LPrime: return parser::make_LPrime();
    case kind::Ldiv: return parser::make_Ldiv();
    case kind::Lassign: return parser::make_Lassign();
    case kind::Lcolon: return parser::make_Lcolon();
    case kind::Larrow: return parser::make_Larrow();
    case kind::Lint: return parser::make_Lint(t.value);
    case kind::Lident: return parser::make_Lident(std::move(t.text));
  }
  return parser::make_Lend();
}

}  // namespace trs_grammar

namespace Trs_parsr {

void prgram(Trs_lexer::lexbuf& buf) {
  trs_grammar::reader_state st{buf, System::dialect()};
  trs_grammar::parser p(st);
  if (p.parse() != 0) throw Parse_error();
}

int getVariableID(const std::string& name) { return System::get_variable_id(name); }

int getPrimedVariableID(const std::pair<bool, std::string>& v) {
  const int id = System::get_variable_id(v.second);
  return v.first ? id + System::num_variables() : id;
}

}  // namespace Trs_parsr

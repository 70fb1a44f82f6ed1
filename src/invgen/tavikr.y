// Grammar of the answer language: the analyzers' invariant blocks and the
// projection tool's answer. The reader hands the parser a first token that
// names the entry; the lexer's tokens follow.

%require "3.8"
%language "c++"
%define api.namespace {tavikr_grammar}
%define api.parser.class {parser}
%define api.value.type variant
%define api.token.constructor
%define parse.error simple

%code requires {
#include <string>
#include <utility>
#include <vector>

#include "formula/expression.hpp"
#include "invgen/numprog.hpp"
#include "invgen/trslexer.hpp"
#include "support/input_limits.hpp"

namespace tavikr_grammar {
struct ident {
  std::string text;
  int line = 0;
};
struct lex_state {
  const Trslexer::name_table* names = nullptr;
  int split_left = 0;  // characters left of a word read piece by piece
  bool begin_names = false;  // start in whole-word reading
  bool after_at = false;     // the last token was "@"
  InputLimits::NestingGauge nesting;  // of the tokens read so far
};
enum class entry { projection, invariants, conjunction };
struct reader_state;
using formula_list = std::vector<Expression::formula>;
using block_t = std::pair<Numprog::location, Expression::formula>;
using block_list = std::vector<block_t>;
}  // namespace tavikr_grammar
}

%code {
#include "invgen/tavikr_reader.hpp"

namespace tavikr_grammar {
parser::symbol_type yylex(reader_state& st);
}

namespace {
namespace E = Expression;

}  // namespace
}

%parse-param {tavikr_grammar::reader_state& st}
%lex-param {tavikr_grammar::reader_state& st}

%token START_PROJECTION START_INVARIANTS START_CONJUNCTION
%token END_OF_INPUT 0
%token ANSWER INVARIANT AT LOC TRUE FALSE LOGICAL_AND
%token MATH_PLUS MATH_MINUS MATH_MULT MATH_DIV EQUALS LESS_EQ GREATER_EQ
%token OPEN_PAREN CLOSE_PAREN UNDERSCORE DOUBLE_UNDERSCORE PRIME
%token <int> NUMBER
%token <std::string> BIG_NUMBER
%token <tavikr_grammar::ident> IDENT
%token <Expression::variable> VAR

%type <formula_list> conj
%type <std::optional<Expression::formula>> lit
%type <int> number
%type <Expression::integer> term
%type <std::optional<Expression::tid>> thread
%type <bool> prime
%type <Numprog::location> positions
%type <block_t> block
%type <block_list> blocks

%left MATH_PLUS MATH_MINUS
%left MATH_MULT MATH_DIV
%precedence UMINUS

%start start

%%

start:
    START_PROJECTION projection
  | START_INVARIANTS invariants
  | START_CONJUNCTION conj_entry
  ;

projection:
    ANSWER OPEN_PAREN conj CLOSE_PAREN
      {
        Tavikr::detail::report_dropped(st, "The projection answer", "projected formula");
        st.projection = E::conj_list($3);
      }
  ;

invariants:
    blocks END_OF_INPUT  { Tavikr::detail::add_blocks(st, std::move($1)); }
  ;

/* Collected in text order; the entries are added from the last block to
   the first. */
blocks:
    %empty        { }
  | blocks block  { $$ = std::move($1); $$.push_back(std::move($2)); }
  ;

block:
    INVARIANT AT LOC UNDERSCORE positions OPEN_PAREN conj CLOSE_PAREN
      {
        Tavikr::detail::report_dropped(st, "The invariant of location " + Numprog::loc_to_str($5),
                                       "invariant");
        $$ = block_t(std::move($5), E::conj_list($7));
      }
  ;

positions:
    number                       { $$ = Numprog::location{$1}; }
  | number UNDERSCORE positions  { $$ = std::move($3); $$.insert($$.begin(), $1); }
  ;

/* A number that names a position or a thread cannot be left out. */
number:
    NUMBER      { $$ = $1; }
  | BIG_NUMBER  { Tavikr::detail::number_out_of_range($1); }
  ;

conj_entry:
    conj END_OF_INPUT
      {
        Tavikr::detail::report_dropped(st, "The conjunction", "conjunction");
        st.conjunction = std::move($1);
      }
  | conj CLOSE_PAREN
      {
        Tavikr::detail::report_dropped(st, "The conjunction", "conjunction");
        st.conjunction = std::move($1);
      }
  ;

/* A constraint that the problem language cannot carry is left out. */
conj:
    lit                   { if ($1) $$.push_back(std::move(*$1)); }
  | conj LOGICAL_AND lit  { $$ = std::move($1); if ($3) $$.push_back(std::move(*$3)); }
  ;

lit:
    TRUE                   { $$ = E::formula{E::True{}}; }
  | FALSE                  { $$ = E::formula{E::False{}}; }
  | term EQUALS term       { $$ = Tavikr::detail::comparison(st, Tavikr::detail::cmp::eq, $1, $3); }
  | term LESS_EQ term      { $$ = Tavikr::detail::comparison(st, Tavikr::detail::cmp::le, $1, $3); }
  | term GREATER_EQ term   { $$ = Tavikr::detail::comparison(st, Tavikr::detail::cmp::ge, $1, $3); }
  ;

term:
    NUMBER                                  { $$ = E::integer{E::IntVal{$1}}; }
  | BIG_NUMBER                              { $$ = Tavikr::detail::too_large(st, $1); }
  | IDENT thread prime                      { $$ = Tavikr::detail::variable_term($1.text, std::nullopt, $2, $3); }
  | IDENT UNDERSCORE IDENT thread prime     { $$ = Tavikr::detail::variable_term($3.text, $1.text, $4, $5); }
  | VAR prime                               { $$ = Tavikr::detail::resolved_term($1, $2); }
  | MATH_MINUS term %prec UMINUS            { $$ = E::integer{E::IntNeg{std::move($2)}}; }
  | term MATH_PLUS term                     { $$ = E::integer{E::IntAdd{std::move($1), std::move($3)}}; }
  | term MATH_MINUS term                    { $$ = E::integer{E::IntSub{std::move($1), std::move($3)}}; }
  | term MATH_MULT term                     { $$ = E::integer{E::IntMul{std::move($1), std::move($3)}}; }
  | term MATH_DIV term                      { $$ = E::integer{E::IntDiv{std::move($1), std::move($3)}}; }
  ;

thread:
    %empty                    { }
  | DOUBLE_UNDERSCORE number  { $$ = E::build_num_tid($2); }
  | DOUBLE_UNDERSCORE IDENT   { $$ = E::build_var_tid($2.text); }
  ;

prime:
    %empty  { $$ = false; }
  | PRIME   { $$ = true; }
  ;

%%

namespace tavikr_grammar {
void parser::error(const std::string&) {}
}  // namespace tavikr_grammar

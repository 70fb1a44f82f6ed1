// Grammar of invariants files and spec files. The entry hands the parser a
// first token that names the file kind; everything else comes from the
// lexer.
//
// The logical operators bind in the reverse of the common order: conjunction
// loosest, then disjunction, implication, equivalence, and negation
// tightest. This is the file format and is kept as it is.

%require "3.8"
%language "c++"
%define api.namespace {spec_grammar}
%define api.parser.class {parser}
%define api.value.type variant
%define api.token.constructor
%define parse.error simple
%locations
%define api.location.type {spec_grammar::nesting}

%code requires {
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checker/spec_lexer.hpp"
#include "checker/spec_parser.hpp"
#include "support/input_limits.hpp"
#include "theories/num_expression.hpp"

namespace spec_grammar {
// What the parser tracks of every symbol in place of a position: the depth
// of the tree built for it.
struct nesting {
  int depth = 0;
};
struct reader_state {
  Specparser::lexer_fn lexer;
  Speclexer::lexbuf& buf;
  bool spec_file;
  bool kind_sent = false;
  bool at_end = false;  // the last token read is the end of the input
  Specparser::invariants invs;
  Specparser::specs specs;
  InputLimits::NestingGauge nesting;  // of the tokens read so far
};
using opt_literal = std::optional<NumExpression::int_literal>;
using literal_vec = std::vector<NumExpression::int_literal>;
using inv_pair = std::pair<std::string, NumExpression::conjunctive_formula>;
using spec_pair = std::pair<std::string, NumExpression::int_formula>;
}  // namespace spec_grammar
}

%code {
#include <algorithm>

#include "formula/global.hpp"
#include "support/std_errors.hpp"
#include "support/strprintf.hpp"
#include "support/input_limits.hpp"

namespace spec_grammar {
parser::symbol_type yylex(reader_state& st);

// depth + 1, or the limit's error naming the file and line.
int one_deeper(const reader_state& st, int depth) {
  if (depth < InputLimits::max_nesting) return depth + 1;
  throw Sys::Failure(strprintf(
      "%s: line %d: formulas nest deeper than the limit of %d levels "
      "(each operator of an unbracketed chain such as a + b + c counts as one level)",
      st.buf.name().c_str(), st.buf.line(), InputLimits::max_nesting));
}

// Counts the token into the nesting of what has been read, which refuses
// input nested too deeply before the parser has stacked all of it.
void gauge(reader_state& st, Speclexer::kind k) {
  using Speclexer::kind;
  InputLimits::NestingGauge& g = st.nesting;
  switch (k) {
    case kind::OPEN_PAREN: g.open(); break;
    case kind::CLOSE_PAREN: g.close(); break;
    case kind::LOGICAL_NOT: g.prefix(); break;
    case kind::MATH_MINUS: g.minus(); break;
    case kind::LOGICAL_AND: g.chain_operator(0); break;
    case kind::LOGICAL_OR: g.chain_operator(1); break;
    case kind::LOGICAL_THEN: g.chain_operator(2); break;
    case kind::LOGICAL_IFF: g.chain_operator(3); break;
    case kind::EQUALS:
    case kind::NOT_EQUALS:
    case kind::MATH_PLUS:
    case kind::MATH_MULT:
    case kind::MATH_DIV:
    case kind::MATH_LESS:
    case kind::MATH_GREATER:
    case kind::MATH_LESS_EQ:
    case kind::MATH_GREATER_EQ: g.binary_operator(); break;
    case kind::IDENT:
    case kind::NUMBER:
    case kind::LOGICAL_TRUE:
    case kind::LOGICAL_FALSE: g.operand(); break;
    case kind::COLON:
    case kind::END_OF_INPUT: g.other(); break;
  }
  if (g.too_deep()) one_deeper(st, InputLimits::max_nesting);
}
}  // namespace spec_grammar

// Every rule of two or more symbols builds a node (or a parenthesis level)
// one deeper than its deepest part; a rule of one symbol passes its part on.
// The entry lists, kept as vectors, override this and nest no deeper than
// their elements.
#define YYLLOC_DEFAULT(Current, Rhs, N)                                          \
  do {                                                                           \
    int deepest_ = 0;                                                            \
    for (int k_ = 1; k_ <= (N); ++k_) {                                          \
      deepest_ = std::max(deepest_, YYRHSLOC(Rhs, k_).depth);                    \
    }                                                                            \
    (Current).depth = (N) > 1 ? spec_grammar::one_deeper(st, deepest_) : deepest_; \
  } while (0)
#define FLAT(r, a, b) ((r).depth = std::max((a).depth, (b).depth))

namespace {

namespace NE = NumExpression;

template <class A>
NE::int_formula make_formula(A a) {
  return NE::int_formula{std::move(a)};
}

template <class A>
spec_grammar::opt_literal atom_literal(A a) {
  return NE::int_literal{NE::Atom{NE::int_atom{std::move(a)}}};
}

template <class Op>
NE::int_integer make_integer(Op op) {
  return NE::int_integer{std::move(op)};
}

NE::int_integer variable_of(const Specparser::ident& id) {
  return make_integer(NE::VarInt{
      NE::build_var(Specparser::get_name(id), NE::int_sort::Int, false, std::nullopt, std::nullopt)});
}

NE::int_term term_of(NE::int_integer i) { return NE::int_term{NE::IntT{std::move(i)}}; }

}  // namespace
}

%parse-param {reader_state& st}
%lex-param {reader_state& st}

%token START_INVARIANTS START_SPECIFICATION
%token END_OF_INPUT 0
%token OPEN_PAREN CLOSE_PAREN COLON EQUALS NOT_EQUALS
%token LOGICAL_AND LOGICAL_OR LOGICAL_NOT LOGICAL_THEN LOGICAL_IFF LOGICAL_TRUE LOGICAL_FALSE
%token MATH_PLUS MATH_MINUS MATH_MULT MATH_DIV
%token MATH_LESS MATH_GREATER MATH_LESS_EQ MATH_GREATER_EQ
%token <Specparser::ident> IDENT
%token <int> NUMBER

%type <Specparser::invariants> invariant_list
%type <Specparser::specs> specification
%type <inv_pair> inv_entry
%type <spec_pair> spec_entry
%type <NumExpression::conjunctive_formula> invariant
%type <literal_vec> literal_list
%type <NumExpression::int_formula> formula
%type <opt_literal> literal
%type <NumExpression::int_integer> term integer

// Loosest first.
%right LOGICAL_AND
%right LOGICAL_OR
%right LOGICAL_THEN
%right LOGICAL_IFF
%precedence LOGICAL_NOT
%left MATH_PLUS MATH_MINUS
%left MATH_MULT MATH_DIV
%precedence UMINUS

%start start

%%

start:
    START_INVARIANTS invariant_list    { st.invs = std::move($2); }
  | START_SPECIFICATION specification  { st.specs = std::move($2); }
  ;

/* The lists are written left-recursive: the same language, entries in file
   order, and a parser stack that does not grow with the number of entries. */
specification:
    spec_entry                { $$.push_back(std::move($1)); }
  | specification spec_entry  {
      $$ = std::move($1);
      $$.push_back(std::move($2));
      FLAT(@$, @1, @2);
    }
  ;

spec_entry:
    IDENT COLON formula  { $$ = spec_pair(Specparser::get_name($1), std::move($3)); }
  ;

invariant_list:
    inv_entry                 { $$.push_back(std::move($1)); }
  | invariant_list inv_entry  {
      $$ = std::move($1);
      $$.push_back(std::move($2));
      FLAT(@$, @1, @2);
    }
  ;

inv_entry:
    IDENT COLON invariant  { $$ = inv_pair(Specparser::get_name($1), std::move($3)); }
  ;

formula:
    OPEN_PAREN formula CLOSE_PAREN  { $$ = std::move($2); }
  | literal                         { $$ = make_formula(NE::Literal{std::move(*$1)}); }
  | LOGICAL_TRUE                    { $$ = make_formula(NE::True{}); }
  | LOGICAL_FALSE                   { $$ = make_formula(NE::False{}); }
  | LOGICAL_NOT formula             { $$ = make_formula(NE::Not{std::move($2)}); }
  | formula LOGICAL_AND formula     { $$ = make_formula(NE::And{std::move($1), std::move($3)}); }
  | formula LOGICAL_OR formula      { $$ = make_formula(NE::Or{std::move($1), std::move($3)}); }
  | formula LOGICAL_THEN formula    { $$ = make_formula(NE::Implies{std::move($1), std::move($3)}); }
  | formula LOGICAL_IFF formula     { $$ = make_formula(NE::Iff{std::move($1), std::move($3)}); }
  ;

invariant:
    LOGICAL_FALSE  { $$ = NE::conjunctive_formula{NE::FalseConj{}}; }
  | LOGICAL_TRUE   { $$ = NE::conjunctive_formula{NE::TrueConj{}}; }
  | literal_list   { $$ = NE::conjunctive_formula{NE::Conj{std::move($1)}}; }
  ;

/* Each /\ counts as a level, as in any chain of operators: the conjunction
   is kept as a list, but the queries made of it nest as deep. */
literal_list:
    literal                           { $$.push_back(std::move(*$1)); }
  | literal_list LOGICAL_AND literal  {
      $$ = std::move($1);
      $$.push_back(std::move(*$3));
    }
  ;

literal:
    integer MATH_LESS integer        { $$ = atom_literal(NE::Less{std::move($1), std::move($3)}); }
  | integer MATH_GREATER integer     { $$ = atom_literal(NE::Greater{std::move($1), std::move($3)}); }
  | integer MATH_LESS_EQ integer     { $$ = atom_literal(NE::LessEq{std::move($1), std::move($3)}); }
  | integer MATH_GREATER_EQ integer  { $$ = atom_literal(NE::GreaterEq{std::move($1), std::move($3)}); }
  | term EQUALS term                 { $$ = atom_literal(NE::Eq{term_of(std::move($1)), term_of(std::move($3))}); }
  | term NOT_EQUALS term             { $$ = atom_literal(NE::InEq{term_of(std::move($1)), term_of(std::move($3))}); }
  ;

/* The value of a term is its integer; the comparison makes it a term. */
term:
    integer  { $$ = std::move($1); }
  ;

integer:
    IDENT                           { $$ = variable_of($1); }
  | OPEN_PAREN integer CLOSE_PAREN  { $$ = std::move($2); }
  | NUMBER                          { $$ = make_integer(NE::IntVal{$1}); }
  | MATH_MINUS integer %prec UMINUS { $$ = make_integer(NE::IntNeg{std::move($2)}); }
  | integer MATH_PLUS integer       { $$ = make_integer(NE::IntAdd{std::move($1), std::move($3)}); }
  | integer MATH_MINUS integer      { $$ = make_integer(NE::IntSub{std::move($1), std::move($3)}); }
  | integer MATH_MULT integer       { $$ = make_integer(NE::IntMul{std::move($1), std::move($3)}); }
  | integer MATH_DIV integer        { $$ = make_integer(NE::IntDiv{std::move($1), std::move($3)}); }
  ;

%%

namespace spec_grammar {

void parser::error(const location_type&, const std::string&) {}

parser::symbol_type yylex(reader_state& st) {
  const parser::location_type none{};
  if (!st.kind_sent) {
    st.kind_sent = true;
    return st.spec_file ? parser::make_START_SPECIFICATION(none) : parser::make_START_INVARIANTS(none);
  }
  Speclexer::token t = st.lexer(st.buf);
  st.at_end = t.k == Speclexer::kind::END_OF_INPUT;
  gauge(st, t.k);
  using Speclexer::kind;
  switch (t.k) {
    case kind::OPEN_PAREN: return parser::make_OPEN_PAREN(none);
    case kind::CLOSE_PAREN: return parser::make_CLOSE_PAREN(none);
    case kind::COLON: return parser::make_COLON(none);
    case kind::EQUALS: return parser::make_EQUALS(none);
    case kind::NOT_EQUALS: return parser::make_NOT_EQUALS(none);
    case kind::LOGICAL_AND: return parser::make_LOGICAL_AND(none);
    case kind::LOGICAL_OR: return parser::make_LOGICAL_OR(none);
    case kind::LOGICAL_NOT: return parser::make_LOGICAL_NOT(none);
    case kind::LOGICAL_THEN: return parser::make_LOGICAL_THEN(none);
    case kind::LOGICAL_IFF: return parser::make_LOGICAL_IFF(none);
    case kind::LOGICAL_TRUE: return parser::make_LOGICAL_TRUE(none);
    case kind::LOGICAL_FALSE: return parser::make_LOGICAL_FALSE(none);
    case kind::MATH_PLUS: return parser::make_MATH_PLUS(none);
    case kind::MATH_MINUS: return parser::make_MATH_MINUS(none);
    case kind::MATH_MULT: return parser::make_MATH_MULT(none);
    case kind::MATH_DIV: return parser::make_MATH_DIV(none);
    case kind::MATH_LESS: return parser::make_MATH_LESS(none);
    case kind::MATH_GREATER: return parser::make_MATH_GREATER(none);
    case kind::MATH_LESS_EQ: return parser::make_MATH_LESS_EQ(none);
    case kind::MATH_GREATER_EQ: return parser::make_MATH_GREATER_EQ(none);
    case kind::END_OF_INPUT: return parser::make_END_OF_INPUT(none);
    case kind::IDENT: return parser::make_IDENT(Specparser::ident{std::move(t.text), t.line}, none);
    case kind::NUMBER: return parser::make_NUMBER(t.value, none);
  }
  return parser::make_END_OF_INPUT(none);
}

}  // namespace spec_grammar

namespace Specparser {

const std::string& get_name(const ident& id) { return id.text; }

namespace {

void parse(spec_grammar::reader_state& st) {
  spec_grammar::parser p(st);
  if (p.parse() == 0) return;
  const std::string at =
      st.at_end ? "end of input" : "`" + Global::last_token + "'";
  throw Parse_error(strprintf("%s, line %d: syntax error at %s", st.buf.name().c_str(),
                              st.buf.line(), at.c_str()));
}

}  // namespace

invariants invariant_list(lexer_fn lexer, Speclexer::lexbuf& buf) {
  spec_grammar::reader_state st{lexer, buf, false, false, false, {}, {}, {}};
  parse(st);
  return std::move(st.invs);
}

specs specification(lexer_fn lexer, Speclexer::lexbuf& buf) {
  spec_grammar::reader_state st{lexer, buf, true, false, false, {}, {}, {}};
  parse(st);
  return std::move(st.specs);
}

}  // namespace Specparser

// Grammar of Yices evidence: equality entries up to the end of the text,
// each declared in the model as soon as it is read.

%require "3.8"
%language "c++"
%define api.namespace {yices_model_grammar}
%define api.parser.class {parser}
%define api.value.type variant
%define api.token.constructor
%define parse.error simple

%code requires {
#include <string>
#include <utility>
#include <vector>

#include "solvers/generic_model.hpp"
#include "solvers/yices_model_reader.hpp"

namespace yices_model_grammar {

struct reader_state {
  YicesModelParser::lexer_fn lexer;
  YicesModelLexer::lexbuf& buf;
  GenericModel::model model = GenericModel::new_model();
};

using field_list = std::vector<std::pair<std::string, std::string>>;

}  // namespace yices_model_grammar
}

%code {
#include "formula/global.hpp"

namespace yices_model_grammar {
parser::symbol_type yylex(reader_state& st);
}

namespace {

namespace GM = GenericModel;

void declare(GM::model& m, const GM::model_term& t, const GM::value& v) {
  if (const auto* c = std::get_if<GM::ConstTerm>(&t.v)) return GM::decl_const(m, c->name, v);
  const auto& f = std::get<GM::FunTerm>(t.v);
  GM::decl_fun(m, f.name, f.args, v);
}

}  // namespace
}

%parse-param {reader_state& st}
%lex-param {reader_state& st}

%token END_OF_INPUT 0
%token EQUAL OPEN_PAREN CLOSE_PAREN DOUBLE_COLON SELECT MK_RECORD NO_THREAD ERROR NULL_VALUE
%token <std::string> IDENT NUMBER TID_ELEM ADDR_ELEM ELEM_ELEM BOOL

%type <std::string> simple head
%type <GenericModel::params> args
%type <GenericModel::model_term> term
%type <GenericModel::value> value record
%type <field_list> fields
%type <std::pair<std::string, std::string>> field

%start model

%%

// An evidence may have no entries: Yices prints none for a query without
// declarations.
model:
    %empty
  | entry model
  ;

entry:
    OPEN_PAREN EQUAL term term CLOSE_PAREN    { GenericModel::unify(st.model, $3, $4); }
  | OPEN_PAREN EQUAL term value CLOSE_PAREN   { declare(st.model, $3, $4); }
  | OPEN_PAREN EQUAL value term CLOSE_PAREN   { declare(st.model, $4, $3); }
  | OPEN_PAREN EQUAL OPEN_PAREN SELECT rec IDENT CLOSE_PAREN value CLOSE_PAREN
  ;

rec: term | record ;

term:
    ERROR                             { $$ = GenericModel::model_term{GenericModel::ConstTerm{"error"}}; }
  | IDENT                             { $$ = GenericModel::model_term{GenericModel::ConstTerm{std::move($1)}}; }
  | OPEN_PAREN head args CLOSE_PAREN
      { $$ = GenericModel::model_term{GenericModel::FunTerm{std::move($2), std::move($3)}}; }
  ;

head:
    IDENT   { $$ = std::move($1); }
  | simple  { $$ = std::move($1); }
  ;

args:
    simple       { $$ = GenericModel::params{std::move($1)}; }
  | simple args  { $$ = std::move($2); $$.insert($$.begin(), std::move($1)); }
  ;

value:
    simple  { $$ = GenericModel::value{GenericModel::Single{std::move($1)}}; }
  | record  { $$ = std::move($1); }
  ;

simple:
    BOOL        { $$ = std::move($1); }
  | TID_ELEM    { $$ = std::move($1); }
  | ADDR_ELEM   { $$ = std::move($1); }
  | ELEM_ELEM   { $$ = std::move($1); }
  | NUMBER      { $$ = std::move($1); }
  | NO_THREAD   { $$ = "NoThread"; }
  | NULL_VALUE  { $$ = "null"; }
  ;

record:
    OPEN_PAREN MK_RECORD fields CLOSE_PAREN
      { $$ = GenericModel::value{GenericModel::Record{"mk-record", std::move($3)}}; }
  ;

fields:
    field         { $$ = field_list{std::move($1)}; }
  | field fields  { $$ = std::move($2); $$.insert($$.begin(), std::move($1)); }
  ;

field: IDENT DOUBLE_COLON simple  { $$ = {std::move($1), std::move($3)}; } ;

%%

namespace yices_model_grammar {

void parser::error(const std::string&) {}

parser::symbol_type yylex(reader_state& st) {
  YicesModelLexer::token t = st.lexer(st.buf);
  using YicesModelLexer::kind;
  switch (t.k) {
    case kind::EQUAL: return parser::make_EQUAL();
    case kind::OPEN_PAREN: return parser::make_OPEN_PAREN();
    case kind::CLOSE_PAREN: return parser::make_CLOSE_PAREN();
    case kind::DOUBLE_COLON: return parser::make_DOUBLE_COLON();
    case kind::SELECT: return parser::make_SELECT();
    case kind::MK_RECORD: return parser::make_MK_RECORD();
    case kind::NO_THREAD: return parser::make_NO_THREAD();
    case kind::ERROR: return parser::make_ERROR();
    case kind::NULL_VALUE: return parser::make_NULL_VALUE();
    case kind::END_OF_INPUT: return parser::make_END_OF_INPUT();
    case kind::IDENT: return parser::make_IDENT(std::move(t.text));
    case kind::NUMBER: return parser::make_NUMBER(std::move(t.text));
    case kind::TID_ELEM: return parser::make_TID_ELEM(std::move(t.text));
    case kind::ADDR_ELEM: return parser::make_ADDR_ELEM(std::move(t.text));
    case kind::ELEM_ELEM: return parser::make_ELEM_ELEM(std::move(t.text));
    case kind::BOOL: return parser::make_BOOL(std::move(t.text));
  }
  return parser::make_END_OF_INPUT();
}

}  // namespace yices_model_grammar

namespace YicesModelParser {

GenericModel::model generic_model(lexer_fn lexer, YicesModelLexer::lexbuf& buf) {
  yices_model_grammar::reader_state st{lexer, buf, GenericModel::new_model()};
  yices_model_grammar::parser p(st);
  if (p.parse() != 0) throw Parse_error("syntax error at `" + Global::get_last() + "'");
  return GenericModel::copy_model(st.model);
}

}  // namespace YicesModelParser

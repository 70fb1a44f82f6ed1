// Grammar of Z3 models. Definitions are only recorded while the model is
// read; when its closing parenthesis is reduced they are turned into model
// entries, the "as-array" references first resolved through the "k!"
// functions, and the parse stops there.

%require "3.8"
%language "c++"
%define api.namespace {z3_model_grammar}
%define api.parser.class {parser}
%define api.value.type variant
%define api.token.constructor
%define parse.error simple

%code requires {
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "solvers/generic_model.hpp"
#include "solvers/z3_model_reader.hpp"

namespace z3_model_grammar {

struct z3_term;

// An argument: a term, or the "k!" function with the number `array`.
struct z3_arg {
  std::shared_ptr<const z3_term> term;  // null for an array reference
  std::string array;
};

// Simple: `text` is the value. App: `text` is the name, `args` the
// arguments. FunMap: `map`. Store: `args` holds the base, `text` the index
// and `value` the stored term.
struct z3_term {
  enum class kind { Simple, App, FunMap, Store } k;
  std::string text;
  std::vector<z3_arg> args;
  std::map<GenericModel::params, z3_arg> map;
  std::shared_ptr<const z3_term> value;
};

using term_ptr = std::shared_ptr<const z3_term>;
using fun_map = std::map<GenericModel::params, z3_arg>;
using text_list = std::vector<std::string>;
using arg_list = std::vector<z3_arg>;
using bindings = std::map<std::string, term_ptr>;

struct reader_state {
  Z3ModelParser::lexer_fn lexer;
  Z3ModelLexer::lexbuf& buf;
  GenericModel::model model = GenericModel::new_model();
  std::map<std::string, std::string> pending_arrays;  // name -> "k!" number
  std::map<std::string, term_ptr> pending_defs;       // name -> body
  std::map<std::string, term_ptr> array_bodies;       // "k!" number -> body
  int depth = 0;                                      // parentheses open
};

}  // namespace z3_model_grammar
}

%code {
#include "formula/global.hpp"
#include "support/input_limits.hpp"

namespace z3_model_grammar {
parser::symbol_type yylex(reader_state& st);
void fill_model(reader_state& st);
}

namespace {

using namespace z3_model_grammar;

term_ptr simple_term(std::string v) {
  return std::make_shared<const z3_term>(z3_term{z3_term::kind::Simple, std::move(v), {}, {}, {}});
}

z3_arg term_arg(term_ptr t) { return z3_arg{std::move(t), {}}; }

// The table of an "else" branch: its value for every argument list.
fun_map else_map(z3_arg a) {
  fun_map m;
  m.emplace(GenericModel::params{std::nullopt}, std::move(a));
  return m;
}

GenericModel::params condition_key(const text_list& values) {
  return GenericModel::params(values.begin(), values.end());
}

// t with every simple term named in b replaced by its binding. A term that
// is reached twice (an inner let shares its bindings) is replaced once.
term_ptr substitute_in(const term_ptr& t, const bindings& b,
                       std::map<const z3_term*, term_ptr>& done) {
  if (!t) return t;
  if (auto it = done.find(t.get()); it != done.end()) return it->second;
  auto arg = [&](const z3_arg& a) { return z3_arg{substitute_in(a.term, b, done), a.array}; };
  term_ptr r;
  switch (t->k) {
    case z3_term::kind::Simple: {
      auto it = b.find(t->text);
      r = it == b.end() ? t : it->second;
      break;
    }
    case z3_term::kind::App:
    case z3_term::kind::FunMap:
    case z3_term::kind::Store: {
      z3_term n{t->k, t->text, {}, {}, substitute_in(t->value, b, done)};
      for (const z3_arg& a : t->args) n.args.push_back(arg(a));
      for (const auto& [key, a] : t->map) n.map.emplace(key, arg(a));
      // A store's index is a value, which may be a bound simple term.
      if (t->k == z3_term::kind::Store)
        if (auto it = b.find(t->text);
            it != b.end() && it->second->k == z3_term::kind::Simple)
          n.text = it->second->text;
      r = std::make_shared<const z3_term>(std::move(n));
      break;
    }
  }
  done.emplace(t.get(), r);
  return r;
}

term_ptr substitute(const term_ptr& t, const bindings& b) {
  std::map<const z3_term*, term_ptr> done;
  return substitute_in(t, b, done);
}

}  // namespace
}

%parse-param {reader_state& st}
%lex-param {reader_state& st}

%token END_OF_INPUT 0
%token EQUAL OPEN_PAREN CLOSE_PAREN DOUBLE_SEMICOLON UNDERSCORE MODEL DECLARE_FUN DEFINE_FUN
%token ARRAY AS_ARRAY AS CONST STORE FORALL OR AND ITE LET NO_THREAD ERROR EOL MINUS
%token <std::string> IDENT NUMBER TID_ELEM ADDR_ELEM ELEM_ELEM BOOL ARRAY_ID

%type <std::string> simple fun_name as_array eq_atom
%type <text_list> eq_atoms condition
%type <term_ptr> term app store const_array let_term mapped
%type <bindings> let_bindings
%type <z3_arg> arg
%type <arg_list> args
%type <fun_map> ite else_part

%start model

%%

model:
    OPEN_PAREN MODEL entries CLOSE_PAREN  { fill_model(st); YYACCEPT; }
  ;

// A model may have no entries: Z3 prints none for a query without
// declarations.
entries:
    %empty
  | entry entries
  ;

entry: declare | forall | define ;

declare: OPEN_PAREN DECLARE_FUN IDENT params sort CLOSE_PAREN ;

forall: OPEN_PAREN FORALL params forall_body CLOSE_PAREN ;

forall_body:
    eq_atom
  | OPEN_PAREN OR eq_atoms CLOSE_PAREN
  ;

eq_atoms:
    %empty             { }
  | eq_atom eq_atoms   { $$ = std::move($2); $$.insert($$.begin(), std::move($1)); }
  ;

eq_atom: OPEN_PAREN EQUAL IDENT simple CLOSE_PAREN  { $$ = std::move($4); } ;

condition:
    eq_atom                              { $$ = text_list{std::move($1)}; }
  | OPEN_PAREN AND eq_atoms CLOSE_PAREN  { $$ = std::move($3); }
  ;

define:
    OPEN_PAREN DEFINE_FUN fun_name params sort as_array CLOSE_PAREN
      { st.pending_arrays.insert_or_assign(std::move($3), std::move($6)); }
  | OPEN_PAREN DEFINE_FUN fun_name params sort term CLOSE_PAREN
      { st.pending_defs.insert_or_assign(std::move($3), std::move($6)); }
  | OPEN_PAREN DEFINE_FUN ARRAY_ID params sort term CLOSE_PAREN
      { st.array_bodies.insert_or_assign(std::move($3), std::move($6)); }
  ;

fun_name:
    ERROR  { $$ = "error"; }
  | IDENT  { $$ = std::move($1); }
  ;

params: OPEN_PAREN param_list CLOSE_PAREN ;

param_list:
    %empty
  | OPEN_PAREN IDENT sort CLOSE_PAREN param_list
  ;

as_array: OPEN_PAREN UNDERSCORE AS_ARRAY ARRAY_ID CLOSE_PAREN  { $$ = std::move($4); } ;

arg:
    term      { $$ = term_arg(std::move($1)); }
  | as_array  { $$ = z3_arg{nullptr, std::move($1)}; }
  ;

term:
    simple       { $$ = simple_term(std::move($1)); }
  | app          { $$ = std::move($1); }
  | ite          { $$ = std::make_shared<const z3_term>(z3_term{z3_term::kind::FunMap, {}, {}, std::move($1), {}}); }
  | const_array  { $$ = std::move($1); }
  | store        { $$ = std::move($1); }
  | let_term     { $$ = std::move($1); }
  | mapped       { $$ = std::move($1); }
  ;

// An array mapped from others, ((_ map (or (Bool Bool) Bool)) s r), as z3
// prints the set of a path: an application of "map", which no value read
// here is converted from.
mapped:
    OPEN_PAREN OPEN_PAREN UNDERSCORE IDENT sexps CLOSE_PAREN args CLOSE_PAREN
      { $$ = std::make_shared<const z3_term>(z3_term{z3_term::kind::App, std::move($4), std::move($7), {}, {}}); }
  ;

sexps:
    %empty
  | sexps sexp
  ;

sexp:
    IDENT
  | OR
  | AND
  | NUMBER
  | BOOL
  | ARRAY
  | OPEN_PAREN sexps CLOSE_PAREN
  ;

// Z3 names a term that a value holds more than once: (let ((a!1 T)) B)
// stands for B with T in place of a!1. The bindings of one let are made
// side by side; an inner let has already put its own in place when the
// outer one is reduced.
let_term:
    OPEN_PAREN LET OPEN_PAREN let_bindings CLOSE_PAREN term CLOSE_PAREN
      { $$ = substitute($6, $4); }
  ;

let_bindings:
    OPEN_PAREN IDENT term CLOSE_PAREN
      { $$ = bindings{}; $$.insert_or_assign(std::move($2), std::move($3)); }
  | let_bindings OPEN_PAREN IDENT term CLOSE_PAREN
      { $$ = std::move($1); $$.insert_or_assign(std::move($3), std::move($4)); }
  ;

// Z3 prints a negative number as the application of "-" to its magnitude.
simple:
    BOOL       { $$ = std::move($1); }
  | TID_ELEM   { $$ = std::move($1); }
  | ADDR_ELEM  { $$ = std::move($1); }
  | ELEM_ELEM  { $$ = std::move($1); }
  | NUMBER     { $$ = std::move($1); }
  | NO_THREAD  { $$ = "NoThread"; }
  | IDENT      { $$ = std::move($1); }
  | OPEN_PAREN MINUS NUMBER CLOSE_PAREN  { $$ = $3 == "0" ? $3 : "-" + $3; }
  ;

app:
    OPEN_PAREN IDENT args CLOSE_PAREN
      { $$ = std::make_shared<const z3_term>(z3_term{z3_term::kind::App, std::move($2), std::move($3), {}, {}}); }
  ;

// The first condition of a chain is the one that holds, so an outer entry
// replaces an inner one with the same argument list.
ite:
    OPEN_PAREN ITE condition arg else_part CLOSE_PAREN
      { $$ = std::move($5); $$.insert_or_assign(condition_key($3), std::move($4)); }
  ;

else_part:
    simple    { $$ = else_map(term_arg(simple_term(std::move($1)))); }
  | app       { $$ = else_map(term_arg(std::move($1))); }
  | as_array  { $$ = else_map(z3_arg{nullptr, std::move($1)}); }
  | ite       { $$ = std::move($1); }
  ;

// The array sort is dropped: a constant array is its value.
const_array: OPEN_PAREN OPEN_PAREN AS CONST sort CLOSE_PAREN term CLOSE_PAREN  { $$ = std::move($7); } ;

store:
    OPEN_PAREN STORE arg simple term CLOSE_PAREN
      {
        z3_term t{z3_term::kind::Store, std::move($4), {std::move($3)}, {}, std::move($5)};
        $$ = std::make_shared<const z3_term>(std::move(t));
      }
  ;

args:
    arg       { $$ = arg_list{std::move($1)}; }
  | arg args  { $$ = std::move($2); $$.insert($$.begin(), std::move($1)); }
  ;

sort:
    IDENT
  | OPEN_PAREN ARRAY sort sort CLOSE_PAREN
  ;

%%

namespace z3_model_grammar {

void parser::error(const std::string&) {}

// Every term, store and condition opens a parenthesis, and the values read
// are walked recursively (and freed so): the depth of parentheses is cut at
// the limit every reader keeps, before anything that deep is built.
parser::symbol_type yylex(reader_state& st) {
  Z3ModelLexer::token t = st.lexer(st.buf);
  using Z3ModelLexer::kind;
  switch (t.k) {
    case kind::EQUAL: return parser::make_EQUAL();
    case kind::OPEN_PAREN:
      if (++st.depth > InputLimits::max_nesting)
        throw Z3ModelParser::Parse_error("the model nests deeper than the limit of " +
                                         std::to_string(InputLimits::max_nesting) + " levels");
      return parser::make_OPEN_PAREN();
    case kind::CLOSE_PAREN:
      --st.depth;
      return parser::make_CLOSE_PAREN();
    case kind::DOUBLE_SEMICOLON: return parser::make_DOUBLE_SEMICOLON();
    case kind::UNDERSCORE: return parser::make_UNDERSCORE();
    case kind::MODEL: return parser::make_MODEL();
    case kind::DECLARE_FUN: return parser::make_DECLARE_FUN();
    case kind::DEFINE_FUN: return parser::make_DEFINE_FUN();
    case kind::ARRAY: return parser::make_ARRAY();
    case kind::AS_ARRAY: return parser::make_AS_ARRAY();
    case kind::AS: return parser::make_AS();
    case kind::CONST: return parser::make_CONST();
    case kind::STORE: return parser::make_STORE();
    case kind::FORALL: return parser::make_FORALL();
    case kind::OR: return parser::make_OR();
    case kind::AND: return parser::make_AND();
    case kind::ITE: return parser::make_ITE();
    case kind::LET: return parser::make_LET();
    case kind::NO_THREAD: return parser::make_NO_THREAD();
    case kind::ERROR: return parser::make_ERROR();
    case kind::EOL: return parser::make_EOL();
    case kind::END_OF_INPUT: return parser::make_END_OF_INPUT();
    case kind::IDENT: return parser::make_IDENT(std::move(t.text));
    case kind::NUMBER: return parser::make_NUMBER(std::move(t.text));
    case kind::TID_ELEM: return parser::make_TID_ELEM(std::move(t.text));
    case kind::ADDR_ELEM: return parser::make_ADDR_ELEM(std::move(t.text));
    case kind::ELEM_ELEM: return parser::make_ELEM_ELEM(std::move(t.text));
    case kind::BOOL: return parser::make_BOOL(std::move(t.text));
    case kind::ARRAY_ID: return parser::make_ARRAY_ID(std::move(t.text));
    case kind::MINUS: return parser::make_MINUS();
  }
  return parser::make_END_OF_INPUT();
}

namespace {

namespace GM = GenericModel;

const GM::params wildcard{std::nullopt};

const term_ptr& array_body(const reader_state& st, const std::string& n) {
  auto it = st.array_bodies.find(n);
  if (it == st.array_bodies.end()) throw Z3ModelParser::Parse_error("no definition of k!" + n);
  return it->second;
}

const z3_term& abs_to_value(const reader_state& st, const z3_arg& a) {
  return a.term ? *a.term : *array_body(st, a.array);
}

std::string value_to_vals(const z3_term& t) {
  return t.k == z3_term::kind::Simple ? t.text : "IMPOSSIBLE TO REPRESENT =(";
}

GM::value convert(const reader_state& st, const z3_term& t) {
  switch (t.k) {
    case z3_term::kind::Simple:
      return GM::value{GM::Single{t.text}};
    case z3_term::kind::App: {
      GM::Record r{t.text, {}};
      for (std::size_t i = 0; i < t.args.size(); ++i)
        r.fields.emplace_back(std::to_string(i), value_to_vals(abs_to_value(st, t.args[i])));
      return GM::value{std::move(r)};
    }
    case z3_term::kind::FunMap:
      throw Z3ModelParser::Not_implemented("conversion over function maps");
    case z3_term::kind::Store:
      break;
  }
  throw Z3ModelParser::Not_implemented("conversion over array store");
}

// Flattens nested function maps into `table`, keyed by the argument lists
// joined from the outside in. `open` holds the "k!" functions being
// flattened, so that one reached again through itself ends the read in
// place of recursing for ever.
void build_fun(const reader_state& st, fun_map& table, const GM::params& prefix, const z3_arg& a,
               std::set<std::string>& open) {
  if (!a.term) {
    if (!open.insert(a.array).second)
      throw Z3ModelParser::Parse_error("k!" + a.array + " is defined through itself");
    build_fun(st, table, prefix, term_arg(array_body(st, a.array)), open);
    open.erase(a.array);
    return;
  }
  const z3_term& t = *a.term;
  switch (t.k) {
    case z3_term::kind::FunMap:
      for (const auto& [key, inner] : t.map) {
        GM::params joined = prefix;
        joined.insert(joined.end(), key.begin(), key.end());
        build_fun(st, table, joined, inner, open);
      }
      return;
    // A "k!" function whose body is no map has one value for every
    // argument list.
    case z3_term::kind::Simple:
    case z3_term::kind::App:
      table.insert_or_assign(prefix.empty() ? wildcard : prefix, a);
      return;
    case z3_term::kind::Store:
      table.insert_or_assign(prefix.empty() ? wildcard : prefix, t.args.front());
      return;
  }
}

fun_map build_fun_from(const reader_state& st, const std::string& n) {
  fun_map table;
  std::set<std::string> open;
  build_fun(st, table, {}, z3_arg{nullptr, n}, open);
  return table;
}

void decl_entries(reader_state& st, const std::string& name, const fun_map& table) {
  for (const auto& [key, a] : table) GM::decl_fun(st.model, name, key, convert(st, abs_to_value(st, a)));
}

// The entries of an array or function value. A store lays its own entry
// over those of its base, which may itself be a store.
void define_entries(reader_state& st, const std::string& name, const z3_arg& a) {
  if (!a.term) return decl_entries(st, name, build_fun_from(st, a.array));
  const z3_term& t = *a.term;
  switch (t.k) {
    case z3_term::kind::FunMap:
      return decl_entries(st, name, t.map);
    case z3_term::kind::Store:
      define_entries(st, name, t.args.front());
      return GM::decl_fun(st.model, name, GM::params{t.text}, convert(st, *t.value));
    case z3_term::kind::Simple:
    case z3_term::kind::App:
      return GM::decl_fun(st.model, name, wildcard, convert(st, t));
  }
}

void define(reader_state& st, const std::string& name, const term_ptr& t) {
  if (t->k == z3_term::kind::Simple || t->k == z3_term::kind::App)
    return GM::decl_const(st.model, name, convert(st, *t));
  define_entries(st, name, term_arg(t));
}

}  // namespace

void fill_model(reader_state& st) {
  // An array that cannot be resolved is left out; what it declared stays.
  for (const auto& [name, n] : st.pending_arrays) {
    try {
      define_entries(st, name, z3_arg{nullptr, n});
    } catch (const Z3ModelParser::Not_implemented&) {
    } catch (const Z3ModelParser::Parse_error&) {
    }
  }
  for (const auto& [name, t] : st.pending_defs) define(st, name, t);
}

}  // namespace z3_model_grammar

namespace Z3ModelParser {

GenericModel::model generic_model(lexer_fn lexer, Z3ModelLexer::lexbuf& buf) {
  z3_model_grammar::reader_state st{lexer, buf, GenericModel::new_model(), {}, {}, {}, 0};
  z3_model_grammar::parser p(st);
  if (p.parse() != 0) throw Parse_error("syntax error at `" + Global::get_last() + "'");
  return GenericModel::copy_model(st.model);
}

}  // namespace Z3ModelParser

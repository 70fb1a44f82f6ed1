// Grammar of formula and diagram files. Each entry hands the parser a first
// token that names the kind of text; everything else comes from the lexer.
//
// The logical operators bind in the reverse of the common order: "=" between
// formulas (equivalence) loosest, then conjunction, disjunction and
// implication; negation binds tighter than all of them. A comparison is not
// an operator: a literal is one comparison between two terms, closed before
// any logical operator. This is the file format and is kept as it is.
//
// "(" opens a formula or a term; which one is decided by what follows the
// matching ")" (an operator between terms, or the end of a literal), so
// neither reading needs a conflict. The grammar has no conflict that the
// precedences below do not resolve, and bison is told to expect none. The
// comparisons ("=" between terms among them) need a precedence in one place
// only: a list of formulas
// written one after the other without separators (the supporting formulas
// of a diagram). There, after x < y, a "-" could continue the term (y - z)
// or start the next formula (- z < w); the comparisons bind looser than the
// term operators, so the term goes on, and x < y - z < w fails at its second
// comparison.

%require "3.8"
%language "c++"
%define api.namespace {expr_grammar}
%define api.parser.class {parser}
%define api.value.type variant
%define api.token.constructor
%define parse.error simple
%locations
%define api.location.type {expr_grammar::nesting}
%expect 0

%code requires {
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formula/expression.hpp"
#include "program/system.hpp"
#include "support/input_limits.hpp"
#include "support/reader_kit.hpp"
#include "vcgen/diagram.hpp"
#include "vcgen/expr_lexer.hpp"
#include "vcgen/exprparser.hpp"

namespace expr_grammar {
// What the parser tracks of every symbol in place of a position.
using nesting = ReaderKit::TreeDepth;
enum class entry { Invariant, VdFormula, Formula, Diagram, ParamDiagram };
struct reader_state {
  Exprparser::lexer_fn lexer;
  Exprlexer::lexbuf& buf;
  entry start;
  bool start_sent = false;
  bool at_end = false;  // the last token read is the end of the input
  std::optional<Exprparser::invariant_result> inv;
  std::optional<Expression::formula> form;
  std::optional<Diagrams::vd> vd;
  std::optional<std::pair<Diagrams::pvd, std::vector<Expression::tid>>> pvd;
  InputLimits::NestingGauge nesting{};  // of the tokens read so far
};
using opt_tid = std::optional<Expression::tid>;
// The parser's values must have a default; terms have none, so they are
// held in optionals that every rule fills.
template <class T>
using opt = std::optional<T>;
using opt_text = std::optional<std::string>;
}  // namespace expr_grammar
}

%code {
#include <algorithm>

#include "formula/global.hpp"
#include "support/input_limits.hpp"
#include "support/job_run.hpp"
#include "support/std_errors.hpp"
#include "support/strprintf.hpp"
#include "vcgen/exprsymtable.hpp"

namespace expr_grammar {
parser::symbol_type yylex(reader_state& st);

// depth + 1, or the limit's error naming the file and line.
int one_deeper(const reader_state& st, int depth) {
  return ReaderKit::formula_one_deeper(depth, st.buf.name(), st.buf.line());
}
}  // namespace expr_grammar

// Every rule of two or more symbols builds a node (or a parenthesis level)
// one deeper than its deepest part; a rule of one symbol passes its part on.
// The lists override this and nest no deeper than their elements.
#define YYLLOC_DEFAULT(Current, Rhs, N)                                    \
  ((Current).depth = (N) > 1 ? expr_grammar::one_deeper(st, ReaderKit::deepest_part(Rhs, N)) \
                             : ReaderKit::deepest_part(Rhs, N))
#define FLAT(r, a, b) ((r).depth = std::max((a).depth, (b).depth))

namespace {

namespace E = Expression;
namespace EP = Exprparser;
using S = E::sort;

std::string ts(const E::term& t) { return E::term_to_str(t); }

// The expression texts of the typing messages, made only when one is
// reported.
EP::text_fn text1(const char* fmt, const E::term& a) {
  return [fmt, a] { return strprintf(fmt, ts(a).c_str()); };
}
EP::text_fn text2(const char* fmt, const E::term& a, const E::term& b) {
  return [fmt, a, b] { return strprintf(fmt, ts(a).c_str(), ts(b).c_str()); };
}
EP::text_fn text3(const char* fmt, const E::term& a, const E::term& b, const E::term& c) {
  return [fmt, a, b, c] { return strprintf(fmt, ts(a).c_str(), ts(b).c_str(), ts(c).c_str()); };
}
EP::text_fn text4(const char* fmt, const E::term& a, const E::term& b, const E::term& c,
                  const E::term& d) {
  return [fmt, a, b, c, d] {
    return strprintf(fmt, ts(a).c_str(), ts(b).c_str(), ts(c).c_str(), ts(d).c_str());
  };
}

E::formula atom_formula(E::atom a) { return E::formula{E::Literal{E::literal{E::Atom{std::move(a)}}}}; }

// The operands converted left to right (the first wrong one is reported),
// then the node built from them.
template <class Node, class C1, class C2>
Node binary(C1 c1, S s1, C2 c2, S s2, const E::term& a, const E::term& b, const EP::text_fn& text) {
  auto x = EP::parser_check_type(c1, a, s1, text);
  auto y = EP::parser_check_type(c2, b, s2, text);
  return Node{std::move(x), std::move(y)};
}
template <class Node, class C1, class C2, class C3>
Node ternary(C1 c1, S s1, C2 c2, S s2, C3 c3, S s3, const E::term& a, const E::term& b,
             const E::term& c, const EP::text_fn& text) {
  auto x = EP::parser_check_type(c1, a, s1, text);
  auto y = EP::parser_check_type(c2, b, s2, text);
  auto z = EP::parser_check_type(c3, c, s3, text);
  return Node{std::move(x), std::move(y), std::move(z)};
}

// Both sides of an equality or a disequality have one sort.
E::eq sides(const E::term& a, const E::term& b, const char* fmt) {
  EP::parser_check_compatibility(a, b, text2(fmt, a, b));
  return E::eq{EP::inject_sort(a), EP::inject_sort(b)};
}

E::term plain_variable(const Exprparser::ident& id) {
  return EP::inject_sort(E::term{E::VarT{E::variable{EP::get_name(id), S::Unknown, false,
                                                     std::nullopt, std::nullopt,
                                                     E::kind::Normal}}});
}

E::term procedure_variable(const Exprparser::ident& proc, const Exprparser::ident& var,
                           const E::tid& th) {
  const std::string& p = EP::get_name(proc);
  const std::string& v = EP::get_name(var);
  EP::check_is_procedure(p);
  EP::check_var_belongs_to_procedure(v, p);
  const System::system& sys = Exprsymtable::system();
  const System::var_table& inputs = System::get_input_by_name(sys, p);
  const E::kind k = System::mem_var(inputs, v)
                        ? System::find_var_kind(inputs, v)
                        : System::find_var_kind(System::get_local_by_name(sys, p), v);
  return EP::inject_sort(E::term{E::VarT{E::variable{v, S::Unknown, false, th, p, k}}});
}

// The program-counter atoms of every position the label marks. A label the
// program does not have is an error: read as an empty disjunction it would
// silently make the formula false.
E::formula label_formula(const Exprparser::ident& label, const expr_grammar::opt_tid& th) {
  const std::vector<int> positions =
      System::get_lable_pos(System::get_labels(Exprsymtable::system()), EP::get_name(label));
  if (positions.empty()) {
    throw Global::ParserError(strprintf("Error at line %i:\nLabel \"%s\" is not a label of the program.",
                                        EP::get_line(label), EP::get_name(label).c_str()));
  }
  std::vector<E::formula> pcs;
  pcs.reserve(positions.size());
  for (int pos : positions) pcs.push_back(E::pc_form(pos, th, false));
  return E::disj_list(pcs);
}

// The number of the next box.
int next_box_number() {
  return ++EP::state().boxes;
}

// A node range low-high. Its nodes are enumerated into the ranking table,
// so a range of more nodes than any diagram text can declare is refused.
Exprparser::node_range node_interval(const expr_grammar::reader_state& st, int low, int high) {
  if (static_cast<long long>(high) - low >= InputLimits::max_nesting) {
    throw Sys::Failure(strprintf("%s: line %d: the node range %d-%d spans more than %d nodes",
                                 st.buf.name().c_str(), st.buf.line(), low, high,
                                 InputLimits::max_nesting));
  }
  return {Exprparser::node_range::kind::NodeInterval, low, high};
}

// The entries' result: a copy of the parameter table, which is then emptied.
Exprparser::invariant_result take_invariant(expr_grammar::opt_text tag, E::formula f) {
  System::var_table copy = System::copy_var_table(EP::param_table());
  System::clear_table(EP::param_table());
  return {std::move(copy), std::move(tag), std::move(f)};
}

}  // namespace
}

%parse-param {reader_state& st}
%lex-param {reader_state& st}

%token START_INVARIANT START_VD_FORMULA START_FORMULA START_DIAGRAM START_PARAM_DIAGRAM
%token END_OF_INPUT 0
%token DIAGRAM SUPPORT THREADS BOXES NODES INITIAL_KW EDGES ACCEPTANCE WITH DEFAULT
%token EDGE_ARROW LARGE_EDGE_ARROW BEGIN_KW END ERROR MKCELL DATA NEXT LOCKID LOCK UNLOCK
%token MEMORY_READ DOT COMMA NULL_ADDR UPDATE EPSILON EMPTYSET UNION INTR SETDIFF
%token EMPTYSETTH UNIONTH INTRTH SETDIFFTH SINGLETH EMPTYSETINT UNIONINT INTRINT SETDIFFINT
%token SINGLEINT PATH2SET ADDR2SET GETP FIRSTLOCKED APPEND REACH IN SUBSETEQ INTH SUBSETEQTH
%token ININT SUBSETEQINT SETINTMIN SETINTMAX THREAD OPEN_BRACKET CLOSE_BRACKET OPEN_SET
%token CLOSE_SET OPEN_PAREN CLOSE_PAREN VERTICAL_BAR COLON DOUBLECOLON SEMICOLON EQUALS
%token NOT_EQUALS ASSIGN LOGICAL_AND LOGICAL_OR LOGICAL_NOT LOGICAL_THEN LOGICAL_IFF
%token LOGICAL_TRUE LOGICAL_FALSE INVARIANT FORMULA PARAM AT UNDERSCORE SHARP
%token MATH_PLUS MATH_MINUS MATH_MULT MATH_DIV MATH_LESS MATH_GREATER MATH_LESS_EQ
%token MATH_GREATER_EQ
%token <Exprparser::ident> IDENT
%token <int> NUMBER

%type <Exprparser::invariant_result> invariant vd_formula
%type <Expression::formula> formula literal
%type <Expression::formula> equality disequality
%type <Expression::tid> thread_param
%type <opt<Expression::term>> term variable
%type <opt<Expression::set>> set
%type <opt<Expression::elem>> elem
%type <opt<Expression::tid>> tid
%type <opt<Expression::addr>> addr
%type <opt<Expression::cell>> cell
%type <opt<Expression::setth>> setth
%type <opt<Expression::setint>> setint
%type <opt<Expression::path>> path
%type <opt<Expression::mem>> mem
%type <opt<Expression::integer>> integer
%type <opt<Expression::tid>> opt_thread
%type <opt_text> opt_tag
%type <Diagrams::vd> diagram
%type <std::pair<Diagrams::pvd, std::vector<Expression::tid>>> param_diagram
%type <std::vector<Expression::formula>> support_section formula_list
%type <std::vector<Diagrams::node>> nodes_section node_list
%type <Diagrams::node> node_decl
%type <int> node_ref
%type <std::vector<int>> initial_section number_list
%type <std::vector<Diagrams::pvd_box>> boxes_section box_list
%type <Diagrams::pvd_box> box
%type <std::vector<Diagrams::edge>> edges_section edge_list
%type <Diagrams::edge> edge_decl
%type <std::vector<Diagrams::trans>> transition_list transitions
%type <Diagrams::trans> transition
%type <std::vector<Diagrams::acceptance_pair>> acceptance_section acceptance_list
%type <Diagrams::acceptance_pair> acceptance_decl
%type <std::vector<Diagrams::edge_key>> edge_ref_list edge_refs
%type <Diagrams::edge_key> edge_ref
%type <std::vector<Exprparser::ranking_entry>> ranking_list
%type <opt<Exprparser::ranking_entry>> ranking_entry
%type <std::vector<Exprparser::node_range>> ranking_domain node_range_list
%type <Exprparser::node_range> node_range

// Loosest first. EQUALS is the equivalence between formulas; between terms
// it makes an equality, which is closed (like every comparison) before the
// term operators of the rows below can extend it.
%nonassoc EQUALS
%right LOGICAL_AND
%right LOGICAL_OR
%right LOGICAL_THEN
%precedence LOGICAL_NOT
%precedence NOT_EQUALS MATH_LESS MATH_GREATER MATH_LESS_EQ MATH_GREATER_EQ
%precedence IN SUBSETEQ INTH SUBSETEQTH ININT SUBSETEQINT
%left UNION INTR SETDIFF
%left UNIONTH INTRTH SETDIFFTH
%left UNIONINT INTRINT SETDIFFINT
%left MATH_PLUS MATH_MINUS
%left MATH_MULT MATH_DIV
%precedence UMINUS
%precedence DOT

%start start

%%

start:
    START_INVARIANT invariant    { st.inv = std::move($2); }
  | START_VD_FORMULA vd_formula  { st.inv = std::move($2); }
  | START_FORMULA formula        { st.form = std::move($2); }
  | START_DIAGRAM diagram        { st.vd = std::move($2); }
  | START_PARAM_DIAGRAM param_diagram  { st.pvd = std::move($2); }
  ;

/* Diagrams. Every list is written left-recursive: the same language, items
   in text order, and a parser stack that does not grow with the length of
   the list. */

diagram:
    diagram_keyword COLON IDENT THREADS COLON NUMBER nodes_section initial_section edges_section
    acceptance_section {
      $$ = Diagrams::new_diagram(EP::get_name($3), $6, $7, $8, $9, $10);
    }
  ;

param_diagram:
    diagram_keyword COLON IDENT support_section nodes_section initial_section boxes_section
    edges_section acceptance_section {
      $$ = Diagrams::new_param_diagram(EP::get_name($3), $4, $5, $6, $7, $8, $9);
    }
  ;

diagram_keyword:
    DIAGRAM
  ;

support_section:
    %empty                     { }
  | SUPPORT COLON formula_list { $$ = std::move($3); }
  ;

formula_list:
    %empty                { }
  | formula_list formula  {
      $$ = std::move($1);
      $$.push_back(std::move($2));
      FLAT(@$, @1, @2);
    }
  ;

nodes_section:
    NODES COLON node_list  { $$ = std::move($3); FLAT(@$, @3, @3); }
  ;

node_list:
    %empty               { }
  | node_list node_decl  {
      $$ = std::move($1);
      $$.push_back(std::move($2));
      FLAT(@$, @1, @2);
    }
  ;

node_decl:
    node_ref COLON OPEN_SET formula CLOSE_SET  { $$ = Diagrams::new_node($1, $4); }
  ;

node_ref:
    OPEN_BRACKET NUMBER CLOSE_BRACKET  { $$ = Diagrams::new_node_id($2); @$.depth = 0; }
  ;

initial_section:
    INITIAL_KW COLON OPEN_SET number_list CLOSE_SET  { $$ = std::move($4); @$.depth = 0; }
  ;

number_list:
    NUMBER                    { $$.push_back($1); }
  | number_list COMMA NUMBER  { $$ = std::move($1); $$.push_back($3); @$.depth = 0; }
  ;

boxes_section:
    BOXES COLON box_list  { $$ = std::move($3); @$.depth = 0; }
  ;

box_list:
    %empty        { }
  | box_list box  { $$ = std::move($1); $$.push_back(std::move($2)); @$.depth = 0; }
  ;

box:
    OPEN_SET number_list CLOSE_SET COLON IDENT {
      $$ = Diagrams::new_box(next_box_number(), $2, E::build_var_tid(EP::get_name($5)));
      @$.depth = 0;
    }
  ;

edges_section:
    EDGES COLON edge_list  { $$ = std::move($3); @$.depth = 0; }
  ;

edge_list:
    %empty               { }
  | edge_list edge_decl  { $$ = std::move($1); $$.push_back(std::move($2)); @$.depth = 0; }
  ;

edge_decl:
    node_ref LOGICAL_THEN node_ref COLON OPEN_SET transition_list CLOSE_SET {
      $$ = Diagrams::new_edge($1, $3, Diagrams::new_edge_info(Diagrams::edge_type::EdgeArrow, $6));
      @$.depth = 0;
    }
  | node_ref LARGE_EDGE_ARROW node_ref COLON OPEN_SET transition_list CLOSE_SET {
      $$ = Diagrams::new_edge($1, $3,
                              Diagrams::new_edge_info(Diagrams::edge_type::LargeEdgeArrow, $6));
      @$.depth = 0;
    }
  ;

transition_list:
    %empty       { }
  | transitions  { $$ = std::move($1); }
  ;

transitions:
    transition                    { $$.push_back(std::move($1)); }
  | transitions COMMA transition  {
      $$ = std::move($1);
      $$.push_back(std::move($3));
      @$.depth = 0;
    }
  ;

transition:
    NUMBER opt_thread  { $$ = Diagrams::new_trans($1, $2); @$.depth = 0; }
  ;

acceptance_section:
    ACCEPTANCE COLON acceptance_list  { $$ = std::move($3); FLAT(@$, @3, @3); }
  ;

acceptance_list:
    %empty                           { }
  | acceptance_list acceptance_decl  {
      $$ = std::move($1);
      $$.push_back(std::move($2));
      FLAT(@$, @1, @2);
    }
  ;

acceptance_decl:
    OPEN_SET edge_ref_list CLOSE_SET COLON OPEN_SET edge_ref_list CLOSE_SET WITH BEGIN_KW
    ranking_list END {
      Diagrams::ranking_table delta;
      EP::check_and_add_delta(delta, $10);
      $$ = Diagrams::new_acceptance_pair($2, $6, delta);
      FLAT(@$, @10, @10);
    }
  ;

edge_ref_list:
    %empty     { }
  | edge_refs  { $$ = std::move($1); }
  ;

edge_refs:
    edge_ref                  { $$.push_back($1); }
  | edge_refs COMMA edge_ref  { $$ = std::move($1); $$.push_back($3); @$.depth = 0; }
  ;

edge_ref:
    node_ref LOGICAL_THEN node_ref  { $$ = Diagrams::edge_key($1, $3); @$.depth = 0; }
  ;

ranking_list:
    ranking_entry                { $$.push_back(std::move(*$1)); }
  | ranking_list ranking_entry   {
      $$ = std::move($1);
      $$.push_back(std::move(*$2));
      FLAT(@$, @1, @2);
    }
  ;

ranking_entry:
    ranking_domain COLON term  { $$ = EP::ranking_entry{std::move($1), std::move(*$3)}; }
  ;

ranking_domain:
    node_range_list  { $$ = std::move($1); }
  | DEFAULT          { $$.push_back({EP::node_range::kind::DefaultNode, 0, 0}); }
  ;

node_range_list:
    node_range                        { $$.push_back($1); }
  | node_range_list COMMA node_range  { $$ = std::move($1); $$.push_back($3); @$.depth = 0; }
  ;

node_range:
    NUMBER                    { $$ = {EP::node_range::kind::SingleNode, $1, 0}; }
  | NUMBER MATH_MINUS NUMBER  { $$ = node_interval(st, $1, $3); @$.depth = 0; }
  ;

invariant:
    param_keyword COLON param_decls INVARIANT opt_tag COLON formula {
      $$ = take_invariant(std::move($5), std::move($7));
    }
  ;

vd_formula:
    param_keyword COLON param_decls FORMULA opt_tag COLON formula {
      $$ = take_invariant(std::move($5), std::move($7));
    }
  ;

param_keyword:
    PARAM
  ;

/* Left-recursive: the same language, and a parser stack that does not grow
   with the number of declarations. */
param_decls:
    %empty
  | param_decls param_decl  { FLAT(@$, @1, @2); }
  ;

param_decl:
    IDENT IDENT {
      EP::decl_inv_var(EP::get_name($2), EP::check_and_get_sort(EP::get_name($1)), std::nullopt);
      @$.depth = 0;
    }
  ;

opt_tag:
    %empty                              { $$ = std::nullopt; }
  | OPEN_BRACKET IDENT CLOSE_BRACKET    { $$ = EP::get_name($2); @$.depth = 0; }
  ;

formula:
    OPEN_PAREN formula CLOSE_PAREN        { $$ = std::move($2); }
  | literal                               { $$ = std::move($1); }
  | LOGICAL_TRUE                          { $$ = E::formula{E::True{}}; }
  | LOGICAL_FALSE                         { $$ = E::formula{E::False{}}; }
  | LOGICAL_NOT formula                   { $$ = E::formula{E::Not{std::move($2)}}; }
  | formula LOGICAL_AND formula           { $$ = E::formula{E::And{std::move($1), std::move($3)}}; }
  | formula LOGICAL_OR formula            { $$ = E::formula{E::Or{std::move($1), std::move($3)}}; }
  | formula LOGICAL_THEN formula          { $$ = E::formula{E::Implies{std::move($1), std::move($3)}}; }
  | formula EQUALS formula                { $$ = E::formula{E::Iff{std::move($1), std::move($3)}}; }
  | AT NUMBER opt_thread DOT              { $$ = E::pc_form($2, $3, false); }
  | AT IDENT opt_thread DOT               { $$ = label_formula($2, $3); }
  ;

opt_thread:
    %empty        { $$ = std::nullopt; }
  | thread_param  { $$ = std::move($1); }
  ;

thread_param:
    OPEN_PAREN IDENT CLOSE_PAREN      { $$ = E::build_var_tid(EP::get_name($2)); }
  | OPEN_BRACKET NUMBER CLOSE_BRACKET { $$ = E::build_num_tid($2); }
  ;

literal:
    APPEND OPEN_PAREN term COMMA term COMMA term CLOSE_PAREN {
      $$ = atom_formula(E::atom{ternary<E::Append>(
          EP::check_type_path, S::Path, EP::check_type_path, S::Path, EP::check_type_path, S::Path,
          (*$3), (*$5), (*$7), text3("append(%s,%s,%s)", (*$3), (*$5), (*$7)))});
    }
  | REACH OPEN_PAREN term COMMA term COMMA term COMMA term CLOSE_PAREN {
      const EP::text_fn text = text4("reach(%s,%s,%s,%s)", (*$3), (*$5), (*$7), (*$9));
      auto m = EP::parser_check_type(EP::check_type_mem, (*$3), S::Mem, text);
      auto a = EP::parser_check_type(EP::check_type_addr, (*$5), S::Addr, text);
      auto b = EP::parser_check_type(EP::check_type_addr, (*$7), S::Addr, text);
      auto p = EP::parser_check_type(EP::check_type_path, (*$9), S::Path, text);
      $$ = atom_formula(E::atom{E::Reach{std::move(m), std::move(a), std::move(b), std::move(p)}});
    }
  | term IN term {
      $$ = atom_formula(E::atom{binary<E::In>(EP::check_type_addr, S::Addr, EP::check_type_set,
                                              S::Set, (*$1), (*$3), text2("%s in %s", (*$1), (*$3)))});
    }
  | term SUBSETEQ term {
      $$ = atom_formula(E::atom{binary<E::SubsetEq>(EP::check_type_set, S::Set, EP::check_type_set,
                                                    S::Set, (*$1), (*$3),
                                                    text2("%s subseteq %s", (*$1), (*$3)))});
    }
  | term INTH term {
      $$ = atom_formula(E::atom{binary<E::InTh>(EP::check_type_thid, S::Thid,
                                                EP::check_type_setth, S::SetTh, (*$1), (*$3),
                                                text2("%s inTh %s", (*$1), (*$3)))});
    }
  | term SUBSETEQTH term {
      $$ = atom_formula(E::atom{binary<E::SubsetEqTh>(EP::check_type_setth, S::SetTh,
                                                      EP::check_type_setth, S::SetTh, (*$1), (*$3),
                                                      text2("%s subseteqTh %s", (*$1), (*$3)))});
    }
  | term ININT term {
      $$ = atom_formula(E::atom{binary<E::InInt>(EP::check_type_int, S::Int,
                                                 EP::check_type_setint, S::SetInt, (*$1), (*$3),
                                                 text2("%s inInt %s", (*$1), (*$3)))});
    }
  | term SUBSETEQINT term {
      $$ = atom_formula(E::atom{binary<E::SubsetEqInt>(EP::check_type_setint, S::SetInt,
                                                       EP::check_type_setint, S::SetInt, (*$1), (*$3),
                                                       text2("%s subseteqInt %s", (*$1), (*$3)))});
    }
  | term MATH_LESS term {
      $$ = atom_formula(E::atom{binary<E::Less>(EP::check_type_int, S::Int, EP::check_type_int,
                                                S::Int, (*$1), (*$3), text2("%s < %s", (*$1), (*$3)))});
    }
  | term MATH_GREATER term {
      $$ = atom_formula(E::atom{binary<E::Greater>(EP::check_type_int, S::Int, EP::check_type_int,
                                                   S::Int, (*$1), (*$3), text2("%s > %s", (*$1), (*$3)))});
    }
  | term MATH_LESS_EQ term {
      $$ = atom_formula(E::atom{binary<E::LessEq>(EP::check_type_int, S::Int, EP::check_type_int,
                                                  S::Int, (*$1), (*$3), text2("%s <= %s", (*$1), (*$3)))});
    }
  | term MATH_GREATER_EQ term {
      $$ = atom_formula(E::atom{binary<E::GreaterEq>(EP::check_type_int, S::Int,
                                                     EP::check_type_int, S::Int, (*$1), (*$3),
                                                     text2("%s >= %s", (*$1), (*$3)))});
    }
  | equality     { $$ = std::move($1); }
  | disequality  { $$ = std::move($1); }
  ;

equality:
    term EQUALS term  {
      E::eq e = sides(*$1, *$3, "%s = %s");
      $$ = atom_formula(E::atom{E::Eq{std::move(e)}});
    }
  ;

disequality:
    term NOT_EQUALS term  {
      E::eq e = sides(*$1, *$3, "%s != %s");
      $$ = atom_formula(E::atom{E::InEq{E::diseq{std::move(e.left), std::move(e.right)}}});
    }
  ;

term:
    variable                      { $$ = std::move((*$1)); }
  | set                           { $$ = E::term{E::SetT{std::move((*$1))}}; }
  | elem                          { $$ = E::term{E::ElemT{std::move((*$1))}}; }
  | tid                           { $$ = E::term{E::TidT{std::move((*$1))}}; }
  | addr                          { $$ = E::term{E::AddrT{std::move((*$1))}}; }
  | cell                          { $$ = E::term{E::CellT{std::move((*$1))}}; }
  | setth                         { $$ = E::term{E::SetThT{std::move((*$1))}}; }
  | setint                        { $$ = E::term{E::SetIntT{std::move((*$1))}}; }
  | path                          { $$ = E::term{E::PathT{std::move((*$1))}}; }
  | mem                           { $$ = E::term{E::MemT{std::move((*$1))}}; }
  | integer                       { $$ = E::term{E::IntT{std::move((*$1))}}; }
  | OPEN_PAREN term CLOSE_PAREN   { $$ = std::move((*$2)); }
  ;

variable:
    IDENT                                   { $$ = plain_variable($1); }
  | IDENT DOUBLECOLON IDENT thread_param    { $$ = procedure_variable($1, $3, $4); }
  ;

set:
    EMPTYSET  { $$ = E::set{E::EmptySet{}}; }
  | OPEN_SET term CLOSE_SET {
      $$ = E::set{E::Singl{EP::parser_check_type(EP::check_type_addr, (*$2), S::Addr,
                                                 text1("{ %s }", (*$2)))}};
    }
  | term UNION term {
      $$ = E::set{binary<E::Union>(EP::check_type_set, S::Set, EP::check_type_set, S::Set, (*$1), (*$3),
                                   text2("%s Union %s", (*$1), (*$3)))};
    }
  | term INTR term {
      $$ = E::set{binary<E::Intr>(EP::check_type_set, S::Set, EP::check_type_set, S::Set, (*$1), (*$3),
                                  text2("%s Intr %s", (*$1), (*$3)))};
    }
  | term SETDIFF term {
      $$ = E::set{binary<E::SetDiff>(EP::check_type_set, S::Set, EP::check_type_set, S::Set, (*$1),
                                     (*$3), text2("%s SetDiff %s", (*$1), (*$3)))};
    }
  | PATH2SET OPEN_PAREN term CLOSE_PAREN {
      $$ = E::set{E::PathToSet{EP::parser_check_type(EP::check_type_path, (*$3), S::Path,
                                                     text1("path2set(%s)", (*$3)))}};
    }
  | ADDR2SET OPEN_PAREN term COMMA term CLOSE_PAREN {
      $$ = E::set{binary<E::AddrToSet>(EP::check_type_mem, S::Mem, EP::check_type_addr, S::Addr,
                                       (*$3), (*$5), text2("addr2set(%s,%s)", (*$3), (*$5)))};
    }
  ;

elem:
    term DOT DATA {
      $$ = E::elem{E::CellData{EP::parser_check_type(EP::check_type_cell, (*$1), S::Cell,
                                                     text1("%s.data", (*$1)))}};
    }
  ;

tid:
    term DOT LOCKID {
      $$ = E::tid{E::CellLockId{EP::parser_check_type(EP::check_type_cell, (*$1), S::Cell,
                                                      text1("%s.lockid", (*$1)))}};
    }
  | SHARP  { $$ = E::tid{E::NoThid{}}; }
  ;

addr:
    NULL_ADDR  { $$ = E::addr{E::Null{}}; }
  | term DOT NEXT {
      $$ = E::addr{E::Next{EP::parser_check_type(EP::check_type_cell, (*$1), S::Cell,
                                                 text1("%s.next", (*$1)))}};
    }
  | FIRSTLOCKED OPEN_PAREN term COMMA term CLOSE_PAREN {
      $$ = E::addr{binary<E::FirstLocked>(EP::check_type_mem, S::Mem, EP::check_type_path, S::Path,
                                          (*$3), (*$5), text2("firstlocked(%s,%s)", (*$3), (*$5)))};
    }
  ;

cell:
    ERROR  { $$ = E::cell{E::Error{}}; }
  | MKCELL OPEN_PAREN term COMMA term COMMA term CLOSE_PAREN {
      $$ = E::cell{ternary<E::MkCell>(EP::check_type_elem, S::Elem, EP::check_type_addr, S::Addr,
                                      EP::check_type_thid, S::Thid, (*$3), (*$5), (*$7),
                                      text3("mkcell(%s,%s,%s)", (*$3), (*$5), (*$7)))};
    }
  | term DOT LOCK {
      $$ = E::cell{E::CellLock{EP::parser_check_type(EP::check_type_cell, (*$1), S::Cell,
                                                     text1("%s.lock", (*$1)))}};
    }
  | term DOT UNLOCK {
      $$ = E::cell{E::CellUnlock{EP::parser_check_type(EP::check_type_cell, (*$1), S::Cell,
                                                       text1("%s.unlock", (*$1)))}};
    }
  | MEMORY_READ OPEN_PAREN term COMMA term CLOSE_PAREN {
      $$ = E::cell{binary<E::CellAt>(EP::check_type_mem, S::Mem, EP::check_type_addr, S::Addr, (*$3),
                                     (*$5), text2("%s [ %s ]", (*$3), (*$5)))};
    }
  ;

setth:
    EMPTYSETTH  { $$ = E::setth{E::EmptySetTh{}}; }
  | SINGLETH OPEN_PAREN term CLOSE_PAREN {
      $$ = E::setth{E::SinglTh{EP::parser_check_type(EP::check_type_thid, (*$3), S::Thid,
                                                     text1("SingleTh(%s)", (*$3)))}};
    }
  | term UNIONTH term {
      $$ = E::setth{binary<E::UnionTh>(EP::check_type_setth, S::SetTh, EP::check_type_setth,
                                       S::SetTh, (*$1), (*$3), text2("%s UnionTh %s", (*$1), (*$3)))};
    }
  | term INTRTH term {
      $$ = E::setth{binary<E::IntrTh>(EP::check_type_setth, S::SetTh, EP::check_type_setth,
                                      S::SetTh, (*$1), (*$3), text2("%s IntrTh %s", (*$1), (*$3)))};
    }
  | term SETDIFFTH term {
      $$ = E::setth{binary<E::SetDiffTh>(EP::check_type_setth, S::SetTh, EP::check_type_setth,
                                         S::SetTh, (*$1), (*$3), text2("%s SetDiffTh %s", (*$1), (*$3)))};
    }
  ;

setint:
    EMPTYSETINT  { $$ = E::setint{E::EmptySetInt{}}; }
  | SINGLEINT OPEN_PAREN term CLOSE_PAREN {
      $$ = E::setint{E::SinglInt{EP::parser_check_type(EP::check_type_int, (*$3), S::Int,
                                                       text1("SingleInt(%s)", (*$3)))}};
    }
  | term UNIONINT term {
      $$ = E::setint{binary<E::UnionInt>(EP::check_type_setint, S::SetInt, EP::check_type_setint,
                                         S::SetInt, (*$1), (*$3), text2("%s UnionInt %s", (*$1), (*$3)))};
    }
  | term INTRINT term {
      $$ = E::setint{binary<E::IntrInt>(EP::check_type_setint, S::SetInt, EP::check_type_setint,
                                        S::SetInt, (*$1), (*$3), text2("%s IntrInt %s", (*$1), (*$3)))};
    }
  | term SETDIFFINT term {
      $$ = E::setint{binary<E::SetDiffInt>(EP::check_type_setint, S::SetInt, EP::check_type_setint,
                                           S::SetInt, (*$1), (*$3), text2("%s SetDiffInt %s", (*$1), (*$3)))};
    }
  ;

path:
    EPSILON  { $$ = E::path{E::Epsilon{}}; }
  | OPEN_BRACKET term CLOSE_BRACKET {
      $$ = E::path{E::SimplePath{EP::parser_check_type(EP::check_type_addr, (*$2), S::Addr,
                                                       text1("[ %s ]", (*$2)))}};
    }
  | GETP OPEN_PAREN term COMMA term COMMA term CLOSE_PAREN {
      $$ = E::path{ternary<E::GetPath>(EP::check_type_mem, S::Mem, EP::check_type_addr, S::Addr,
                                       EP::check_type_addr, S::Addr, (*$3), (*$5), (*$7),
                                       text3("getp(%s,%s,%s)", (*$3), (*$5), (*$7)))};
    }
  ;

mem:
    UPDATE OPEN_PAREN term COMMA term COMMA term CLOSE_PAREN {
      $$ = E::mem{ternary<E::Update>(EP::check_type_mem, S::Mem, EP::check_type_addr, S::Addr,
                                     EP::check_type_cell, S::Cell, (*$3), (*$5), (*$7),
                                     text3("update(%s,%s,%s)", (*$3), (*$5), (*$7)))};
    }
  ;

integer:
    NUMBER  { $$ = E::integer{E::IntVal{$1}}; }
  | MATH_MINUS term %prec UMINUS {
      $$ = E::integer{E::IntNeg{EP::parser_check_type(EP::check_type_int, (*$2), S::Int,
                                                      text1("-%s", (*$2)))}};
    }
  | term MATH_PLUS term {
      $$ = E::integer{binary<E::IntAdd>(EP::check_type_int, S::Int, EP::check_type_int, S::Int, (*$1),
                                        (*$3), text2("%s+%s", (*$1), (*$3)))};
    }
  | term MATH_MINUS term {
      $$ = E::integer{binary<E::IntSub>(EP::check_type_int, S::Int, EP::check_type_int, S::Int, (*$1),
                                        (*$3), text2("%s-%s", (*$1), (*$3)))};
    }
  | term MATH_MULT term {
      $$ = E::integer{binary<E::IntMul>(EP::check_type_int, S::Int, EP::check_type_int, S::Int, (*$1),
                                        (*$3), text2("%s*%s", (*$1), (*$3)))};
    }
  | term MATH_DIV term {
      $$ = E::integer{binary<E::IntDiv>(EP::check_type_int, S::Int, EP::check_type_int, S::Int, (*$1),
                                        (*$3), text2("%s/%s", (*$1), (*$3)))};
    }
  | SETINTMIN OPEN_PAREN term CLOSE_PAREN {
      $$ = E::integer{E::IntSetMin{EP::parser_check_type(EP::check_type_setint, (*$3), S::SetInt,
                                                         text1("setIntMin(%s)", (*$3)))}};
    }
  | SETINTMAX OPEN_PAREN term CLOSE_PAREN {
      $$ = E::integer{E::IntSetMax{EP::parser_check_type(EP::check_type_setint, (*$3), S::SetInt,
                                                         text1("setIntMax(%s)", (*$3)))}};
    }
  ;

%%

namespace expr_grammar {

void parser::error(const location_type&, const std::string&) {}

// Counts the token into the nesting of what has been read, which refuses
// input nested too deeply before the parser has stacked all of it. Tokens
// not named here end the chains of operators.
void gauge(reader_state& st, Exprlexer::kind k) {
  using Exprlexer::kind;
  InputLimits::NestingGauge& g = st.nesting;
  switch (k) {
    case kind::OPEN_PAREN: g.open(); break;
    case kind::CLOSE_PAREN: g.close(); break;
    case kind::LOGICAL_NOT: g.prefix(); break;
    case kind::MATH_MINUS: g.minus(); break;
    case kind::LOGICAL_AND: g.chain_operator(0); break;
    case kind::LOGICAL_OR: g.chain_operator(1); break;
    case kind::LOGICAL_THEN: g.chain_operator(2); break;
    case kind::NOT_EQUALS:
    case kind::MATH_PLUS:
    case kind::MATH_MULT:
    case kind::MATH_DIV:
    case kind::MATH_LESS:
    case kind::MATH_GREATER:
    case kind::MATH_LESS_EQ:
    case kind::MATH_GREATER_EQ:
    case kind::UNION:
    case kind::INTR:
    case kind::SETDIFF:
    case kind::UNIONTH:
    case kind::INTRTH:
    case kind::SETDIFFTH:
    case kind::UNIONINT:
    case kind::INTRINT:
    case kind::SETDIFFINT:
    case kind::IN:
    case kind::SUBSETEQ:
    case kind::INTH:
    case kind::SUBSETEQTH:
    case kind::ININT:
    case kind::SUBSETEQINT:
    case kind::DOT: g.binary_operator(); break;
    case kind::IDENT:
    case kind::NUMBER:
    case kind::LOGICAL_TRUE:
    case kind::LOGICAL_FALSE: g.operand(); break;
    // "=" between formulas is looser than the chains, and ends them.
    case kind::EQUALS: g.other(); break;
    default: g.other(); break;
  }
  if (g.too_deep()) one_deeper(st, InputLimits::max_nesting);
}

parser::symbol_type yylex(reader_state& st) {
  const parser::location_type none{};
  if (!st.start_sent) {
    st.start_sent = true;
    switch (st.start) {
      case entry::Invariant: return parser::make_START_INVARIANT(none);
      case entry::VdFormula: return parser::make_START_VD_FORMULA(none);
      case entry::Formula: return parser::make_START_FORMULA(none);
      case entry::Diagram: return parser::make_START_DIAGRAM(none);
      case entry::ParamDiagram: return parser::make_START_PARAM_DIAGRAM(none);
    }
  }
  Exprlexer::token t = st.lexer(st.buf);
  st.at_end = t.k == Exprlexer::kind::END_OF_INPUT;
  gauge(st, t.k);
  using Exprlexer::kind;
  switch (t.k) {
#define VORN_EXPR_MAKE(name, text) \
  case kind::name:                 \
    return parser::make_##name(none);
    VORN_EXPR_FIXED_TOKENS(VORN_EXPR_MAKE)
#undef VORN_EXPR_MAKE
    case kind::IDENT: return parser::make_IDENT(Exprparser::ident{std::move(t.text), t.line}, none);
    case kind::NUMBER: return parser::make_NUMBER(t.value, none);
  }
  return parser::make_END_OF_INPUT(none);
}

}  // namespace expr_grammar

namespace Exprparser {

namespace {

// Runs the parser; a syntax error becomes Parse_error with the file, the
// line and the offending token. Whatever way the parse ends, the parameter
// table is left empty: declarations of a failed parse would otherwise be
// seen by the next one and stand in the way of declaring the same names.
// The actions walk what they build recursively, so the parse runs on the
// large stack whatever the caller's stack is.
void parse_here(expr_grammar::reader_state& st) {
  struct empty_params {
    ~empty_params() { System::clear_table(param_table()); }
  } guard;
  expr_grammar::parser p(st);
  if (p.parse() == 0) return;
  const std::string at = st.at_end ? "end of input" : "`" + Global::last_token + "'";
  throw Parse_error(
      strprintf("%s, line %d: syntax error at %s", st.buf.name().c_str(), st.buf.line(), at.c_str()));
}

void parse(expr_grammar::reader_state& st) {
  JobRun::with_large_stack([&] { parse_here(st); });
}

}  // namespace

invariant_result invariant(lexer_fn lexer, Exprlexer::lexbuf& buf) {
  expr_grammar::reader_state st{lexer, buf, expr_grammar::entry::Invariant, false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}};
  parse(st);
  return std::move(*st.inv);
}

invariant_result vd_formula(lexer_fn lexer, Exprlexer::lexbuf& buf) {
  expr_grammar::reader_state st{lexer, buf, expr_grammar::entry::VdFormula, false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}};
  parse(st);
  return std::move(*st.inv);
}

Diagrams::vd diagram(lexer_fn lexer, Exprlexer::lexbuf& buf) {
  expr_grammar::reader_state st{lexer, buf, expr_grammar::entry::Diagram, false, false,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}};
  parse(st);
  return std::move(*st.vd);
}

std::pair<Diagrams::pvd, std::vector<Expression::tid>> param_diagram(lexer_fn lexer,
                                                                     Exprlexer::lexbuf& buf) {
  expr_grammar::reader_state st{lexer, buf, expr_grammar::entry::ParamDiagram, false, false,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}};
  parse(st);
  return std::move(*st.pvd);
}

Expression::formula formula(lexer_fn lexer, Exprlexer::lexbuf& buf) {
  expr_grammar::reader_state st{lexer, buf, expr_grammar::entry::Formula, false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}};
  parse(st);
  return std::move(*st.form);
}

}  // namespace Exprparser

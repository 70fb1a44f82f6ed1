// The formula and diagram reader: its tokens, the readings of its grammar,
// the typing of names against a loaded program, its messages with their
// lines, the parameter table, and the diagrams it hands to the builders.
#include "vcgen/exprparser.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "formula/global.hpp"
#include "program/stmparser.hpp"
#include "support/input_limits.hpp"
#include "support/job_run.hpp"
#include "support/reset_state.hpp"
#include "support/std_errors.hpp"
#include "vcgen/exprsymtable.hpp"

namespace {

namespace E = Expression;
namespace EP = Exprparser;
using Exprlexer::kind;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Globals of most sorts, a procedure whose local x has another sort than the
// global x, and a label over two positions.
const char* const program_text = R"(
global
  int x
  int y
  bool b
  addr a
  addrSet s
  cell c
  tid t
  intSet is
  tidSet ts
procedure main (n:int)
  int i
  tid x
begin
  :crit[
  i := 1;
  i := 2;
  :crit]
  skip;
end
)";

// The reset comes first so that nothing from an earlier test survives into this one. The parsed
// system is then installed in Exprsymtable, where the reader looks up names.
void load(const std::string& text) {
  vorn_test::reset_all_state();
  Stmlexer::lexbuf buf(text);
  Exprsymtable::load_system(Stmparser::program(buf).first);
}

// Reads until the end token, which is kept as the last element, so the result is never empty.
// Lexer errors pass straight to the caller. The line count is global and must be reset before each
// new text.
std::vector<Exprlexer::token> tokens(const std::string& text) {
  Global::reset_linenum();
  Exprlexer::lexbuf buf(text, "test.form");
  std::vector<Exprlexer::token> out;
  for (;;) {
    out.push_back(Exprlexer::norm(buf));
    if (out.back().k == kind::END_OF_INPUT) return out;
  }
}

std::vector<kind> kinds(const std::string& text) {
  std::vector<kind> out;
  for (const auto& t : tokens(text)) out.push_back(t.k);
  // Drops the end token, so the expected lists name only what was written.
  out.pop_back();
  return out;
}

// The buffer name appears in error messages, which some tests compare. The same pattern serves
// inv, closed and param, each with its own entry point into the grammar.
E::formula form(const std::string& text) {
  Global::reset_linenum();
  Exprlexer::lexbuf buf(text, "test.form");
  return EP::formula(Exprlexer::norm, buf);
}

// The result has three parts: the declared parameters, an optional tag and the formula.
EP::invariant_result inv(const std::string& text) {
  Global::reset_linenum();
  Exprlexer::lexbuf buf(text, "test.inv");
  return EP::invariant(Exprlexer::norm, buf);
}

Diagrams::vd closed(const std::string& text) {
  Global::reset_linenum();
  Exprlexer::lexbuf buf(text, "test.vd");
  return EP::diagram(Exprlexer::norm, buf);
}

// Returns the diagram together with a list of thread identifiers; the tests here look only at the
// diagram.
std::pair<Diagrams::pvd, std::vector<E::tid>> param(const std::string& text) {
  Global::reset_linenum();
  Exprlexer::lexbuf buf(text, "test.pvd");
  return EP::param_diagram(Exprlexer::norm, buf);
}

// The message of the Global::ParserError that reading the formula raises.
std::string parser_error(const std::string& text) {
  // Only typing errors of this kind are turned into text. A syntax error is another exception and
  // escapes, so it fails the calling test instead of being mistaken for a message.
  try {
    form(text);
  } catch (const Global::ParserError& e) {
    return e.arg();
  }
  return "(no error)";
}

// Builds a variable with neither a thread nor a procedure, which is how a global or an undeclared
// name is expected to be read. ProcedureVariables spells out the form that has both.
E::variable var(const std::string& id, E::sort s) {
  return E::variable{id, s, false, std::nullopt, std::nullopt, E::kind::Normal};
}
E::integer ivar(const std::string& id) {
  return E::integer{E::VarInt{var(id, E::sort::Int)}};
}
E::formula atom(E::atom a) {
  return E::formula{E::Literal{E::literal{E::Atom{std::move(a)}}}};
}

class Reader : public testing::Test {
 protected:
  // Loading the program anew for every test resets the global state, so declarations and the
  // installed system do not carry over.
  void SetUp() override { load(program_text); }
};

// ---------------------------------------------------------------------------
// Tokens

TEST(ExprLexer, LongestMatchAndWholeWords) {
  // There is no "<-" token, so it splits into less and minus, while "<->" is taken whole. Keywords
  // match only entire words and exact case: "Supports", "andx" and "True" are plain names. Primes
  // belong to the name, and "12ab" splits where the digits end.
  const struct {
    const char* text;
    std::vector<kind> expected;
  } cases[] = {
      {"->", {kind::LOGICAL_THEN}},
      {"=>", {kind::LARGE_EDGE_ARROW}},
      {"<->", {kind::LOGICAL_IFF}},
      {"<-", {kind::MATH_LESS, kind::MATH_MINUS}},
      {"firstlocked fistlocked", {kind::FIRSTLOCKED, kind::IDENT}},
      {"Support Supports andx and True or",
       {kind::SUPPORT, kind::IDENT, kind::IDENT, kind::LOGICAL_AND, kind::IDENT, kind::LOGICAL_OR}},
      {"x' x''", {kind::IDENT, kind::IDENT}},
      {"//", {kind::MATH_DIV, kind::MATH_DIV}},
      {"12ab", {kind::NUMBER, kind::IDENT}},
      {"_ @ # :: := : ; |",
       {kind::UNDERSCORE, kind::AT, kind::SHARP, kind::DOUBLECOLON, kind::ASSIGN, kind::COLON,
        kind::SEMICOLON, kind::VERTICAL_BAR}},
      {"begin Initial null Th", {kind::BEGIN_KW, kind::INITIAL_KW, kind::NULL_ADDR, kind::THREAD}},
      {"/\\ \\/", {kind::LOGICAL_AND, kind::LOGICAL_OR}},
  };
  for (const auto& c : cases) EXPECT_EQ(kinds(c.text), c.expected) << c.text;
}

TEST(ExprLexer, LastTokenTexts) {
  // tokens reads to the end of input, so the text left in the global is that of the end token. The
  // second half stops after one token to see the text that token leaves.
  tokens("firstlocked");
  EXPECT_EQ(Global::last_token, "EOF");
  Global::reset_linenum();
  Exprlexer::lexbuf buf("firstlocked ", "t");
  Exprlexer::norm(buf);
  EXPECT_EQ(Global::last_token, "fistlocked");
}

TEST(ExprLexer, IdentifiersCarryTheirLine) {
  const auto ts = tokens("a\nb");
  // Two names and the end token. The lines are compared with each other, so the test does not
  // depend on the number the count starts from.
  ASSERT_EQ(ts.size(), 3u);
  EXPECT_EQ(ts[0].text, "a");
  EXPECT_EQ(ts[1].line, ts[0].line + 1);
}

// A bad character is reported on stdout, not stderr, before the exception is raised. A carriage
// return is printed as a backslash and r, so that it can be seen. Since a slash can be part of a
// name, "/\" needs a space before it when it follows one.
TEST(ExprLexer, BadCharactersArePrintedAndRaised) {
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {
      {"a/\\b", "Bad token: \\\n"},  // the slash belongs to the name a/
      {"x\r\n", "Bad token: \\r\n"},
      {"x ! y", "Bad token: !\n"},
      {"$", "Bad token: $\n"},
  };
  for (const auto& c : cases) {
    CaptureStdout();
    EXPECT_THROW(tokens(c.text), Exprlexer::LexerError) << c.text;
    EXPECT_EQ(GetCapturedStdout(), c.printed) << c.text;
  }
}

TEST(ExprLexer, NumberBeyondIntRangeFails) {
  // The number is near 10^11, while a 32-bit int ends at 2147483647, so it is refused and not
  // wrapped.
  EXPECT_THROW(tokens("99999999999"), Sys::Failure);
}

// ---------------------------------------------------------------------------
// Readings: each text reads as the bracketed one, and not as the other.

TEST_F(Reader, PrecedenceReadings) {
  const struct {
    const char* text;
    const char* same;
    const char* other;
  } cases[] = {
      {"x = 1 /\\ x = 2 \\/ x = 3", "x = 1 /\\ (x = 2 \\/ x = 3)", "(x = 1 /\\ x = 2) \\/ x = 3"},
      {"x = 1 \\/ x = 2 /\\ x = 3", "(x = 1 \\/ x = 2) /\\ x = 3", "x = 1 \\/ (x = 2 /\\ x = 3)"},
      {"x = 1 -> x = 2 /\\ x = 3", "(x = 1 -> x = 2) /\\ x = 3", "x = 1 -> (x = 2 /\\ x = 3)"},
      {"x = 1 /\\ x = 2 -> x = 3", "x = 1 /\\ (x = 2 -> x = 3)", "(x = 1 /\\ x = 2) -> x = 3"},
      {"x = 1 -> x = 2 -> x = 3", "x = 1 -> (x = 2 -> x = 3)", "(x = 1 -> x = 2) -> x = 3"},
      // "=" between formulas is the loosest: an equivalence.
      {"true = x = 2 /\\ x = 3", "true = (x = 2 /\\ x = 3)", "(true = x = 2) /\\ x = 3"},
      {"x = y = true", "(x = y) = true", "x = 1"},
      {"x = y /\\ y = x", "(x = y) /\\ (y = x)", "x = y = (y = x)"},
      {"~ x = 1 /\\ x = 2", "(~ x = 1) /\\ x = 2", "~ (x = 1 /\\ x = 2)"},
      {"~ x < y", "~ (x < y)", "x < y"},
      {"x - y - 1 > 0", "(x - y) - 1 > 0", "x - (y - 1) > 0"},
      {"x + y * 2 > 0", "x + (y * 2) > 0", "(x + y) * 2 > 0"},
      {"- x * y > 0", "(- x) * y > 0", "- (x * y) > 0"},
      {"s Union s Intr s = s", "(s Union s) Intr s = s", "s Union (s Intr s) = s"},
      // "(" encloses a term or a formula, as what follows decides.
      {"(x) = y", "x = y", "x = 1"},
      {"(x = y) = true", "x = y = true", "x = y"},
      {"((x)) + 1 > (y)", "x + 1 > y", "x > y"},
  };
  for (const auto& c : cases) {
    const E::formula f = form(c.text);
    EXPECT_EQ(f, form(c.same)) << c.text;
    // The second comparison shows that the bracketing matters: without it, an equality that
    // ignored structure would satisfy every row.
    EXPECT_NE(f, form(c.other)) << c.text;
  }
}

TEST_F(Reader, ValuesBuilt) {
  // Both names are declared int globals, so they become integer variables with no thread or
  // procedure.
  EXPECT_EQ(form("x < y"), atom(E::atom{E::Less{ivar("x"), ivar("y")}}));
  // The minus stays as a negation around 3 and is not folded into a constant -3.
  EXPECT_EQ(form("- 3 < x"),
            atom(E::atom{E::Less{E::integer{E::IntNeg{E::integer{E::IntVal{3}}}}, ivar("x")}}));
  // Two undeclared names are thread identifiers.
  const E::term k{E::TidT{E::tid{E::VarTh{var("k", E::sort::Thid)}}}};
  const E::term l{E::TidT{E::tid{E::VarTh{var("l", E::sort::Thid)}}}};
  // Neither k nor l is known to the program, so both sides become thread terms and the equality is
  // between threads.
  EXPECT_EQ(form("k = l"), atom(E::atom{E::Eq{E::eq{k, l}}}));
  // A boolean variable stands in an equality with another boolean term.
  const E::term bv{E::VarT{var("b", E::sort::Bool)}};
  // This works only because b has a boolean partner; on its own, b is a syntax error, as
  // SyntaxErrors shows.
  EXPECT_EQ(form("b != b"), atom(E::atom{E::InEq{E::diseq{bv, bv}}}));
}

TEST_F(Reader, ProgramCounters) {
  const E::tid i = E::build_var_tid("i");
  // The closing period is part of the syntax. With no thread given, the formula carries none;
  // parentheses name a thread variable and square brackets a numbered thread.
  EXPECT_EQ(form("@3."), E::pc_form(3, std::nullopt, false));
  EXPECT_EQ(form("@3(i)."), E::pc_form(3, i, false));
  EXPECT_EQ(form("@3[2]."), E::pc_form(3, E::build_num_tid(2), false));
  // The label covers the two assignments at positions 1 and 2, so naming it means being at either
  // one.
  EXPECT_EQ(form("@crit(i)."), E::disj_list({E::pc_form(1, i, false), E::pc_form(2, i, false)}));
}

TEST_F(Reader, ProcedureVariables) {
  const E::tid i = E::build_var_tid("i");
  // The first i is main's local variable and the one in parentheses is a thread, so the same
  // letter causes no clash. The local is built with both its thread and its procedure.
  const E::formula f = form("main::i(i) > 0");
  const E::variable expected{"i", E::sort::Int, false, i, std::string("main"), E::kind::Normal};
  EXPECT_EQ(f,
            atom(E::atom{E::Greater{E::integer{E::VarInt{expected}}, E::integer{E::IntVal{0}}}}));
  // main's local x is a thread identifier, whatever the global x is.
  EXPECT_NO_THROW(form("main::x(i) = t"));
  // As main's x is a thread, comparing it with 0 is a typing error; if the global x had been used,
  // this would have been accepted.
  EXPECT_NE(parser_error("main::x(i) > 0"), "(no error)");
  // n is a parameter of main, read in the same way as a local, here for the numbered thread 1.
  EXPECT_NO_THROW(form("main::n[1] > x"));
}

TEST_F(Reader, SyntaxErrors) {
  // Among these, "<->" is a token the lexer knows, yet it joins no formulas here. An equality
  // between formulas cannot be chained, a local needs a thread, a global takes none, and a boolean
  // variable alone is not a formula.
  const char* const cases[] = {
      "true = true = false",
      "x <-> y",
      "true <-> false",
      "main::i > 0",
      "true true",
      "true ;",
      "x(i) > 0",
      "x = 1 |",
      "x := 1",
      "_ = x",
      "Th = x",
      "b",
      "",
      "x < y < 1",
  };
  for (const char* text : cases) EXPECT_THROW(form(text), EP::Parse_error) << text;
}

TEST_F(Reader, SyntaxErrorNamesFileLineAndToken) {
  try {
    form("x = 1 /\\\n  ;");
    FAIL();
  } catch (const EP::Parse_error& e) {
    EXPECT_EQ(e.arg(), "test.form, line 2: syntax error at `;'");
  }
}

// ---------------------------------------------------------------------------
// Messages, each with its line

TEST_F(Reader, TypingMessages) {
  // Each message quotes the term and the expression around it, as well as the line. In the second
  // row the bad term comes after two line breaks, so the expected line is 3. An undeclared k
  // counts as a thread, which explains the "sort tid" in several rows.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"k < y",
       "Error at line 1:\nTerm \"k\" is of sort tid, but it was expected to be of sort int in "
       "expression \"k < y\""},
      {"true /\\\n\n3 in s",
       "Error at line 3:\nTerm \"3\" is of sort int, but it was expected to be of sort addr in "
       "expression \"3 in s\""},
      {"k.next = null",
       "Error at line 1:\nTerm \"k\" is of sort tid, but it was expected to be of sort cell in "
       "expression \"k.next\""},
      // The field selection binds tighter than the minus sign.
      {"- c.data = c.data",
       "Error at line 1:\nTerm \"c.data\" is of sort elem, but it was expected to be of sort int "
       "in expression \"-c.data\""},
      {"x = k",
       "Error at line 1:\nUnexpectedly \"x\" is of type \"int\" and  \"k\" is of type \"tid\", "
       "when they should have the same type in expression \"x = k\"."},
      {"true /\\\n@nosuch(i).",
       "Error at line 2:\nLabel \"nosuch\" is not a label of the program."},
  };
  for (const auto& c : cases) EXPECT_EQ(parser_error(c.text), c.message) << c.text;
}

TEST_F(Reader, BoxedFailures) {
  // These errors print a boxed report to stderr besides throwing. The capture therefore starts
  // before the parse and is read after the catch, so it is closed whichever way the parse ends.
  CaptureStderr();
  try {
    form("b < 3");
    ADD_FAILURE();
  } catch (const EP::Sort_mismatch& e) {
    EXPECT_EQ(e.name(), "b");
    EXPECT_EQ(e.found(), E::sort::Bool);
    EXPECT_EQ(e.expected(), E::sort::Int);
  }
  EXPECT_EQ(GetCapturedStderr(),
            "\n**** Mismatch variable type ****\n\nVariable b is of sort bool, while it is trying "
            "to be assigned to an expression of sort int\n\n");

  CaptureStderr();
  // The procedure name is checked against the loaded program, which has only main.
  EXPECT_THROW(form("nosuch::x(i) > 0"), EP::Unknown_procedure);
  EXPECT_NE(GetCapturedStderr().find("**** Unknown procedure ****"), std::string::npos);

  CaptureStderr();
  // Here the procedure exists but the variable does not, which is a different error from the one
  // above.
  EXPECT_THROW(form("main::zz(i) > 0"), EP::Variable_not_in_procedure);
  EXPECT_NE(GetCapturedStderr().find("Variable \"zz\" does not belong to procedure main"),
            std::string::npos);

  CaptureStderr();
  // A word in the place of a sort must name one, and "real" is not among them.
  EXPECT_THROW(inv("param: real r invariant: true"), EP::Not_sort_name);
  EXPECT_NE(GetCapturedStderr().find("A sort was expected, but \"real\" was found"),
            std::string::npos);
}

TEST(ReaderWithoutProgram, EveryNameIsAThread) {
  // An empty system is installed in place of a program, so no name has a declared sort and both x
  // and y are read as threads.
  Exprsymtable::load_system(System::make_empty_system());
  EXPECT_NO_THROW(form("x = y"));
  CaptureStderr();
  EXPECT_THROW(form("main::x(i) = y"), EP::Unknown_procedure);
  // Called only to end the capture; the text itself is not checked.
  GetCapturedStderr();
}

// ---------------------------------------------------------------------------
// Invariants and the parameter table

TEST_F(Reader, InvariantWithParameters) {
  // The parameters are handed back to the caller, and the parser's own table is empty again once
  // the parse is over. That is why both counts are checked: 2 in the result and 0 in the table.
  auto [params, tag, f] = inv("param: int z tid k invariant [inv1]: z > 0 /\\ k = t");
  EXPECT_EQ(tag, std::optional<std::string>("inv1"));
  EXPECT_EQ(System::find_var_type(params, "z"), E::sort::Int);
  EXPECT_EQ(System::find_var_type(params, "k"), E::sort::Thid);
  EXPECT_EQ(System::num_of_vars(params), 2);
  EXPECT_EQ(System::num_of_vars(EP::param_table()), 0);

  // Both the declarations and the tag may be left out.
  auto [p2, tag2, f2] = inv("param: invariant: true");
  EXPECT_EQ(System::num_of_vars(p2), 0);
  EXPECT_FALSE(tag2);
  EXPECT_EQ(f2, E::formula{E::True{}});

  // A parameter named like a global takes the global's sort.
  EXPECT_THROW(inv("param: tid y invariant: y = t"), Global::ParserError);
}

TEST_F(Reader, ParameterTableEmptiedWhenAParseFails) {
  // The text ends after ">", when z has already been put in the table. If the failure left it
  // there, the next declaration of z would be reported as a duplicate.
  EXPECT_THROW(inv("param: int z invariant: z > "), EP::Parse_error);
  EXPECT_EQ(System::num_of_vars(EP::param_table()), 0);
  // The same name can be declared again, with another sort.
  auto [params, tag, f] = inv("param: tid z invariant: z = t");
  EXPECT_EQ(System::find_var_type(params, "z"), E::sort::Thid);
  CaptureStderr();
  // Two declarations of one name in the same list are refused, and this failure too must leave the
  // table empty.
  EXPECT_THROW(inv("param: int z int z invariant: true"), System::Duplicated_var);
  GetCapturedStderr();
  EXPECT_EQ(System::num_of_vars(EP::param_table()), 0);
}

TEST_F(Reader, DiagramFormula) {
  Global::reset_linenum();
  Exprlexer::lexbuf buf("param: tid j formula: @crit(j). -> j = t", "f");
  auto [params, tag, f] = EP::vd_formula(Exprlexer::norm, buf);
  EXPECT_TRUE(System::mem_var(params, "j"));
  // This entry point wants the word "formula" where inv wants "invariant", so an invariant's text
  // is a syntax error here.
  Exprlexer::lexbuf wrong("param: invariant: true", "f");
  EXPECT_THROW(EP::vd_formula(Exprlexer::norm, wrong), EP::Parse_error);
}

// ---------------------------------------------------------------------------
// Diagrams

TEST_F(Reader, ClosedDiagram) {
  // A transition can carry a thread, as in "1[1]", or none, as in "2". The arrow "->" gives an
  // ordinary edge and "=>" a large one, and an edge's list may be empty.
  const Diagrams::vd d = closed(
      "Diagram : d Threads : 2 Nodes : [1] : { true } [2] : { x > 0 } Initial : { 1 }\n"
      "Edges : [1] -> [2] : { 1[1], 2 } [2] => [1] : { }\n"
      "Acceptance : { [1] -> [2] } : { } with begin 1 : x default : y end");
  EXPECT_EQ(d.name, "d");
  EXPECT_EQ(d.threads, 2);
  EXPECT_EQ(d.nodes.size(), 2u);
  EXPECT_EQ(d.initial, std::vector<int>{1});
  ASSERT_EQ(d.edges.size(), 2u);
  const Diagrams::edge_info& e12 = d.edges.at({1, 2});
  EXPECT_EQ(e12.type, Diagrams::edge_type::EdgeArrow);
  EXPECT_EQ(e12.trans, (std::vector<Diagrams::trans>{{1, E::build_num_tid(1)}, {2, std::nullopt}}));
  EXPECT_EQ(d.edges.at({2, 1}).type, Diagrams::edge_type::LargeEdgeArrow);
  ASSERT_EQ(d.acceptance.size(), 1u);
  // The two entries are node 1 and the default.
  EXPECT_EQ(d.acceptance[0].delta.size(), 2u);

  // The edge and acceptance lists may be empty, but their headings are still written.
  const Diagrams::vd minimal =
      closed("Diagram : d Threads : 1 Nodes : [1] : { true } Initial : { 1 } Edges : Acceptance :");
  EXPECT_EQ(minimal.nodes.at(1), E::formula{E::True{}});
  EXPECT_TRUE(minimal.acceptance.empty());
}

TEST_F(Reader, ParametrizedDiagramBoxesAndSupport) {
  const std::string body =
      " Nodes : [1] : { true } [2] : { true } [3] : { true } Initial : { 1 }"
      " Boxes : { 1, 2 } : i { 3 } : j Edges : [1] -> [2] : { 3(i), 4[2], 5 } Acceptance :";
  auto first = param("Diagram : p" + body);
  ASSERT_EQ(first.first.boxes.size(), 2u);
  // Box numbers come from a count that is not restarted by a new parse, so the test takes the
  // first number seen as its base and checks the others against it.
  const int n = first.first.boxes[0].number;
  EXPECT_EQ(first.first.boxes[1].number, n + 1);
  EXPECT_EQ(first.first.boxes[0].box_nodes, (std::vector<int>{1, 2}));
  EXPECT_EQ(first.first.boxes[1].param, E::build_var_tid("j"));
  // The count goes on in a later parse.
  auto second = param("Diagram : p Support :" + body);
  // The first diagram used n and n + 1, so the second begins at n + 2.
  EXPECT_EQ(second.first.boxes[0].number, n + 2);
  EXPECT_TRUE(second.first.support.empty());
  // The three transitions show the three ways to write a thread: a variable, a number and nothing.
  const auto& trans = second.first.edges.find({1, 2})->second.trans;
  EXPECT_EQ(trans, (std::vector<Diagrams::trans>{
                       {3, E::build_var_tid("i")}, {4, E::build_num_tid(2)}, {5, std::nullopt}}));

  // The support formulas have no separator between them, so the reader itself finds where "x < y"
  // ends and "y < x" begins.
  auto supported = param("Diagram : p Support : x < y y < x" + body);
  EXPECT_EQ(supported.first.support.size(), 2u);
  // y - 1 is a subtraction, and the next comparison sign is out of place.
  EXPECT_THROW(param("Diagram : p Support : x < y - 1 < x" + body), EP::Parse_error);
}

TEST_F(Reader, DiagramSyntaxErrors) {
  const std::string nodes = " Nodes : [1] : { true } Initial : { 1 }";
  // The acceptance rows show what a ranking list refuses: a large arrow in an edge set, an empty
  // list, and default mixed with node numbers. In "1 : x - 2 : y" the minus is read as a
  // subtraction, x - 2, and the colon that follows is then out of place.
  const char* const cases[] = {
      " Threads : 1 Nodes : [1] : { true } Initial : { } Boxes : Edges : Acceptance :",
      " Nodes : [1] : { true } Initial : { 1 } Edges : Acceptance :",  // no Boxes
      " Nodes : [1] : { true } Initial : { 1 } Boxes : Edges : Acceptance : "
      "{ [1] => [1] } : { } with begin 1 : x end",
      " Nodes : [1] : { true } Initial : { 1 } Boxes : Edges : Acceptance : "
      "{ } : { } with begin end",
      " Nodes : [1] : { true } Initial : { 1 } Boxes : Edges : Acceptance : "
      "{ } : { } with begin default, 1 : x end",
      " Nodes : [1] : { true } Initial : { 1 } Boxes : Edges : Acceptance : "
      "{ } : { } with begin 1 : x - 2 : y end",
      " Nodes : [1] : { true } Initial : { 1 } Boxes : Edges : Acceptance : true",
  };
  for (const char* c : cases) {
    EXPECT_THROW(param(std::string("Diagram : p") + c), EP::Parse_error) << c;
  }
  // A closed diagram must state its number of threads and, as the next line shows, has no boxes.
  EXPECT_THROW(closed("Diagram : d" + nodes + " Edges : Acceptance :"), EP::Parse_error);
  EXPECT_THROW(closed("Diagram : d Threads : 1" + nodes + " Boxes : Edges : Acceptance :"),
               EP::Parse_error);
}

TEST_F(Reader, RankingTables) {
  // Everything up to the ranking list, so that each case below adds only its entries and the
  // closing "end".
  const std::string head =
      "Diagram : d Threads : 1 Nodes : [1] : { true } [2] : { true } [3] : { true } "
      "[4] : { true } Initial : { 1 } Edges : [1] -> [2] : { } Acceptance : "
      "{ [1] -> [2] } : { } with begin ";
  const Diagrams::vd d = closed(head + "1, 3-4 : x default : y end");
  const Diagrams::ranking_table& delta = d.acceptance[0].delta;
  // The single node 1, the range 3-4 and the default make four entries. Node 2 has none of its
  // own, and the default is stored under a reserved key.
  EXPECT_EQ(delta.size(), 4u);
  for (int k : {1, 3, 4}) EXPECT_EQ(E::term_to_str(delta.at(k)), "x") << k;
  EXPECT_EQ(E::term_to_str(delta.at(Diagrams::default_node_id)), "y");

  Diagrams::ranking_table empty;
  // A range that runs backwards, here from 4 down to 2, covers no nodes and adds nothing.
  EP::check_and_add_delta(empty, {{{{EP::node_range::kind::NodeInterval, 4, 2}},
                                   E::term{E::IntT{E::integer{E::IntVal{1}}}}}});
  EXPECT_TRUE(empty.empty());

  const struct {
    const char* ranking;
    int node;
  } twice[] = {{"1 : x 1 : y default : x end", 1}, {"1-3 : x 2 : x default : x end", 2}};
  // Naming a node twice is refused even when both entries give the same expression, as with node
  // 2, which already lies in the range 1-3.
  for (const auto& c : twice) {
    CaptureStderr();
    try {
      closed(head + c.ranking);
      ADD_FAILURE() << c.ranking;
    } catch (const EP::Duplicated_ranking_function& e) {
      EXPECT_EQ(e.node(), c.node) << c.ranking;
    }
    EXPECT_NE(GetCapturedStderr().find("**** Node labeled twice ****"), std::string::npos);
  }

  CaptureStderr();
  try {
    // The first entry fixes the sort at int, so k, an undeclared name and hence a thread, does not
    // match it.
    closed(head + "1 : x 2 : k default : x end");
    ADD_FAILURE();
  } catch (const EP::Ranking_function_unmatched_sort& e) {
    EXPECT_EQ(e.expected(), E::sort::Int);
    EXPECT_EQ(e.found(), E::sort::Thid);
  }
  EXPECT_NE(GetCapturedStderr().find("An expression of sort int was expected, but expression "
                                     "\"k\" has sort tid."),
            std::string::npos);

  // An address ranking is warned about, and read.
  CaptureStderr();
  // The sort is only warned about, so the diagram still comes back with its one default entry.
  const Diagrams::vd warned = closed(head + "default : a end");
  EXPECT_NE(GetCapturedStderr().find("**** Wrong ranking function sort ****"), std::string::npos);
  EXPECT_EQ(warned.acceptance[0].delta.size(), 1u);
}

TEST_F(Reader, HugeNodeRangeIsRefused) {
  // The range is refused as an error and not expanded into two billion table entries. It is the
  // range's size that matters here, as the diagram itself has a single node.
  EXPECT_THROW(closed("Diagram : d Threads : 1 Nodes : [1] : { true } Initial : { 1 } Edges : "
                      "Acceptance : { } : { } with begin 1-2000000000 : x end"),
               Sys::Failure);
}

// ---------------------------------------------------------------------------
// Limits

std::string repeated(const std::string& s, int n) {
  // n must not be negative, because it is multiplied into an unsigned size for the reservation.
  // Zero gives an empty string.
  std::string out;
  out.reserve(s.size() * n);
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

// A chain of operators counts one level per operator; lists of formulas,
// nodes and declarations are flat. Read on a stack as large as the
// programs' job stack, as inputs at the limit need.
void nesting_at_the_limit() {
  const int limit = InputLimits::max_nesting;
  // One level too many in each of three forms: a chain of operators, brackets, and a prefix
  // operator.
  const std::string too_deep[] = {
      "x" + repeated(" + x", limit + 1) + " > 0",
      repeated("(", limit + 1) + "x = x" + repeated(")", limit + 1),
      repeated("~", limit + 1) + "true",
  };
  for (const std::string& text : too_deep) {
    try {
      form(text);
      ADD_FAILURE() << "no error";
    } catch (const Sys::Failure& e) {
      EXPECT_NE(
          std::string(e.what()).find("test.form: line 1: formulas nest deeper than the limit"),
          std::string::npos)
          << e.what();
    }
  }
  // The exact boundary is not pinned: limit + 1 must be refused and limit - 10 accepted, and what
  // happens between them is left open.
  EXPECT_NO_THROW(form("x" + repeated(" + x", limit - 10) + " > 0"));
  // Parentheses and chains just within the limit are read, though the reader
  // counts them before it builds them.
  EXPECT_NO_THROW(form(repeated("(", limit - 10) + "x = x" + repeated(")", limit - 10)));
  EXPECT_NO_THROW(form("x = x" + repeated(" /\\ x = x", limit - 10)));
  // Chains on the two sides of a looser operator are not one chain.
  const std::string half = "x > 0" + repeated(" /\\ x > 0", limit / 2 + 10);
  EXPECT_NO_THROW(form(half + " = " + half));
  // A hundred more than the limit, used for support formulas, nodes and parameters. These stand
  // side by side, so their number must not count as depth.
  const int many = limit + 100;
  std::string nodes;
  for (int k = 1; k <= many; ++k) nodes += "[" + std::to_string(k) + "] : { true }\n";
  const auto d = param("Diagram : p Support :" + repeated(" x = x", many) + " Nodes : " + nodes +
                       "Initial : { 1 } Boxes : Edges : Acceptance :");
  EXPECT_EQ(d.first.support.size(), static_cast<size_t>(many));
  EXPECT_EQ(d.first.nodes.size(), static_cast<size_t>(many));
  std::string decls;
  for (int k = 1; k <= many; ++k) decls += " int z" + std::to_string(k);
  const auto [params, tag, f] = inv("param:" + decls + " invariant: z1 > 0");
  EXPECT_EQ(System::num_of_vars(params), many);
}

// The program is loaded by the fixture before the checks run on the large stack.
TEST_F(Reader, NestingDeeperThanTheLimitIsRefused) {
  JobRun::on_large_stack([] { nesting_at_the_limit(); });
}

// The peak of this process's resident memory, in bytes.
long peak_memory() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  // On Linux ru_maxrss is counted in kilobytes, hence the factor 1024. It is a high-water mark
  // that never falls, so a difference between two readings shows only growth beyond the earlier
  // peak.
  return u.ru_maxrss * 1024L;
}

// Input nested ten million levels deep is refused while it is read, long
// before the parser has stacked it all: a few copies of the text are all
// the memory it takes (several gigabytes were taken before it was refused
// at the end).
void deep_input_in_little_memory() {
  const int n = 10000000;
  // The diagram breaks off after its initial nodes and would be a syntax error if read to the end.
  // The nesting error has to come first, from inside the node's formula.
  const std::string too_deep[] = {
      repeated("(", n) + "x = x",
      repeated("~", n) + "true",
      repeated("-", n) + "x > 0",
      "true" + repeated(" \\/ true", n),
      "Diagram : p Support : true Nodes : [1] : { " + repeated("(", n) + "true } Initial : { 1 }",
  };
  for (const std::string& text : too_deep) {
    // Taken after all the texts are built, so their own size is not counted as growth.
    const long before = peak_memory();
    try {
      // rfind with position 0 tests only the start of the text, so the long inputs are not
      // searched.
      if (text.rfind("Diagram", 0) == 0)
        param(text);
      else
        form(text);
      ADD_FAILURE() << "no error";
    } catch (const Sys::Failure& e) {
      // The file name is left out of the expected text because formulas and diagrams are read
      // under different names.
      EXPECT_NE(std::string(e.what()).find(": line 1: formulas nest deeper than the limit"),
                std::string::npos)
          << e.what();
    }
    // The allowance is four times the text plus 300 MiB. For ten million brackets that is about 40
    // MB + 315 MB = 355 MB. Only the first 40 characters are shown on failure, as the text itself
    // runs to millions.
    EXPECT_LT(peak_memory() - before, 4 * static_cast<long>(text.size()) + (300L << 20))
        << text.substr(0, 40);
  }
}

TEST_F(Reader, DeepInputIsRefusedInLittleMemory) {
  JobRun::on_large_stack([] { deep_input_in_little_memory(); });
}

}  // namespace

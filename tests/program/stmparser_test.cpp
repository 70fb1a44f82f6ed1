// The program grammar: the shape of parsed formulas and terms (precedences,
// boolean variables, undeclared names), statement building and the parser
// state. Whole files and their messages are in stmparser_files_test.cpp.

#include "program/stmparser.hpp"

#include "formula/global.hpp"
#include "program_fixtures.hpp"
#include "support/input_limits.hpp"
#include "support/job_run.hpp"
#include "support/reset_state.hpp"
#include "support/std_errors.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace pf;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// State is reset first because the parser keeps its tables, counters and current procedure in one
// global state. After the call that state still holds what this text left in it, so a test may
// look at Stmparser::state() until the next parse.
Stmparser::result parse(const std::string& text) {
  vorn_test::reset_all_state();
  Stmlexer::lexbuf buf(text);
  return Stmparser::program(buf);
}

// The trailing space matters: callers append "procedure" directly to this string, and without it
// the last name would run into the keyword.
const std::string decls =
    "global int x int y int z bool p bool q bool r addr a addr b tid t cell c ";

// The table maps a position to a pair of procedure name and statement; this drops the name.
// Positions count from 1.
const S::statement& statement_at(const Stmparser::result& r, int pos) {
  return System::get_statement_at(r.first, pos).second;
}

// The condition of "assert f;", the only statement of main.
S::stm_boolean cond(const std::string& f) {
  // The condition is returned by value, since the parse result it sits in ends with this function.
  // A formula that does not parse throws out of here, which the tests of errors rely on.
  const Stmparser::result r = parse(decls + "procedure main begin assert " + f + "; end");
  return *std::get<S::StAssert>(statement_at(r, 1).v).cond;
}

// The value of "v := e;".
S::stm_expr value(const std::string& v, const std::string& e) {
  // The target should be a name from decls. An undeclared one would be taken as a thread
  // identifier, and the statement would then be typed by that.
  const Stmparser::result r = parse(decls + "procedure main begin " + v + " := " + e + "; end");
  return *std::get<S::StAssign>(statement_at(r, 1).v).value;
}

// These builders make the expected trees by hand, so a comparison checks the nesting and not only
// the printed text.
S::stm_integer mul(const S::stm_integer& a, const S::stm_integer& b) {
  return S::stm_integer{S::IntMul{a, b}};
}
S::stm_integer sub(const S::stm_integer& a, const S::stm_integer& b) {
  return S::stm_integer{S::IntSub{a, b}};
}
// The underscore is needed here and in the next two names: and, or and not are reserved words of
// C++.
S::stm_boolean and_(const S::stm_boolean& a, const S::stm_boolean& b) {
  return S::stm_boolean{S::And{a, b}};
}
S::stm_boolean or_(const S::stm_boolean& a, const S::stm_boolean& b) {
  return S::stm_boolean{S::Or{a, b}};
}
S::stm_boolean not_(const S::stm_boolean& a) {
  return S::stm_boolean{S::Not{a}};
}
// In the grammar this is written "=" between two formulas; the same sign between two terms gives
// an equality instead.
S::stm_boolean iff(const S::stm_boolean& a, const S::stm_boolean& b) {
  return S::stm_boolean{S::Iff{a, b}};
}

}  // namespace

TEST(StmparserGrammar, IntegerOperatorsBindAsUsual) {
  const S::stm_integer x = ivar("x"), y = ivar("y"), z = ivar("z");
  EXPECT_EQ(value("x", "x + y * z"), term(it(add(x, mul(y, z)))));
  // Unary minus takes only the x, giving (-x) * y and not -(x * y).
  EXPECT_EQ(value("x", "- x * y"), term(it(mul(S::stm_integer{S::IntNeg{x}}, y))));
  // Subtraction groups to the left. Grouping to the right would give x - (y - z), which has
  // another value.
  EXPECT_EQ(value("x", "x - y - z"), term(it(sub(sub(x, y), z))));
  EXPECT_EQ(value("x", "(x + y) * z"), term(it(mul(add(x, y), z))));
}

TEST(StmparserGrammar, FieldAccessChains) {
  // The tree of a->next, which the expected value below wraps once more: the last "next" in the
  // text is the outermost node.
  const S::stm_addr a1{S::PointerNext{avar("a")}};
  EXPECT_EQ(value("b", "a->next->next"), term(at(S::stm_addr{S::PointerNext{a1}})));
  EXPECT_EQ(value("t", "c.lockid"), term(tt(S::stm_tid{S::CellLockId{cvar("c")}})));
}

TEST(StmparserGrammar, FormulaPrecedence) {
  const S::stm_boolean p = bvar("p"), q = bvar("q"), rr = bvar("r");
  EXPECT_EQ(cond("(p) /\\ (q) \\/ (r)"), and_(p, or_(q, rr)));
  EXPECT_EQ(cond("(p) \\/ (q) /\\ (r)"), and_(or_(p, q), rr));
  EXPECT_EQ(cond("~ (p) /\\ (q)"), and_(not_(p), q));
  EXPECT_EQ(cond("~ (p) \\/ (q)"), or_(not_(p), q));
  // Negation also binds tighter than "=" between formulas, so this is (~p) = q. Compare the case
  // of ~ x = y further down.
  EXPECT_EQ(cond("~ (p) = (q)"), iff(not_(p), q));
  const S::stm_boolean xy = eq(it(ivar("x")), it(ivar("y")));
  const S::stm_boolean yx = eq(it(ivar("y")), it(ivar("x")));
  // With bare names x = y is a comparison of two terms, hence one atom, and the negation covers
  // the whole of it.
  EXPECT_EQ(cond("~ x = y /\\ y = x"), and_(not_(xy), yx));
  EXPECT_EQ(cond("(p) = (q)"), iff(p, q));
  // Three relation signs in a row are read without parentheses because "<" joins integers first;
  // the "=" in the middle then finds a formula on each side.
  EXPECT_EQ(cond("x < y = y < x"), iff(less(ivar("x"), ivar("y")), less(ivar("y"), ivar("x"))));
  // The equivalence is the loosest operator: its right side takes in the whole conjunction.
  EXPECT_EQ(cond("(p) = (q) /\\ (r)"), iff(p, and_(q, rr)));
}

TEST(StmparserGrammar, ParenthesisedNameIsABooleanVariableWhereAFormulaMayStand) {
  // Even for an integer variable.
  EXPECT_EQ(cond("(x)"), bvar("x"));
  // The operator inside the parentheses settles the reading: x + 1 can only be an integer, so no
  // boolean variable arises.
  EXPECT_EQ(cond("(x + 1) < 5"), less(add(ivar("x"), ival(1)), ival(5)));
  // After "1 +" no formula may stand, so (x) is the integer variable here, unlike in the first
  // case.
  EXPECT_EQ(cond("1 + (x) < 5"), less(add(ival(1), ivar("x")), ival(5)));
  // The value is wrapped as a formula, not as a term, although it is a single variable.
  EXPECT_EQ(value("p", "(q)"), S::stm_expr{S::Formula{bvar("q")}});
}

TEST(StmparserGrammar, ThreadConstants) {
  // "me" becomes the constant S::me and not a variable named me; "#" is the identifier of no
  // thread.
  EXPECT_EQ(value("t", "me"), term(tt(S::me)));
  EXPECT_EQ(value("t", "#"), term(tt(S::stm_tid{S::NoThid{}})));
}

TEST(StmparserGrammar, UndeclaredNamesBecomeGlobalThreadIdentifiers) {
  // The list of undeclared names is newest first: v, w and u are declared in that order, so it
  // reads u, w, v. A name already met, such as v in the second assignment, is not listed again.
  const Stmparser::result r =
      parse("global procedure main begin w := v; v := w; await (u = v); end");
  // The value of w := v is read (and v declared) before the target.
  EXPECT_EQ(r.second, (std::vector<std::string>{"u", "w", "v"}));
  for (const char* n : {"u", "v", "w"}) {
    // Undeclared names enter the global table as normal thread identifiers, so later stages find
    // them like declared ones.
    EXPECT_EQ(System::find_var_type(System::get_global(r.first), n), E::sort::Thid) << n;
    EXPECT_EQ(System::find_var_kind(System::get_global(r.first), n), E::kind::Normal) << n;
  }
  // They are not recorded as parameters of a formula, though they were never declared.
  EXPECT_TRUE(Stmparser::state().formula_params.empty());
}

TEST(StmparserGrammar, LocalsAreOwnedByTheirProcedure) {
  // Both the parameter n and the local i carry the procedure name as owner, while the global x
  // carries none. Two procedures can thus use one name for different variables.
  const Stmparser::result r =
      parse("global int x procedure main (n:int) int i begin i := x + n; end");
  const proc_opt main = std::string("main");
  const auto& a = std::get<S::StAssign>(statement_at(r, 1).v);
  EXPECT_EQ(*a.target, it(ivar("i", main)));
  EXPECT_EQ(*a.value, term(it(add(ivar("x"), ivar("n", main)))));
}

TEST(StmparserGrammar, TheStatementTableAndTheBodyShareEveryPositionRecord) {
  // The comparison by same() asks for one shared record, not for equal contents. Positions follow
  // the text: the conditional takes 1, the assignment inside it 2 and the one after it 3.
  const Stmparser::result r =
      parse("global int x procedure main begin if x = 1 then x := 2; endif x := 3; end");
  const auto& body = std::get<S::StSeq>(System::get_prog_by_name(r.first, "main")->v);
  // Only two statements stand at the top level; the assignment at position 2 is reached through
  // the then part.
  ASSERT_EQ(body.sts.size(), 2u);
  const auto& if_st = std::get<S::StIf>(body.sts[0]->v);
  EXPECT_TRUE(if_st.info->same(S::get_st_info(statement_at(r, 1))));
  const auto& inner = std::get<S::StSeq>(if_st.then_part->v);
  EXPECT_TRUE(S::get_st_info(*inner.sts[0]).same(S::get_st_info(statement_at(r, 2))));
  EXPECT_TRUE(S::get_st_info(*body.sts[1]).same(S::get_st_info(statement_at(r, 3))));
}

TEST(StmparserGrammar, AnAtomicBlockTakesOnePosition) {
  // The four inner statements, counting the one in the conditional, take no number of their own,
  // so the program has a single position.
  const Stmparser::result r = parse(
      "global int x int y int z procedure main begin { x := 1; y := 2; if x = 1 then z := 3; endif "
      "} "
      "end");
  EXPECT_EQ(System::get_trans_num(r.first), 1);
  const auto& blk = std::get<S::StAtomic>(statement_at(r, 1).v);
  ASSERT_EQ(blk.body.size(), 3u);
  // Only the three direct children are looked at here; -1 is the answer for a statement without a
  // position.
  for (const auto& st : blk.body) EXPECT_EQ(S::get_forced_st_pos(*st), -1);
}

TEST(StmparserGrammar, TypingErrorsNameTheExpectedSortAndTheExpression) {
  // Reaching ADD_FAILURE means that the text was accepted. An exception of another type is not
  // caught and fails the test as well.
  try {
    parse("global addrSet s tidSet u procedure main begin\nassert SingleTh(me) Union u = s; end");
    ADD_FAILURE();
  } catch (const Global::ParserError& e) {
    EXPECT_EQ(e.arg(),
              "Error at line 2:\nTerm \"SinglTh(me)\" is of sort setTh, but it was expected to be "
              "of sort set in expression \"SinglTh(me) Union u\"");
  }
  // UnionTh binds tighter than Union: the thread set is the second operand.
  try {
    parse("global addrSet s tidSet u procedure main begin\nassert s Union u UnionTh u = s; end");
    ADD_FAILURE();
  } catch (const Global::ParserError& e) {
    EXPECT_EQ(e.arg(),
              "Error at line 2:\nTerm \"u UnionTh u\" is of sort setTh, but it was expected to be "
              "of sort set in expression \"s Union u UnionTh u\"");
  }
}

TEST(StmparserGrammar, ABooleanVariableCastToAnotherSortIsASortMismatch) {
  CaptureStderr();
  // After (p) has been read as a formula, "+" cannot follow, so this is an error of syntax. It
  // prints nothing: the captured text below comes from the second case alone.
  EXPECT_THROW(cond("(p) + 1 < 2"), Stmparser::Parse_error);
  // Here the grammar accepts p as an integer operand, and the clash shows only when the declared
  // sort is looked up.
  EXPECT_THROW(cond("1 + p < 2"), Stmparser::Sort_mismatch);
  EXPECT_EQ(GetCapturedStderr(),
            "\n**** Mismatch variable type ****\n\nVariable p is of sort bool, while it is trying "
            "to be assigned to an expression of sort int\n\n");
}

TEST(StmparserGrammar, TheEntryTakesAnyLexer) {
  vorn_test::reset_all_state();
  // Seven tokens and the end of the input make eight calls of the lexer.
  Stmlexer::lexbuf buf("global procedure main begin skip; end");
  int tokens = 0;
  const Stmparser::result r = Stmparser::system(
      [&tokens](Stmlexer::lexbuf& b) {
        ++tokens;
        return Stmlexer::norm(b);
      },
      buf);
  EXPECT_EQ(tokens, 8);
  EXPECT_EQ(System::get_trans_num(r.first), 1);
}

TEST(StmparserState, ResetStartsAfresh) {
  parse("global int x procedure main begin skip; skip; end");
  // The counter holds the next free position: after two statements it stands at 3. Were it not
  // reset, the second program would begin at 3 instead of 1.
  EXPECT_EQ(Stmparser::state().position_counter, 3);
  const Stmparser::result r = parse("global int x procedure main begin skip; end");
  EXPECT_EQ(System::get_trans_num(r.first), 1);
  EXPECT_EQ(System::get_fLine_by_name(r.first, "main"), 1);
  EXPECT_EQ(Stmparser::state().current_procedure, "");
  // "heap" is declared by the parser itself; the program text never mentions it.
  EXPECT_TRUE(System::mem_var(Stmparser::state().global_vars, "heap"));
  // The system holds the parser's own label table, and copies of the rest.
  EXPECT_TRUE(System::get_labels(r.first).same(Stmparser::state().parsed_labels));
  EXPECT_FALSE(System::get_global(r.first).same(Stmparser::state().global_vars));
}

TEST(StmparserChecks, AcceptedDeclarationsAndAssignments) {
  // A ghost declaration may use ghost variables.
  const Stmparser::result r1 =
      parse("global ghost int g := 1 ghost int h := g + 1 procedure main begin end");
  // The initial value is kept as an expression over g and not evaluated to 2.
  EXPECT_EQ(E::expr_to_str(*System::find_var_expr(System::get_global(r1.first), "h")), "g + 1");
  // An initial membership condition on an address.
  const Stmparser::result r2 = parse("global addrSet s addr x in s procedure main begin end");
  // The trailing space comes from the printer and is part of the expected text.
  EXPECT_EQ(E::expr_to_str(*System::find_var_expr(System::get_global(r2.first), "x")), "x in s ");
  // Both branches of one conditional in an atomic block may assign x.
  const Stmparser::result r3 = parse(
      "global int x int y procedure main begin { if y = 0 then x := 1; else x := 2; endif } end");
  EXPECT_EQ(System::get_trans_num(r3.first), 1);
  // Ghost code may read normal variables.
  const Stmparser::result r4 =
      parse("global ghost int g int x procedure main begin skip $ g := x; $ end");
  // The ghost assignment between the dollar signs belongs to the skip and takes no position.
  EXPECT_EQ(System::get_trans_num(r4.first), 1);
}

TEST(StmparserChecks, InitialConditionSortsAreCheckedAfterTheDeclaration) {
  try {
    parse("global addrSet s int y in s procedure main begin end");
    ADD_FAILURE();
  } catch (const Global::ParserError& e) {
    EXPECT_EQ(e.arg(),
              "Error at line 1:\nUnexpectedly \"y\" is of type \"int\" and  \"s\" is of type "
              "\"set\", when they should have the same type in expression \"int y in s\".");
  }
  // The variable is already in the table when the check fails, and the error does not take it out.
  // State left by a failed parse is therefore partial and must be reset before the next one.
  EXPECT_TRUE(System::mem_var(Stmparser::state().global_vars, "y"));
}

namespace {

// The result has one operator fewer than terms: sum_of(3) is "x + x + x". A count of 1 or less
// gives a lone x.
std::string sum_of(int terms) {
  std::string t = "x";
  for (int k = 1; k < terms; ++k) t += " + x";
  return t;
}

// n must be zero or more, because the size passed to reserve is computed without a sign. The texts
// built here run to hundreds of thousands of characters, hence the single reservation.
std::string repeated(const std::string& piece, int n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (int k = 0; k < n; ++k) out += piece;
  return out;
}

// The limit's message, without the explanation in parentheses.
std::string nesting_error(const std::string& text) {
  // The name given to the buffer is the one that opens the messages. Only Sys::Failure is turned
  // into a result; another exception passes on and fails the calling test.
  vorn_test::reset_all_state();
  Stmlexer::lexbuf buf(text, "deep.prg");
  try {
    Stmparser::program(buf);
  } catch (const Sys::Failure& e) {
    // If the message has no parenthesis, find gives npos and substr keeps the whole text.
    return e.arg().substr(0, e.arg().find(" ("));
  }
  return "no error";
}

}  // namespace

// The depth of what the parser builds is bounded: a chain of operators
// counts one level per operator, as the tree it gives; lists of statements,
// declarations and procedures are flat.
// Inputs at the readers' limits are as deep as the programs' large job
// stack allows: the test reads them on such a stack too.
static void nesting_deeper_than_the_limit() {
  const int limit = InputLimits::max_nesting;
  const std::string head = "global int x\nprocedure main begin\n";
  const std::string message =
      "deep.prg: line 3: expressions and statements nest deeper than the limit of " +
      std::to_string(limit) + " levels";
  // Sums just below the limit are read whole, into a left-nested chain.
  const Stmparser::result r = parse(head + "x := " + sum_of(limit - 10) + ";\nend");
  // The depth is counted with a loop over pointers into the tree: no recursion, and no copy of the
  // deep value.
  int depth = 0;
  for (const S::stm_integer* i =
           &std::get<S::IntT>(
                std::get<S::Term>(std::get<S::StAssign>(statement_at(r, 1).v).value->v).t->v)
                .i.get();
       std::holds_alternative<S::IntAdd>(i->v); i = &std::get<S::IntAdd>(i->v).x.get()) {
    ++depth;
  }
  // A sum of limit - 10 terms has limit - 11 operators; for a limit of 100000 that is 99989 nested
  // additions.
  EXPECT_EQ(depth, limit - 11);
  const std::string too_deep[] = {
      head + "x := " + sum_of(limit + 1) + ";\nend",
      head + "x := " + repeated("(", limit) + "x" + repeated(")", limit) + ";\nend",
      head + "x := " + repeated("-", limit + 1) + "x;\nend",
      "global int x\nassume " + repeated("~", limit + 1) + "true\nprocedure main begin skip; end",
  };
  for (const std::string& text : too_deep) {
    const std::string got = nesting_error(text);
    // Searching backwards from index 0 can match only at the start, so this asks whether the
    // message begins with the prefix. The line number is left open because it differs between the
    // texts.
    EXPECT_EQ(got.rfind("deep.prg: line ", 0), 0u) << got;
    // The limit is written out in this text, while message above derives it; a new value of
    // max_nesting needs a change here too.
    EXPECT_NE(got.find(": expressions and statements nest deeper than the limit of 100000 levels"),
              std::string::npos)
        << got;
  }
  EXPECT_EQ(nesting_error(head + "x := " + sum_of(limit + 1) + ";\nend"), message);
  // Parentheses, negations and chains of conjunctions just within the limit
  // are read, though the reader counts them before it builds them.
  const int within = limit - 10;
  EXPECT_EQ(nesting_error(head + "await " + repeated("(", within) + "x > 0" +
                          repeated(")", within) + ";\nend"),
            "no error");
  EXPECT_EQ(nesting_error(head + "await " + repeated("~", within) + "true;\nend"), "no error");
  EXPECT_EQ(nesting_error(head + "await x > 0" + repeated(" /\\ x > 0", within) + ";\nend"),
            "no error");
  // Chains on the two sides of a looser operator are not one chain.
  const std::string half = "x > 0" + repeated(" /\\ x > 0", limit / 2 + 10);
  // Each side has limit / 2 + 10 conjunctions, 50010 for a limit of 100000. Added up they would
  // pass the limit, so acceptance shows that the sides are measured separately.
  EXPECT_EQ(nesting_error(head + "await " + half + " = " + half + ";\nend"), "no error");
  // Many statements, labels and declarations do not nest.
  const int many = limit + 100;
  // There are 100 more statements than the limit allows levels, yet each nests only as deep as its
  // own x + 1.
  EXPECT_EQ(nesting_error(head + repeated("x := x + 1;\n", many) + "end"), "no error");
}

TEST(Stmparser, NestingDeeperThanTheLimitIsRefused) {
  // The work sits in a function of its own so that the deep trees are built, walked and destroyed
  // before the large stack is left.
  JobRun::on_large_stack([] { nesting_deeper_than_the_limit(); });
}

// Compound statements have a limit of their own, far below that of
// expressions: building one visits what is nested in it.
TEST(Stmparser, CompoundStatementsNestUpToTheirLimit) {
  const int limit = InputLimits::max_statement_nesting;
  const std::string head = "global int x\nprocedure main begin\n";
  // Each opener takes a line of its own, which lets the expected line number be computed from n.
  // The innermost body is a skip, as the blocks are not meant to be empty.
  auto nested = [&](const std::string& open, const std::string& close, int n) {
    return head + repeated(open, n) + "skip;\n" + repeated(close, n) + "end";
  };
  // Exactly limit levels are accepted; the cases below add a single one.
  EXPECT_EQ(nesting_error(nested("while true do\n", "endwhile\n", limit)), "no error");
  EXPECT_EQ(nesting_error(nested("if true then\n", "endif\n", limit)), "no error");
  // The line is that of the first opener too many: two lines of head, then opener number limit +
  // 1, gives limit + 3.
  const std::string message = "deep.prg: line " + std::to_string(limit + 3) +
                              ": if, while and choice statements nest deeper than the limit of " +
                              std::to_string(limit) + " levels";
  EXPECT_EQ(nesting_error(nested("while true do\n", "endwhile\n", limit + 1)), message);
  EXPECT_EQ(nesting_error(nested("if true then\n", "endif\n", limit + 1)), message);
  EXPECT_EQ(nesting_error(nested("choice\n", "endchoice\n", limit + 1)), message);
}

/*
 * Tests the three writers that turn a formula about thread positions into solver input: SMT-LIB
 * for Z3, the Yices language, and DIMACS for minisat. The first tests compare the written text
 * exactly, including declarations, quoting and atom numbers. The later ones write the texts to
 * temporary files, run the solvers on them and compare their verdicts. For a table of known cases
 * the expected verdict is itself checked by trying every assignment, so the writers are measured
 * against the meaning of the formula and not only against each other.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "solvers/mini_pos_query.hpp"
#include "solvers/yices_pos_query.hpp"
#include "solvers/z3_pos_query.hpp"

namespace P = PosExpression;
namespace GM = GenericModel;

namespace {

using P::expression;

P::variable var(const std::string& id, bool primed = false, std::optional<P::tid> th = {},
                std::optional<std::string> proc = {}) {
  return P::variable{id, primed, std::move(th), std::move(proc)};
}
P::tid th(const P::variable& v) {
  return P::tid{P::VarTh{v}};
}
P::tid th(const std::string& id) {
  return th(var(id));
}
const P::tid kNo{P::NoThid{}};

expression tt() {
  return expression{P::True{}};
}
expression ff() {
  return expression{P::False{}};
}
expression pred(const std::string& n) {
  return expression{P::Pred{n}};
}
// The thread is given by name and becomes a plain variable. A counter without a thread has to be
// built by hand, with std::nullopt in its place.
expression pc(int i, const std::string& t, bool primed = false) {
  return expression{P::PC{i, th(t), primed}};
}
expression range(int lo, int hi, const std::string& t, bool primed = false) {
  return expression{P::PCRange{lo, hi, th(t), primed}};
}
expression upd(int i, const std::string& t) {
  return expression{P::PCUpdate{i, th(t)}};
}
expression eq(const P::tid& x, const P::tid& y) {
  return expression{P::TidEq{x, y}};
}
expression ineq(const P::tid& x, const P::tid& y) {
  return expression{P::TidInEq{x, y}};
}
expression and_(expression a, expression b) {
  return expression{P::And{a, b}};
}
expression or_(expression a, expression b) {
  return expression{P::Or{a, b}};
}
expression not_(expression a) {
  return expression{P::Not{a}};
}
expression imp(expression a, expression b) {
  return expression{P::Implies{a, b}};
}
expression iff(expression a, expression b) {
  return expression{P::Iff{a, b}};
}

// Both heads are written for 3 positions, so the tests that use them must pass 3. Here a position
// is a plain Int, so in_pos_range has to bound it, now and next, and is asserted for each declared
// thread.
const std::string kZ3Head =
    "(set-logic QF_AUFLIA)\n(declare-sort Thid)\n(define-sort Loc () Int)\n"
    "(declare-const pc (Array Thid Loc))\n(declare-const pc_prime (Array Thid Loc))\n"
    "(define-fun in_pos_range ((t Thid)) Bool\n(and (<= 1 (select pc t))\n"
    "(<= (select pc t) 3)\n(<= 1 (select pc_prime t))\n(<= (select pc_prime t) 3))\n)\n";
// The subrange type already keeps positions within 1 to 3, so no thread needs an assertion of its
// own.
const std::string kYicesHead =
    "(define-type thid)\n(define-type loc (subrange 1 3))\n(define pc::(-> thid loc))\n"
    "(define pc_prime::(-> thid loc))\n";

// The DIMACS writer also prints to standard output while it builds the query; capturing that keeps
// it out of the test log.
std::string mini(const expression& e, int n) {
  testing::internal::CaptureStdout();
  std::string q = MiniPosQuery::pos_expression_to_str(e, n);
  testing::internal::GetCapturedStdout();
  return q;
}

TEST(PosQueryTest, FormulaWithoutThreadsOrPredicates) {
  EXPECT_EQ(Z3PosQuery::pos_expression_to_str(tt(), 3), kZ3Head + "(assert  true )\n(check-sat)\n");
  EXPECT_EQ(YicesPosQuery::pos_expression_to_str(ff(), 3),
            kYicesHead + "(assert+  false )\n(check)\n");
  // The sort map belongs to the last query written. With no threads or predicates it holds just
  // the two position arrays.
  EXPECT_EQ(GM::sm_dom(YicesPosQuery::get_sort_map()),
            (std::vector<std::string>{"pc", "pc_prime"}));
}

// Only the last assertion is compared, because the declarations before it vary with the threads of
// each case. The texts differ mainly in reading a position (select against application), in
// changing one (store against update) and in inequality.
TEST(PosQueryTest, ExpressionTextsOfBothSmtWriters) {
  const P::tid i = th("i"), j = th("j");
  struct Case {
    expression e;
    std::string z3, yices;
  };
  const std::vector<Case> cases = {
      {eq(i, j), " (= i j)", " (= i j)"},
      {ineq(i, j), " (not (= i j))", " (/= i j)"},
      {pc(2, "i"), " (= (select pc i) 2) ", " (= (pc i) 2) "},
      {pc(2, "i", true), " (= (select pc_prime i) 2) ", " (= (pc_prime i) 2) "},
      {upd(3, "i"), " (= pc_prime (store pc i 3)) ", " (= pc_prime (update pc (i) 3)) "},
      {range(1, 2, "i", true), " (and (<= 1 (select pc_prime i)) (<= (select pc_prime i) 2)) ",
       " (and (<= 1 (pc_prime i)) (<= (pc_prime i) 2)) "},
      {and_(eq(i, j), or_(tt(), not_(ff()))), " (and  (= i j) (or  true  (not  false )))",
       " (and  (= i j) (or  true  (not  false )))"},
      {imp(eq(i, i), iff(eq(j, j), eq(i, j))), " (=>  (= i i) (=  (= j j) (= i j)))",
       " (=>  (= i i) (=  (= j j) (= i j)))"},
  };
  for (const Case& c : cases) {
    const std::string z = Z3PosQuery::pos_expression_to_str(c.e, 3);
    const std::string y = YicesPosQuery::pos_expression_to_str(c.e, 3);
    // The search runs from the end because the Z3 text also asserts a range for each thread,
    // before the formula itself.
    EXPECT_EQ(z.substr(z.rfind("(assert ")), "(assert " + c.z3 + ")\n(check-sat)\n");
    EXPECT_EQ(y.substr(y.rfind("(assert+ ")), "(assert+ " + c.yices + ")\n(check)\n");
  }
}

TEST(PosQueryTest, DeclarationsOfThreadsAndPredicates) {
  // Threads in vocabulary order (variables before lock owners): x(ab) of
  // procedure main, primed, and a lock owner; then the predicate.
  const P::tid local = th(var("x", true, th("ab"), "main"));
  const P::tid owner{P::CellLockId{var("c")}};
  const expression e = and_(eq(local, owner), and_(pred("p1"), pc(1, "u")));
  EXPECT_EQ(Z3PosQuery::pos_expression_to_str(e, 3),
            kZ3Head +
                "(declare-const u Thid)\n(assert (in_pos_range u))\n"
                "(declare-const main_xab_prime Thid)\n(assert (in_pos_range main_xab_prime))\n"
                "(declare-const c_lockid Thid)\n(assert (in_pos_range c_lockid))\n"
                "(declare-const p1 Bool)\n"
                "(assert  (and  (= main_xab_prime c_lockid) (and  p1  (= (select pc u) 1) )))\n"
                "(check-sat)\n");
  const GM::sort_map sm = Z3PosQuery::get_sort_map();
  // The map lists its names in byte order.
  EXPECT_EQ(GM::sm_dom(sm),
            (std::vector<std::string>{"c_lockid", "main_xab_prime", "p1", "pc", "pc_prime", "u"}));
  EXPECT_EQ(YicesPosQuery::pos_expression_to_str(e, 3),
            kYicesHead +
                "(define u::thid)\n(define main_xab_prime::thid)\n(define c_lockid::thid)\n"
                "(define p1::bool)\n"
                "(assert+  (and  (= main_xab_prime c_lockid) (and  p1  (= (pc u) 1) )))\n"
                "(check)\n");
  // The copy is not changed by a later query.
  Z3PosQuery::pos_expression_to_str(tt(), 3);
  EXPECT_EQ(GM::sm_dom(sm).size(), 6u);
  // The later query had no threads, so the writer's own map is back to pc and pc_prime while the
  // earlier copy keeps six names.
  EXPECT_EQ(GM::sm_dom(Z3PosQuery::get_sort_map()).size(), 2u);
  // An empty procedure still gives its "_".
  EXPECT_NE(Z3PosQuery::pos_expression_to_str(eq(th(var("y", false, {}, "")), kNo), 3)
                .find("(declare-const _y Thid)\n"),
            std::string::npos);
}

TEST(PosQueryTest, ThreadlessCounterReadsNoThidAndSymbolsAreQuoted) {
  // The counter has no thread and so reads the position of NoThid, which must then be declared
  // like any other thread. The name 1 is no plain SMT-LIB symbol, hence the bars around it.
  const expression e = and_(expression{P::PC{1, std::nullopt, false}}, eq(kNo, th("1")));
  const std::string z = Z3PosQuery::pos_expression_to_str(e, 3);
  EXPECT_EQ(z.substr(kZ3Head.size()),
            "(declare-const NoThid Thid)\n(assert (in_pos_range NoThid))\n"
            "(declare-const |1| Thid)\n(assert (in_pos_range |1|))\n"
            "(assert  (and  (= (select pc NoThid) 1)  (= NoThid |1|)))\n(check-sat)\n");
  // NoThid is declared once although it is both written and implied.
  const std::string y = YicesPosQuery::pos_expression_to_str(e, 3);
  // Equal first and last positions rule out a second declaration.
  EXPECT_EQ(y.find("(define NoThid::thid)\n"), y.rfind("(define NoThid::thid)\n"));
  const std::string q = Z3PosQuery::pos_expression_to_str(pred("a'b"), 3);
  EXPECT_NE(q.find("(declare-const |a'b| Bool)\n(assert  |a'b| )"), std::string::npos) << q;
}

// An equality has one number whichever way round it is written, and an inequality gets its own
// number rather than the negated one of the equality. Negation flips the sign, so the inequality
// numbered 2 gives -2. The constants give 0, which cannot be a variable because DIMACS ends each
// clause with it.
TEST(PosQueryTest, DimacsNumbering) {
  MiniPosQuery::numbering n;
  const P::tid x = th("x"), y = th("y");
  EXPECT_EQ(MiniPosQuery::lookup(eq(x, y), n), 1);
  EXPECT_EQ(MiniPosQuery::lookup(eq(y, x), n), 1);
  EXPECT_EQ(MiniPosQuery::lookup(ineq(y, x), n), 2);
  EXPECT_EQ(MiniPosQuery::lookup(not_(ineq(x, y)), n), -2);
  EXPECT_EQ(MiniPosQuery::lookup(tt(), n), 0);
  EXPECT_EQ(MiniPosQuery::lookup(not_(ff()), n), 0);
  // The thread parameter is part of the atom: x(ab) and xa(b) differ.
  EXPECT_EQ(MiniPosQuery::lookup(eq(th(var("x", false, th("ab"))), x), n), 3);
  EXPECT_EQ(MiniPosQuery::lookup(eq(th(var("xa", false, th("b"))), x), n), 4);
  // The counter is the next free number: four atoms were seen, so it stands at 5.
  EXPECT_EQ(n.counter, 5);
}

TEST(PosQueryTest, DimacsQueryOfOneThreadAtTwoPositions) {
  testing::internal::CaptureStdout();
  const std::string q = MiniPosQuery::pos_expression_to_str(pc(1, "t", true), 2);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string header_end = "\np cnf ";
  ASSERT_NE(q.find(header_end), std::string::npos) << q;
  // The header is everything up to and including the newline before the "p cnf" line, that is, the
  // comment lines alone.
  const std::string header = q.substr(0, q.find(header_end) + 1);
  EXPECT_EQ(header.rfind("c SAT description for location reasoning on formula:\nc ", 0), 0u);
  // Four atoms: pc(t) = 1, 2 and pc'(t) = 1, 2; the p cnf line counts them once.
  const std::string rest = q.substr(header.size());
  // Each clause takes one line, so the clause count must equal the number of newlines less one for
  // the "p cnf" line itself.
  EXPECT_EQ(rest.substr(0, rest.find('\n')),
            "p cnf 4 " + std::to_string(std::count(rest.begin(), rest.end(), '\n') - 1));
  // What the writer prints on the side is the header, a newline and the number of clauses.
  EXPECT_EQ(out.rfind(header + "\n", 0), 0u);
  EXPECT_EQ(out.substr(header.size() + 1),
            std::to_string(std::count(rest.begin(), rest.end(), '\n') - 1) + "\n");
}

TEST(PosQueryTest, DimacsCommentLinesAndConstants) {
  // A proposition whose name holds a newline still gives comment lines only.
  const std::string q = mini(and_(pred("a\nb"), tt()), 2);
  std::size_t start = 0;
  // Steps from line to line until the problem line, checking that each one before it is a comment.
  while (q.compare(start, 6, "p cnf ") != 0) {
    EXPECT_EQ(q.compare(start, 2, "c "), 0) << q;
    start = q.find('\n', start) + 1;
  }
  // true is no variable: one atom, one clause.
  EXPECT_EQ(q.substr(start), "p cnf 1 1\n1 0\n");
  // False gives a lone 0, the empty clause, which no assignment satisfies. That makes the query
  // unsatisfiable without any atom.
  EXPECT_EQ(mini(ff(), 2).substr(mini(ff(), 2).find("p cnf")), "p cnf 0 1\n0\n");
}

// ---------------------------------------------------------------------------
// Decisions by the solvers

std::string run(const std::string& cmd) {
  // Returns just the first line of the output, where the verdict is expected, or empty text if the
  // command could not be started.
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  pclose(p);
  return out.substr(0, out.find('\n'));
}

// Tests run in parallel processes, so every file name holds the process id.
std::string write_file(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + std::to_string(getpid()) + "_" + name;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before a solver opens it.
  std::ofstream(path) << text;
  return path;
}

// The verdict line of each solver for a query of e: "sat" or "unsat".
std::vector<std::string> verdicts(const expression& e, int n) {
  // The macro must come from the build as a string literal naming the directory that holds
  // tools/z3 and tools/minisat.
  const std::string bin = VORN_TEST_BIN_DIR;
  const std::string z = write_file("vorn_pos.smt2", Z3PosQuery::pos_expression_to_str(e, n));
  const std::string y = write_file("vorn_pos.ys", YicesPosQuery::pos_expression_to_str(e, n));
  const std::string m = write_file("vorn_pos.sat", mini(e, n));
  std::string mv = run("'" + bin + "/tools/minisat' -verb=0 '" + m + "'");
  // minisat spells its verdicts differently, so they are mapped to the words of the other two. Any
  // other output passes through unchanged and shows up in the failed comparison.
  mv = mv == "SATISFIABLE" ? "sat" : mv == "UNSATISFIABLE" ? "unsat" : mv;
  // Error output is merged in, so a complaint from Z3 or yices takes the place of the verdict and
  // can be read in the failure. The order of the results is Z3, yices, minisat.
  std::vector<std::string> out = {run("'" + bin + "/tools/z3' -m -t:30 '" + z + "' 2>&1"),
                                  run("/usr/local/bin/yices --timeout=30 '" + y + "' 2>&1"), mv};
  for (const std::string& file : {z, y, m}) std::remove(file.c_str());
  return out;
}

// Whether e holds for every choice of positions 1..n of its threads, now
// and next, and of truth values of its propositions.
bool holds_everywhere(const expression& e, int n) {
  // Tries every combination: each thread has n positions now and n next, and each proposition two
  // values. One thread, one proposition and n = 2 give 2 * 2 * 2 = 8 evaluations. The cost grows
  // exponentially, so cases should stay small.
  const std::vector<P::tid> threads = P::voc(e);
  const std::vector<std::string> preds = P::all_preds(e);
  std::map<P::tid, int> now, next;
  std::map<std::string, bool> val;
  // A std::function, because the evaluator has to call itself on subformulas. It reads the maps
  // that the enumeration below fills in.
  std::function<bool(const expression&)> ev = [&](const expression& x) -> bool {
    return std::visit(
        [&](const auto& a) -> bool {
          using T = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<T, P::True>) return true;
          if constexpr (std::is_same_v<T, P::False>) return false;
          // Equality compares the thread terms themselves, so two different names count as
          // different threads. The solvers may let them coincide, so formulas with thread
          // equalities do not belong in the table checked this way.
          if constexpr (std::is_same_v<T, P::TidEq>) return a.x == a.y;
          if constexpr (std::is_same_v<T, P::TidInEq>) return !(a.x == a.y);
          if constexpr (std::is_same_v<T, P::Pred>) return val[a.name];
          // The counter must name a thread, since the optional is read without a test; the table
          // below keeps to that.
          if constexpr (std::is_same_v<T, P::PC>) return (a.primed ? next : now)[*a.th] == a.pos;
          if constexpr (std::is_same_v<T, P::PCRange>) {
            const int p = (a.primed ? next : now)[*a.th];
            // With lo above hi, as in the range 3 to 2, no position qualifies and the result is
            // false.
            return a.lo <= p && p <= a.hi;
          }
          if constexpr (std::is_same_v<T, P::PCUpdate>) {
            // An update speaks about all threads of the formula: the named one moves to the given
            // position and every other stays where it is.
            for (const P::tid& t : threads)
              if (next[t] != (t == a.th ? a.pos : now[t])) return false;
            return true;
          }
          if constexpr (std::is_same_v<T, P::And>) return ev(*a.x) && ev(*a.y);
          if constexpr (std::is_same_v<T, P::Or>) return ev(*a.x) || ev(*a.y);
          if constexpr (std::is_same_v<T, P::Not>) return !ev(*a.x);
          if constexpr (std::is_same_v<T, P::Implies>) return !ev(*a.x) || ev(*a.y);
          if constexpr (std::is_same_v<T, P::Iff>) return ev(*a.x) == ev(*a.y);
          return false;
        },
        x.v);
  };
  // Fixes one unknown per level: first the threads, then the propositions, and evaluates the
  // formula once all are set. The first false result ends the whole search.
  std::function<bool(std::size_t)> all = [&](std::size_t k) -> bool {
    if (k < threads.size()) {
      for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b) {
          now[threads[k]] = a, next[threads[k]] = b;
          if (!all(k + 1)) return false;
        }
      return true;
    }
    if (k < threads.size() + preds.size()) {
      for (bool v : {false, true}) {
        // Indices past the threads belong to the propositions, hence the subtraction.
        val[preds[k - threads.size()]] = v;
        if (!all(k + 1)) return false;
      }
      return true;
    }
    return ev(e);
  };
  return all(0);
}

// The cases cover valid and invalid formulas, including positions outside the program. With 3
// lines, "no move beyond the program" is valid because no next position can be 4, so an update to
// 4 is false everywhere.
TEST(PosQueryTest, KnownVerdictsThroughAllThreeSolvers) {
  struct Case {
    const char* what;
    expression e;
    int n;
    bool valid;
  };
  const expression p = pred("p"), q = pred("q");
  const std::vector<Case> cases = {
      {"a thread stands somewhere", range(1, 3, "t"), 3, true},
      {"the next position too", or_(pc(1, "t", true), pc(2, "t", true)), 2, true},
      {"not at two positions", not_(and_(pc(1, "t"), pc(2, "t"))), 3, true},
      {"one of two positions", pc(1, "t"), 2, false},
      {"a range that misses one", range(1, 2, "t"), 3, false},
      {"excluded middle", or_(p, not_(p)), 2, true},
      {"a proposition alone", p, 2, false},
      {"ranges split", iff(range(1, 3, "t"), or_(range(1, 1, "t"), range(2, 3, "t"))), 4, true},
      {"two threads independent", imp(pc(1, "t"), pc(1, "u")), 2, false},
      {"implication chain", imp(and_(imp(p, q), p), q), 2, true},
      {"empty range", not_(range(3, 2, "t")), 3, true},
      {"position and proposition",
       or_(not_(pc(2, "t")), or_(pc(2, "t", true), or_(pc(1, "t", true), p))), 2, true},
      {"true", tt(), 1, true},
      {"false", ff(), 1, false},
      {"false or a thread somewhere", or_(ff(), range(1, 2, "t")), 2, true},
      {"no thread, one position", or_(p, tt()), 1, true},
      {"no position beyond the program", not_(pc(3, "t", true)), 2, true},
      {"no move beyond the program", not_(upd(4, "t")), 3, true},
      {"a range beyond the program", not_(range(3, 5, "t")), 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Checks the table's own claim first, so a wrong entry is not mistaken for a solver or writer
    // error.
    EXPECT_EQ(holds_everywhere(c.e, c.n), c.valid);
    const std::string expected = c.valid ? "unsat" : "sat";
    // The solvers get the negation, so a valid formula must come back "unsat" from each of them.
    EXPECT_EQ(verdicts(not_(c.e), c.n), (std::vector<std::string>{expected, expected, expected}));
  }
}

TEST(PosQueryTest, SolversAcceptTheOtherConstructs) {
  // Thread equalities, updates, lock owners, NoThid and primed locals: the
  // texts are accepted and decided (satisfiable) by every solver.
  const P::tid local = th(var("x", true, th("i"), "main"));
  const P::tid owner{P::CellLockId{var("c")}};
  const expression e =
      and_(and_(eq(local, owner), ineq(th("i"), kNo)),
           and_(upd(2, "i"), and_(expression{P::PC{1, std::nullopt, false}}, pred("a'b"))));
  EXPECT_EQ(verdicts(e, 2), (std::vector<std::string>{"sat", "sat", "sat"}));
  // The contradiction shows that the solvers really decide these texts: the same constructs must
  // also be able to give "unsat".
  EXPECT_EQ(verdicts(and_(e, not_(e)), 2), (std::vector<std::string>{"unsat", "unsat", "unsat"}));
}

}  // namespace

// SMT-LIB 2 list-and-lock queries: their texts, and their verdicts and
// models from the installed z3 through tools/z3, started as the Z3 back end
// starts it.

#include "solvers/z3_tll_query.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "solvers/z3.hpp"
#include "support/reset_state.hpp"
#include "support/tempfile.hpp"
#include "test_env.hpp"
#include "test_fixtures.hpp"
#include "theories/tll_builders.hpp"

namespace {

using namespace tll_builders;
using S = T::sort;
namespace Q = Z3TllQuery;
namespace GM = GenericModel;

// The query writers append to a string they are handed, so this gives them an empty one and
// returns what they wrote. That lets a table row hold the whole output of one writer call as a
// single expression.
template <class F>
std::string text_of(F f) {
  std::string b;
  f(b);
  return b;
}

// The newline is kept in the result. With no newline in t, find gives npos, npos + 1 wraps to 0,
// and the result is empty.
std::string first_line(const std::string& t) {
  return t.substr(0, t.find('\n') + 1);
}

// The text from the first occurrence of `start` on.
std::string from(const std::string& t, const std::string& start) {
  const auto p = t.find(start);
  // A missing start yields an empty text instead of an exception from substr, so the comparison
  // that follows fails and prints what it wanted.
  return p == std::string::npos ? "" : t.substr(p);
}

// These four small builders wrap one alternative of the expression variants each and nest freely:
// in(ad("x"), singl(null())) is the atom printed further down as "(select (singleton null)  x)".
T::addr null() {
  return T::addr{T::Null{}};
}
T::set singl(const T::addr& a) {
  return T::set{T::Singl{a}};
}
T::atom in(const T::addr& a, const T::set& s) {
  return T::atom{T::In{a, s}};
}
T::atom subseteq(const T::set& x, const T::set& y) {
  return T::atom{T::SubsetEq{x, y}};
}

// ---- Texts ---------------------------------------------------------------------

TEST(Z3TllQueryText, Preambles) {
  struct row {
    std::string got, want;
  };
  // The number given to a writer counts the addresses aa_1, aa_2, ... besides null, or the
  // elements ee_1, ee_2, ... besides the two ends. Size 2 thus declares "null aa_1 aa_2", and size
  // 0 leaves null alone with max_address 0. Several writers change shape at the small sizes, which
  // is why they appear more than once: z3_nextiter_def writes only next1 for 1 but next0, next1
  // and next2 for 2, and z3_address2set_def goes from a singleton, through one union, to a chain
  // of setunion. Spacing and line breaks count, since the strings are compared exactly.
  const row rows[] = {
      {text_of([](std::string& b) { Q::z3_addr_preamble(b, 0); }),
       "(declare-datatypes () ((Address null)))\n(declare-const max_address Int)\n(assert (= "
       "max_address 0))\n(define-sort RangeAddress () Int)\n(define-fun is_valid_range_address "
       "((i RangeAddress)) Bool (and (<= 0 i) (<= i max_address)))\n"},
      {first_line(text_of([](std::string& b) { Q::z3_addr_preamble(b, 2); })),
       "(declare-datatypes () ((Address null aa_1 aa_2)))\n"},
      {text_of([](std::string& b) { Q::z3_tid_preamble(b, 0); }),
       "(declare-datatypes () ((Thid NoThread)))\n; I need the line below to prevent an unknown "
       "constant error\n(declare-const tid_witness Thid)\n(declare-const max_tid Int)\n(assert (= "
       "max_tid 0))\n"},
      {text_of([](std::string& b) { Q::z3_element_preamble(b, 2); }),
       "(declare-datatypes () ((Elem LowestElem HighestElem ee_1 ee_2)))\n"},
      {from(text_of([](std::string& b) { Q::z3_ispath_def(b, 1); }), "(define-fun ispath"),
       "(define-fun ispath ((p Path)) Bool\n  (and\n          (is_valid_path_length (length "
       "p))\n          (check_position p 0)\n          (check_position p 1)\n          "
       "(check_where p null)\n          (check_where p aa_1)))\n"},
      {text_of([](std::string& b) { Q::z3_nextiter_def(b, 1); }),
       "(define-fun next1 ((h Heap) (a Address)) Address\n  (next (select h a)))\n"},
      {text_of([](std::string& b) { Q::z3_nextiter_def(b, 2); }),
       "(define-fun next0 ((h Heap) (a Address)) Address a)\n(define-fun next1 ((h Heap) (a "
       "Address)) Address\n  (next (select h a)))\n(define-fun next2 ((h Heap) (a Address)) "
       "Address\n (next (select h (next1 h a))))\n"},
      {text_of([](std::string& b) { Q::z3_address2set_def(b, 0); }),
       "(define-fun address2set ((h Heap) (from Address)) Set\n  (singleton from))\n"},
      {text_of([](std::string& b) { Q::z3_address2set_def(b, 1); }),
       "(define-fun address2set ((h Heap) (from Address)) Set\n  (union (singleton from) "
       "(singleton (next (select h from)))))\n"},
      {text_of([](std::string& b) { Q::z3_address2set_def(b, 3); }),
       "(define-fun address2set ((h Heap) (from Address)) Set\n  (setunion (singleton (next3 h "
       "from)) \n  (setunion (singleton (next2 h from)) \n  (union (singleton from) (singleton "
       "(next (select h from)))))))\n"},
      {text_of([](std::string& b) { Q::z3_reachable_def(b, 2); }),
       "(define-fun isreachable ((h Heap) (from Address) (to Address)) Bool\n  (or (= from to) "
       "(= (next (select h from)) to)\n\n             (= (next2 h from) to)))\n"},
      {text_of([](std::string& b) { Q::z3_settoelems_def(b, 1); }),
       "(define-fun set2elem ((s Set) (m Heap)) SetElem\n  (unionelem\n    (store emptyelem (data "
       "(select m null)) (select s null))\n    (store emptyelem (data (select m aa_1)) (select s "
       "aa_1)))\n)\n"},
      {from(text_of([](std::string& b) { Q::z3_rev_def(b, 0); }), "(define-fun rev "),
       "(define-fun rev ((p Path) (p_rev Path)) Bool\n  (and (= (length p) (length p_rev))\n     "
       "(rev_position p p_rev 0)))\n"},
      {Q::sort_str(S::Mem) + Q::sort_str(S::Addr) + Q::sort_str(S::SetTh) + Q::sort_str(S::Set),
       "HeapAddressSetthSet"},
      {Q::range_tid_to_str(3) + Q::linenum_to_str(12), "rg_tid_312"},
  };
  // EXPECT rather than ASSERT, so one differing text does not hide the rows after it.
  for (const row& r : rows) EXPECT_EQ(r.got, r.want);
}

// z3_pos_preamble takes no size, so the upper bound it writes for pc and pc_prime has to come from
// the setting behind prog_lines().
TEST(Z3TllQueryText, PositionPreambleReadsTheProgramPositions) {
  // prog_lines() hands out an assignable reference to state that outlives this test. The 7
  // reappears below as the upper bound in in_pos_range, and the reset at the end keeps it from
  // reaching tests that run later in the same process.
  Q::prog_lines() = 7;
  EXPECT_EQ(text_of([](std::string& b) { Q::z3_pos_preamble(b); }),
            "(define-sort Loc () Int)\n(declare-const pc (Array Thid Loc))\n(declare-const "
            "pc_prime (Array Thid Loc))\n(define-fun in_pos_range ((t Thid)) Bool\n(and (<= 1 "
            "(select pc t))\n(<= (select pc t) 7)\n(<= 1 (select pc_prime t))\n(<= (select "
            "pc_prime t) 7))\n)\n");
  vorn_test::reset_all_state();
}

TEST(Z3TllQueryText, ElementOrderIsCubic) {
  // With E = 3 there are 3 * 2 / 2 = 3 unordered pairs, each needing one "or" axiom and one
  // asymmetry axiom, and 3 * 2 * 1 = 6 ordered triples of distinct elements. The needles used for
  // counting include the opening of the assertion, which is what tells the axiom kinds apart.
  const std::string t = text_of([](std::string& b) { Q::z3_elemorder_def(b, 3); });
  // Counts occurrences by resuming the search one character after the last hit.
  auto count = [&](const std::string& needle) {
    int n = 0;
    for (auto p = t.find(needle); p != std::string::npos; p = t.find(needle, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("(assert (or (lesselem"), 3);  // E(E-1)/2
  EXPECT_EQ(count("(assert (=> (and"), 6);       // E(E-1)(E-2): distinct triples
  // Asymmetry in place of the triples that repeat an element, and the ends
  // least and greatest.
  EXPECT_EQ(count("(assert (not (and (lesselem"), 3);
  EXPECT_NE(t.find("(assert (not (and (lesselem ee_1 ee_2) (lesselem ee_2 ee_1))))\n"),
            std::string::npos);
  EXPECT_NE(t.find("(assert (not (lesselem ee_3 LowestElem)))\n"), std::string::npos);
  EXPECT_NE(t.find("(assert (not (lesselem HighestElem ee_3)))\n"), std::string::npos);
  // Without any ee_ element only the facts on the two ends remain: neither is below itself, and
  // LowestElem is below HighestElem but not the other way round.
  EXPECT_EQ(text_of([](std::string& b) { Q::z3_elemorder_def(b, 0); }),
            "(declare-fun lesselem (Elem Elem) Bool)\n(define-fun greaterelem ((x Elem) (y "
            "Elem)) Bool\n  (lesselem y x))\n(assert (not (lesselem LowestElem LowestElem)))\n"
            "(assert (not (lesselem HighestElem HighestElem)))\n(assert (lesselem LowestElem "
            "HighestElem))\n(assert (not (lesselem HighestElem LowestElem)))\n");
}

// Unrollings that the smallest models would leave calling undefined steps.
TEST(Z3TllQueryText, UnrollingsDefineEveryStepTheyCall) {
  // Size 0 is a model whose only address is null. The step orderlist1 must still be defined there,
  // because it is what the unrolling ends in, and it is simply true.
  const std::string ol = text_of([](std::string& b) { Q::z3_orderlist_def(b, 0); });
  // The 6 is the length of "true)\n", so the cut ends just after the first definition.
  EXPECT_EQ(ol.substr(0, ol.find("true)\n") + 6),
            "(define-fun orderlist1 ((h Heap) (a Address) (b Address)) Bool \n  true)\n");
  // Here the last step of the unrolling looks at path position 1 and falls back to null when that
  // position is not locked, so null stands for "no locked address on the path".
  const std::string fl = text_of([](std::string& b) { Q::z3_firstlock_def(b, 0); });
  EXPECT_NE(fl.find("(define-fun firstlockfrom1 ((h Heap) (p Path)) Address\n  (if (islockedpos "
                    "h p 1) (getaddrat p 1) null))\n"),
            std::string::npos);
  // The steps are written from the last to the first, since an SMT-LIB define-fun may only use
  // functions already defined. Read the other way, getp1 tests next0, that is from itself, and
  // gives path1 on a hit. Otherwise getp2 tests next1 and gives path2, or epsilon when to was not
  // met.
  const std::string gp = text_of([](std::string& b) { Q::z3_getp_def(b, 1); });
  EXPECT_NE(gp.find("(define-fun getp2 ((h Heap) (from Address) (to Address)) Path\n  (if (= "
                    "(next1 h from) to)\n      (path2 h from)\n      epsilon))\n(define-fun getp1 "
                    "((h Heap) (from Address) (to Address)) Path\n  (if (= (next0 h from) to)\n   "
                    "   (path1 h from)\n       (getp2 h from to)))\n"),
            std::string::npos);
  // The get-path unrolling calls next0 also in the smallest models.
  const T::formula g = lit(eq(tt(T::path{T::GetPath{me("h"), ad("x"), ad("y")}}), tt(pa("p"))));
  // The third number of the size is the address count. On its own, z3_nextiter_def writes no next0
  // for size 1, as the table of preambles shows, so the whole query is searched here. The longest
  // path needed is one longer than the address count because null is an address too: path1 for 0,
  // path2 for 1.
  for (int a : {0, 1}) {
    const std::string q = Q::formula_to_str_sized(g, {1, 1, a});
    EXPECT_NE(q.find("(define-fun next0 "), std::string::npos) << a;
    EXPECT_NE(q.find("(define-fun path" + std::to_string(a + 1) + " "), std::string::npos) << a;
  }
}

// Covers how each kind of variable, atom and connective is spelled when printed on its own,
// without preambles.
TEST(Z3TllQueryText, TermsAndAtoms) {
  // A primed variable x of procedure p, read at thread t. Procedure and prime go into the name,
  // and the thread becomes an index into an array: "(select p_x_prime  t)". Without a thread the
  // bare name p_x_prime is used.
  const T::variable local = var("x", S::Addr, true, th("t"), std::string("p"));
  const T::variable global_th = var("g", S::Addr, false, th("t"));
  struct row {
    std::string got, want;
  };
  // A variable is printed with a leading space of its own, which is why the expected texts have
  // double spaces, as in "(=  x  y)", while constants such as null have none. A program counter
  // given without a thread is read at NoThread. Paths are compared with eqpath, not with "=",
  // whichever way the path term was built.
  const row rows[] = {
      {Q::variable_invocation_to_str(var("x", S::Addr, true, {}, std::string("p"))), " p_x_prime"},
      {Q::variable_invocation_to_str(local), " (select p_x_prime  t)"},
      // A global has one value for every thread.
      {Q::variable_invocation_to_str(global_th), " g"},
      {Q::variable_invocation_to_str(var("x'", S::Addr)), " |x'|"},
      {Q::atom_to_str(in(ad("x"), singl(null()))), "(select (singleton null)  x)"},
      {Q::atom_to_str(T::atom{T::PC{3, std::nullopt, false}}), "(= (select pc NoThread) 3)"},
      {Q::atom_to_str(T::atom{T::PC{3, th("t"), true}}), "(= (select pc_prime  t) 3)"},
      {Q::atom_to_str(T::atom{T::PCUpdate{2, th("t")}}), "(= pc_prime (store pc  t 2))"},
      {Q::atom_to_str(T::atom{T::PCRange{1, 4, th("t"), false}}),
       "(and (<= 1 (select pc  t)) (<= (select pc  t) 4))"},
      {Q::atom_to_str(eq(tt(pa("p")), tt(pa("q")))), "(eqpath  p  q)"},
      // Paths held in variables compare as paths too.
      {Q::atom_to_str(eq(T::term{T::VarT{var("p", S::Path)}}, T::term{T::VarT{var("q", S::Path)}})),
       "(eqpath  p  q)"},
      {Q::atom_to_str(ineq(tt(ad("x")), tt(null()))), "(not (=  x null))"},
      {Q::atom_to_str(T::atom{T::Reach{me("h"), ad("x"), ad("y"), pa("p")}}),
       "(reach  h  x  y  p)"},
      {Q::literal_to_str(neg(subseteq(se("s"), T::set{T::EmptySet{}}))),
       "(not (subseteq  s empty))"},
      {Q::term_to_str(
           tt(T::cell{T::MkCell{T::elem{T::LowestElem{}}, null(), T::tid{T::NoThid{}}}})),
       "(mkcell LowestElem null NoThread)"},
      {Q::formula_to_str(f_imp(f_true(), f_and(lit(addr_eq("x", "y")), f_false()))),
       "(=>  true  (and (=  x  y)  false ))"},
  };
  for (const row& r : rows) EXPECT_EQ(r.got, r.want);
}

// Goes through the entry points that write whole queries and checks that each one closes with its
// assertion and check-sat, also for trivial and empty input.
TEST(Z3TllQueryText, QueriesAndTheirEnds) {
  EXPECT_EQ(Q::conjformula_to_str(T::conjunctive_formula{T::FalseConj{}}),
            "(assert false)\n(check-sat)");
  EXPECT_EQ(Q::conjformula_to_str(T::conjunctive_formula{T::TrueConj{}}),
            "(assert true)\n(check-sat)");
  // An empty list is an empty conjunction, hence "true". The preambles come first, so the
  // comparison starts at the assertion.
  const std::string empty = Q::literal_list_to_str({});
  EXPECT_EQ(from(empty, "(assert\n"), "(assert\n   true)\n(check-sat)");
  const std::string two = Q::literal_list_to_str({pos(addr_eq("x", "y")), neg(addr_eq("y", "z"))});
  // If the assertion were absent, find would give npos and substr would throw std::out_of_range,
  // which fails the test as well.
  EXPECT_EQ(two.substr(two.find("(assert\n   (and")),
            "(assert\n   (and\n         (=  x  y)\n         (not (=  y  z))))\n(check-sat)");
  const std::string f = Q::formula_to_str(false, SmpTll::cutoff_strategy::DNF, SmpTll::opt_empty(),
                                          lit(addr_eq("x", "y")));
  // Comparing through to the end of the query fixes that the declarations of x and y come directly
  // before the assertion and that nothing follows check-sat.
  EXPECT_EQ(
      f.substr(f.find("(declare-const x ")),
      "(declare-const x Address)\n(declare-const y Address)\n(assert\n(=  x  y))\n(check-sat)");
  // Every name the query declares is in the sort map, and only those.
  const GM::sort_map m = Q::get_sort_map();
  // get_sort_map takes no query: it reports on what has been written before, so it has to be read
  // after formula_to_str. The names checked include the fixed ones of the preambles as well as the
  // variables of the formula.
  const std::vector<std::string> names = GM::sm_dom(m);
  for (const char* n : {"x", "y", "pc", "pc_prime", "max_address", "max_tid"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
}

TEST(Z3TllQueryText, CaseSplitOverTheAddressPartitions) {
  // The antecedent's terms x, y and null, with x = null: {null, x}{y} and {null, x, y}.
  const T::formula phi =
      f_not(f_imp(f_and(lit(eq(tt(ad("x")), tt(null()))), lit(in(ad("y"), se("s")))),
                  lit(in(ad("x"), se("s")))));
  // The leading true switches the case split on. Each partition becomes one conjunction that ties
  // every term to the address of its class: null for the class holding null, then aa_1 for the
  // next class. So {null, x}{y} gives x = null and y = aa_1, and {null, x, y} puts all three at
  // null.
  const std::string q =
      Q::formula_to_str(true, SmpTll::cutoff_strategy::DNF, SmpTll::opt_empty(), phi);
  EXPECT_NE(q.find("(and (=  x null) (= null null) (=  y aa_1) )\n"), std::string::npos) << q;
  EXPECT_NE(q.find("(and (=  y null) (=  x null) (= null null) )\n"), std::string::npos) << q;
  EXPECT_NE(q.find("(assert (or "), std::string::npos);
  // No address terms: nothing is split.
  const std::string none = Q::formula_to_str(
      true, SmpTll::cutoff_strategy::DNF, SmpTll::opt_empty(), lit(eq(tt(se("s")), tt(se("r")))));
  // This needle also matches the order axioms beginning "(assert (or (lesselem", so the check
  // needs a formula whose query contains none of those either. An equality between two set
  // variables is such a formula.
  EXPECT_EQ(none.find("(assert (or"), std::string::npos);
}

// The two variables differ only in their thread. Since the thread is an index and not part of the
// name, both read the same array p_x, and declaring it twice would be an error in z3.
TEST(Z3TllQueryText, LocalsDeclaredOncePerName) {
  const T::variable x_t = var("x", S::Mem, false, th("t"), std::string("p"));
  const T::variable x_u = var("x", S::Mem, false, th("u"), std::string("p"));
  const T::formula phi =
      lit(eq(T::term{T::MemT{T::mem{T::VarMem{x_t}}}}, T::term{T::MemT{T::mem{T::VarMem{x_u}}}}));
  const std::string q =
      Q::formula_to_str(false, SmpTll::cutoff_strategy::DNF, SmpTll::opt_empty(), phi);
  const std::string decl = "(declare-const p_x (Array Thid Heap))\n";
  // This must stop the test when the declaration is absent. Otherwise the next search would start
  // at npos + 1 = 0, find nothing, and pass as if there were exactly one.
  ASSERT_NE(q.find(decl), std::string::npos) << q;
  EXPECT_EQ(q.find(decl, q.find(decl) + 1), std::string::npos);
  // The heap condition is stated per use and not per name, because the heaps at t and at u are
  // separate entries of the array.
  EXPECT_NE(q.find("(assert (isheap  (select p_x  t)))\n"), std::string::npos);
  EXPECT_NE(q.find("(assert (isheap  (select p_x  u)))\n"), std::string::npos);
}

// Only a thread the formula runs (the thread of a program counter, or the
// thread a variable is read or updated at) is declared to differ from
// NoThread; a tid variable it only compares, global or local, may hold it.
TEST(Z3TllQueryText, OnlyRunningThreadsDifferFromNoThread) {
  // A local thread variable o of procedure p, read at thread u. That read makes u a running
  // thread, but says nothing about the value stored in o.
  const T::tid o_u = T::tid{T::VarTh{var("o", S::Thid, false, th("u"), std::string("p"))}};
  const T::tid none = T::tid{T::NoThid{}};
  const std::vector<T::literal> ls = {pos(eq(T::term{T::TidT{th("t")}}, T::term{T::TidT{none}})),
                                      pos(T::atom{T::PC{1, th("u"), false}}),
                                      pos(eq(T::term{T::TidT{o_u}}, T::term{T::TidT{none}}))};
  // Joins the literals into one conjunction, so the same content can be sent through both the
  // formula writer and the literal list writer, whose declarations must agree.
  T::formula phi = lit(ls[0]);
  for (std::size_t i = 1; i < ls.size(); ++i) phi = f_and(phi, lit(ls[i]));
  for (const std::string& q :
       {Q::formula_to_str(false, SmpTll::cutoff_strategy::DNF, SmpTll::opt_empty(), phi),
        Q::literal_list_to_str(ls)}) {
    // The expected text is contiguous: t is declared with no assertion after it, and only the
    // declaration of u is followed by one.
    EXPECT_NE(q.find("(declare-const t Thid)\n(declare-const u Thid)\n"
                     "(assert (not (= u NoThread)))\n"),
              std::string::npos)
        << q;
    EXPECT_NE(q.find("(declare-const p_o (Array Thid Thid))\n"), std::string::npos) << q;
    // The formula demands t = NoThread and p_o at u = NoThread. Either of these two assertions
    // would contradict it and make the query unsatisfiable.
    EXPECT_EQ(q.find("(assert (not (= t NoThread)))"), std::string::npos) << q;
    EXPECT_EQ(q.find("(assert (not (=  (select p_o"), std::string::npos) << q;
  }
}

// ---- Decisions by the installed z3 ------------------------------------------------

class Z3TllDecisions : public ::testing::Test {
 protected:
  // Prepares the back end for real solver runs. The reset has to come before the tool folder, the
  // error setting and the line count are chosen, or it could undo them. TearDown runs even when
  // this method skips the test.
  void SetUp() override {
    const std::string bin = vorn_test::bin_dir();
    // Both programs are needed: the one under tools is what gets started, and it relies on the
    // installed z3. GTEST_SKIP returns from SetUp, and the test body is then not run.
    if (access((bin + "/tools/z3").c_str(), X_OK) != 0 || access("/usr/bin/z3", X_OK) != 0)
      GTEST_SKIP() << "no tools/z3 under " << bin << " or no /usr/bin/z3";
    vorn_test::reset_all_state();
    vorn_test::use_tools_under(bin);
    // An answer other than sat or unsat (a solver error) fails the test.
    SolverRun::set_other_answer_fails(true);
    // Three program positions, so a program counter can be 1, 2 or 3. That leaves room for the row
    // that claims pc = 2 to be refuted.
    BackendSolvers::Z3().set_prog_lines(3);
  }
  void TearDown() override {
    vorn_test::reset_all_state();
    // The run's folder of query files belongs to this test's TMPDIR.
    TempFile::end_run();
  }

  // Whether phi is valid, through the back end's own translator.
  static bool valid(const T::formula& phi,
                    SmpTll::cutoff_strategy s = SmpTll::cutoff_strategy::DNF) {
    const auto& b = BackendSolvers::Z3();
    SmpTll::cutoff_options o;
    // phi is valid exactly when its negation has no model. For x = y -> y = x the negation asks
    // for x = y and y != x, which is unsat, so the result is true. For x = y alone, two distinct
    // addresses satisfy the negation and the result is false. The leading false leaves the address
    // case split off.
    return b.unsat(BackendSolvers::tll_of(b).formula_to_str(false, s, o, f_not(phi)));
  }
};

// Runs small formulas with a known answer through the solver, one or a few for each part of the
// theory.
TEST_F(Z3TllDecisions, KnownVerdicts) {
  const T::mem h = me("h");
  const T::cell c = ce("c");
  struct row {
    const char* name;
    T::formula phi;
    bool valid;
  };
  // Many valid rows have an invalid neighbour of the same shape, such as lock and unlock or order
  // and strict order. The invalid rows matter as much as the valid ones: contradictory preambles
  // would make every query unsat and so every formula look valid, and only the rows marked false
  // would notice.
  const row rows[] = {
      {"symmetry", f_imp(lit(addr_eq("x", "y")), lit(addr_eq("y", "x"))), true},
      {"any two", lit(addr_eq("x", "y")), false},
      {"singleton", lit(in(ad("x"), singl(ad("x")))), true},
      {"membership", f_imp(lit(in(ad("x"), se("s"))), lit(in(ad("y"), se("s")))), false},
      {"union", lit(subseteq(se("s"), T::set{T::Union{se("s"), se("r")}})), true},
      {"difference",
       f_imp(lit(in(ad("x"), T::set{T::SetDiff{se("s"), se("r")}})),
             lit(neg(in(ad("x"), se("r"))))),
       true},
      {"lock",
       lit(eq(T::term{T::TidT{T::tid{T::CellLockId{T::cell{T::CellLock{c, th("t")}}}}}},
              T::term{T::TidT{th("t")}})),
       true},
      {"unlock",
       lit(eq(T::term{T::TidT{T::tid{T::CellLockId{T::cell{T::CellUnlock{c}}}}}},
              T::term{T::TidT{th("t")}})),
       false},
      {"data",
       lit(eq(
           T::term{T::ElemT{T::elem{T::CellData{T::cell{T::MkCell{el("e"), ad("a"), th("t")}}}}}},
           T::term{T::ElemT{el("e")}})),
       true},
      {"update", lit(eq(tt(T::cell{T::CellAt{T::mem{T::Update{h, ad("x"), c}}, ad("x")}}), tt(c))),
       true},
      {"start of its list", lit(in(ad("x"), T::set{T::AddrToSet{h, ad("x")}})), true},
      {"on a list", lit(in(ad("y"), T::set{T::AddrToSet{h, ad("x")}})), false},
      {"reach starts the path",
       f_imp(lit(T::atom{T::Reach{h, ad("x"), ad("y"), pa("p")}}),
             lit(in(ad("x"), T::set{T::PathToSet{pa("p")}}))),
       true},
      {"path to itself",
       lit(eq(tt(T::path{T::GetPath{h, ad("x"), ad("x")}}), tt(T::path{T::SimplePath{ad("x")}}))),
       true},
      {"ordered to itself", lit(T::atom{T::OrderList{h, ad("x"), ad("x")}}), true},
      {"order is strict", lit(neg(T::atom{T::LessElem{el("e"), el("e")}})), true},
      {"order", lit(T::atom{T::LessElem{el("e"), el("f")}}), false},
      {"counter in range",
       f_imp(lit(T::atom{T::PC{2, th("t"), false}}),
             lit(T::atom{T::PCRange{1, 3, th("t"), false}})),
       true},
      {"counter", lit(T::atom{T::PC{2, th("t"), false}}), false},
      {"counter without thread", lit(T::atom{T::PC{2, std::nullopt, false}}), false},
      {"empty memory",
       lit(eq(tt(T::cell{T::CellAt{T::mem{T::Emp{}}, ad("x")}}), tt(T::cell{T::Error{}}))), true},
      {"a memory", lit(eq(tt(T::cell{T::CellAt{h, ad("x")}}), tt(T::cell{T::Error{}}))), false},
      {"havoc", lit(eq(T::term{T::ElemT{T::elem{T::HavocListElem{}}}}, T::term{T::ElemT{el("e")}})),
       false},
      {"quoted names", f_imp(lit(addr_eq("x'", "y")), lit(addr_eq("y", "x'"))), true},
      // The set of a path held in a variable is the set of its addresses.
      {"a path equal to a single path holds its address alone",
       f_imp(lit(eq(tt(pa("p")), tt(T::path{T::SimplePath{ad("x")}}))),
             lit(eq(tt(T::set{T::PathToSet{pa("p")}}), tt(singl(ad("x")))))),
       true},
      // The path from x to y ends at y, also when it holds every address.
      {"a reach path holds its end",
       f_imp(lit(T::atom{T::Reach{h, ad("x"), ad("y"), pa("p")}}),
             lit(in(ad("y"), T::set{T::PathToSet{pa("p")}}))),
       true},
      {"a list of two cells reaches null",
       f_imp(f_and(lit(ineq(tt(ad("x")), tt(null()))),
                   lit(eq(tt(T::addr{T::Next{T::cell{T::CellAt{h, ad("x")}}}}), tt(null())))),
             lit(in(null(), T::set{T::PathToSet{T::path{T::GetPath{h, ad("x"), null()}}}}))),
       true},
      // z3 cannot print this model; the verdict stands without it.
      {"reach along the empty path",
       lit(T::atom{T::Reach{h, ad("x"), ad("y"), T::path{T::Epsilon{}}}}), false},
  };
  for (const row& r : rows) EXPECT_EQ(valid(r.phi), r.valid) << r.name;
}

// Reads the model of an invalid formula back and evaluates the formula's
// negation in it.
TEST_F(Z3TllDecisions, TheModelOfAnInvalidFormulaSatisfiesItsNegation) {
  // Asking for models has to precede the sat calls, whose models are read below. get_model takes
  // no query, so each block reads its model before the next block makes another call.
  const auto& b = BackendSolvers::Z3();
  b.compute_model(true);
  SmpTll::cutoff_options o;
  // Expects x to be a plain constant in the model. std::get throws if the model holds some other
  // kind of value for it, which fails the test.
  auto value = [&](const GM::model& m, const std::string& x) {
    return std::get<GM::Single>(GM::get_const(m, x).v).text;
  };
  // x in s -> y in s: a model has x in s and y not in s.
  {
    const T::formula phi = f_imp(lit(in(ad("x"), se("s"))), lit(in(ad("y"), se("s"))));
    // ASSERT, because the model is dereferenced right after and exists only for a satisfiable
    // query.
    ASSERT_TRUE(b.sat(BackendSolvers::tll_of(b).formula_to_str(false, SmpTll::cutoff_strategy::DNF,
                                                               o, f_not(phi))));
    const GM::model& m = *b.get_model();
    // A set is an array from addresses to Bool, so its model is a function: a map from arguments
    // to values, in which the entry with no argument (nullopt) is the default.
    const std::map<GM::params, GM::value> s = GM::get_fun(m, "s");
    // Looks for an entry of its own for the address first and then takes the default. If s maps
    // aa_1 to true and has default false, member("aa_1") is true, and member("null") finds no
    // entry and falls to false.
    auto member = [&](const std::string& a) {
      auto it = s.find(GM::params{a});
      if (it == s.end()) it = s.find(GM::params{std::nullopt});
      EXPECT_NE(it, s.end()) << a;
      // The EXPECT above does not stop the lambda, so the end iterator is tested again before it
      // is dereferenced.
      return it != s.end() && std::get<GM::Single>(it->second.v).text == "true";
    };
    EXPECT_TRUE(member(value(m, "x")));
    EXPECT_FALSE(member(value(m, "y")));
  }
  // x = y, with a name that must be quoted: a model has them apart.
  {
    ASSERT_TRUE(b.sat(BackendSolvers::tll_of(b).formula_to_str(false, SmpTll::cutoff_strategy::DNF,
                                                               o, f_not(lit(addr_eq("x'", "y"))))));
    const GM::model& m = *b.get_model();
    // The query spells this name |x'|, while the model is asked for it without the bars.
    EXPECT_NE(value(m, "x'"), value(m, "y"));
  }
  // A model over paths and lists is read too.
  {
    // Not valid: when y cannot be reached from x, the path obtained is epsilon, whose address set
    // is empty.
    const T::formula phi =
        lit(in(ad("y"), T::set{T::PathToSet{T::path{T::GetPath{me("h"), ad("x"), ad("y")}}}}));
    ASSERT_TRUE(b.sat(BackendSolvers::tll_of(b).formula_to_str(false, SmpTll::cutoff_strategy::DNF,
                                                               o, f_not(phi))));
    const GM::model& m = *b.get_model();
    // Only checks that a model with paths in it could be read and that it describes the heap h.
    // The heap's content depends on the solver's choice.
    EXPECT_FALSE(GM::get_fun(m, "h").empty());
  }
}

// For satisfiable formulas with pairwise distinct addresses kept apart by
// memberships, the verdict in a model of the computed size is the verdict
// in a larger one, under every strategy.
TEST_F(Z3TllDecisions, TheSmallModelBoundSuffices) {
  // Each entry is a name for the failure messages and a formula that must be satisfiable.
  std::vector<std::pair<std::string, T::formula>> cases;
  for (int n = 2; n <= 4; ++n) {
    // Some address of s must lie outside r, while x1 to xn all lie in r, differ from null and
    // differ from each other. Null can be the one outside, so n = 3 needs three addresses besides
    // null.
    T::formula phi = lit(neg(subseteq(se("s"), se("r"))));
    for (int i = 1; i <= n; ++i) {
      const std::string xi = "x" + std::to_string(i);
      phi = f_and(phi, lit(in(ad(xi), se("r"))));
      phi = f_and(phi, lit(ineq(tt(ad(xi)), tt(null()))));
      // j stays below i, so each pair is stated once: n = 4 gives 6 disequalities.
      for (int j = 1; j < i; ++j)
        phi = f_and(phi, lit(ineq(tt(ad(xi)), tt(ad("x" + std::to_string(j))))));
    }
    cases.emplace_back("distinct in r, " + std::to_string(n), phi);
    // Memberships alone force the addresses apart.
    T::formula apart = lit(in(ad("x1"), se("s1")));
    // Each xi is in si while all earlier xj are not, so xi differs from each of them. For n = 3,
    // x2 is in s2 without x1, and x3 is in s3 without x1 and x2. No disequality between addresses
    // appears, so a bound that counted only those would come out too small.
    for (int i = 2; i <= n; ++i) {
      const std::string si = "s" + std::to_string(i);
      apart = f_and(apart, lit(in(ad("x" + std::to_string(i)), se(si))));
      for (int j = 1; j < i; ++j)
        apart = f_and(apart, lit(neg(in(ad("x" + std::to_string(j)), se(si)))));
    }
    // Adds a disjunction that can be met either by keeping null out of s1 or by putting a further
    // variable y into s2.
    apart = f_and(apart, f_or(lit(neg(in(null(), se("s1")))), lit(in(ad("y"), se("s2")))));
    cases.emplace_back("apart by membership, " + std::to_string(n), apart);
  }
  // Terms and disequalities whose witnesses no variable names: a locked
  // cell, a first-locked address, a next field or element of a cell
  // variable, an address where two memories differ, cells that differ.
  {
    const T::mem h = me("h");
    const T::cell c = ce("c"), d = ce("d"), k = ce("k");
    // Builds a variable as a plain VarT term of any sort, not through the sort's own variable
    // form, so the bound has to recognise these too.
    auto vt = [](const std::string& n, S s) { return T::term{T::VarT{var(n, s)}}; };
    auto tid_t = [](T::tid t) { return T::term{T::TidT{t}}; };
    auto elem_t = [](T::elem e) { return T::term{T::ElemT{e}}; };
    const T::addr first{T::FirstLocked{h, pa("p")}};
    const T::addr next_c{T::Next{c}};
    const T::elem data_c{T::CellData{c}};
    const T::cell at_x{T::CellAt{h, ad("x")}};
    const T::tid owner{T::CellLockId{c}};
    const T::tid no_thread{T::NoThid{}};
    // The first locked address is null when nothing on the path is locked. Requiring it to be
    // non-null therefore calls for a real address whose cell is held by a real thread, although
    // the formula names no thread at all.
    cases.emplace_back("first locked, not null",
                       f_and(lit(eq(tt(first), tt(ad("x")))), lit(ineq(tt(ad("x")), tt(null())))));
    // The same demand made through membership: the address is in s and null is not, so it cannot
    // be null.
    cases.emplace_back("first locked in a set without null",
                       f_and(lit(in(first, se("s"))), lit(neg(in(null(), se("s"))))));
    cases.emplace_back("not the empty memory",
                       lit(neg(eq(T::term{T::MemT{T::mem{T::Emp{}}}}, vt("h", S::Mem)))));
    cases.emplace_back("memories differ", lit(ineq(vt("h", S::Mem), vt("g", S::Mem))));
    // Writing c at x must change h, yet data and next field of c agree with the cell already
    // there. That leaves the lock to tell them apart, for instance NoThread in one and a thread in
    // the other.
    cases.emplace_back(
        "memories differ in a lock only",
        f_and(lit(ineq(T::term{T::MemT{h}}, T::term{T::MemT{T::mem{T::Update{h, ad("x"), c}}}})),
              f_and(lit(eq(elem_t(data_c), elem_t(T::elem{T::CellData{at_x}}))),
                    lit(eq(tt(next_c), tt(T::addr{T::Next{at_x}}))))));
    cases.emplace_back("a locked cell", lit(ineq(tt(c), tt(T::cell{T::CellUnlock{c}}))));
    cases.emplace_back("an owner", lit(ineq(tid_t(owner), tid_t(no_thread))));
    // The two owners differ from each other and from NoThread, so the model needs two threads
    // besides NoThread.
    cases.emplace_back("two owners",
                       f_and(lit(ineq(tid_t(owner), tid_t(T::tid{T::CellLockId{d}}))),
                             f_and(lit(ineq(tid_t(owner), tid_t(no_thread))),
                                   lit(ineq(tid_t(T::tid{T::CellLockId{d}}), tid_t(no_thread))))));
    cases.emplace_back("a next field", lit(ineq(tt(next_c), tt(null()))));
    // Needs one element besides LowestElem and HighestElem.
    cases.emplace_back("an element between the ends",
                       f_and(lit(ineq(elem_t(data_c), elem_t(T::elem{T::LowestElem{}}))),
                             lit(ineq(elem_t(data_c), elem_t(T::elem{T::HighestElem{}})))));
    cases.emplace_back(
        "three cells",
        f_and(lit(ineq(tt(c), tt(d))), f_and(lit(ineq(tt(c), tt(k))), lit(ineq(tt(d), tt(k))))));
    // Variables of one sort, pairwise distinct: more than a model with
    // only null, one thread and the two end elements holds.
    auto distinct = [&](S s, int n) {
      T::formula r = f_true();
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
          r = f_and(r, lit(ineq(vt("v" + std::to_string(i), s), vt("v" + std::to_string(j), s))));
      return r;
    };
    // Over null alone there are just two address sets, the empty one and {null}, so three distinct
    // ones need another address. In the same way NoThread alone gives two thread sets, and the two
    // end elements give four element sets, one fewer than the five asked for below.
    cases.emplace_back("three address sets", distinct(S::Set, 3));
    cases.emplace_back("three thread sets", distinct(S::SetTh, 3));
    cases.emplace_back("five element sets", distinct(S::SetElem, 5));
    cases.emplace_back("three paths", distinct(S::Path, 3));
  }
  const auto& b = BackendSolvers::Z3();
  // This z3 build answers "sat" to the first-locked queries but then fails
  // to print their model, which the back end always asks for: those are
  // decided by the wrapper without the model.
  const std::set<std::string> verdict_only{"first locked, not null",
                                           "first locked in a set without null"};
  // Decides one query, normally through the back end. The names listed above are written to a
  // temporary file and handed to the wrapper directly, and only the first line of its output is
  // read.
  auto sat = [&](const std::string& name, const std::string& query) {
    if (!verdict_only.count(name)) return b.sat(query);
    // Must be a writable array, since mkstemp replaces the X characters in place with the name it
    // creates.
    char path[] = "/tmp/z3_tll_bound_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, query.data(), query.size()), static_cast<ssize_t>(query.size()));
    close(fd);
    FILE* out = popen((vorn_test::bin_dir() + "/tools/z3 -t:60 " + path).c_str(), "r");
    // Starts empty, so that no output compares as "not sat". fgets keeps the newline, hence the
    // comparison with "sat\n" below.
    char line[16] = "";
    const bool answered = out && fgets(line, sizeof line, out);
    // pclose waits for the wrapper to finish, so the query file is removed only after that.
    if (out) pclose(out);
    unlink(path);
    EXPECT_TRUE(answered) << name;
    return std::string(line) == "sat\n";
  };
  // Each formula is tried at two sizes under each of the three strategies, so the 21 cases make
  // 126 solver runs.
  for (const auto& [name, phi] : cases)
    for (auto s : {SmpTll::cutoff_strategy::DNF, SmpTll::cutoff_strategy::Union,
                   SmpTll::cutoff_strategy::Pruning}) {
      const SmpTll::model_size size = SmpTll::cut_off(s, SmpTll::opt_empty(), phi);
      // Clearly above the computed bound in each count. A sat answer here shows that the formula
      // has a model, so an unsat answer at the computed size can only mean that the size is too
      // small.
      const SmpTll::model_size larger{size.num_elems + 2, size.num_tids + 2, size.num_addrs + 3};
      const bool small = sat(name, Q::formula_to_str_sized(phi, size));
      EXPECT_TRUE(sat(name, Q::formula_to_str_sized(phi, larger))) << name;
      // Names the strategy and the computed size, since the same formula can get a different bound
      // from each strategy.
      EXPECT_EQ(small, true) << name << " under " << SmpTll::strategy_to_str(s) << " with "
                             << SmpTll::model_size_to_str(size);
    }
}

}  // namespace

namespace {

// The Z3 entry of the list-and-lock registry writes these queries, and its
// count of program positions is the writer's.
TEST(Z3TllQueryText, TheRegistryEntryWritesTheQueries) {
  // The lookup result is dereferenced throughout the test, so a missing entry has to end it at
  // once.
  const auto z3 = BackendSolvers::lookup(BackendSolvers::tll_backends(), "Z3");
  ASSERT_TRUE(z3.has_value());
  const auto& t = BackendSolvers::tll_of(*z3);
  EXPECT_EQ(t.conjformula_to_str(T::conjunctive_formula{T::FalseConj{}}),
            "(assert false)\n(check-sat)");
  // Compares with the writer's own output instead of a fixed text, so the test shows that the
  // entry passes the literals on unchanged and does not depend on the preambles.
  EXPECT_EQ(t.literal_list_to_str({pos(addr_eq("x", "y"))}),
            Q::literal_list_to_str({pos(addr_eq("x", "y"))}));
  // Set through the entry but read back through the writer: both must use the same count. The
  // formula below mentions no program counter, yet its query contains the bound 9, as the position
  // preamble is written regardless.
  z3->set_prog_lines(9);
  EXPECT_EQ(Q::prog_lines(), 9);
  SmpTll::cutoff_options o;
  EXPECT_NE(t.formula_to_str(false, SmpTll::cutoff_strategy::Union, o, lit(addr_eq("x", "y")))
                .find("(<= (select pc t) 9)"),
            std::string::npos);
  // The 9 is shared state like the 7 in the position test, so it is cleared before other tests
  // run.
  vorn_test::reset_all_state();
}

}  // namespace

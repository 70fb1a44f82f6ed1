/*
 * Checks the verification conditions built from diagrams over small programs, first as formulas
 * and then by running solvers. The early tests load a program, build a closed or parametrized
 * diagram by hand, generate its conditions and compare their count, order and consequents, or the
 * exact text of the errors raised. Parametrized diagrams mostly pass through
 * load_pvd_formula_param, which takes the second result of new_param_diagram, before conditions
 * are generated. The last tests hand whole diagrams to check_pvd with each position back end and
 * read its answer, its output and the results file, for one diagram that holds and several spoiled
 * ones.
 */
#include "vcgen/diagram_vc.hpp"

#include "formula/interface.hpp"
#include "solvers/solver_run.hpp"
#include "test_env.hpp"
#include "test_fixtures.hpp"
#include "vcgen/transition.hpp"
#include "vcgen/vcgen_fixtures.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace D = Diagrams;
namespace E = Expression;
using vf::pc;
using vf::tv;

// Positions 1 and 2 hold the two statements, and 3 is the position after the end. The expected
// counts below rest on this: each thread contributes two entries to the transition relation.
const char* counter_program = R"(
global
  int x := 0
procedure main
begin
  x := x + 1;
  skip;
end)";

// Position 1 is a single if with two outcomes, so one step of it has two transition formulas.
const char* branching = R"(
global
  int x := 0
procedure main
begin
  if x = 0 then x := 1; else x := 2; endif
end)";

// An empty ts makes an edge that names no transition, as the self-loops of steps() do.
D::edge vc_arrow(int s, int t, std::vector<D::trans> ts = {},
                 D::edge_type k = D::edge_type::EdgeArrow) {
  return D::new_edge(s, t, D::new_edge_info(k, std::move(ts)));
}

// The thread may be absent. The lookups and the fairness test use that to provoke their errors.
D::trans vc_tr(int line, const std::optional<E::tid>& t) {
  return D::new_trans(line, t);
}

E::formula true_f() {
  return E::formula{E::True{}};
}
E::formula false_f() {
  return E::formula{E::False{}};
}
E::term int_term(int n) {
  return E::term{E::IntT{vf::num(n)}};
}

// emplace keeps the first value if a node is listed twice.
D::ranking_table ranking(const std::vector<std::pair<int, int>>& values) {
  D::ranking_table t;
  for (const auto& [n, v] : values) t.emplace(n, int_term(v));
  return t;
}

// The consequent of an implication.
E::formula consequent(const E::formula& f) {
  // std::get throws if the formula is not an implication, so each use also checks the shape of the
  // condition.
  return *std::get<E::Implies>(f.v).y;
}

// Ex cannot be deduced and must be named by the caller. Only Ex is caught: another exception
// leaves the helper while stderr is still captured. The missing exception is a non-fatal failure,
// so the captured text is returned in either case.
template <class Ex>
std::string vc_raises(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  bool raised = false;
  try {
    f();
  } catch (const Ex&) {
    raised = true;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(raised) << err;
  return err;
}

// A thread i stepping through the counter program: node n says i stands at
// position n. Other threads' steps keep the node (the self-loops).
struct Steps {
  std::vector<D::node> nodes;
  std::vector<D::edge> edges;
  std::vector<D::acceptance_pair> acceptance;
};

// Three nodes follow thread i through positions 1, 2 and 3. The self-loops come first in the edge
// list and the two real steps after them, at indexes 3 and 4, which RejectsWrongDiagrams relies on
// when it erases an edge.
Steps steps() {
  const E::tid i = tv("i");
  return {{D::new_node(1, pc(1, i)), D::new_node(2, pc(2, i)), D::new_node(3, pc(3, i))},
          {vc_arrow(1, 1), vc_arrow(2, 2), vc_arrow(3, 3), vc_arrow(1, 2, {vc_tr(1, i)}),
           vc_arrow(2, 3, {vc_tr(2, i)})},
          {}};
}

// The box is fixed to nodes 1, 2 and 3 with parameter i, so this fits only diagrams that keep all
// three nodes.
D::pvd build(const Steps& st) {
  auto [p, used] = D::new_param_diagram(
      "steps", {}, st.nodes, {1}, {D::new_box(1, {1, 2, 3}, tv("i"))}, st.edges, st.acceptance);
  return D::load_pvd_formula_param(p, used, {});
}

TEST(DiagramVc, ClosedConditions) {
  const System::system s = vf::load(counter_program);
  // Node 2 has no successor; edge (1,2) is taken by thread 1 at position 1.
  const D::vd d = D::new_diagram("c", 2, {D::new_node(1, true_f()), D::new_node(2, true_f())}, {1},
                                 {vc_arrow(1, 2, {vc_tr(1, E::build_num_tid(1))})}, {});
  const D::vd_vc v = D::gen_vd_vc(false, s, d);
  // Two threads, two positions, two nodes.
  ASSERT_EQ(v.consecution.size(), 8u);
  // Node 2 has no outgoing edge, so its successors form an empty disjunction and the consequent is
  // false. From node 1 the only successor is node 2, whose formula appears primed.
  for (const auto& [n, x, f] : v.consecution) {
    EXPECT_EQ(consequent(f), n == 2 ? false_f() : E::prime(true_f())) << E::formula_to_str(f);
  }
  // The single transition on the single edge gives two fairness conditions.
  EXPECT_EQ(v.fairness.size(), 2u);
  EXPECT_TRUE(v.satisfaction.empty());
  // The text must stop right after the last heading, since there are no satisfaction conditions to
  // list under it.
  const std::string text = D::vc_to_str(v);
  EXPECT_TRUE(text.ends_with("\n\nSatisfaction:\n\n")) << text;
}

TEST(DiagramVc, ClosedTransitionLookups) {
  const System::system s = vf::load(counter_program);
  const D::closed_relations r = Vcgen::vcgen_closed(false, false, System::set_threads(s, 2));
  // Two threads at two positions give four entries, so index 3 is the last one: thread 2 at
  // position 2. Its third component is a list of formulas, and the lookup joins them by
  // disjunction.
  EXPECT_EQ(D::tran_assoc(vc_tr(2, E::build_num_tid(2)), r), E::disj_list(std::get<2>(r[3])));
  EXPECT_EQ(vc_raises<D::Open_thread_identifier>([&] { D::tran_assoc(vc_tr(1, tv("i")), r); }),
            "\n**** Not a closed thread id ****\n\nLooking for transition information over a "
            "closed system, a closed thread identifier was expected, but instead i was provided "
            "as argument.\n\n");
  EXPECT_EQ(vc_raises<D::No_thread>([&] { D::tran_assoc(vc_tr(1, std::nullopt), r); }),
            "\n**** No thread identifier was provided ****\n\nLooking for transition "
            "information over a closed system, a transition with no thread identifier was "
            "provided.\n\n");
  // Thread 1 is closed and present, so what fails here is position 9, which the program does not
  // have.
  EXPECT_EQ(vc_raises<D::Missing_transition_info>(
                [&] { D::tran_assoc(vc_tr(9, E::build_num_tid(1)), r); }),
            "\n**** No transition relation information found ****\n\nWhile looking for "
            "transition relation information for transition T_9[1]. No information could be "
            "found related to such transition.\n\n");
}

// First set {(1,2)}, second {(2,3)}, over the edges (1,2), (2,3), (3,1):
// (1,2) must not raise the ranking, (2,3) is free, (3,1) must lower it.
TEST(DiagramVc, AcceptanceRoles) {
  const System::system s = vf::load(counter_program);
  // The ranks are 3, 2 and 1 for nodes 1, 2 and 3. Edge (1,2) therefore asks for 2 <= 3, while
  // (3,1) asks for 3 < 1. That second condition is false, but only the form of the conditions is
  // compared here, not their truth.
  const auto pair = D::new_acceptance_pair({{1, 2}}, {{2, 3}}, ranking({{1, 3}, {2, 2}, {3, 1}}));
  const std::vector<D::node> nodes = {D::new_node(1, true_f()), D::new_node(2, true_f()),
                                      D::new_node(3, true_f())};
  const std::vector<D::edge> edges = {vc_arrow(1, 2), vc_arrow(2, 3), vc_arrow(3, 1)};
  // Formulas are compared by structure, so "not above" has to be spelled as the generator builds
  // it: less, or equal, in that order.
  const E::formula non_increase{
      E::Or{E::less_form(vf::num(2), vf::num(3)), E::eq_term(int_term(2), int_term(3))}};
  const E::formula decrease = E::less_form(vf::num(3), vf::num(1));

  // Two relation entries times two constrained edges make four conditions, because the free edge
  // (2,3) contributes none.
  const D::vd_vc closed = D::gen_vd_vc(false, s, D::new_diagram("c", 1, nodes, {1}, edges, {pair}));
  // One condition per relation entry (one thread, two positions) and edge.
  ASSERT_EQ(closed.acceptance.size(), 4u);
  for (const E::formula& f : closed.acceptance) {
    EXPECT_TRUE(consequent(f) == non_increase || consequent(f) == decrease) << E::formula_to_str(f);
  }
  // The order is pinned too: the condition for (3,1) comes first although that edge is listed
  // last.
  EXPECT_EQ(consequent(closed.acceptance[0]), decrease);
  EXPECT_EQ(consequent(closed.acceptance[3]), non_increase);

  // The box list is empty, so no node ties a thread to the diagram.
  auto [p, used] = D::new_param_diagram("p", {}, nodes, {1}, {}, edges, {pair});
  const D::vd_vc para = D::gen_pvd_vc(false, s, D::load_pvd_formula_param(p, used, {}));
  // No thread named: the fresh thread alone, at each of the two positions.
  ASSERT_EQ(para.acceptance.size(), 4u);
  EXPECT_EQ(consequent(para.acceptance[0]), decrease);
  EXPECT_EQ(consequent(para.acceptance[3]), non_increase);
}

// Set-valued rankings must strictly shrink where they must decrease: an
// inclusion alone holds for a ranking that never changes.
TEST(DiagramVc, SetRankingsShrinkStrictly) {
  const E::setth a{E::VarSetTh{
      E::build_var("A", E::sort::SetTh, false, std::nullopt, std::nullopt, E::kind::Normal)}};
  const E::setth b{E::EmptySetTh{}};
  const E::term ta{E::SetThT{a}}, tb{E::SetThT{b}};
  // The smaller side is the second argument and the larger the third. With b below a, the result
  // is that b is included in a and differs from it.
  EXPECT_EQ(D::cons_less_relation(E::sort::SetTh, tb, ta),
            (E::formula{E::And{E::subsetth_form(b, a), E::formula{E::Not{E::eq_term(tb, ta)}}}}));
  EXPECT_EQ(D::cons_less_relation(E::sort::Int, int_term(1), int_term(2)),
            E::less_form(vf::num(1), vf::num(2)));
  // The declared sort is int but the first term is a set, so the error concerns the term and not
  // the sort.
  EXPECT_EQ(vc_raises<D::Unexpected_format>(
                [&] { D::cons_less_relation(E::sort::Int, ta, int_term(2)); }),
            "\n**** Unexpected integer format ****\n\nAn expression describing an integer was "
            "expected.\n\n");
  EXPECT_EQ(vc_raises<D::Unexpected_sort>([&] { D::cons_less_relation(E::sort::Bool, ta, ta); }),
            "\n**** Unexpected sort ****\n\nUp to this moment, order relations are limited to "
            "integers only, while a ranking function of sort bool is trying to be analyzed.\n\n");
}

// The second number of new_box's box is its id; beta takes two node numbers. Nodes 1 and 2 share
// the box of i and node 3 is alone in the box of j, which gives one edge of each kind to compare.
TEST(DiagramVc, BoxFormulas) {
  const E::tid i = tv("i"), j = tv("j");
  auto [p, used] = D::new_param_diagram(
      "p", {}, {D::new_node(1, true_f()), D::new_node(2, true_f()), D::new_node(3, true_f())}, {1},
      {D::new_box(1, {1, 2}, i), D::new_box(2, {3}, j)},
      {vc_arrow(1, 2), vc_arrow(2, 1, {}, D::edge_type::LargeEdgeArrow), vc_arrow(2, 3)}, {});
  // An ordinary arrow inside one box keeps its thread, so i' = i is required.
  EXPECT_EQ(D::beta(p, 1, 2), E::conj_list({E::eq_tid(E::prime_tid(i), i)}));
  // The large arrow drops that requirement even though both nodes lie in the same box.
  EXPECT_EQ(D::beta(p, 2, 1), true_f());
  // Crossing from one box to another leaves the thread free as well.
  EXPECT_EQ(D::beta(p, 2, 3), true_f());
  // The init-capture gives the lambda an ordinary reference, since capturing a structured binding
  // directly was not allowed before C++20.
  EXPECT_EQ(vc_raises<D::No_edge_info>([&p = p] { D::beta(p, 3, 1); }),
            "\n**** No edge info ****\n\nCould not be found information for edge (3,1)\n\n");
  // Node 3 lies in the box of j, so j is added after the thread already given.
  EXPECT_EQ(D::tvoc(p, 3, {1}, {tv("a")}), (std::vector<E::tid>{tv("a"), j}));
}

// A transition on a parametrized edge must name its thread. Unlike the errors read through
// vc_raises, this one is thrown without printing anything, hence the empty stderr.
TEST(DiagramVc, ParametrizedFairnessNeedsAThread) {
  const System::system s = vf::load(counter_program);
  auto [p, used] =
      D::new_param_diagram("p", {}, {D::new_node(1, true_f()), D::new_node(2, true_f())}, {1}, {},
                           {vc_arrow(1, 2, {vc_tr(1, std::nullopt)})}, {});
  testing::internal::CaptureStderr();
  EXPECT_THROW(D::gen_pvd_vc(false, s, p), D::Unparametrized_transition);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The branches of one statement are alternatives: a step of the if takes
// one of them.
TEST(DiagramVc, ParametrizedStepsJoinBranchesByDisjunction) {
  const System::system s = vf::load(branching);
  const E::tid i = tv("i");
  auto [p, used] = D::new_param_diagram("p", {}, {D::new_node(1, pc(1, i))}, {1},
                                        {D::new_box(1, {1}, i)}, {vc_arrow(1, 1)}, {});
  const D::vd_vc v = D::gen_pvd_vc(false, s, D::load_pvd_formula_param(p, used, {}));
  const std::vector<E::formula> branches =
      Vcgen::rho_for_st(s, Vcgen::new_open_thid_array_mode(i, {}), false, false, {i}, 1);
  // With fewer than two branches the comparison below could not tell a disjunction from a
  // conjunction.
  ASSERT_EQ(branches.size(), 2u);
  bool found = false;
  for (const auto& [n, x, f] : v.consecution) {
    // The list also holds conditions for other transitions, and only the step of thread i at
    // position 1 is compared.
    if (x != vc_tr(1, i)) continue;
    found = true;
    const auto& ante = *std::get<E::Implies>(f.v).x;
    // The program declares a heap: the conditions stay as built.
    EXPECT_EQ(ante, (E::formula{E::And{pc(1, i), E::disj_list(branches)}}));
  }
  // Without this the loop would pass even if no condition matched.
  EXPECT_TRUE(found);
}

// ---------------------------------------------------------------------------
// Checks with the installed solvers

class DiagramCheck : public vorn_test::SolverTest {
 protected:
  // The base class may skip the test, and a skip returns only from the base's own SetUp, so it is
  // checked again here. mkdtemp rewrites the template in place, and dir_ is set only once the
  // directory exists, which is how TearDown knows there is something to remove.
  void SetUp() override {
    vorn_test::SolverTest::SetUp();
    if (IsSkipped()) return;
    std::string dir = vorn_test::temp_template("diagram_check");
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    out_ = dir_ + "/results";
  }
  void TearDown() override {
    vorn_test::SolverTest::TearDown();
    if (dir_.empty()) return;
    // The results file has to go first, because rmdir removes only an empty directory.
    std::remove(out_.c_str());
    rmdir(dir_.c_str());
  }

  // check_pvd's answer, what it printed and the results file, through each
  // position back end.
  struct Run {
    bool answer;
    std::string out, results;
  };
  // Runs the same diagram twice, first with z3 false and then true, and returns the runs in that
  // order. Both write to the same results path.
  std::vector<Run> check(const char* program, const D::pvd& d) {
    const System::system s = vf::load(program);
    std::vector<Run> runs;
    for (bool z3 : {false, true}) {
      // The positions of the program and the one after its end.
      const Vcgen::solver_info info =
          Vcgen::new_solver_info(static_cast<int>(System::get_statements(s).size()) + 1, false, z3,
                                 1, out_, {}, false, false);
      vorn_test::StdoutCapture capture;
      const bool answer = D::check_pvd(s, d, info);
      // Members in braces are initialised from left to right, so the output is taken before the
      // file is read. Reading it here also keeps this run's results from being replaced by the
      // next one's.
      Run r{answer, capture.take(), Interface::readFile(out_)};
      // check_pvd may work on a system without the heap, but the one passed in must still declare
      // it afterwards.
      EXPECT_TRUE(System::get_global(s).mem(System::heap_name)) << "the caller's system changed";
      runs.push_back(std::move(r));
    }
    return runs;
  }

  std::string dir_, out_;
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(DiagramCheck, ProvesADiagramThatHolds) {
  Steps st = steps();
  // The ranking falls from 2 to 1 to 0 along the steps and stays on the
  // self-loops.
  st.acceptance = {
      D::new_acceptance_pair({{1, 1}, {2, 2}, {3, 3}}, {}, ranking({{1, 2}, {2, 1}, {3, 0}}))};
  for (const Run& r : check(counter_program, build(st))) {
    EXPECT_TRUE(r.answer) << r.out;
    EXPECT_TRUE(has(r.out, "Analyzing acceptance...\n")) << r.out;
    EXPECT_TRUE(has(r.out, "All VCs verified. No need for support...\n")) << r.out;
    EXPECT_FALSE(has(r.results, "[   X   ]")) << r.results;
    EXPECT_TRUE(has(r.results, "\n\nAcceptance:\n--- 1 ---\n")) << r.results;
  }
  // Without acceptance pairs there is nothing more to prove.
  for (const Run& r : check(counter_program, build(steps()))) {
    EXPECT_TRUE(r.answer) << r.out;
    EXPECT_FALSE(has(r.out, "Analyzing acceptance...")) << r.out;
    EXPECT_TRUE(has(r.out, "Analyzing fairness...\n")) << r.out;
    EXPECT_TRUE(r.out.ends_with("All VCs verified. No need for support...\n")) << r.out;
  }
}

// Each case spoils a fresh copy of the correct diagram in one respect, and both back ends must
// refuse it. The answer, the printed text and the mark in the results file are checked separately,
// since each is reported on its own.
TEST_F(DiagramCheck, RejectsWrongDiagrams) {
  struct Case {
    const char* what;
    const char* program;
    std::function<void(Steps&)> spoil;
  };
  const std::vector<Case> cases = {
      {"a ranking that does not fall", counter_program,
       [](Steps& st) {
         // The step from node 2 to node 3 now goes from rank 1 up to 5.
         st.acceptance = {D::new_acceptance_pair({{1, 1}, {2, 2}, {3, 3}}, {},
                                                 ranking({{1, 2}, {2, 1}, {3, 5}}))};
       }},
      {"a missing edge", counter_program, [](Steps& st) { st.edges.erase(st.edges.begin() + 3); }},
      {"a node formula that does not hold", counter_program,
       [](Steps& st) { st.nodes[1] = D::new_node(2, pc(3, tv("i"))); }},
      // Thread i leaves position 1 by either branch of the if.
      {"a step of an if that goes nowhere", branching,
       [](Steps& st) {
         // Only node 1 and its self-loop stay, so any step out of position 1 breaks the node's
         // formula.
         st.nodes.resize(1);
         st.edges = {vc_arrow(1, 1)};
       }},
  };
  for (const Case& c : cases) {
    Steps st = steps();
    c.spoil(st);
    const E::tid i = tv("i");
    // The box is rebuilt from the nodes that are left, since the last case keeps only node 1 and
    // build() would still name 2 and 3.
    std::vector<int> box;
    for (const D::node& n : st.nodes) box.push_back(n.id);
    auto [p, used] = D::new_param_diagram("steps", {}, st.nodes, {1}, {D::new_box(1, box, i)},
                                          st.edges, st.acceptance);
    for (const Run& r : check(c.program, D::load_pvd_formula_param(p, used, {}))) {
      EXPECT_FALSE(r.answer) << c.what << "\n" << r.out;
      EXPECT_FALSE(has(r.out, "All VCs verified")) << c.what << "\n" << r.out;
      EXPECT_TRUE(has(r.out, "---- Adding support to unverified VCs...\n")) << c.what;
      EXPECT_TRUE(has(r.results, "[   X   ]")) << c.what << "\n" << r.results;
    }
  }
}

}  // namespace

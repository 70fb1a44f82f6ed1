/*
 * Tests the building and printing of closed diagrams, which have a fixed number of threads, and of
 * parametrized ones, which have boxes and thread parameters instead. Small helpers make nodes,
 * edges, transitions and rankings, and the tests pass them to the two builders, often the same
 * input to both, to show where they agree and where they differ. Rejected input goes through a
 * helper that checks the exception's type and value and hands back the error text for comparison.
 * Messages are mostly compared in full, so a change of wording or blank lines in the library shows
 * up here.
 */
#include "vcgen/diagram.hpp"

#include "formula/expression_fixtures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace D = Diagrams;
namespace E = Expression;
using fx::th;

// x(t) > 0 for a thread t, or for the global x.
E::formula pos(const std::optional<E::tid>& t = std::nullopt) {
  return fx::lit(fx::greater(fx::ivar("x", t), fx::ival(0)));
}

// Makes an edge value only. Its end nodes are not looked up until a diagram is built, so the tests
// can prepare edges over undeclared nodes.
D::edge arrow(int s, int t, std::vector<D::trans> ts = {},
              D::edge_type k = D::edge_type::EdgeArrow) {
  return D::new_edge(s, t, D::new_edge_info(k, std::move(ts)));
}

// The thread decides how the transition prints: T_4 without one, T_3[1] for a number and T_5(i)
// for a symbolic thread.
D::trans tr(int line, const std::optional<E::tid>& t = std::nullopt) {
  return D::new_trans(line, t);
}

// The declared ids are exactly 1 to 3; the tests rely on 4 and above being unknown.
std::vector<D::node> three_nodes() {
  return {D::new_node(1, pos()), D::new_node(2, fx::T()), D::new_node(3, fx::F())};
}

// Gives every listed id the same expression r, as only the keys matter to the checks. The key -1
// is the default entry.
D::ranking_table ranking(const std::vector<int>& ids) {
  D::ranking_table t;
  for (int n : ids) t.emplace(n, fx::it(fx::ivar("r")));
  return t;
}

// Runs f, which must raise Ex; answers what it printed on standard error.
template <class Ex>
std::string raises(const std::function<void()>& f, std::function<void(const Ex&)> check = {}) {
  testing::internal::CaptureStderr();
  bool raised = false;
  try {
    f();
  } catch (const Ex& e) {
    // Only a flag is set here, so that the captured text is fetched first and can be shown if
    // nothing was raised. An exception of another type is not caught and fails the test.
    raised = true;
    // The default check is an empty function, and calling that would itself throw.
    if (check) check(e);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(raised) << err;
  return err;
}

TEST(DiagramText, NodeIds) {
  EXPECT_EQ(D::node_id_to_str(-1), "DEFAULT");
  EXPECT_EQ(D::node_id_to_str(7), "7");
  EXPECT_EQ(D::node_id_to_str(D::default_node_id), "DEFAULT");
  // Both ends belong to the range, and a start above the end gives an empty range, not an error.
  EXPECT_EQ(D::gen_node_range(3, 5), (std::vector<int>{3, 4, 5}));
  EXPECT_TRUE(D::gen_node_range(5, 3).empty());
}

// The closed diagram has 2 threads, so the numbers 1 and 2 pass while 0 and 3 are out of range. A
// symbolic thread or none at all is not a number to compare and passes.
TEST(DiagramBuild, ClosedThreadRange) {
  struct Case {
    std::optional<E::tid> th;
    bool passes;
  };
  const std::vector<Case> cases = {
      {fx::num(3), false}, {fx::num(0), false}, {fx::num(2), true},
      {fx::num(1), true},  {th("i"), true},     {std::nullopt, true},
  };
  for (const Case& c : cases) {
    const auto build = [&] {
      D::new_diagram("d", 2, three_nodes(), {1}, {arrow(1, 2, {tr(4, c.th)})}, {});
    };
    const auto para = [&] {
      D::new_param_diagram("p", {}, three_nodes(), {1}, {}, {arrow(1, 2, {tr(4, c.th)})}, {});
    };
    // Expected for every case, even threads 0 and 3: a parametrized diagram is given no thread
    // count to compare them with.
    EXPECT_NO_THROW(para());
    if (c.passes) {
      EXPECT_NO_THROW(build());
    } else {
      const std::string err = raises<D::Unknown_transition>(
          build, [&](const D::Unknown_transition& e) { EXPECT_EQ(e.value(), tr(4, c.th)); });
      EXPECT_EQ(err, "\n**** Transition out of bounds ****\n\nTransition T_4" +
                         E::tid_option_to_str(c.th) +
                         " is out of the transition range for the current system, since a "
                         "system with 2 threads has been specified.\n\n");
    }
  }
}

// When an edge is declared twice, the label lookup and the successor tables disagree on purpose of
// this test: the label is the last one given, while the successors keep both declarations.
TEST(DiagramBuild, RepeatedEdges) {
  const std::vector<D::edge> edges = {arrow(1, 2, {tr(1)}), arrow(1, 2, {tr(2)})};
  const D::vd d = D::new_diagram("d", 1, three_nodes(), {1}, edges, {});
  ASSERT_EQ(d.edges.size(), 1u);
  EXPECT_EQ(D::edge_nu(d, {1, 2}), (std::vector<D::trans>{tr(2)}));
  // Node 2 is listed once per declaration, so callers must expect duplicates.
  EXPECT_EQ(D::succ_of(d.succ, 1), (std::vector<int>{2, 2}));
  // The transition of the first declaration still leads to node 2, although the edge label above
  // no longer mentions it.
  EXPECT_EQ(D::trans_succ_of(d.trans_succ, 1, tr(1)), (std::vector<int>{2}));
  EXPECT_EQ(D::trans_succ_of(d.trans_succ, 1, tr(2)), (std::vector<int>{2}));
  EXPECT_TRUE(D::succ_of(d.succ, 3).empty());

  const D::pvd p = D::new_param_diagram("p", {}, three_nodes(), {1}, {}, edges, {}).first;
  // Unlike the closed diagram, which holds one edge here, the parametrized one keeps both, yet its
  // lookup below also answers with the later label.
  EXPECT_EQ(p.edges.size(), 2u);
  EXPECT_EQ(D::pvd_edge_nu(p, {1, 2}), (std::vector<D::trans>{tr(2)}));
  EXPECT_EQ(D::succ_of(p.succ, 1), (std::vector<int>{2, 2}));
  // Edges are directed: 1 to 2 is declared, and asking for 2 to 1 raises Not_found.
  EXPECT_THROW(D::pvd_edge_nu(p, {2, 1}), System::Not_found);
  EXPECT_THROW(D::node_mu(D::new_diagram("d", 1, three_nodes(), {}, {}, {}), 9), System::Not_found);
}

// A ranking may name declared nodes or the default only, and in a closed diagram it must also
// cover every node, by its own entry or through the default.
TEST(DiagramBuild, RankingTables) {
  struct Case {
    std::vector<int> keys;
    int undefined;  // raised Undefined_node, or 0
    int uncovered;  // raised Uncovered_node, or 0
  };
  // The default excuses missing nodes but not unknown ones, so {-1, 1, 2, 3, 9} still fails on 9.
  // In {2, 9, 8} nodes 1 and 3 are uncovered too, yet 8 is reported: unknown keys come first, the
  // smallest before the others.
  const std::vector<Case> cases = {
      {{1, 2, -1}, 0, 0},       {{1, 2, 3}, 0, 0}, {{1, 2}, 0, 3}, {{1, 2, 3, 9}, 9, 0},
      {{-1, 1, 2, 3, 9}, 9, 0}, {{2, 9, 8}, 8, 0}, {{-1}, 0, 0},
  };
  // The acceptance pair below uses 1 to 2 and 2 to 3, so both must be declared or the edge check
  // would fail before any ranking is looked at.
  const std::vector<D::edge> edges = {arrow(1, 2), arrow(2, 3), arrow(3, 1)};
  for (const Case& c : cases) {
    const auto pair = D::new_acceptance_pair({{1, 2}}, {{2, 3}}, ranking(c.keys));
    const auto build = [&] { D::new_diagram("d", 1, three_nodes(), {1}, edges, {pair}); };
    const auto para = [&] { D::new_param_diagram("p", {}, three_nodes(), {1}, {}, edges, {pair}); };
    if (c.undefined != 0) {
      for (const auto& f : {std::function<void()>(build), std::function<void()>(para)}) {
        const std::string err = raises<D::Undefined_node>(
            f, [&](const D::Undefined_node& e) { EXPECT_EQ(e.value(), c.undefined); });
        // Searches for a part only, because the message goes on with the ranking table, which
        // differs from case to case.
        EXPECT_NE(err.find("**** Unknown node ****\n\nRanking function associates an expression "
                           "to node " +
                           std::to_string(c.undefined) + " in:\n"),
                  std::string::npos)
            << err;
      }
    } else if (c.uncovered != 0) {
      // Only the closed builder is tried here; the test makes no claim about a parametrized
      // diagram with an uncovered node.
      const std::string err = raises<D::Uncovered_node>(
          build, [&](const D::Uncovered_node& e) { EXPECT_EQ(e.value(), c.uncovered); });
      // Node 3 and the two table rows are fixed text that fits {1, 2}, the one uncovered case.
      // Another such case would need its own message.
      EXPECT_EQ(err,
                "\n**** Ranking function undefined for node ****\n\nRanking function does not "
                "cover the case at which node 3 is considered, in the definition:\n1 : r\n2 : "
                "r\n\n\n\n");
    } else {
      EXPECT_NO_THROW(build());
      EXPECT_NO_THROW(para());
    }
  }
}

// The first pair has a ranking without nodes 2 and 3, the second an undeclared edge. The edge is
// what gets reported, so the edges of all pairs are checked before the ranking of any.
TEST(DiagramBuild, AcceptanceEdgesAreCheckedBeforeRankings) {
  const std::vector<D::edge> edges = {arrow(1, 2), arrow(2, 3)};
  const auto bad_ranking = D::new_acceptance_pair({{1, 2}}, {}, ranking({1}));
  const auto bad_edge = D::new_acceptance_pair({{1, 2}}, {{3, 1}}, ranking({-1}));
  const std::string err = raises<D::Undefined_edge>(
      [&] {
        D::new_diagram("d", 1, three_nodes(), {1}, edges, {bad_ranking, bad_edge});
      },
      [](const D::Undefined_edge& e) {
        EXPECT_EQ(e.value(), (D::edge_key{3, 1}));
      });
  EXPECT_EQ(err,
            "\n**** Undefined edge ****\n\nEdge [3]->[1] used in an acceptance condition, but "
            "such edge has not been declared as an edge before.\n\n");
}

TEST(DiagramBuild, NodesAndInitialNodes) {
  std::vector<D::node> twice = three_nodes();
  // The condition differs from that of the first node 2, which shows that the id alone makes a
  // duplicate.
  twice.push_back(D::new_node(2, fx::F()));
  EXPECT_EQ(
      raises<D::Duplicated_node>([&] { D::new_diagram("d", 1, twice, {}, {}, {}); },
                                 [](const D::Duplicated_node& e) { EXPECT_EQ(e.value(), 2); }),
      "\n**** Already defined node ****\n\nAnother node with id 2 has already been "
      "defined.\n\n");
  // Node 1 is declared and passes, so the error must name 4, the second of the initial nodes.
  EXPECT_EQ(raises<D::Undefined_initial_node>(
                [&] {
                  D::new_param_diagram("p", {}, three_nodes(), {1, 4}, {}, {}, {});
                },
                [](const D::Undefined_initial_node& e) { EXPECT_EQ(e.value(), 4); }),
            "\n**** Undefined initial node ****\n\nA node with id \"4\" has been declared as "
            "initial node, but no node with such id has been previously defined.\n\n");
}

// An edge or a box that names an undeclared node is rejected when the
// diagram is built.
TEST(DiagramBuild, UndeclaredNodesInEdgesAndBoxes) {
  struct Case {
    D::edge e;
    int missing;
    std::string arrow;
  };
  // In the last case both ends are unknown and the source, 7, is the one reported. It also shows
  // that the message draws the edge with the arrow of its kind.
  const std::vector<Case> cases = {
      {arrow(1, 5), 5, "[1]->[5]"},
      {arrow(6, 1), 6, "[6]->[1]"},
      {arrow(7, 8, {}, D::edge_type::LargeEdgeArrow), 7, "[7]=>[8]"},
  };
  for (const Case& c : cases) {
    const std::string expected = "\n**** Edge over unknown node ****\n\nEdge " + c.arrow +
                                 " names node " + std::to_string(c.missing) +
                                 ", but such node has not been declared as a diagram node "
                                 "before.\n\n";
    const auto check = [&](const D::Undefined_node& e) { EXPECT_EQ(e.value(), c.missing); };
    // The valid edge comes first, so the check has to go past it. Both builders must give the same
    // text.
    EXPECT_EQ(raises<D::Undefined_node>(
                  [&] {
                    D::new_diagram("d", 1, three_nodes(), {1}, {arrow(1, 2), c.e}, {});
                  },
                  check),
              expected);
    EXPECT_EQ(raises<D::Undefined_node>(
                  [&] {
                    D::new_param_diagram("p", {}, three_nodes(), {1}, {}, {arrow(1, 2), c.e}, {});
                  },
                  check),
              expected);
  }
  // Boxes exist in parametrized diagrams only, so there is no closed counterpart. Node 1 is
  // declared, which leaves 4 as the one to report.
  EXPECT_EQ(raises<D::Undefined_node>(
                [&] {
                  D::new_param_diagram("p", {}, three_nodes(), {1},
                                       {D::new_box(1, {1, 4}, th("i"))}, {}, {});
                },
                [](const D::Undefined_node& e) { EXPECT_EQ(e.value(), 4); }),
            "\n**** Box defined over unrecognized node ****\n\nA box is defined over node 4, "
            "which has not been declared before.\n\n");
}

TEST(DiagramBuild, BoxesAndUnboundThreads) {
  // Node 1 mentions i (bound by its box) and j (bound by no box); the edge
  // from 2 (outside every box) is taken by thread k, the one from 1 by i.
  const std::vector<D::node> nodes = {D::new_node(1, fx::And(pos(th("i")), pos(th("j")))),
                                      D::new_node(2, pos(th("i"))), D::new_node(3, fx::T())};
  const std::vector<D::pvd_box> boxes = {D::new_box(1, {1, 3}, th("i")),
                                         D::new_box(2, {3}, th("k"))};
  const std::vector<D::edge> edges = {arrow(1, 2, {tr(2, th("i"))}), arrow(2, 3, {tr(3, th("k"))})};
  testing::internal::CaptureStderr();
  auto [p, used] = D::new_param_diagram("p", {pos()}, nodes, {1}, boxes, edges, {});
  // A node in two boxes is only a warning: the diagram is still built, and node 3 stays with the
  // first box and its parameter i.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n**** Node already parametrized by box ****\n\nThe node with identifier 3 is "
            "trying to be associated to box parameter k, while it has already been associated "
            "to box parameter i\n\n");
  EXPECT_EQ(D::node_box_param_list(p.box_table, 3), (std::vector<E::tid>{th("i")}));
  EXPECT_EQ(D::node_box_id_set(p.box_table, 3), (D::BoxIdSet{1}));
  EXPECT_TRUE(D::node_box_param_list(p.box_table, 2).empty());
  // Threads that no box binds: i comes from node 2, which is outside the boxes, j from node 1,
  // whose box binds only i, and k from the edge that leaves node 2.
  EXPECT_EQ(used, (std::vector<E::tid>{th("i"), th("j"), th("k")}));
  EXPECT_TRUE(p.params.empty());

  // Offering j alone leaves i and k without a binder. The captures name p and used explicitly
  // because they are structured bindings, which a plain reference capture may not take before
  // C++20.
  EXPECT_EQ(raises<D::Unknown_transition_param>(
                [&p = p, &used = used] { D::load_pvd_formula_param(p, used, {th("j")}); },
                [&](const D::Unknown_transition_param& e) {
                  EXPECT_EQ(e.value(), (std::vector<E::tid>{th("i"), th("k")}));
                }),
            "\n**** Missing transition parameter ****\n\nTransition parameters [i,k] are not "
            "introduced as parameters of the formula neither as box parameters.\n\n");
  // The failed call must leave the diagram without parameters.
  EXPECT_TRUE(p.params.empty());
  const std::vector<E::tid> params = {th("k"), th("j"), th("i")};
  // All three unbound threads are given now, and the parameters keep the order of the call, not
  // that of used.
  EXPECT_EQ(D::load_pvd_formula_param(p, used, params).params, params);
}

TEST(DiagramText, ClosedDiagram) {
  const D::vd d = D::new_diagram(
      "mutex", 2, {D::new_node(1, pos()), D::new_node(2, fx::T())}, {1, 2},
      {arrow(1, 2, {tr(3, fx::num(1)), tr(4)}), arrow(2, 1, {}, D::edge_type::LargeEdgeArrow)}, {});
  // An edge without transitions prints empty braces, and the large arrow prints as => in place of
  // ->.
  EXPECT_EQ(D::vd_to_str(d),
            "Diagram: mutex\n\nThreads: 2\n\nNodes:\n[1] : { x > 0 }\n[2] : { true }\n\n"
            "Initial:\n{1, 2}\n\nEdges:\n[1]->[2]: {T_3[1], T_4}\n[2]=>[1]: {}\n\n"
            "Acceptance:\n\n");
}

TEST(DiagramText, ParametrizedDiagramAndConditions) {
  const auto pair = D::new_acceptance_pair({{1, 2}, {1, 2}}, {{2, 1}}, ranking({-1, 1}));
  // The edge was given twice, but the pair holds sets, so one remains.
  EXPECT_EQ(pair.first_set.size(), 1u);
  const auto [p, used] = D::new_param_diagram(
      "p", {pos(), fx::T()}, {D::new_node(1, pos(th("i"))), D::new_node(2, fx::T())}, {1},
      {D::new_box(1, {1, 2}, th("i"))}, {arrow(1, 2, {tr(5, th("i"))}), arrow(2, 1)}, {pair});
  // Box 1 holds both nodes and binds i, the only thread in the node conditions and on the edges,
  // so nothing is left over.
  EXPECT_TRUE(used.empty());
  EXPECT_EQ(D::pvd_to_str(p),
            "Diagram: p\n\nSuporting formulas:\nx > 0\ntrue\n\nNodes:\n[1] : { x(i) > 0 }\n"
            "[2] : { true }\n\nInitial:\n{1}\n\nBoxes:\n{1, 2} : i\n\nEdges:\n"
            "[1]->[2]: {T_5(i)}\n[2]->[1]: {}\n\nAcceptance:\n{[1]->[2]}:{[2]->[1]} with \n"
            "DEFAULT : r\n1 : r\n\n\n");
  // The greater edge is printed first, the reverse of the order given here.
  EXPECT_EQ(D::edgeset_to_str({{1, 2}, {2, 3}}), "{[2]->[3], [1]->[2]}");

  // The fields are filled by position: initiation, consecution, acceptance, fairness,
  // satisfaction. Acceptance and satisfaction are empty on purpose, since their headings must be
  // printed all the same.
  D::vd_vc v{pos(), {{1, tr(2, th("i")), fx::T()}}, {}, {{{1, 2}, tr(3), fx::F()}}, {}};
  EXPECT_EQ(D::vc_to_str(v),
            "Initialization:\nx > 0\n\nConsecution:\nNode 1, T_2(i): true\n\nAcceptance:\n\n\n"
            "Fairness:\n([1]->[2],T_3): false\n\nSatisfaction:\n\n");
}

}  // namespace

// The steps of atomic blocks that write cells and of statements with ghost
// code, through the checking entries, the drivers and the diagram check on
// the installed solvers: the false property is not verified and the true
// one is, through both back ends, with frames and without. And a check by
// construction of every branch relation the layer builds for the example
// programs and the programs here: where a branch's guard can hold, its
// relation can hold too.

#include "vcgen/check.hpp"
#include "vcgen/diagram_vc.hpp"
#include "vcgen/tllinterface.hpp"
#include "vcgen/transition.hpp"
#include "vcgen/vcgen_inv.hpp"

#include "formula/interface.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "test_env.hpp"
#include "test_fixtures.hpp"
#include "theories/num_expression.hpp"
#include "vcgen/general_builders.hpp"
#include "vcgen/heap_programs.hpp"
#include "vcgen/vcgen_fixtures.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace D = Diagrams;
namespace E = Expression;
namespace G = general_builders;
using vf::implies;
using vf::pc;
using vf::tv;

// The lock idiom: the lock of the cell at c is taken by an atomic block.
// Positions: 1 while, 2 the atomic block, 3 critical (crit), 4 release.
const char* const lock_idiom = R"(
global
  addr c
assume c->lockid = #
procedure main
begin
  while true do
    { await c->lockid = #; c->lockid := me; }
    :crit
    critical;
    c->lockid := #;
  endwhile
end)";

// A ghost counter and a ghost sequence. Positions: 1 while, 2 skip.
const char* const ghost_counter = R"(
global
  ghost int g := 0
  ghost int h := 0
procedure main
begin
  while true do
    skip $ g := g + 1; h := h + 1; $
  endwhile
end)";

// Two cell writes and an allocation with a write in one atomic block: each
// composes with the earlier ones into one heap after the step.
const char* const composed_writes = R"(
global
  addr c
  addr d
  addr n
  elem e
procedure main
begin
  { await c->lockid = #; c->lockid := me; c->data := e; }
  { n := malloc(e, null, me); d->next := c; }
  { if c->lockid = me then c->lockid := #; n->next := d; endif }
end)";

int positions(const System::system& s) {
  return static_cast<int>(System::get_statements(s).size());
}

E::tid holder() {
  return heap_programs::holder(G::ad("c"));
}
E::tid no_thread() {
  return E::tid{E::NoThid{}};
}
E::formula owns(const E::tid& t) {
  return E::eq_tid(holder(), t);
}
E::formula holding(const E::tid& t) {
  return E::formula{E::Or{pc(3, t), pc(4, t)}};
}
E::formula not_(const E::formula& f) {
  return E::formula{E::Not{f}};
}
E::integer gvar(const std::string& n) {
  return vf::gint(n);
}

class StepRelations : public vorn_test::SolverTest {
 public:
  // The settings for s: every position and the one after the last.
  static Vcgen::solver_info info(const System::system& s, bool tll, bool z3, bool no_frame) {
    return Vcgen::new_solver_info(positions(s) + 1, tll, z3, 1, "", {}, no_frame, false);
  }
};

// Runs f with standard output captured; the output goes to `out`.
bool quietly(const std::function<bool()>& f, std::string& out) {
  vorn_test::StdoutCapture capture;
  const bool r = f();
  out = capture.take();
  return r;
}

enum class entry { pinv, pinv_plus, spinv, apply_dp, full_dp };

struct inv_case {
  const char* name;
  entry how;
  std::vector<E::formula> supports;
  E::formula inv;
  bool holds;
};

// Every case through every back end and frame mode. tll: the list-and-lock
// procedure, else the numeric one.
void check_invariants(const char* program, bool tll, const std::vector<inv_case>& cases) {
  for (bool z3 : {false, true}) {
    for (bool no_frame : {false, true}) {
      for (const inv_case& c : cases) {
        SCOPED_TRACE(std::string(z3 ? "Z3" : "Yices") +
                     (no_frame ? ", no frames: " : ", frames: ") + c.name);
        // The entries prepare the system in place: a fresh one each time.
        System::system s = vf::load(program, 2);
        const Vcgen::solver_info si =
            Vcgen::new_solver_info(positions(s) + 1, tll, z3, 1, "", {}, no_frame, false);
        std::string out;
        const bool r = quietly(
            [&] {
              switch (c.how) {
                case entry::pinv:
                  return Vcgen::check_with_pinv(s, c.inv, si);
                case entry::pinv_plus:
                  return Vcgen::check_with_pinv_plus(s, c.inv, si);
                case entry::spinv:
                  return Vcgen::check_with_spinv(s, c.supports, c.inv, si);
                case entry::apply_dp: {
                  const System::system p = Vcgen::prepare_system(s, si);
                  return Vcgen::apply_dp(Vcgen::pinv_plus(no_frame, false, p, c.inv, {}), si);
                }
                case entry::full_dp: {
                  const System::system p = Vcgen::prepare_system(s, si);
                  Vcgen::vc_table t =
                      Vcgen::formula_list_to_table(Vcgen::pinv_plus(no_frame, false, p, c.inv, {}));
                  return tll ? Vcgen::use_full_tll_dp(t, si, "")
                             : Vcgen::use_full_num_dp(t, si, "");
                }
              }
              return false;
            },
            out);
        EXPECT_EQ(r, c.holds) << out;
      }
    }
  }
}

}  // namespace

TEST_F(StepRelations, AnAtomicBlockThatTakesALockIsTaken) {
  const E::tid i = tv("i");
  const E::formula held_j = implies(holding(tv("j")), owns(tv("j")));
  check_invariants(
      lock_idiom, true,
      {
          // Nobody ever enters: false, as a thread takes the free lock.
          {"nobody enters", entry::pinv_plus, {}, not_(pc(3, i)), false},
          {"nobody enters, driver", entry::apply_dp, {}, not_(pc(3, i)), false},
          {"nobody enters, full driver", entry::full_dp, {}, not_(pc(3, i)), false},
          {"nobody enters, alone", entry::pinv, {}, not_(pc(3, i)), false},
          {"free inside", entry::pinv_plus, {}, implies(pc(3, i), owns(no_thread())), false},
          {"free inside, supported",
           entry::spinv,
           {held_j},
           implies(pc(3, i), owns(no_thread())),
           false},
          // The thread inside holds the lock.
          {"held inside, supported", entry::spinv, {held_j}, implies(pc(3, i), owns(i)), true},
          {"held while holding", entry::pinv_plus, {}, implies(holding(i), owns(i)), true},
          {"held while holding, driver", entry::apply_dp, {}, implies(holding(i), owns(i)), true},
          {"held while holding, full driver",
           entry::full_dp,
           {},
           implies(holding(i), owns(i)),
           true},
      });
}

TEST_F(StepRelations, GhostCodeTakesEffectWithItsStatement) {
  const E::formula g_is_0 = E::eq_int(gvar("g"), vf::num(0));
  const E::formula g_nonneg = E::greatereq_form(gvar("g"), vf::num(0));
  // The ghost sequence is one step: both counters move together.
  const E::formula same = E::eq_int(gvar("g"), gvar("h"));
  check_invariants(
      ghost_counter, false,
      {
          {"g stays 0", entry::pinv, {}, g_is_0, false},
          {"g stays 0, plus", entry::pinv_plus, {}, g_is_0, false},
          {"g stays 0, driver", entry::apply_dp, {}, g_is_0, false},
          {"g stays 0, full driver", entry::full_dp, {}, g_is_0, false},
          {"g never falls", entry::pinv, {}, g_nonneg, true},
          {"g never falls, driver", entry::apply_dp, {}, g_nonneg, true},
          {"g never falls, full driver", entry::full_dp, {}, g_nonneg, true},
          {"g and h together", entry::pinv, {}, same, true},
          {"g and h together, supported", entry::spinv, {g_nonneg}, same, true},
          {"g ahead of h", entry::pinv, {}, E::greater_form(gvar("g"), gvar("h")), false},
      });
}

TEST_F(StepRelations, CellWritesOfOneStepCompose) {
  // The block takes the lock and writes the data: both writes stand after
  // the step, and the step can be taken.
  const E::tid i = tv("i");
  const E::elem data{E::CellData{E::cell{E::CellAt{G::me("heap"), G::ad("c")}}}};
  const E::formula written = E::eq_elem(data, G::el("e"));
  check_invariants(composed_writes, true,
                   {
                       {"nobody passes the block", entry::pinv_plus, {}, not_(pc(2, i)), false},
                       {"both writes stand",
                        entry::pinv_plus,
                        {},
                        implies(pc(2, i), E::conj_list({owns(i), written})),
                        true},
                       {"free after the block",
                        entry::pinv_plus,
                        {},
                        implies(pc(2, i), owns(no_thread())),
                        false},
                   });
}

// ---------------------------------------------------------------------------
// Diagrams

namespace {

D::edge arrow(int s, int t) {
  return D::new_edge(s, t, D::new_edge_info(D::edge_type::EdgeArrow, {}));
}

// Thread i's places in a loop of positions: node n holds at the positions
// of places[n-1] and the formula extra[n-1]. Every node may be kept (the
// steps of other threads) or left for the next one.
D::pvd loop_diagram(const std::vector<std::vector<int>>& places,
                    const std::vector<E::formula>& extra,
                    const std::vector<E::formula>& support = {}) {
  const E::tid i = tv("i");
  std::vector<D::node> nodes;
  std::vector<D::edge> edges;
  std::vector<int> ids;
  const int n = static_cast<int>(places.size());
  for (int k = 1; k <= n; ++k) {
    std::vector<E::formula> at;
    for (int p : places[k - 1]) at.push_back(pc(p, i));
    nodes.push_back(D::new_node(k, E::formula{E::And{E::disj_list(at), extra[k - 1]}}));
    edges.push_back(arrow(k, k));
    edges.push_back(arrow(k, k % n + 1));
    ids.push_back(k);
  }
  auto [d, used] =
      D::new_param_diagram("loop", support, nodes, {1}, {D::new_box(1, ids, i)}, edges, {});
  return D::load_pvd_formula_param(d, used, {});
}

}  // namespace

TEST_F(StepRelations, DiagramsOfBothFrameModes) {
  const E::tid i = tv("i");
  const E::formula held_j = implies(holding(tv("j")), owns(tv("j")));
  const E::formula any{E::True{}};
  const E::formula g_nonneg = E::greatereq_form(gvar("g"), vf::num(0));
  const E::formula g_is_0 = E::eq_int(gvar("g"), vf::num(0));
  const struct {
    const char* name;
    const char* program;
    bool tll;
    D::pvd d;
    bool holds;
  } cases[] = {
      {"the lock held inside", lock_idiom, true,
       loop_diagram({{1, 2}, {3}, {4}}, {any, owns(i), owns(i)}, {held_j}), true},
      {"the lock free inside", lock_idiom, true,
       loop_diagram({{1, 2}, {3}, {4}}, {any, owns(no_thread()), any}, {held_j}), false},
      // Thread i never passes the atomic block.
      {"nobody enters", lock_idiom, true, loop_diagram({{1, 2}}, {any}, {held_j}), false},
      {"the counter never falls", ghost_counter, false,
       loop_diagram({{1}, {2}}, {g_nonneg, g_nonneg}), true},
      {"the counter stays 0", ghost_counter, false, loop_diagram({{1}, {2}}, {g_is_0, g_is_0}),
       false},
  };
  for (const auto& c : cases) {
    for (bool z3 : {false, true}) {
      for (bool no_frame : {false, true}) {
        SCOPED_TRACE(std::string(z3 ? "Z3" : "Yices") +
                     (no_frame ? ", no frames: " : ", frames: ") + c.name);
        const System::system s = vf::load(c.program);
        std::string out;
        const bool r =
            quietly([&] { return D::check_pvd(s, c.d, info(s, c.tll, z3, no_frame)); }, out);
        EXPECT_EQ(r, c.holds) << out;
        if (!c.holds) {
          EXPECT_EQ(out.find("All VCs verified"), std::string::npos) << out;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Every branch relation

namespace {

void conjuncts(const E::formula& f, std::vector<E::formula>& out) {
  if (const auto* a = std::get_if<E::And>(&f.v)) {
    conjuncts(*a->x, out);
    conjuncts(*a->y, out);
    return;
  }
  out.push_back(f);
}

// The guard of a branch: its conjuncts that read only the state before the
// step.
E::formula guard_of(const E::formula& r) {
  std::vector<E::formula> all, pre;
  conjuncts(r, all);
  for (const E::formula& c : all)
    if (E::primed_vars(c).empty()) pre.push_back(c);
  return E::conj_list(pre);
}

// A program and the back ends its relations are checked with: Yices, and
// Z3 too for the programs here and the examples.
struct program_text {
  std::string name, text;
  std::vector<bool> z3 = {false, true};
};

std::vector<program_text> programs() {
  std::vector<program_text> r{{"lock idiom", lock_idiom},
                              {"ghost counter", ghost_counter},
                              {"composed writes", composed_writes}};
  const std::string root = vorn_test::source_dir();
  for (const char* dir : {"/examples/program", "/tests/program/data"}) {
    for (const auto& f : std::filesystem::directory_iterator(root + dir)) {
      // Its steps mix integers with cells: neither procedure takes them.
      if (f.path().extension() != ".prg" || f.path().filename() == "all_statements.prg") continue;
      r.push_back({f.path().filename().string(), Interface::readFile(f.path().string())});
      if (std::string(dir) != "/examples/program") r.back().z3 = {false};
    }
  }
  return r;
}

// The relations with frames: every other form the layer builds for a
// branch (without frames, or with only the frames the diagrams add) holds a
// part of its conjuncts, so it can hold whenever this one can.
std::vector<E::formula> relations(const System::system& s, int p) {
  const E::tid i = tv("i");
  return Vcgen::rho_for_st(s, Vcgen::new_open_thid_array_mode(i, {}), false, false, {i}, p);
}

// Whether the formula cannot hold, by the list-and-lock procedure where it
// takes the formula and else by the numeric one (which knows no heap);
// nothing when neither takes it (integers beside addresses) or the solver
// gives no answer.
std::optional<bool> cannot_hold(const System::system& s, const E::formula& f, bool z3) {
  const std::vector<E::formula> vc{implies(f, E::formula{E::False{}})};
  std::string out;
  try {
    try {
      Vcgen::vc_table t = Vcgen::formula_list_to_table(vc);
      return quietly(
          [&] { return Vcgen::use_full_tll_dp(t, StepRelations::info(s, true, z3, false), ""); },
          out);
    } catch (const Tllinterface::UnsupportedTllExpr&) {
    } catch (const Tllinterface::UnsupportedSort&) {
    }
    Vcgen::vc_table t = Vcgen::formula_list_to_table(Vcgen::post_process(false, vc));
    return quietly(
        [&] { return Vcgen::use_full_num_dp(t, StepRelations::info(s, false, z3, false), ""); },
        out);
  } catch (const NumExpression::NotIntSort&) {
  } catch (const NumExpression::NotAnIntExpression&) {
  } catch (const BackendSolvers::No_answer& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  return std::nullopt;
}

}  // namespace

TEST_F(StepRelations, EveryBranchThatCanBeTakenHasAStep) {
  int branches = 0, decided = 0, undecided = 0;
  for (const program_text& pt : programs()) {
    SCOPED_TRACE(pt.name);
    const System::system s = vf::load(pt.text, 2);
    for (int p = 1; p <= positions(s); ++p) {
      for (const E::formula& r : relations(s, p)) {
        ++branches;
        for (bool z3 : pt.z3) {
          const std::optional<bool> no_step = cannot_hold(s, r, z3);
          if (!no_step) {
            ++undecided;
            continue;
          }
          ++decided;
          if (!*no_step) continue;
          // Only a guard that cannot hold either excuses it.
          EXPECT_TRUE(cannot_hold(s, guard_of(r), z3).value_or(false))
              << (z3 ? "Z3" : "Yices") << ": a step that can be taken has no model:\n"
              << E::formula_to_str(r);
        }
      }
    }
  }
  std::printf("%d branch relations, %d decided, %d undecided\n", branches, decided, undecided);
  EXPECT_GT(decided, 4 * undecided);
}

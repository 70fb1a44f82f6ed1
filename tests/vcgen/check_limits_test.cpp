// The verification layer whatever its caller passes: a count of program
// positions that leaves out the end position, and formulas nested as deeply
// as the formula reader accepts, called on the default stack. Decided by the
// installed solvers, positions and lists by our yices and by Z3.

#include "vcgen/check.hpp"

#include "formula/global.hpp"
#include "solvers/solver_run.hpp"
#include "support/input_limits.hpp"
#include "support/job_run.hpp"
#include "test_env.hpp"
#include "test_fixtures.hpp"
#include "vcgen/expr_lexer.hpp"
#include "vcgen/exprparser.hpp"
#include "vcgen/exprsymtable.hpp"
#include "vcgen/vc_table.hpp"
#include "vcgen/vcgen_fixtures.hpp"
#include "vcgen/vcgen_inv.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

namespace E = Expression;

// Positions: 1 skip, 2 the assignment, then the end (3).
const char* const skip_then_set = R"(
global
  int x := 0
procedure main
begin
  skip;
  x := 1;
end)";

// The same over the lock of a cell: positions 1 skip, 2 take the lock,
// then the end (3).
const char* const skip_then_lock = R"(
global
  addr c
assume c->lockid = #
procedure main
begin
  skip;
  c->lockid := me;
end)";

// The formula of "param: ... invariant: TEXT" read against the system.
E::formula read_inv(const System::system& s, const std::string& text) {
  Exprsymtable::load_system(s);
  Global::reset_linenum();
  Exprlexer::lexbuf buf(text, "test.inv");
  return std::get<2>(Exprparser::invariant(Exprlexer::norm, buf));
}

class Layer : public vorn_test::SolverTest {};

// Quiet: the drivers print their statistics on standard output.
template <class F>
auto quietly(F f) -> decltype(f()) {
  vorn_test::StdoutCapture capture;
  return f();
}

struct driver_case {
  const char* program;
  bool use_tll;
  const char* inv;
  bool holds;
};

TEST_F(Layer, DriversCountTheEndPositionWhateverTheyAreGiven) {
  const driver_case cases[] = {
      {skip_then_set, false, "param: invariant: x = 0", false},
      {skip_then_set, false, "param: invariant: x = 0 \\/ x = 1", true},
      {skip_then_lock, true, "param: invariant: rd(heap,c).lockid = #", false},
      {skip_then_lock, true, "param: tid i invariant: @3(i). -> rd(heap,c).lockid != #", true},
  };
  for (const driver_case& c : cases) {
    const System::system loaded = vf::load(c.program, 2);
    const System::system s = Vcgen::filter_system(c.use_tll, loaded);
    const E::formula inv = read_inv(s, c.inv);
    for (bool z3 : {false, true}) {
      for (bool no_frame : {false, true}) {
        // The number of statements: one short of the end position.
        for (int lines : {0, 2}) {
          SCOPED_TRACE(std::string(c.inv) + (z3 ? ", Z3" : ", yices") +
                       (no_frame ? ", no frames" : ", frames") + ", lines " +
                       std::to_string(lines));
          const Vcgen::solver_info info =
              Vcgen::new_solver_info(lines, c.use_tll, z3, 1, "", {}, no_frame, false);
          std::vector<E::formula> vcs;
          quietly([&] {
            vcs = Vcgen::pinv_plus(no_frame, false, s, inv, {});
            return true;
          });
          EXPECT_EQ(quietly([&] { return Vcgen::apply_dp(vcs, info); }), c.holds);
          EXPECT_EQ(quietly([&] {
                      Vcgen::vc_table t = Vcgen::formula_list_to_table(vcs);
                      return c.use_tll ? Vcgen::use_full_tll_dp(t, info, "")
                                       : Vcgen::use_full_num_dp(t, info, "");
                    }),
                    c.holds);
          // The stages on their own, the positions first.
          EXPECT_EQ(quietly([&] {
                      Vcgen::vc_table t =
                          Vcgen::formula_list_to_table(Vcgen::post_process(c.use_tll, vcs));
                      Vcgen::use_pos_dp(t, info);
                      if (c.use_tll)
                        Vcgen::use_tll_dp(t, info);
                      else
                        Vcgen::use_num_dp(t, info);
                      return Vcgen::unverified_count(t) == 0;
                    }),
                    c.holds);
          // The checking entries, given the same count.
          EXPECT_EQ(quietly([&] { return Vcgen::check_with_pinv_plus(loaded, inv, info); }),
                    c.holds);
        }
      }
    }
  }
}

TEST(LayerPositions, HighestPositionNamed) {
  const E::tid i = vf::tv("i");
  EXPECT_EQ(Vcgen::highest_position(E::formula{E::True{}}), 0);
  EXPECT_EQ(Vcgen::highest_position(vf::implies(vf::pc(3, i), E::pc_form(7, i, true))), 7);
  EXPECT_EQ(Vcgen::highest_position(
                E::formula{E::Literal{E::literal{E::Atom{E::atom{E::PCRange{2, 9, i, false}}}}}}),
            9);
  EXPECT_EQ(Vcgen::highest_position(E::formula{
                E::Not{E::formula{E::Literal{E::literal{E::Atom{E::atom{E::PCUpdate{5, i}}}}}}}}),
            5);
}

std::string repeated(const std::string& s, int n) {
  std::string r;
  r.reserve(s.size() * static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) r += s;
  return r;
}

// Formulas as deeply nested as the reader takes them, read and checked on
// the default stack of the test's thread: the layer does its work on a
// large stack, and a true invariant is still proved, a false one not.
// Every query is as deep as the formula, so the solvers take their time:
// our yices decides both frame modes at the reader's limit, Z3 the
// positions of a formula deeper than the default stack holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

void deep_formulas_through_the_layer();

TEST_F(Layer, FormulasAsDeepAsTheReaderTakesThemDoNotCrashTheLayer) {
  // The test's own values are destroyed recursively on its own stack. Under
  // the address sanitizer a frame is several times larger, and that
  // destruction alone needs the large stack the programs run their jobs on;
  // the layer's entries are called from the test's stack either way.
  if (kAddressSanitizer)
    JobRun::with_large_stack([] { deep_formulas_through_the_layer(); });
  else
    deep_formulas_through_the_layer();
}

void deep_formulas_through_the_layer() {
  const System::system s = vf::load(skip_then_set, 2);
  const System::system p = Vcgen::filter_system(false, s);
  struct deep_case {
    std::string inv;
    bool holds;
  };
  // An even number of negations, and a long conjunction of one atom.
  const auto cases = [](int depth) {
    return std::vector<deep_case>{
        {"param: invariant: " + repeated("~ ", depth & ~1) + "x = 0", false},
        {"param: invariant: " + repeated("~ ", depth & ~1) + "x >= 0", true},
        {"param: tid i invariant: @1(i). -> " + repeated("x >= 0 /\\ ", depth / 2) + "x <= 1",
         true},
        {"param: tid i invariant: @2(i). -> " + repeated("x = 0 /\\ ", depth / 2) + "x = 1", false},
    };
  };
  // Under the address sanitizer every query this deep takes minutes; a
  // fifth of the depth still runs every entry far past the default stack.
  const int depth =
      kAddressSanitizer ? InputLimits::max_nesting / 5 : InputLimits::max_nesting - 10;
  for (const deep_case& c : cases(depth)) {
    const E::formula inv = read_inv(p, c.inv);
    for (bool no_frame : {false, true}) {
      SCOPED_TRACE(c.inv.substr(0, 40) + (no_frame ? ", no frames" : ", frames"));
      const Vcgen::solver_info info =
          Vcgen::new_solver_info(3, false, false, 1, "", {}, no_frame, false);
      EXPECT_EQ(quietly([&] { return Vcgen::check_with_pinv(s, inv, info); }), c.holds);
    }
    // The other generators, the table and the supports on their own.
    EXPECT_EQ(quietly([&] { return Vcgen::pinv_plus(false, false, p, inv, {}).size(); }),
              quietly([&] { return Vcgen::spinv(true, false, p, {inv}, inv, {}).size(); }));
    EXPECT_FALSE(Vcgen::binv(true, false, p, inv, {}).empty());
    Vcgen::vc_table t = Vcgen::formula_list_to_table(Vcgen::post_process(false, {inv}));
    EXPECT_EQ(Vcgen::support_formula_table({inv}, t).size(), 1u);
    EXPECT_GE(Vcgen::highest_position(Vcgen::support({inv}, inv, inv, true)), 0);
  }
  for (const deep_case& c : cases(kAddressSanitizer ? 12000 : 60000)) {
    if (c.inv.find("@") != std::string::npos) continue;
    SCOPED_TRACE(c.inv.substr(0, 40) + ", Z3");
    const Vcgen::solver_info info = Vcgen::new_solver_info(3, false, true, 1, "", {}, false, false);
    EXPECT_EQ(quietly([&] { return Vcgen::check_with_pinv(s, read_inv(p, c.inv), info); }),
              c.holds);
  }
}

// A global of sort tid is a value the program stores, not a thread of the
// invariant: it must neither take steps nor be instantiated like one.
const char* const tid_global_loop = R"(
global
  addr c
  addr d
  tid t
assume c->lockid = # /\ d->lockid = # /\ c != d /\ t = #
procedure main
begin
  while true do
    { await t = #; t := me; d->lockid := me; }
    t := me;
    { await t = #; t := me; c->lockid := me; }
  endwhile
end)";

const char* const tid_global_once = R"(
global
  addr c
  addr d
  tid t
assume c->lockid = # /\ d->lockid = # /\ c != d /\ t = #
procedure main
begin
  { await t = #; t := me; c->lockid := me; }
  t := #;
  c->lockid := #;
end)";

const char* const tid_global_lock = R"(
global
  addr c
  addr d
  tid t
assume c->lockid = # /\ d->lockid = # /\ c != d /\ t = #
procedure main
begin
  while true do
    { await c->lockid = #; c->lockid := me; }
    :crit[
    t := me;
    c->lockid := #;
    :crit]
  endwhile
end)";

TEST_F(Layer, AThreadGlobalIsNotAThreadOfTheInvariant) {
  struct tid_case {
    const char* program;
    const char* inv;
    bool holds;
  };
  const tid_case cases[] = {
      // Both fail in the start state, where t is # and no thread has moved.
      {tid_global_loop, "param: tid i invariant: @1(i). -> t = i", false},
      {tid_global_once, "param: tid i invariant: @1(i). -> t != #", false},
      {tid_global_once, "param: tid i invariant: t != #", false},
      {tid_global_lock, "param: tid i invariant: @crit(i). -> rd(heap,c).lockid = i", true},
  };
  for (const tid_case& c : cases) {
    const System::system loaded = vf::load(c.program, 2);
    const System::system s = Vcgen::filter_system(true, loaded);
    const E::formula inv = read_inv(s, c.inv);
    const int lines = static_cast<int>(System::get_statements(s).size());
    for (bool z3 : {false, true}) {
      for (bool no_frame : {false, true}) {
        SCOPED_TRACE(std::string(c.inv) + (z3 ? ", Z3" : ", yices") +
                     (no_frame ? ", no frames" : ", frames"));
        const Vcgen::solver_info info =
            Vcgen::new_solver_info(lines, true, z3, 1, "", {}, no_frame, false);
        EXPECT_EQ(quietly([&] { return Vcgen::check_with_pinv_plus(loaded, inv, info); }), c.holds);
        EXPECT_EQ(quietly([&] { return Vcgen::check_with_spinv(loaded, {inv}, inv, info); }),
                  c.holds);
        // Without support a true invariant may be out of reach; a false one
        // must never be verified.
        if (!c.holds) {
          EXPECT_FALSE(quietly([&] { return Vcgen::check_with_pinv(loaded, inv, info); }));
        }
      }
    }
  }
}

TEST(LayerVocabulary, ProgramThreadVariablesAreLeftOut) {
  const System::system s = vf::load(tid_global_once, 2);
  const E::formula inv = read_inv(s, "param: tid i invariant: t != i");
  const std::vector<E::tid> all = E::voc(inv);
  EXPECT_EQ(all.size(), 2u);
  EXPECT_EQ(Vcgen::thread_vars(inv, &s).size(), 1u);
  // Without the system the global cannot be told from a thread variable.
  EXPECT_EQ(Vcgen::thread_vars(inv).size(), 2u);
  for (const E::tid& t : Vcgen::thread_vars(inv, &s)) EXPECT_FALSE(Vcgen::is_program_tid(t, &s));
}

}  // namespace

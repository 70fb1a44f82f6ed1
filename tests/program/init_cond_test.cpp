// Initial-value equations of globals and locals.

#include "program/init_cond.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace E = Expression;
namespace Y = System;

namespace {

// Used for the plain variables of these tests; the one Ghost entry, w, shows that an equation
// keeps the kind of its table entry.
const E::kind N = E::kind::Normal;

// Thread and procedure are absent by default, which is the form of a plain global. Locals passes p
// as procedure, because a variable with and without its procedure are different values and would
// not compare equal.
E::integer init_ivar(const std::string& id, const std::optional<E::tid>& th = std::nullopt,
                     const std::optional<std::string>& proc = std::nullopt) {
  return E::integer{E::VarInt{E::build_var(id, E::sort::Int, false, th, proc, N)}};
}
E::term init_ival(int n) {
  return E::term{E::IntT{E::integer{E::IntVal{n}}}};
}
E::expr initial(const E::term& t) {
  return E::expr{E::Term{t}};
}

// Globals and one procedure p with the given tables.
Y::system system_of(const Y::var_table& globals, const Y::var_table& inputs,
                    const Y::var_table& locals) {
  // The procedure is named p whatever the tables hold, so asking for q is an error. The
  // transition, statement and label tables receive no entries: initial conditions must come from
  // the declarations alone.
  return Y::new_system(
      globals, std::nullopt,
      Y::new_proc_table_from_list({{"p", Y::new_proc_info(inputs, locals, 0, 0, std::nullopt)}}),
      Y::trans_table(1), {}, Y::statement_table(1), Y::label_table(1));
}

// Makes a comparison independent of the order in which a table is walked. Repeated formulas are
// kept, so an equation produced twice still makes the comparison fail.
std::vector<E::formula> sorted(std::vector<E::formula> fs) {
  std::sort(fs.begin(), fs.end());
  return fs;
}

}  // namespace

TEST(InitCond, Globals) {
  Y::var_table g(Y::initial_var_table_size);
  // An initial value that is itself a formula is expected back unchanged: y yields y < 5, not an
  // equation with y on its left.
  const E::formula cond = E::less_form(init_ivar("y"), E::integer{E::IntVal{5}});
  const E::tid k = E::build_num_tid(2);
  Y::add_var(g, "x", E::sort::Int, initial(init_ival(0)), std::nullopt, N);
  Y::add_var(g, "y", E::sort::Int, E::expr{E::Formula{cond}}, std::nullopt, N);
  // No initial value, so no formula: three entries give two formulas.
  Y::add_var(g, "t", E::sort::Thid, std::nullopt, std::nullopt, N);
  EXPECT_EQ(sorted(Vcgen::gen_global_init_cond(system_of(g, Y::var_table(1), Y::var_table(1)))),
            sorted({E::eq_int(init_ivar("x"), E::integer{E::IntVal{0}}), cond}));
  // A global keeps the thread parameter of its entry.
  Y::add_var(g, "w", E::sort::Int, initial(init_ival(1)), k, E::kind::Ghost);
  // The table g has grown since the first check, so the system is built anew. The three formulas
  // are those of x, y and w; t still adds none.
  const auto fs = Vcgen::gen_global_init_cond(system_of(g, Y::var_table(1), Y::var_table(1)));
  const E::formula w_eq = E::eq_term(
      E::construct_var_from_sort("w", k, std::nullopt, E::sort::Int, E::kind::Ghost), init_ival(1));
  EXPECT_EQ(fs.size(), 3u);
  EXPECT_NE(std::find(fs.begin(), fs.end(), w_eq), fs.end());
  EXPECT_TRUE(
      Vcgen::gen_global_init_cond(system_of(Y::var_table(1), Y::var_table(1), Y::var_table(1)))
          .empty());
}

TEST(InitCond, Locals) {
  Y::var_table in(1), loc(1);
  Y::add_var(in, "a", E::sort::Int, std::nullopt, std::nullopt, N);
  Y::add_var(loc, "z", E::sort::Int, initial(init_ival(1)), std::nullopt, N);
  // A thread parameter of the entry is cleared.
  Y::add_var(loc, "u", E::sort::Int, initial(init_ival(2)), E::build_num_tid(1), N);
  Y::add_var(loc, "v", E::sort::Addr, std::nullopt, std::nullopt, N);
  Y::var_table globals(1);
  // Shares its name with the local z but starts at 9. If globals leaked into the local conditions,
  // a third equation would appear below.
  Y::add_var(globals, "z", E::sort::Int, initial(init_ival(9)), std::nullopt, N);
  const Y::system s = system_of(globals, in, loc);
  const std::string p = "p";
  EXPECT_EQ(sorted(Vcgen::gen_local_init_cond(s, p)),
            sorted({E::eq_int(init_ivar("z", std::nullopt, p), E::integer{E::IntVal{1}}),
                    E::eq_int(init_ivar("u", std::nullopt, p), E::integer{E::IntVal{2}})}));
  // The printed message is captured to keep it out of the test log and then dropped; the exception
  // type is what counts here.
  testing::internal::CaptureStderr();
  EXPECT_THROW(Vcgen::gen_local_init_cond(s, "q"), Y::Unknown_procedure);
  testing::internal::GetCapturedStderr();
}

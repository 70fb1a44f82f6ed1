/*
 * Builds a complete system by hand, without the parser, so that tests of tables, lookups and
 * printing have a known program to work on. The variable tables come first, then the statements
 * from the inside out, and last the procedures, the statement table and the labels. The same
 * statement values go into the procedure bodies and into the table by position, which makes both
 * share their position records. Each call makes new tables, so a test may change its system
 * without touching that of another.
 */
#pragma once

// A small system built the way the parser builds one, with every statement
// kind, ghost code and an atomic block.

#include "program/system.hpp"

#include "program_fixtures.hpp"

namespace pf {

namespace Y = System;

// An integer constant on the expression side (E), as variable tables store it; ival is its
// counterpart for statements (S).
inline E::term fint(int n) {
  return E::term{E::IntT{E::integer{E::IntVal{n}}}};
}

// Globals: int x := 0, ghost int g, int z > 0, mem heap.
// main (no parameters; locals int y := 0, addr c, bool b): positions 1 to 14.
// aux (a:int): position 15.
struct ExampleSystem {
  Y::system sys;
  // The top level statements of main in the order of the text. The index is not the position:
  // element 3 is the loop at position 6.
  std::vector<S::statement> main_body;
};

inline ExampleSystem example_system() {
  const proc_opt M = std::string("main");
  const E::kind G = E::kind::Ghost;
  Y::var_table globals(Y::initial_var_table_size);
  Y::add_var(globals, "x", E::sort::Int, E::expr{E::Term{fint(0)}}, std::nullopt, E::kind::Normal);
  Y::add_var(globals, "g", E::sort::Int, std::nullopt, std::nullopt, G);
  const E::integer z{E::VarInt{
      E::build_var("z", E::sort::Int, false, std::nullopt, std::nullopt, E::kind::Normal)}};
  // A condition is stored as a formula, which prints as "z > 0"; a value such as that of x is
  // stored as a term and prints after ":=".
  Y::add_var(globals, "z", E::sort::Int,
             E::expr{E::Formula{E::greater_form(z, E::integer{E::IntVal{0}})}}, std::nullopt,
             E::kind::Normal);
  Y::add_var(globals, "heap", E::sort::Mem, std::nullopt, std::nullopt, E::kind::Normal);

  Y::var_table main_locals(Y::initial_var_table_size);
  Y::add_var(main_locals, "y", E::sort::Int, E::expr{E::Term{fint(0)}}, std::nullopt,
             E::kind::Normal);
  Y::add_var(main_locals, "c", E::sort::Addr, std::nullopt, std::nullopt, E::kind::Normal);
  Y::add_var(main_locals, "b", E::sort::Bool, std::nullopt, std::nullopt, E::kind::Normal);

  // The owner is part of the variable: y and c belong to main, x to no procedure. Leaving M out
  // would refer to a global y.
  const S::stm_integer x = ivar("x"), y = ivar("y", M);
  const S::stm_addr c = avar("c", M);
  // A ghost block with the single assignment g := n. It has no position, as ghost code runs with
  // the statement it is attached to.
  const auto gset = [&](int n) {
    return ghost({assign_int("g", ival(n), std::nullopt, std::nullopt, std::nullopt, G)});
  };
  const S::ghost_code none = std::nullopt;

  const S::statement s1 = assign_int("x", ival(1), at_pos(1), gset(2));
  const S::statement s2{S::StAwait{greater(x, ival(0)), none, at_pos(2)}};
  // After the position come the places where control goes on. From 4 it goes to 6, past the else
  // branch at 5.
  const S::statement s4 = skip(S::new_info(4, 6, 6));
  const S::statement s5 = assign_int("y", add(x, ival(1)), at_pos(5), none, M);
  // The branches had to be built first, since they are stored inside. Control goes to 4 or, if the
  // condition fails, to 5.
  const S::statement s3{
      S::StIf{less(x, ival(5)), seq({s4}), seq({s5}), gset(3), S::new_info(3, 4, 5)}};
  // The last statement of the loop body leads back to the loop at 6, which in turn goes on to 7 or
  // leaves to 8.
  const S::statement s7 = assign_int("y", add(y, ival(1)), S::new_info(7, 6, 6), none, M);
  const S::statement s6{S::StWhile{less(y, ival(10)), seq({s7}), none, S::new_info(6, 7, 8)}};
  const S::statement s9{S::StNonCritical{none, S::new_info(9, 11, 11)}};
  const S::statement s10{S::StCritical{none, S::new_info(10, 11, 11)}};
  // The final list names the first position of each branch, here 9 and 10.
  const S::statement s8{S::StChoice{{seq({s9}), seq({s10})}, none, S::new_info(8, 9, 9, {9, 10})}};
  // No position and no else part: it is meant for the atomic block, where only the block is
  // numbered.
  const S::statement inner_if{
      S::StIf{bvar("b", M), seq({assign_int("x", ival(3))}), std::nullopt, none, std::nullopt}};
  const S::statement s11{
      S::StAtomic{{assign_int("x", ival(2)),
                   S::statement{S::StAwait{eq(it(x), it(ival(2))), none, std::nullopt}}, inner_if},
                  gset(4),
                  at_pos(11)}};
  const S::statement s12{S::StUnit{S::unit_cmd{S::Lock{c}}, none, at_pos(12)}};
  const S::statement s13{S::StUnit{S::unit_cmd{S::Unlock{c}}, none, at_pos(13)}};
  const S::statement s14{S::StAssert{eq(it(x), it(ival(0))), none, at_pos(14)}};
  // Positions 4, 5, 7, 9 and 10 are missing because those statements are nested in s3, s6 and s8.
  const std::vector<S::statement> body{s1, s2, s3, s6, s8, s11, s12, s13, s14};

  Y::var_table aux_inputs(Y::initial_var_table_size);
  Y::add_var(aux_inputs, "a", E::sort::Int, std::nullopt, std::nullopt, E::kind::Normal);
  const S::statement s15 = skip(at_pos(15));

  // aux comes before main although it follows in the text: the parser fills this table newest
  // first, and the lookups of names count on that order.
  const Y::proc_table procs = Y::new_proc_table_from_list({
      {"aux", Y::new_proc_info(aux_inputs, Y::var_table(1), 15, 15, seq({s15}))},
      {"main", Y::new_proc_info(Y::var_table(1), main_locals, 1, 14, seq(body))},
  });
  Y::statement_table stmts(400);
  // Unlike body, this list is flat and includes the nested statements, so each position can be
  // found directly.
  const std::vector<std::pair<int, S::statement>> by_pos{
      {1, s1}, {2, s2}, {3, s3},   {4, s4},   {5, s5},   {6, s6},   {7, s7},
      {8, s8}, {9, s9}, {10, s10}, {11, s11}, {12, s12}, {13, s13}, {14, s14}};
  for (const auto& [p, s] : by_pos) stmts.replace(p, {"main", s});
  stmts.replace(15, {"aux", s15});

  Y::label_table labels(Y::initial_label_table_size);
  Y::add_single_label(labels, "start", 1);
  // The label "cs" is opened at 9 and closed at 10, so it covers both branches of the choice.
  Y::add_open_label(labels, "cs", 9);
  Y::add_close_label(labels, "cs", 10);

  Y::system sys =
      Y::new_system(globals, eq(it(x), it(ival(0))), procs, Y::trans_table(1), {}, stmts, labels);
  return {sys, body};
}

}  // namespace pf

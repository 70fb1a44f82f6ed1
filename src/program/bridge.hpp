#pragma once

// The guarded effects of statements: for every branch that the executing
// thread can take at a statement's position, the condition under which it is
// taken, the effect as a conjunction of equations between post-state
// (primed) and pre-state terms, and the positions before and after. Heap
// accesses and allocations in assignments unfold into equations over the
// memory variable "heap".

#include "formula/expression.hpp"
#include "program/statement.hpp"
#include "support/vorn_error.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace Bridge {

// One branch of one statement: condition, effect, position, next position.
struct cond_effect {
  Expression::formula cond;
  Expression::formula effect;
  int pos = 0;
  int next_pos = 0;
  VORN_ORDERED(cond_effect);
};

// An assignment collected while a statement is taken apart: target, value.
using assignment = std::pair<Statement::stm_term, Statement::stm_expr>;

// The working record of one branch. Both lists keep the most recent entry
// first. A blocked branch stands for a thread blocked at an await: nothing
// changes it any more.
struct branch {
  std::vector<Expression::formula> conds;
  std::vector<assignment> assigns;
  int pos = 0;
  int next_pos = 0;
  bool live = true;
  VORN_ORDERED(branch);
};

// The variables a newly allocated address must differ from: thread
// identifiers, address variables, address-set variables, and the address and
// address-set variables owned by procedures (these get each thread
// identifier as parameter).
struct fresh_context {
  std::vector<Expression::tid> tids;
  std::vector<Expression::variable> addrs;
  std::vector<Expression::variable> sets;
  std::vector<Expression::variable> local_addrs;
  std::vector<Expression::variable> local_sets;
};

// The value of an assignment unfolded: the value as a formula expression,
// the memory after an allocation, the changed terms (always empty) and the
// facts of an allocation.
struct unfolded {
  Expression::expr value;
  std::optional<Expression::mem> mem;
  std::vector<Expression::term> terms;
  std::vector<Expression::formula> facts;
};

// A lock or unlock among the main statements.
VORN_EXCEPTION(Not_implemented, "Bridge.Not_implemented");

// The guarded effects of s, one per branch in order. With a thread
// identifier, procedure variables assigned by it are thread-indexed arrays;
// with the memory flag, an allocation also states the heap after it.
std::vector<cond_effect> gen_st_cond_effect_for_th(bool mem, const Statement::statement& s,
                                                   const std::optional<Expression::tid>& th);
std::vector<cond_effect> gen_st_cond_effect(bool mem, const Statement::statement& s);
std::vector<cond_effect> gen_st_cond_effect_as_array(bool mem, const Statement::statement& s,
                                                     const std::optional<Expression::tid>& th);

// The branches of s, before they become guarded effects.
std::vector<branch> gen_st_cond_effect_aux(const Statement::statement& s);
// The branches after the ghost code, when there is some, has run on them.
std::vector<branch> add_gc(const std::vector<branch>& bs, const Statement::ghost_code& g);
// The branches after the inner statement s has run within the same step:
// conditions read the state before the step, assignments act together.
std::vector<branch> gen_atomic_st_cond_effect(const std::vector<branch>& bs,
                                              const Statement::statement& s);

// The changed terms and the equations of the assignments made in one step,
// given the most recent first, with the equations in that order. Values and
// addresses read the state before the step. A target assigned more than
// once keeps its most recent value. The cell writes of the step and, with
// the memory flag, its allocations make a single equation for the heap,
// each change applied to the memory the earlier ones left; an assignment
// that writes no cell and allocates nothing states nothing about the heap,
// whatever the flag.
std::pair<std::vector<Expression::term>, std::vector<Expression::formula>> step_equations(
    bool as_array, const fresh_context& ctx, bool mem, const std::vector<assignment>& assigns,
    const std::optional<Expression::tid>& th);

// The changed terms and the equation of the assignment of v to x. The array
// flag selects thread-indexed procedure variables.
std::pair<std::vector<Expression::term>, Expression::formula> generic_stm_term_eq(
    bool as_array, const fresh_context& ctx, bool mem, const Statement::stm_term& x,
    const std::optional<Expression::tid>& th, const Statement::stm_expr& v);
std::pair<std::vector<Expression::term>, Expression::formula> construct_stm_term_eq(
    const fresh_context& ctx, bool mem, const Statement::stm_term& x,
    const std::optional<Expression::tid>& th, const Statement::stm_expr& v);
std::pair<std::vector<Expression::term>, Expression::formula> construct_stm_term_eq_as_array(
    const fresh_context& ctx, bool mem, const Statement::stm_term& x,
    const std::optional<Expression::tid>& th, const Statement::stm_expr& v);

// The outermost heap read or allocation of v made explicit.
unfolded unfold_expression(const fresh_context& ctx, const std::optional<Expression::tid>& th,
                           const Statement::stm_expr& v);

// The allocation facts: freshaddr differs from every address of the context
// and lies in none of its sets, freshcell is the new cell, the heap holds no
// cell at freshaddr, and freshmem is the heap with the new cell stored there.
Expression::formula alloc_formula(const fresh_context& ctx,
                                  const std::optional<Expression::tid>& th,
                                  const Statement::stm_elem& d, const Statement::stm_addr& a,
                                  const Statement::stm_tid& t);
// freshaddr != y for every y.
std::vector<Expression::formula> diff_fresh(const std::vector<Expression::variable>& ys);
// ~ (freshaddr in s) for every s.
std::vector<Expression::formula> not_in_set(const std::vector<Expression::variable>& ss);

// th when the variable under t belongs to a procedure, none when it is
// global.
std::optional<Expression::tid> pres_th_param(const Expression::term& t,
                                             const std::optional<Expression::tid>& th);

}  // namespace Bridge

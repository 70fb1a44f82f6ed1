#pragma once

// The verification conditions of verification diagrams over a loaded
// program, and the check of a parametrized diagram.
//
// A closed diagram takes the relations of its numbered threads; a
// parametrized one builds them per thread variable and adds one fresh thread
// for every thread the diagram does not name. Both join the branches of a
// statement by disjunction: a step takes one branch.
//
// Ranking functions are compared by a strict order: less on integers, strict
// inclusion on sets. An edge of the first set of an acceptance pair (and not
// of the second) must not raise the ranking, an edge of neither set must
// lower it.

#include "program/system.hpp"
#include "vcgen/diagram.hpp"
#include "vcgen/vc_table.hpp"

#include <tuple>
#include <vector>

namespace Diagrams {

// One entry per thread number and position: the branches of the thread's
// statement there (Vcgen::vcgen_closed).
using closed_relations = std::vector<std::tuple<int, int, std::vector<Expression::formula>>>;

vd_vc gen_vd_vc(bool no_frame, const System::system& s, const vd& d);
// The diagram's params must be loaded (load_pvd_formula_param).
vd_vc gen_pvd_vc(bool no_frame, const System::system& s, const pvd& d);

const Expression::formula& vd_initialization(const vd_vc& v);
const std::vector<std::tuple<node_id, trans, Expression::formula>>& vd_consecution(const vd_vc& v);
const std::vector<Expression::formula>& vd_acceptance(const vd_vc& v);
const std::vector<std::tuple<edge_key, trans, Expression::formula>>& vd_fairness(const vd_vc& v);
const std::vector<Expression::formula>& vd_satisfaction(const vd_vc& v);

// Proves the initialization, consecution, fairness and (when there are any)
// acceptance conditions of the diagram with the drivers of the VC tables,
// and retries what stays unproved with the diagram's supporting formulas.
// True when every condition was proved. The caller's system is not changed.
bool check_pvd(const System::system& s, const pvd& d, const Vcgen::solver_info& info);

// The pieces the generators are made of.

// The ranking term of node n, else the DEFAULT one. Raises
// Impossible_apply_function after its message.
Expression::term app_delta(const ranking_table& delta, node_id n);
// a lies strictly below b in the order of the sort. Raises Unexpected_sort
// or Unexpected_format after their messages.
Expression::formula cons_less_relation(Expression::sort s, const Expression::term& a,
                                       const Expression::term& b);
// True, or, for an edge inside a box (not a "=>" one), that the box threads
// of both ends keep their values. Raises No_edge_info for an unknown edge.
Expression::formula beta(const pvd& d, node_id source, node_id target);
// The thread identifiers of node n, its successors, its box and `extra`.
std::vector<Expression::tid> tvoc(const pvd& d, node_id n, const std::vector<node_id>& successors,
                                  const std::vector<Expression::tid>& extra);
// A thread variable not in voc and the formula that it differs from all of
// them.
std::pair<Expression::tid, Expression::formula> gen_fresh_and_build_ineq(
    const std::vector<Expression::tid>& voc);
// The relation of a closed transition (numbered thread, position).
Expression::formula tran_assoc(const trans& x, const closed_relations& r);
// The thread of x may take its statement.
Expression::formula enabled(const System::system& s, const trans& x);
// Every formula cleaned for the numeric procedure unless the system has a
// heap.
vd_vc post_process(bool has_heap, const vd_vc& v);

}  // namespace Diagrams

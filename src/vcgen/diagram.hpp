#pragma once

// Verification diagrams over a loaded program: closed diagrams (vd), drawn
// for a fixed number of numbered threads, and parametrized diagrams (pvd),
// whose nodes may be grouped in boxes that each bind one thread variable.
// Every node carries a formula, every edge a list of program transitions,
// and acceptance pairs attach ranking functions to the graph.
//
// The builders check a diagram as they build it; a check that fails prints
// its message box on standard error and raises one of the exceptions below,
// and no diagram is returned. Every name a diagram uses must be declared:
// an initial node, the two ends of an edge, the nodes of a box, the nodes of
// a ranking table and the edges of an acceptance pair.

#include "formula/expression.hpp"
#include "program/table.hpp"
#include "support/vorn_error.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace System {
struct system;
}

namespace Diagrams {

// ---------------------------------------------------------------------------
// Values

// A node number; default_node_id (-1) is the key of a ranking table that
// stands for every node the table does not name.
using node_id = int;

constexpr int node_table_size = 30;
constexpr int edge_table_size = 50;
constexpr node_id default_node_id = -1;

struct node {
  node_id id;
  Expression::formula f;
  bool operator==(const node&) const = default;
};

// A transition: the program position it leaves and, optionally, the thread
// that takes it.
struct trans {
  int line;
  std::optional<Expression::tid> th;
  std::strong_ordering operator<=>(const trans&) const = default;
  bool operator==(const trans&) const = default;
};

enum class edge_type { EdgeArrow, LargeEdgeArrow };

struct edge_info {
  Diagrams::edge_type type;
  std::vector<Diagrams::trans> trans;
  bool operator==(const edge_info&) const = default;
};

// A (source, target) pair of node ids.
using edge_key = std::pair<node_id, node_id>;

struct edge {
  node_id source;
  node_id target;
  edge_info info;
  bool operator==(const edge&) const = default;
};

struct pvd_box {
  int number;
  std::vector<node_id> box_nodes;
  Expression::tid param;
  bool operator==(const pvd_box&) const = default;
};

using EdgeSet = std::set<edge_key>;
using NodeIdSet = std::set<node_id>;
using BoxIdSet = std::set<int>;

// A ranking function: the term of each node it names (default_node_id for
// all the others).
using ranking_table = std::map<node_id, Expression::term>;

struct acceptance_pair {
  EdgeSet first_set;
  EdgeSet second_set;
  ranking_table delta;
  bool operator==(const acceptance_pair&) const = default;
};

// The tables of a diagram.
using node_table = std::map<node_id, Expression::formula>;
// One binding per declared edge (repeats kept, in declaration order).
using succ_table = std::multimap<node_id, node_id>;
// One binding per transition of every declared edge.
using trans_succ_table = std::multimap<std::pair<node_id, trans>, node_id>;
// A node's box: its number and the thread variable it binds.
using box_table = std::map<node_id, std::pair<int, Expression::tid>>;

// A closed diagram: one edge binding per (source, target) pair, a later edge
// replacing an earlier one.
struct vd {
  std::string name;
  int threads = 0;
  node_table nodes;
  std::vector<node_id> initial;
  succ_table succ;
  trans_succ_table trans_succ;
  std::map<edge_key, edge_info> edges;
  std::vector<acceptance_pair> acceptance;
};

// A parametrized diagram: every declared edge is bound, a repeated pair
// keeps all its bindings (in declaration order); a lookup sees the latest.
// params is empty when built and set by load_pvd_formula_param.
struct pvd {
  std::string name;
  std::vector<Expression::formula> support;
  node_table nodes;
  std::vector<node_id> initial;
  std::vector<pvd_box> boxes;
  Diagrams::box_table box_table;
  succ_table succ;
  trans_succ_table trans_succ;
  std::multimap<edge_key, edge_info> edges;
  std::vector<acceptance_pair> acceptance;
  std::vector<Expression::tid> params;
};

// The verification conditions of a diagram.
struct vd_vc {
  Expression::formula initialization;
  std::vector<std::tuple<node_id, trans, Expression::formula>> consecution;
  std::vector<Expression::formula> acceptance;
  std::vector<std::tuple<edge_key, trans, Expression::formula>> fairness;
  std::vector<Expression::formula> satisfaction;  // always empty
};

// ---------------------------------------------------------------------------
// Failures

// Declares a failure that carries one value, printed in its text by PRINT.
#define VORN_DIAGRAM_ERROR1(NAME, TYPE, PRINT)                                                     \
  class NAME : public VornError {                                                                  \
   public:                                                                                         \
    explicit NAME(TYPE v) : VornError("Diagrams." #NAME "(" + PRINT(v) + ")"), v_(std::move(v)) {} \
    const TYPE& value() const { return v_; }                                                       \
                                                                                                   \
   private:                                                                                        \
    TYPE v_;                                                                                       \
  }

std::string node_id_to_str(node_id n);
std::string trans_to_str(const trans& t);
std::string edge_arrow_to_str(const edge_key& e);
std::string tid_list_to_str(const std::vector<Expression::tid>& ts);
std::string delta_fun_to_str(const ranking_table& delta);

VORN_DIAGRAM_ERROR1(Undefined_initial_node, node_id, node_id_to_str);
VORN_DIAGRAM_ERROR1(Duplicated_node, node_id, node_id_to_str);
VORN_DIAGRAM_ERROR1(Undefined_edge, edge_key, edge_arrow_to_str);
VORN_DIAGRAM_ERROR1(No_edge_info, edge_key, edge_arrow_to_str);
VORN_DIAGRAM_ERROR1(Unknown_transition, trans, trans_to_str);
VORN_DIAGRAM_ERROR1(Unknown_transition_param, std::vector<Expression::tid>, tid_list_to_str);
VORN_DIAGRAM_ERROR1(Missing_transition_info, trans, trans_to_str);
VORN_DIAGRAM_ERROR1(Open_thread_identifier, Expression::tid, Expression::tid_to_str);
// A node id that the diagram does not declare: named by a ranking table, by
// an edge or by a box.
VORN_DIAGRAM_ERROR1(Undefined_node, node_id, node_id_to_str);
VORN_DIAGRAM_ERROR1(Uncovered_node, node_id, node_id_to_str);
VORN_DIAGRAM_ERROR1(Unexpected_sort, Expression::sort, Expression::sort_to_str);
VORN_EXCEPTION(Unparametrized_transition, "Diagrams.Unparametrized_transition");
VORN_EXCEPTION(No_thread, "Diagrams.No_thread");
VORN_EXCEPTION(Unexpected_format, "Diagrams.Unexpected_format");
VORN_EXCEPTION(Sort_expected, "Diagrams.Sort_expected");

#undef VORN_DIAGRAM_ERROR1

class Impossible_apply_function : public VornError {
 public:
  Impossible_apply_function(ranking_table delta, node_id n)
      : VornError("Diagrams.Impossible_apply_function(" + node_id_to_str(n) + ")"),
        delta_(std::move(delta)),
        n_(n) {}
  const ranking_table& delta() const { return delta_; }
  node_id node() const { return n_; }

 private:
  ranking_table delta_;
  node_id n_;
};

// ---------------------------------------------------------------------------
// Builders

// These only build the value.
node_id new_node_id(int n);
node new_node(node_id id, const Expression::formula& f);
const Expression::formula& new_node_info(const Expression::formula& f);
pvd_box new_box(int number, const std::vector<node_id>& nodes, const Expression::tid& param);
trans new_trans(int line, const std::optional<Expression::tid>& th);
edge_info new_edge_info(edge_type type, const std::vector<trans>& ts);
edge new_edge(node_id source, node_id target, const edge_info& info);

// Each list becomes an EdgeSet (duplicates merge); the table is stored.
acceptance_pair new_acceptance_pair(const std::vector<edge_key>& first,
                                    const std::vector<edge_key>& second,
                                    const ranking_table& delta);
std::vector<acceptance_pair> new_acceptance_list(const std::vector<acceptance_pair>& l);

// The node ids a, a+1, ..., b; empty when b < a.
std::vector<node_id> gen_node_range(int a, int b);

// A closed diagram for `threads` threads. Raises Duplicated_node,
// Undefined_initial_node, Undefined_node (an edge end), Unknown_transition
// (a numbered thread outside 1..threads), Undefined_edge, Undefined_node or
// Uncovered_node (a ranking table), each after its message.
vd new_diagram(const std::string& name, int threads, const std::vector<node>& nodes,
               const std::vector<node_id>& initial, const std::vector<edge>& edges,
               const std::vector<acceptance_pair>& acceptance);

// A parametrized diagram and the thread identifiers that a node formula or
// a transition uses and that no box of its node binds (they must be formula
// parameters: see load_pvd_formula_param). Raises as new_diagram (without
// the thread range check), and Undefined_node for a box over an undeclared
// node.
std::pair<pvd, std::vector<Expression::tid>> new_param_diagram(
    const std::string& name, const std::vector<Expression::formula>& support,
    const std::vector<node>& nodes, const std::vector<node_id>& initial,
    const std::vector<pvd_box>& boxes, const std::vector<edge>& edges,
    const std::vector<acceptance_pair>& acceptance);

// Sets the diagram's params to the formula parameters when every used
// identifier is one of them; otherwise reports the missing ones and raises
// Unknown_transition_param.
pvd& load_pvd_formula_param(pvd& d, const std::vector<Expression::tid>& used,
                            const std::vector<Expression::tid>& formula_params);

// ---------------------------------------------------------------------------
// Lookups (an absent key raises System::Not_found)

const Expression::formula& node_mu(const vd& d, node_id n);
const Expression::formula& pvd_node_mu(const pvd& d, node_id n);
const std::vector<trans>& edge_nu(const vd& d, const edge_key& e);
// The latest binding of the pair.
const std::vector<trans>& pvd_edge_nu(const pvd& d, const edge_key& e);
edge_type edge_type_of(const edge_info& i);
const std::vector<trans>& edge_trans(const edge_info& i);
std::vector<node_id> vd_node_list(const vd& d);
// The targets bound to n (or to (n, x)), in declaration order.
std::vector<node_id> succ_of(const succ_table& t, node_id n);
std::vector<node_id> trans_succ_of(const trans_succ_table& t, node_id n, const trans& x);

std::vector<Expression::tid> node_box_param_list(const box_table& t, node_id n);
Expression::ThreadSet node_box_param_set(const box_table& t, node_id n);
std::vector<int> node_box_id(const box_table& t, node_id n);
BoxIdSet node_box_id_set(const box_table& t, node_id n);

template <class Table, class Key>
bool is_defined(const Table& t, const Key& k) {
  return t.find(k) != t.end();
}

void check_vd_with_system(const vd& d, const System::system& s);

// ---------------------------------------------------------------------------
// Text

std::string trans_id_to_str(int n);
std::string node_info_to_str(const Expression::formula& f);
std::string node_to_str(node_id n, const Expression::formula& f);
std::string node_table_to_str(const node_table& t);
std::string edge_info_to_str(const edge_info& i);
std::string edge_large_arrow_to_str(const edge_key& e);
std::string edge_to_str(const edge_key& e, const edge_info& i);
std::string edgeset_to_str(const EdgeSet& s);
std::string acceptance_pair_to_str(const acceptance_pair& p);
std::string acceptance_list_to_str(const std::vector<acceptance_pair>& l);
std::string vd_to_str(const vd& d);
std::string pvd_to_str(const pvd& d);
std::string vc_to_str(const vd_vc& v);

}  // namespace Diagrams

/*
 * Builds verification diagrams, closed ones for a fixed number of threads and parametrized ones
 * with boxes that bind threads, and answers lookups and prints them. A builder fills the tables in
 * a fixed order, since each check relies on what was entered before: boxes where there are any,
 * then nodes, initial nodes, edges and acceptance conditions. A mistake that stops the build is
 * reported through Interface::msg and then raised as an exception. The lookups and the printers
 * work on the finished tables and change nothing.
 */
#include "vcgen/diagram.hpp"

#include "formula/interface.hpp"
#include "formula/vorn_lib.hpp"
#include "support/strprintf.hpp"

#include <algorithm>
#include <iterator>

namespace Diagrams {

using Expression::formula;
using Expression::tid;

namespace {

// The box table that closed diagrams register their nodes against: nothing
// is ever bound in it, so no node of a closed diagram is bound by a box.
const box_table& empty_box_table() {
  // The static object outlives the call, so the reference handed out stays valid.
  static const box_table t;
  return t;
}

std::string join(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  // The separator goes before each part but the first, so an empty list gives an empty string and
  // a single part stands alone.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

std::string node_ids_to_str(const std::vector<node_id>& ids) {
  std::vector<std::string> parts;
  for (node_id n : ids) parts.push_back(node_id_to_str(n));
  return join(parts, ", ");
}

bool contains(const std::vector<tid>& l, const tid& t) {
  return std::find(l.begin(), l.end(), t) != l.end();
}

// Binds id to f in the node table and answers the thread identifiers of f
// that no box of the node binds.
Expression::ThreadSet add_node(const box_table& boxes, node_table& nodes, node_id id,
                               const formula& f) {
  const std::vector<tid> bound = node_box_param_list(boxes, id);
  Expression::ThreadSet unbound;
  // The unbound threads are gathered before the duplicate test, but they reach the caller only
  // when the node is accepted.
  for (const tid& t : Expression::all_voc(f)) {
    if (!contains(bound, t)) unbound.insert(t);
  }
  // The test must come before emplace, which on an existing key would silently keep the old
  // formula and drop f.
  if (nodes.count(id) != 0) {
    Interface::msg(
        "Already defined node",
        strprintf("Another node with id %s has already been defined.", node_id_to_str(id).c_str()));
    throw Duplicated_node(id);
  }
  nodes.emplace(id, f);
  return unbound;
}

void check_all_defined(const node_table& nodes, const std::vector<node_id>& initial) {
  // The ids are tried in the order given, so the first undeclared one is the one reported. An
  // empty list passes.
  for (node_id n : initial) {
    if (nodes.count(n) == 0) {
      Interface::msg("Undefined initial node",
                     strprintf("A node with id \"%s\" has been declared as initial node, but no "
                               "node with such id has been previously defined.",
                               node_id_to_str(n).c_str()));
      throw Undefined_initial_node(n);
    }
  }
}

// Both ends of an edge must be declared nodes: an undeclared one would only
// surface later, when the conditions look its formula up.
void check_edge_nodes(const node_table& nodes, const edge& e) {
  // The source is looked at first, so when both ends are undeclared the error names the source.
  for (node_id n : {e.source, e.target}) {
    if (nodes.count(n) == 0) {
      const edge_key k{e.source, e.target};
      // The message draws the arrow in the form that belongs to the edge's type, => for a large
      // edge and -> otherwise.
      const std::string arrow = e.info.type == edge_type::LargeEdgeArrow
                                    ? edge_large_arrow_to_str(k)
                                    : edge_arrow_to_str(k);
      Interface::msg("Edge over unknown node",
                     strprintf("Edge %s names node %s, but such node has not been declared as a "
                               "diagram node before.",
                               arrow.c_str(), node_id_to_str(n).c_str()));
      throw Undefined_node(n);
    }
  }
}

void check_transition_range(int threads, const trans& x) {
  // Only a thread given as a concrete value can be compared with the number of threads. A
  // transition with no thread, or with a symbolic one, is accepted as it is. The test also guards
  // the std::get below, which raises an exception when the variant holds another alternative.
  if (!x.th || !Expression::is_tid_val(*x.th)) return;
  const auto& v = std::get<Expression::VarTh>(x.th->v).v;
  const int n = Expression::var_val(*v);
  // Threads count from 1: with 3 threads the values 1, 2 and 3 pass, while 0 and 4 are refused.
  if (n < 1 || n > threads) {
    Interface::msg("Transition out of bounds",
                   strprintf("Transition %s is out of the transition range for the current "
                             "system, since a system with %i threads has been specified.",
                             trans_to_str(x).c_str(), threads));
    throw Unknown_transition(x);
  }
}

void check_and_add_edges(int threads, const node_table& nodes, std::map<edge_key, edge_info>& edges,
                         succ_table& succ, trans_succ_table& trans_succ,
                         const std::vector<edge>& es) {
  for (const edge& e : es) {
    // Both checks run before the tables are touched for this edge, so a refused edge leaves no
    // entry of its own. Edges handled earlier stay entered, and it is the caller that discards the
    // whole diagram when the exception passes through it.
    check_edge_nodes(nodes, e);
    for (const trans& x : e.info.trans) check_transition_range(threads, x);
    // A later edge between the same two nodes replaces the info of the earlier one in this table.
    edges.insert_or_assign(edge_key{e.source, e.target}, e.info);
    succ.emplace(e.source, e.target);
    for (const trans& x : e.info.trans) trans_succ.emplace(std::pair{e.source, x}, e.target);
  }
}

// Unlike the version for closed diagrams, this one has no thread range to check. It collects
// instead the transition threads that no box binds and returns them, for new_param_diagram to join
// with those of the nodes.
Expression::ThreadSet check_and_add_pvd_edges(const node_table& nodes,
                                              std::multimap<edge_key, edge_info>& edges,
                                              succ_table& succ, trans_succ_table& trans_succ,
                                              const box_table& boxes, const std::vector<edge>& es) {
  Expression::ThreadSet unbound;
  for (const edge& e : es) {
    check_edge_nodes(nodes, e);
    // Only the box of the source node counts: a transition thread that is bound just by the box of
    // the target is still reported as unbound.
    const std::vector<tid> bound = node_box_param_list(boxes, e.source);
    for (const trans& x : e.info.trans) {
      if (x.th && !contains(bound, *x.th)) unbound.insert(*x.th);
    }
    // The table is a multimap, so several edges between the same two nodes are kept side by side,
    // each with its own type and transitions.
    edges.emplace(edge_key{e.source, e.target}, e.info);
    succ.emplace(e.source, e.target);
    for (const trans& x : e.info.trans) trans_succ.emplace(std::pair{e.source, x}, e.target);
  }
  return unbound;
}

// A template because closed diagrams hold their edges in a map and parametrized ones in a
// multimap; count answers for both.
template <class EdgeTable>
void check_defined_edge_set(const EdgeTable& edges, const EdgeSet& s) {
  for (const edge_key& e : s) {
    if (edges.count(e) == 0) {
      Interface::msg("Undefined edge",
                     strprintf("Edge %s used in an acceptance condition, but such edge has not "
                               "been declared as an edge before.",
                               edge_arrow_to_str(e).c_str()));
      throw Undefined_edge(e);
    }
  }
}

// Does not return: after the message, which prints the whole ranking table for context, it raises
// Undefined_node.
void report_unknown_ranking_node(node_id n, const ranking_table& delta) {
  Interface::msg("Unknown node",
                 strprintf("Ranking function associates an expression to node %s in:\n%s\nBut "
                           "such node has not been declared as a diagram node before.",
                           node_id_to_str(n).c_str(), delta_fun_to_str(delta).c_str()));
  throw Undefined_node(n);
}

// Every edge of every pair is checked before any ranking table is looked at.
template <class EdgeTable>
void check_acceptance(const node_table& nodes, const EdgeTable& edges,
                      const std::vector<acceptance_pair>& acceptance) {
  for (const acceptance_pair& p : acceptance) {
    check_defined_edge_set(edges, p.first_set);
    check_defined_edge_set(edges, p.second_set);
  }
  for (const acceptance_pair& p : acceptance) {
    // Both node sets are ordered, so the first id found missing is the least.
    for (const auto& [n, t] : p.delta) {
      // default_node_id is allowed here without being declared, since it stands for the nodes that
      // the table does not list.
      if (n != default_node_id && nodes.count(n) == 0) report_unknown_ranking_node(n, p.delta);
    }
    // A default entry covers whatever is not listed, so the search for gaps is skipped. Without it
    // each node needs its own entry: with nodes 1, 2 and 3 and a table for 1 and 3, the loop below
    // raises Uncovered_node(2).
    if (p.delta.count(default_node_id) != 0) continue;
    for (const auto& [n, f] : nodes) {
      if (p.delta.count(n) == 0) {
        Interface::msg("Ranking function undefined for node",
                       strprintf("Ranking function does not cover the case at which node %s is "
                                 "considered, in the definition:\n%s\n",
                                 node_id_to_str(n).c_str(), delta_fun_to_str(p.delta).c_str()));
        throw Uncovered_node(n);
      }
    }
  }
}

// Gives each boxed node one pair of box number and thread parameter. A node can belong to one box
// at most, and the first box that names it wins: if boxes 1 and 2 both list node 4, node 4 stays
// with box 1 and the second claim brings only a message, not an exception.
box_table check_and_add_boxes(const std::vector<node>& nodes, const std::vector<pvd_box>& boxes) {
  box_table table;
  for (const pvd_box& b : boxes) {
    for (node_id n : b.box_nodes) {
      const auto held = table.find(n);
      if (held != table.end()) {
        Interface::msg(
            "Node already parametrized by box",
            strprintf("The node with identifier %s is trying to be associated to box parameter "
                      "%s, while it has already been associated to box parameter %s",
                      node_id_to_str(n).c_str(), Expression::tid_to_str(b.param).c_str(),
                      Expression::tid_to_str(held->second.second).c_str()));
        continue;
      }
      // The search goes through the plain list of nodes because the node table does not exist yet:
      // it is filled after the boxes, whose parameters it needs.
      const bool declared =
          std::any_of(nodes.begin(), nodes.end(), [&](const node& x) { return x.id == n; });
      if (!declared) {
        // A box over an undeclared node is a mistake in the diagram: going on
        // would leave the box's thread unbound where the author bound it.
        Interface::msg("Box defined over unrecognized node",
                       strprintf("A box is defined over node %s, which has not been declared "
                                 "before.",
                                 node_id_to_str(n).c_str()));
        throw Undefined_node(n);
      }
      table.emplace(n, std::pair{b.number, b.param});
    }
  }
  return table;
}

}  // namespace

// ---------------------------------------------------------------------------
// Builders

node_id new_node_id(int n) {
  return n;
}
node new_node(node_id id, const formula& f) {
  return node{id, f};
}
const formula& new_node_info(const formula& f) {
  return f;
}
pvd_box new_box(int number, const std::vector<node_id>& nodes, const tid& param) {
  return pvd_box{number, nodes, param};
}
trans new_trans(int line, const std::optional<tid>& th) {
  return trans{line, th};
}
edge_info new_edge_info(edge_type type, const std::vector<trans>& ts) {
  return edge_info{type, ts};
}
edge new_edge(node_id source, node_id target, const edge_info& info) {
  return edge{source, target, info};
}

// Turning the lists into sets drops repeated edges and fixes their order. Whether the edges exist
// is not checked here but in check_acceptance, once the pair is given to a diagram builder.
acceptance_pair new_acceptance_pair(const std::vector<edge_key>& first,
                                    const std::vector<edge_key>& second,
                                    const ranking_table& delta) {
  return acceptance_pair{EdgeSet(first.begin(), first.end()), EdgeSet(second.begin(), second.end()),
                         delta};
}

std::vector<acceptance_pair> new_acceptance_list(const std::vector<acceptance_pair>& l) {
  return l;
}

std::vector<node_id> gen_node_range(int a, int b) {
  return VornLib::rangeList(a, b);
}

// Builds a closed diagram or raises the exception of the first mistake found. The diagram is a
// local value until the return, so a caller never receives one that is partly filled.
vd new_diagram(const std::string& name, int threads, const std::vector<node>& nodes,
               const std::vector<node_id>& initial, const std::vector<edge>& edges,
               const std::vector<acceptance_pair>& acceptance) {
  vd d;
  d.name = name;
  d.threads = threads;
  // The nodes go first because the checks of initial nodes, edges and rankings all look ids up in
  // d.nodes. The unbound threads that add_node returns are dropped, as a closed diagram has no
  // boxes to bind them.
  for (const node& n : nodes) add_node(empty_box_table(), d.nodes, n.id, n.f);
  check_all_defined(d.nodes, initial);
  d.initial = initial;
  check_and_add_edges(threads, d.nodes, d.edges, d.succ, d.trans_succ, edges);
  // The edges must be in place by now, since the acceptance conditions are checked against them.
  check_acceptance(d.nodes, d.edges, acceptance);
  d.acceptance = acceptance;
  return d;
}

// Builds a parametrized diagram and returns with it the threads that its nodes and transitions use
// but no box binds. These are left for the caller to deal with; the formula parameters of the
// diagram are not set here but by load_pvd_formula_param.
std::pair<pvd, std::vector<tid>> new_param_diagram(
    const std::string& name, const std::vector<formula>& support, const std::vector<node>& nodes,
    const std::vector<node_id>& initial, const std::vector<pvd_box>& boxes,
    const std::vector<edge>& edges, const std::vector<acceptance_pair>& acceptance) {
  pvd d;
  d.name = name;
  d.support = support;
  d.boxes = boxes;
  // The boxes precede nodes and edges because both consult d.box_table to tell bound threads from
  // unbound ones. Done later, every thread would count as unbound.
  d.box_table = check_and_add_boxes(nodes, boxes);
  Expression::ThreadSet unbound;
  for (const node& n : nodes) {
    // A thread that is unbound in several nodes or edges is entered once, since merge skips what
    // the set already holds.
    unbound.merge(add_node(d.box_table, d.nodes, n.id, n.f));
  }
  check_all_defined(d.nodes, initial);
  d.initial = initial;
  unbound.merge(
      check_and_add_pvd_edges(d.nodes, d.edges, d.succ, d.trans_succ, d.box_table, edges));
  check_acceptance(d.nodes, d.edges, acceptance);
  d.acceptance = acceptance;
  return {std::move(d), std::vector<tid>(unbound.begin(), unbound.end())};
}

// Sets the formula parameters of d, provided they include each thread in used. With used = {i, j}
// and formula_params = {i}, the exception carries {j}. Parameters beyond those used are accepted,
// and an empty used accepts whatever is given.
pvd& load_pvd_formula_param(pvd& d, const std::vector<tid>& used,
                            const std::vector<tid>& formula_params) {
  std::vector<tid> missing;
  for (const tid& t : used) {
    if (!contains(formula_params, t)) missing.push_back(t);
  }
  if (!missing.empty()) {
    std::vector<std::string> names;
    for (const tid& t : missing) names.push_back(Expression::tid_to_str(t));
    Interface::msg("Missing transition parameter",
                   strprintf("Transition parameters [%s] are not introduced as parameters of the "
                             "formula neither as box parameters.",
                             join(names, ",").c_str()));
    throw Unknown_transition_param(missing);
  }
  // Reached only when nothing is missing, so a failed call leaves the earlier parameters of d as
  // they were.
  d.params = formula_params;
  return d;
}

// ---------------------------------------------------------------------------
// Lookups

const formula& node_mu(const vd& d, node_id n) {
  // The result refers into the table of d, so it must not be used after d is gone. An unknown id
  // raises Not_found instead of giving an empty formula.
  const auto it = d.nodes.find(n);
  if (it == d.nodes.end()) throw System::Not_found();
  return it->second;
}

const formula& pvd_node_mu(const pvd& d, node_id n) {
  const auto it = d.nodes.find(n);
  if (it == d.nodes.end()) throw System::Not_found();
  return it->second;
}

const std::vector<trans>& edge_nu(const vd& d, const edge_key& e) {
  const auto it = d.edges.find(e);
  if (it == d.edges.end()) throw System::Not_found();
  return it->second.trans;
}

const std::vector<trans>& pvd_edge_nu(const pvd& d, const edge_key& e) {
  // Among edges with the same two ends this answers for the one added last, as a multimap keeps
  // equal keys in order of insertion. If 1 to 2 was added first with transitions A and then with
  // B, the result is B.
  const auto [first, last] = d.edges.equal_range(e);
  // An empty range must be refused before std::prev, which would otherwise step to the edge of
  // another key or before the beginning.
  if (first == last) throw System::Not_found();
  return std::prev(last)->second.trans;
}

edge_type edge_type_of(const edge_info& i) {
  return i.type;
}
const std::vector<trans>& edge_trans(const edge_info& i) {
  return i.trans;
}

std::vector<node_id> vd_node_list(const vd& d) {
  // The ids come out in the order of the node table, not in the order in which the nodes were
  // declared.
  std::vector<node_id> ids;
  for (const auto& [n, f] : d.nodes) ids.push_back(n);
  return ids;
}

std::vector<node_id> succ_of(const succ_table& t, node_id n) {
  std::vector<node_id> out;
  // A node without outgoing edges has an empty range and gives an empty list, as does an id that
  // was never declared; neither is an error.
  const auto [first, last] = t.equal_range(n);
  for (auto it = first; it != last; ++it) out.push_back(it->second);
  return out;
}

std::vector<node_id> trans_succ_of(const trans_succ_table& t, node_id n, const trans& x) {
  std::vector<node_id> out;
  // The key joins node and transition, so a successor is listed only when the edge leaves n and
  // carries x itself, thread included.
  const auto [first, last] = t.equal_range(std::pair{n, x});
  for (auto it = first; it != last; ++it) out.push_back(it->second);
  return out;
}

// The list holds the box parameter of n or nothing, never more, because the box table has one
// entry per node. add_node and check_and_add_pvd_edges rely on the empty answer for nodes outside
// the boxes.
std::vector<tid> node_box_param_list(const box_table& t, node_id n) {
  const auto it = t.find(n);
  if (it == t.end()) return {};
  return {it->second.second};
}

Expression::ThreadSet node_box_param_set(const box_table& t, node_id n) {
  const std::vector<tid> l = node_box_param_list(t, n);
  return Expression::ThreadSet(l.begin(), l.end());
}

std::vector<int> node_box_id(const box_table& t, node_id n) {
  const auto it = t.find(n);
  if (it == t.end()) return {};
  // The first half of the entry is the number of the box; the second half is the parameter that
  // node_box_param_list returns.
  return {it->second.first};
}

BoxIdSet node_box_id_set(const box_table& t, node_id n) {
  const std::vector<int> l = node_box_id(t, n);
  return BoxIdSet(l.begin(), l.end());
}

void check_vd_with_system(const vd&, const System::system&) {}

// ---------------------------------------------------------------------------
// Text

std::string node_id_to_str(node_id n) {
  // The reserved id is printed as a word, so in ranking tables the default entry can be told from
  // a numbered node.
  return n == default_node_id ? "DEFAULT" : std::to_string(n);
}

std::string trans_id_to_str(int n) {
  return std::to_string(n);
}

std::string trans_to_str(const trans& t) {
  // The thread follows the line number directly, so whatever separates the two has to come from
  // tid_option_to_str.
  return strprintf("T_%s%s", std::to_string(t.line).c_str(),
                   Expression::tid_option_to_str(t.th).c_str());
}

std::string tid_list_to_str(const std::vector<tid>& ts) {
  std::vector<std::string> names;
  for (const tid& t : ts) names.push_back(Expression::tid_to_str(t));
  return join(names, ",");
}

std::string node_info_to_str(const formula& f) {
  return Expression::formula_to_str(f);
}

std::string node_to_str(node_id n, const formula& f) {
  return strprintf("[%s] : { %s }", node_id_to_str(n).c_str(), node_info_to_str(f).c_str());
}

std::string node_table_to_str(const node_table& t) {
  std::vector<std::string> parts;
  for (const auto& [n, f] : t) parts.push_back(node_to_str(n, f));
  return join(parts, "\n");
}

std::string edge_info_to_str(const edge_info& i) {
  std::vector<std::string> parts;
  for (const trans& x : i.trans) parts.push_back(trans_to_str(x));
  return join(parts, ", ");
}

std::string edge_arrow_to_str(const edge_key& e) {
  return strprintf("[%s]->[%s]", node_id_to_str(e.first).c_str(), node_id_to_str(e.second).c_str());
}

std::string edge_large_arrow_to_str(const edge_key& e) {
  return strprintf("[%s]=>[%s]", node_id_to_str(e.first).c_str(), node_id_to_str(e.second).c_str());
}

std::string edge_to_str(const edge_key& e, const edge_info& i) {
  const std::string arrow =
      i.type == edge_type::LargeEdgeArrow ? edge_large_arrow_to_str(e) : edge_arrow_to_str(e);
  // The line break is part of the text, which lets edge_table_to_str append the edges without a
  // separator.
  return strprintf("%s: {%s}\n", arrow.c_str(), edge_info_to_str(i).c_str());
}

std::string edgeset_to_str(const EdgeSet& s) {
  std::vector<std::string> parts;
  // Runs through the set backwards, so the greatest edge comes first: the edges 1 to 2 and 2 to 3
  // give {[2]->[3], [1]->[2]}.
  for (auto it = s.rbegin(); it != s.rend(); ++it) parts.push_back(edge_arrow_to_str(*it));
  return "{" + join(parts, ", ") + "}";
}

std::string delta_fun_to_str(const ranking_table& delta) {
  // Each entry ends its own line, and an empty table gives an empty string. The error messages for
  // ranking functions embed this text too.
  std::string out;
  for (const auto& [n, t] : delta) {
    out += strprintf("%s : %s\n", node_id_to_str(n).c_str(), Expression::term_to_str(t).c_str());
  }
  return out;
}

namespace {
// Same arrows as edgeset_to_str but in the order of the set and without braces, which the format
// of acceptance_pair_to_str supplies.
std::string ascending_arrows(const EdgeSet& s) {
  std::vector<std::string> parts;
  for (const edge_key& e : s) parts.push_back(edge_arrow_to_str(e));
  return join(parts, ", ");
}

template <class EdgeTable>
std::string edge_table_to_str(const EdgeTable& t) {
  std::string out;
  // Edges that share both ends in a multimap are printed one by one, each with its own
  // transitions.
  for (const auto& [e, i] : t) out += edge_to_str(e, i);
  return out;
}
}  // namespace

std::string acceptance_pair_to_str(const acceptance_pair& p) {
  // The strings behind the c_str calls are temporaries that live until the whole call has ended,
  // so the pointers are good while strprintf reads them. The same holds for the other printers
  // here.
  return strprintf("{%s}:{%s} with \n%s\n", ascending_arrows(p.first_set).c_str(),
                   ascending_arrows(p.second_set).c_str(), delta_fun_to_str(p.delta).c_str());
}

std::string acceptance_list_to_str(const std::vector<acceptance_pair>& l) {
  std::vector<std::string> parts;
  for (const acceptance_pair& p : l) parts.push_back(acceptance_pair_to_str(p));
  return join(parts, "\n");
}

std::string vd_to_str(const vd& d) {
  // No line break is needed between the edge section and the acceptance heading beyond the one
  // given, as each edge already ends its line.
  return strprintf(
      "Diagram: %s\n\nThreads: %i\n\nNodes:\n%s\n\nInitial:\n{%s}\n\nEdges:\n%s\nAcceptance:\n%s\n",
      d.name.c_str(), d.threads, node_table_to_str(d.nodes).c_str(),
      node_ids_to_str(d.initial).c_str(), edge_table_to_str(d.edges).c_str(),
      acceptance_list_to_str(d.acceptance).c_str());
}

std::string pvd_to_str(const pvd& d) {
  std::vector<std::string> support;
  for (const formula& f : d.support) support.push_back(Expression::formula_to_str(f));
  std::string boxes;
  for (const pvd_box& b : d.boxes) {
    // Each box starts with a line break instead of ending with one, because the format puts the
    // text right after the heading; with no boxes the heading stands alone.
    boxes += strprintf("\n{%s} : %s", node_ids_to_str(b.box_nodes).c_str(),
                       Expression::tid_to_str(b.param).c_str());
  }
  return strprintf(
      "Diagram: %s\n\nSuporting formulas:\n%s\n\nNodes:\n%s\n\nInitial:\n{%s}\n\nBoxes:%s\n\n"
      "Edges:\n%s\nAcceptance:\n%s\n",
      d.name.c_str(), join(support, "\n").c_str(), node_table_to_str(d.nodes).c_str(),
      node_ids_to_str(d.initial).c_str(), boxes.c_str(), edge_table_to_str(d.edges).c_str(),
      acceptance_list_to_str(d.acceptance).c_str());
}

// Prints the verification conditions in five sections. Consecution entries are labelled with node
// and transition, fairness entries with edge and transition, while the others are bare formulas. A
// section without conditions keeps its heading, followed by an empty line.
std::string vc_to_str(const vd_vc& v) {
  std::vector<std::string> cons, acc, fair, sat;
  for (const auto& [n, x, f] : v.consecution) {
    cons.push_back(strprintf("Node %s, %s: %s", node_id_to_str(n).c_str(), trans_to_str(x).c_str(),
                             Expression::formula_to_str(f).c_str()));
  }
  for (const formula& f : v.acceptance) acc.push_back(Expression::formula_to_str(f));
  for (const auto& [e, x, f] : v.fairness) {
    fair.push_back(strprintf("(%s,%s): %s", edge_arrow_to_str(e).c_str(), trans_to_str(x).c_str(),
                             Expression::formula_to_str(f).c_str()));
  }
  for (const formula& f : v.satisfaction) sat.push_back(Expression::formula_to_str(f));
  return strprintf(
      "Initialization:\n%s\n\nConsecution:\n%s\n\nAcceptance:\n%s\n\nFairness:\n%s\n\n"
      "Satisfaction:\n%s\n",
      Expression::formula_to_str(v.initialization).c_str(), join(cons, "\n").c_str(),
      join(acc, "\n").c_str(), join(fair, "\n").c_str(), join(sat, "\n").c_str());
}

}  // namespace Diagrams

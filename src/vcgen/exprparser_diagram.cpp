// The ranking functions of the diagrams the reader builds.

#include <utility>

#include "formula/interface.hpp"
#include "support/strprintf.hpp"
#include "vcgen/exprparser.hpp"

namespace Exprparser {

namespace E = Expression;

namespace {

std::string diagram_quoted(const std::string& s) {
  return "\"" + s + "\"";
}

}  // namespace

// The base class is initialized before the members, so the message reads new_term and held while
// they are still whole; only afterwards are they moved into the fields.
Duplicated_ranking_function::Duplicated_ranking_function(Diagrams::node_id node, E::term new_term,
                                                         E::term held)
    : VornError("Exprparser.Duplicated_ranking_function(" + Diagrams::node_id_to_str(node) + ", " +
                diagram_quoted(E::term_to_str(new_term)) + ", " +
                diagram_quoted(E::term_to_str(held)) + ")"),
      node_(node),
      new_term_(std::move(new_term)),
      held_(std::move(held)) {}

Ranking_function_unmatched_sort::Ranking_function_unmatched_sort(E::sort expected, E::term t,
                                                                 E::sort found)
    : VornError("Exprparser.Ranking_function_unmatched_sort(" +
                diagram_quoted(E::sort_to_str(expected)) + ", " +
                diagram_quoted(E::term_to_str(t)) + ", " + diagram_quoted(E::sort_to_str(found)) +
                ")"),
      expected_(expected),
      term_(std::move(t)),
      found_(found) {}

// An unlisted sort only prints the box. Control returns normally, so the caller goes on to use
// that sort as the function's sort.
void check_delta_sort(E::sort s) {
  switch (s) {
    case E::sort::Set:
    case E::sort::SetTh:
    case E::sort::SetInt:
    case E::sort::Int:
      return;
    default:
      Interface::msg(
          "Wrong ranking function sort",
          strprintf("By the moment, only expressions of sort %s are accepted for ranking "
                    "functions. Instead, an expression of sort %s was found.",
                    "int", E::sort_to_str(s).c_str()));
  }
}

// The sort is tracked per call, so terms already in delta count for the duplicate check but not
// for the sort. Nodes are inserted as they are met, and a failure leaves the earlier ones in
// delta: with 1..3 given x and then 2 given y, the second entry throws while 1, 2 and 3 keep x.
void check_and_add_delta(Diagrams::ranking_table& delta,
                         const std::vector<ranking_entry>& entries) {
  std::optional<E::sort> fun_sort;
  auto add = [&](Diagrams::node_id k, const E::term& t) {
    // Tested before the sort, so a repeated node is reported as a duplicate even when its new term
    // also has another sort. Repeating the identical term fails too.
    if (auto held = delta.find(k); held != delta.end()) {
      Interface::msg("Node labeled twice",
                     strprintf("Ranking function is trying to associate to node %s the "
                               "expression:\n\"%s\",\nbut this node has already been associated "
                               "to expression:\n\"%s\"\n",
                               Diagrams::node_id_to_str(k).c_str(), E::term_to_str(t).c_str(),
                               E::term_to_str(held->second).c_str()));
      throw Duplicated_ranking_function(k, t, held->second);
    }
    const E::sort s = get_sort(t);
    if (!fun_sort) {
      // Reached for the first term only; later terms must equal its sort, so a call warns at most
      // once.
      check_delta_sort(s);
      fun_sort = s;
    } else if (s != *fun_sort) {
      Interface::msg("Unmatched sort in ranking function",
                     strprintf("An expression of sort %s was expected, but expression \"%s\" has "
                               "sort %s.",
                               E::sort_to_str(*fun_sort).c_str(), E::term_to_str(t).c_str(),
                               E::sort_to_str(s).c_str()));
      throw Ranking_function_unmatched_sort(*fun_sort, t, s);
    }
    delta.emplace(k, t);
  };
  for (const ranking_entry& e : entries) {
    for (const node_range& r : e.domain) {
      switch (r.k) {
        case node_range::kind::DefaultNode:
          // The default shares the table under its own key, so a second default entry is rejected
          // like a repeated node.
          add(Diagrams::default_node_id, e.t);
          break;
        case node_range::kind::SingleNode:
          add(r.low, e.t);
          break;
        // Both ends are included: 3..5 adds 3, 4 and 5. For 5..3 the loop body never runs, so the
        // term's sort is not looked at either.
        case node_range::kind::NodeInterval:
          // Counted in a wider type: high may be the largest int.
          for (long long k = r.low; k <= r.high; ++k) add(static_cast<int>(k), e.t);
          break;
      }
    }
  }
}

}  // namespace Exprparser

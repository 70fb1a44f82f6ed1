#pragma once

// The record of one solver back end: its identifier, the operations that
// write a query to a temporary file, run the outside solver on it and read
// the verdict (and on request a model), its run counter and settings, and
// the translators that turn fragment formulas into that solver's input.
//
// A back end's operations all work on its one state (counter, settings,
// current model); copies of the record, and the registry views made from it,
// share that state.

#include "formula/vorn_lib.hpp"
#include "solvers/generic_model.hpp"
#include "support/vorn_error.hpp"
#include "theories/num_expression.hpp"
#include "theories/pos_expression.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The list-and-lock fragment and its bounds, whose writers plug into the
// list-and-lock translator below.
namespace TllExpression {
struct formula;
struct literal;
struct conjunctive_formula;
}  // namespace TllExpression
namespace SmpTll {
enum class cutoff_strategy;
struct cutoff_options;
}  // namespace SmpTll

namespace BackendSolvers {

// The solver gave no verdict line: it could not be started, died, or
// printed nothing on its standard output. Carries the back end, the
// command line and how the child ended.
VORN_EXCEPTION(No_answer, "BackendSolvers.No_answer");
// A query writer or model reader that this build of the back end does not
// hold; carries what is missing.
VORN_EXCEPTION(Not_available, "BackendSolvers.Not_available");
// A view without the translator an operation needs.
VORN_EXCEPTION(No_translator, "BackendSolvers.No_translator");

// ---- Translators ------------------------------------------------------------

// Position formulas to a complete query, with the back end's current number
// of program positions.
struct pos_translator {
  using formula = PosExpression::expression;
  std::function<std::string(const formula&)> expression;
};

// List-and-lock formulas to complete queries, sized by the list-and-lock
// bounds.
struct tll_translator {
  using formula = TllExpression::formula;
  using literal = TllExpression::literal;
  using conjunctive_formula = TllExpression::conjunctive_formula;
  using strategy = SmpTll::cutoff_strategy;
  using options = SmpTll::cutoff_options;

  std::function<std::string(const std::vector<literal>&)> literal_list_to_str;
  // (address-partition case split, cut-off strategy, cut-off options, formula)
  std::function<std::string(bool, strategy, options&, const formula&)> formula_to_str;
  std::function<std::string(const conjunctive_formula&)> conjformula_to_str;
  std::function<GenericModel::sort_map()> get_sort_map;
};

// Integer formulas to Yices texts.
struct num_translator {
  using variable = NumExpression::int_variable;
  using formula = NumExpression::int_formula;
  using literal = NumExpression::int_literal;

  std::function<std::string(const std::vector<variable>&)> int_varlist_to_str;
  std::function<std::string(const formula&)> yices_string_of_formula;
  std::function<std::string(const literal&)> yices_string_of_literal;
  std::function<std::string(const formula&)> int_formula_to_str;
  std::function<std::string(const formula&, int)> int_formula_with_lines_to_str;
  std::function<std::string(const std::vector<variable>&, const formula&, const literal&)>
      standard_widening;
};

// The translators a back end offers (Yices all three, Z3 positions and
// lists, Minisat positions); a registry view holds only one.
struct translator_set {
  std::optional<pos_translator> pos;
  std::optional<tll_translator> tll;
  std::optional<num_translator> num;
};

// ---- State ------------------------------------------------------------------

struct solver_state {
  VornLib::counter calls{0};   // runs since the counter was last set to 0
  int prog_lines = 0;          // program positions, for the position and list writers
  std::string command;         // head of the command line
  std::optional<int> timeout;  // seconds; the SAT solver has none
  bool compute_model = false;  // read a model after a satisfiable verdict
};

// Decides query(0) ... query(n - 1) and hands each verdict to the callback
// in order (see backend_solver::sat_each).
using batch_sat =
    std::function<void(std::size_t n, const std::function<std::string(std::size_t)>& query,
                       const std::function<void(std::size_t, bool)>& answer)>;

// ---- The record ----------------------------------------------------------------

struct backend_solver {
  std::string identifier;  // "Yices", "Z3" or "Minisat": the registry key
  std::function<void()> reset;
  std::function<void()> reset_calls;
  std::function<int()> calls_count;
  // Writes the query to a new temporary file, runs the solver on it: true
  // unless the solver answered that the query is unsatisfiable.
  std::function<bool(const std::string&)> sat;
  // The negation of sat, with a file and a run of its own.
  std::function<bool(const std::string&)> unsat;
  // sat on each of n queries, with every effect and every verdict, in
  // order, of n calls of sat one after another (the first failure in order
  // is the one raised); the solver runs may go on side by side.
  batch_sat sat_each;
  std::function<void(int)> set_prog_lines;
  std::function<int()> prog_lines;
  std::function<void(bool)> compute_model;
  // The current model itself (not a copy): a later unsatisfiable run with
  // model retrieval on empties it in place.
  std::function<GenericModel::model_ref()> get_model;
  translator_set translators;
};

// Translators whose every operation raises Not_available with the text
// "BACKEND: the WRITER is not part of this build", for a back end whose
// writer is missing from the build.
pos_translator unavailable_pos(const char* backend, const char* writer);
tll_translator unavailable_tll(const char* backend, const char* writer);
// Raises Not_available the same way.
[[noreturn]] void missing(const char* backend, const char* writer);

// The translator of a view, or No_translator naming the back end and the
// theory.
const pos_translator& pos_of(const backend_solver& b);
const tll_translator& tll_of(const backend_solver& b);
const num_translator& num_of(const backend_solver& b);

}  // namespace BackendSolvers

#pragma once

// The interface of one solver back end: its identifier, the operations that
// write a query to a temporary file, run the outside solver on it and read
// the verdict (and on request a model), its run counter and settings, and
// the translators that turn fragment formulas into that solver's input.
//
// A back end's operations all work on its one state (counter, settings,
// current model); the registry views made from it share that state.

#include "formula/vorn_lib.hpp"
#include "solvers/generic_model.hpp"
#include "support/vorn_error.hpp"
#include "theories/num_expression.hpp"
#include "theories/pos_expression.hpp"

#include <cstddef>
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

// ---- The interface ------------------------------------------------------------

// One back end's operations. Every back end is a final class that defines
// each of them (the compiler refuses one that leaves any undefined); the
// registry views forward them to the back end they were cut from. The
// operations are const: what they change is the back end's state, which
// lives in its module record, not in the object.
class backend_solver {
 public:
  virtual ~backend_solver() = default;

  // "Yices", "Z3" or "Minisat": the registry key.
  virtual std::string identifier() const = 0;
  virtual void reset() const = 0;
  virtual void reset_calls() const = 0;
  virtual int calls_count() const = 0;
  // Writes the query to a new temporary file, runs the solver on it: true
  // unless the solver answered that the query is unsatisfiable.
  virtual bool sat(const std::string& query) const = 0;
  // The negation of sat, with a file and a run of its own.
  virtual bool unsat(const std::string& query) const = 0;
  // sat on each of n queries, with every effect and every verdict, in
  // order, of n calls of sat one after another (the first failure in order
  // is the one raised); the solver runs may go on side by side.
  virtual void sat_each(std::size_t n, const std::function<std::string(std::size_t)>& query,
                        const std::function<void(std::size_t, bool)>& answer) const = 0;
  virtual void set_prog_lines(int n) const = 0;
  virtual int prog_lines() const = 0;
  virtual void compute_model(bool on) const = 0;
  // The current model itself (not a copy): a later unsatisfiable run with
  // model retrieval on empties it in place.
  virtual GenericModel::model_ref get_model() const = 0;
  virtual const translator_set& translators() const = 0;

  // The complete back end whose state these operations work on: the back
  // end itself, or the one a view was cut from. A view copies it, so that
  // a view of a view still names a back end that lives as long as the
  // program.
  virtual const backend_solver& whole() const { return *this; }

 protected:
  backend_solver() = default;
  backend_solver(const backend_solver&) = default;
  backend_solver& operator=(const backend_solver&) = default;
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

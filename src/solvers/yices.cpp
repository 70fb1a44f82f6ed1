/*
 * Hands query texts to the external yices program and turns its printed verdict into a bool. A
 * query goes through write_query into a file, command_line builds the call for that file, and
 * SolverRun runs it, with read_model passed along for the evidence. Command, time limit, model
 * switch and number of program positions sit in one state behind cells(), shared by the free
 * functions and the back end object. Settings therefore have to be made before the query they are
 * meant for.
 */
#include "solvers/yices.hpp"

#include "formula/debug.hpp"
#include "solvers/solver_run.hpp"
#include "solvers/yices_model_reader.hpp"
#include "solvers/yices_num_query.hpp"
#include "solvers/yices_pos_query.hpp"
#include "solvers/yices_tll_query.hpp"

#include <memory>

namespace Yices {

namespace {

constexpr int kTimeout = 3600;
constexpr const char* kName = "Yices";
constexpr SolverRun::solver_kind kKind{kName, "Invoking yices... ", "sat", "unsat", {0, 0}};

// Serves both as the initialiser of the cells and as the body of reset, so a new setting given its
// default here is covered by both.
void start_up(BackendSolvers::solver_state& s) {
  s.prog_lines = 0;
  s.command = "yices";
  s.timeout = kTimeout;
  s.compute_model = false;
}

// A local static is built on the first call, so code that runs during static initialisation can
// already use the state.
SolverRun::backend_cells& cells() {
  static SolverRun::backend_cells c(start_up);
  return c;
}

// The evidence that follows "sat", as a model.
GenericModel::model read_model(const std::string& evidence) {
  YicesModelLexer::lexbuf buf(evidence);
  return YicesModelParser::generic_model(YicesModelLexer::norm, buf);
}

}  // namespace

const BackendSolvers::solver_state& state() {
  return cells().state;
}

void reset() {
  start_up(cells().state);
}

namespace {

// The model switch is read when the file is written; turning it on afterwards does not add the
// evidence line to a query already on disk.
std::string write_query(const std::string& query) {
  const std::string text = cells().state.compute_model ? "(set-evidence! true)\n" + query : query;
  return SolverRun::write_query_file(".ys", "VC", text);
}

}  // namespace

bool sat(const std::string& query) {
  return run_yices(write_query(query));
}

void sat_each(std::size_t n, const std::function<std::string(std::size_t)>& query,
              const std::function<void(std::size_t, bool)>& answer) {
  // write_query and command_line are passed as functions, so each query takes the same steps as in
  // sat.
  SolverRun::run_and_count_each(kKind, cells().state, n, query, {write_query, command_line},
                                SolverRun::model_step(cells(), read_model), answer);
}

Process::Command command_line(const std::string& file) {
  // The time limit is dereferenced without a test, so it must hold a value whenever a command is
  // built; start_up provides one.
  const auto& s = cells().state;
  Process::Command cmd = SolverRun::command_start();
  cmd.fixed(s.command.c_str());
  if (Debug::debug) cmd.fixed(" -tc ");
  cmd.fixed(" --timeout=").number(*s.timeout).fixed(" ").quoted(file);
  return cmd;
}

bool run_yices(const std::string& file) {
  return SolverRun::run_and_count(kKind, cells().state, command_line(file), file,
                                  SolverRun::model_step(cells(), read_model));
}

BackendSolvers::translator_set translators() {
  BackendSolvers::translator_set t;
  // The lambda looks up the number of positions at each call and captures nothing, so a translator
  // set built earlier follows a later set_prog_lines.
  t.pos = BackendSolvers::pos_translator{[](const PosExpression::expression& e) {
    return YicesPosQuery::pos_expression_to_str(e, cells().state.prog_lines);
  }};
  BackendSolvers::tll_translator tll;
  // Each query is written from its own call: the options handed to it (none
  // for a conjunction) and the back end's number of program positions.
  tll.literal_list_to_str = [](const std::vector<TllExpression::literal>& ls) {
    return YicesTllQuery::literal_list_to_str(ls, SmpTll::cutoff_options{},
                                              cells().state.prog_lines);
  };
  tll.formula_to_str = [](bool co_opt, SmpTll::cutoff_strategy s, SmpTll::cutoff_options& o,
                          const TllExpression::formula& f) {
    return YicesTllQuery::formula_to_str(co_opt, s, o, f, cells().state.prog_lines);
  };
  tll.conjformula_to_str = [](const TllExpression::conjunctive_formula& c) {
    return YicesTllQuery::conjformula_to_str(c, SmpTll::cutoff_options{}, cells().state.prog_lines);
  };
  tll.get_sort_map = YicesTllQuery::get_sort_map;
  t.tll = std::move(tll);
  BackendSolvers::num_translator num;
  num.int_varlist_to_str = YicesNumQuery::int_varlist_to_str;
  num.yices_string_of_formula = YicesNumQuery::yices_string_of_formula;
  num.yices_string_of_literal = YicesNumQuery::yices_string_of_literal;
  num.int_formula_to_str = YicesNumQuery::int_formula_to_str;
  // The number of lines is an argument of this function, so the numeric entries can be stored
  // directly, without a lambda that reads the state.
  num.int_formula_with_lines_to_str = YicesNumQuery::int_formula_with_lines_to_str;
  num.standard_widening = YicesNumQuery::standard_widening;
  t.num = std::move(num);
  return t;
}

namespace {

// Puts the free functions above behind the back end interface. The Yices:: qualifier in the
// overrides is needed: an unqualified reset() or sat(query) would find the member itself and
// recurse without end.
class yices_backend final : public SolverRun::cells_backend {
 public:
  yices_backend() : cells_backend(cells()), translators_(Yices::translators()) {}

  std::string identifier() const override { return kName; }
  void reset() const override { Yices::reset(); }
  bool sat(const std::string& query) const override { return Yices::sat(query); }
  void sat_each(std::size_t n, const std::function<std::string(std::size_t)>& query,
                const std::function<void(std::size_t, bool)>& answer) const override {
    Yices::sat_each(n, query, answer);
  }
  // The list-and-lock writer sizes its position type with the same number.
  void set_prog_lines(int n) const override {
    cells_.state.prog_lines = n;
    YicesTllQuery::prog_lines() = n;
  }
  const BackendSolvers::translator_set& translators() const override { return translators_; }

 private:
  BackendSolvers::translator_set translators_;
};

}  // namespace

const BackendSolvers::backend_solver& backend() {
  // The constructor calls cells(), so the cells are complete before this object is and are
  // destroyed after it.
  static const yices_backend b;
  return b;
}

}  // namespace Yices

/*
 * Decides DIMACS queries by running minisat through the shared SolverRun helpers. A query text is
 * written to a file, command_line puts the file name behind the command head, and the run is
 * counted in the one solver state that cells() holds. The position translator takes its number of
 * program positions from that same state, so the number must be set before a formula is
 * translated, and again after a reset.
 */
#include "solvers/minisat.hpp"

#include "solvers/mini_pos_query.hpp"
#include "solvers/solver_run.hpp"

namespace Minisat {

namespace {

constexpr const char* kName = "Minisat";
constexpr SolverRun::solver_kind kKind{
    kName, "Invoking minisat... ", "SATISFIABLE", "UNSATISFIABLE", {10, 20}};

void start_up(BackendSolvers::solver_state& s) {
  s.calls.reset();
  s.prog_lines = 0;
  // The text ends in a blank because command_line appends the quoted file name to it.
  s.command = SolverRun::tools_command("minisat", " -verb=0 ");
  s.compute_model = false;
}

SolverRun::backend_cells& cells() {
  static SolverRun::backend_cells c(start_up);
  return c;
}

}  // namespace

const BackendSolvers::solver_state& state() {
  return cells().state;
}

void reset() {
  start_up(cells().state);
}

namespace {

std::string write_query(const std::string& query) {
  return SolverRun::write_query_file(".sat", "SAT Formula", query);
}

}  // namespace

bool sat(const std::string& query) {
  return run_minisat(write_query(query));
}

Process::Command command_line(const std::string& file) {
  Process::Command cmd = SolverRun::command_start();
  cmd.fixed(cells().state.command.c_str()).quoted(file);
  return cmd;
}

bool run_minisat(const std::string& file) {
  return SolverRun::run_and_count(kKind, cells().state, command_line(file), file, nullptr);
}

void sat_each(std::size_t n, const std::function<std::string(std::size_t)>& query,
              const std::function<void(std::size_t, bool)>& answer) {
  SolverRun::run_and_count_each(kKind, cells().state, n, query, {write_query, command_line},
                                nullptr, answer);
}

BackendSolvers::translator_set translators() {
  BackendSolvers::translator_set t;
  t.pos = BackendSolvers::pos_translator{[](const PosExpression::expression& e) {
    // prog_lines is read at each call, so a translator set made earlier follows later changes. At
    // 0, the value after reset, even position 1 lies outside the range and a thread's counter
    // atoms become false.
    return MiniPosQuery::pos_expression_to_str(e, cells().state.prog_lines);
  }};
  return t;
}

namespace {

class minisat_backend final : public SolverRun::cells_backend {
 public:
  minisat_backend() : cells_backend(cells()), translators_(Minisat::translators()) {}

  std::string identifier() const override { return kName; }
  // Unqualified, the call would find this member and recurse without end; sat and sat_each below
  // are qualified for the same reason.
  void reset() const override { Minisat::reset(); }
  bool sat(const std::string& query) const override { return Minisat::sat(query); }
  void sat_each(std::size_t n, const std::function<std::string(std::size_t)>& query,
                const std::function<void(std::size_t, bool)>& answer) const override {
    Minisat::sat_each(n, query, answer);
  }
  const BackendSolvers::translator_set& translators() const override { return translators_; }

 private:
  BackendSolvers::translator_set translators_;
};

}  // namespace

const BackendSolvers::backend_solver& backend() {
  static const minisat_backend b;
  return b;
}

}  // namespace Minisat

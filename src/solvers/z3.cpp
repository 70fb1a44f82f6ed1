#include "solvers/z3.hpp"

#include "solvers/solver_run.hpp"
#include "solvers/z3_model_reader.hpp"
#include "solvers/z3_pos_query.hpp"
#include "solvers/z3_tll_query.hpp"

namespace Z3 {

namespace {

constexpr int kTimeout = 3600;
constexpr const char* kName = "Z3";
constexpr SolverRun::solver_kind kKind{kName, "Invoking z3... ", "sat", "unsat", {0, 0}};

void start_up(BackendSolvers::solver_state& s) {
  s.calls.reset();
  s.prog_lines = 0;
  s.command = SolverRun::tools_command("z3", " -m");
  s.timeout = kTimeout;
  s.compute_model = false;
}

SolverRun::backend_cells& cells() {
  static SolverRun::backend_cells c(start_up);
  return c;
}

GenericModel::model read_model(const std::string& text) {
  Z3ModelLexer::lexbuf buf(text);
  return Z3ModelParser::generic_model(Z3ModelLexer::norm, buf);
}

}  // namespace

const BackendSolvers::solver_state& state() {
  return cells().state;
}

void reset() {
  start_up(cells().state);
}

namespace {

// The query as it stands: the command line's "-m" has the model printed
// after "sat", and only then. A "(get-model)" of the query's own would be
// answered with an error after "unsat", and the verdict refused.
std::string write_query(const std::string& query) {
  return SolverRun::write_query_file(".smt2", "VC", query);
}

}  // namespace

bool sat(const std::string& query) {
  return run_z3(write_query(query));
}

Process::Command command_line(const std::string& file) {
  const auto& s = cells().state;
  Process::Command cmd = SolverRun::command_start();
  cmd.fixed(s.command.c_str()).fixed(" -t:").number(*s.timeout).fixed(" ").quoted(file);
  cmd.fixed(" CASE_SPLIT=4 ");
  return cmd;
}

std::string model_text(std::string_view rest) {
  std::string out;
  out.reserve(1024);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    out += line.substr(0, line.find(";;"));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

namespace {

// A satisfiable verdict without a model (the solver could not print one;
// see tools/z3) gives the empty model.
std::function<void(const SolverRun::answer&)> z3_model_step() {
  return SolverRun::model_step(cells(), [](const std::string& rest) {
    const std::string text = model_text(rest);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return GenericModel::new_model();
    return read_model(text);
  });
}

}  // namespace

bool run_z3(const std::string& file) {
  return SolverRun::run_and_count(kKind, cells().state, command_line(file), file, z3_model_step());
}

void sat_each(std::size_t n, const std::function<std::string(std::size_t)>& query,
              const std::function<void(std::size_t, bool)>& answer) {
  SolverRun::run_and_count_each(kKind, cells().state, n, query, {write_query, command_line},
                                z3_model_step(), answer);
}

BackendSolvers::translator_set translators() {
  BackendSolvers::translator_set t;
  t.pos = BackendSolvers::pos_translator{[](const PosExpression::expression& e) {
    return Z3PosQuery::pos_expression_to_str(e, cells().state.prog_lines);
  }};
  BackendSolvers::tll_translator tll;
  // Each query is written from its own call: the options handed to it (none
  // for a conjunction) and the back end's number of program positions.
  tll.literal_list_to_str = [](const std::vector<TllExpression::literal>& ls) {
    return Z3TllQuery::literal_list_to_str(ls, SmpTll::cutoff_options{}, cells().state.prog_lines);
  };
  tll.formula_to_str = [](bool co_opt, SmpTll::cutoff_strategy s, SmpTll::cutoff_options& o,
                          const TllExpression::formula& f) {
    return Z3TllQuery::formula_to_str(co_opt, s, o, f, cells().state.prog_lines);
  };
  tll.conjformula_to_str = [](const TllExpression::conjunctive_formula& c) {
    return Z3TllQuery::conjformula_to_str(c, SmpTll::cutoff_options{}, cells().state.prog_lines);
  };
  tll.get_sort_map = Z3TllQuery::get_sort_map;
  t.tll = std::move(tll);
  return t;
}

namespace {

class z3_backend final : public SolverRun::cells_backend {
 public:
  z3_backend() : cells_backend(cells()), translators_(Z3::translators()) {}

  std::string identifier() const override { return kName; }
  void reset() const override { Z3::reset(); }
  bool sat(const std::string& query) const override { return Z3::sat(query); }
  void sat_each(std::size_t n, const std::function<std::string(std::size_t)>& query,
                const std::function<void(std::size_t, bool)>& answer) const override {
    Z3::sat_each(n, query, answer);
  }
  // The list-and-lock writer reads its own count of program positions.
  void set_prog_lines(int n) const override {
    cells_.state.prog_lines = n;
    Z3TllQuery::prog_lines() = n;
  }
  const BackendSolvers::translator_set& translators() const override { return translators_; }

 private:
  BackendSolvers::translator_set translators_;
};

}  // namespace

const BackendSolvers::backend_solver& backend() {
  static const z3_backend b;
  return b;
}

}  // namespace Z3

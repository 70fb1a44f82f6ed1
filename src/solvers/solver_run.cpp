#include "solvers/solver_run.hpp"

#include <cstdio>

#include "formula/debug.hpp"
#include "formula/interface.hpp"
#include "support/config.hpp"
#include "support/strprintf.hpp"
#include "support/tempfile.hpp"

namespace SolverRun {

namespace {

std::string& command_prefix() {
  static std::string prefix;
  return prefix;
}

std::optional<std::string>& exec_dir_override() {
  static std::optional<std::string> dir;
  return dir;
}

std::optional<int>& time_limit_override() {
  static std::optional<int> seconds;
  return seconds;
}

bool ended_normally(const solver_kind& k, const Process::Status& st) {
  return st.exited() && (st.code == k.normal_exit[0] || st.code == k.normal_exit[1]);
}

void show(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// The first line of a child's standard error, for messages.
std::string first_error_line(const std::string& err) {
  const auto end = err.find('\n');
  return err.substr(0, end);
}

}  // namespace

verdict classify(const solver_kind& k, std::string_view line) {
  if (line == k.sat_word) return verdict::Sat;
  if (line == k.unsat_word) return verdict::Unsat;
  return verdict::Other;
}

std::optional<std::pair<std::string, std::string>> split_first_line(std::string_view out) {
  if (out.empty()) return std::nullopt;
  const auto end = out.find('\n');
  if (end == std::string_view::npos) return std::make_pair(std::string(out), std::string());
  return std::make_pair(std::string(out.substr(0, end)), std::string(out.substr(end + 1)));
}

std::string write_query_file(const char* suffix, const char* subject, const std::string& text) {
  const std::string file = TempFile::write_new("vorn_", suffix, text);
  Debug::print_file_name(subject, file);
  return file;
}

int time_limit(const BackendSolvers::solver_state& st) {
  if (time_limit_override()) return *time_limit_override();
  return st.timeout.value_or(kDefaultLimit) + kLimitMargin;
}

Process::Command command_start() {
  return Process::Command(command_prefix().c_str());
}

std::string exec_dir() {
  if (exec_dir_override()) return *exec_dir_override();
  return Config::get_exec_path();
}

std::string tools_command(const char* tool, const char* options) {
  return Process::shell_quote(exec_dir() + "/tools/" + tool) + options;
}

bool run_and_count(const solver_kind& k, BackendSolvers::solver_state& st,
                   const Process::Command& cmd, const std::string& file,
                   const std::function<void(const answer&)>& model_step) {
  if (Debug::show_smt) show(std::string(k.invoking) + "\n");
  const Process::Result r = Process::run_isolated(cmd, time_limit(st));
  auto lines = split_first_line(r.out);
  if (!lines || !ended_normally(k, r.status)) {
    std::string why = r.status.describe();
    if (lines) why += " after printing \"" + lines->first + "\"";
    if (!r.err.empty()) why += "; its error output begins: " + first_error_line(r.err);
    throw BackendSolvers::No_answer(strprintf("%s: no answer from the solver; command: %s; it %s",
                                              k.name, cmd.text().c_str(), why.c_str()));
  }
  answer a;
  a.line = std::move(lines->first);
  a.rest = std::move(lines->second);
  a.v = classify(k, a.line);
  switch (a.v) {
    case verdict::Sat:
      if (Debug::show_smt) show("sat\n\n");
      break;
    case verdict::Unsat:
      if (Debug::show_smt) show("unsat\n\n");
      break;
    case verdict::Other:
      std::fflush(stdout);
      std::fprintf(stderr,
                   "%s: unexpected answer \"%s\" to the query in %s; taken as satisfiable, so "
                   "nothing is proved\n",
                   k.name, a.line.c_str(), file.c_str());
      std::fflush(stderr);
      break;
  }
  if (model_step) model_step(a);
  st.calls.incr();
  const bool result = a.satisfiable();
  Debug::print_smt_result(result);
  return result;
}

BackendSolvers::backend_solver record(const char* identifier, backend_cells& cells,
                                      std::function<void()> reset,
                                      std::function<bool(const std::string&)> sat,
                                      BackendSolvers::translator_set translators) {
  BackendSolvers::backend_solver b;
  b.identifier = identifier;
  b.reset = std::move(reset);
  b.reset_calls = [&cells] { cells.state.calls.reset(); };
  b.calls_count = [&cells] { return cells.state.calls.get(); };
  b.unsat = [sat](const std::string& query) { return !sat(query); };
  b.sat = std::move(sat);
  b.set_prog_lines = [&cells](int n) { cells.state.prog_lines = n; };
  b.prog_lines = [&cells] { return cells.state.prog_lines; };
  b.compute_model = [&cells](bool on) { cells.state.compute_model = on; };
  b.get_model = [&cells] { return cells.model; };
  b.translators = std::move(translators);
  return b;
}

std::function<void(const answer&)> model_step(
    backend_cells& cells, std::function<GenericModel::model(const std::string&)> reader) {
  return [&cells, reader = std::move(reader)](const answer& a) {
    if (!cells.state.compute_model) return;
    if (a.v == verdict::Sat)
      cells.model = std::make_shared<GenericModel::model>(reader(a.rest));
    else
      GenericModel::clear_model(*cells.model);
  };
}

namespace testing {

void set_command_prefix(const std::string& prefix) {
  command_prefix() = prefix;
}

void set_exec_dir(const std::optional<std::string>& dir) {
  exec_dir_override() = dir;
}

void set_time_limit(const std::optional<int>& seconds) {
  time_limit_override() = seconds;
}

}  // namespace testing

}  // namespace SolverRun

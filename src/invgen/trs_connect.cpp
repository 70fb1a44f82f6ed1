#include "invgen/trs_connect.hpp"

#include "formula/debug.hpp"
#include "formula/interface.hpp"
#include "invgen/numprog.hpp"
#include "invgen/tavikr.hpp"
#include "solvers/solver_run.hpp"
#include "support/config.hpp"
#include "support/module_state.hpp"
#include "support/strprintf.hpp"
#include "support/tempfile.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

namespace TrsConnect {

namespace {

// At most this much of a child's output is shown in a report.
constexpr std::size_t kShown = 2000;

std::string excerpt(const std::string& text) {
  if (text.size() <= kShown) return text;
  return text.substr(0, kShown) + "\n...";
}

}  // namespace

Settings& settings() {
  static Settings& s = *new Settings;
  return s;
}

const ModuleState::Registration registered{[] { settings().reset(); }};

std::string tool_path(const std::string& name) {
  const std::string& dir = settings().tool_dir;
  return (dir.empty() ? Config::get_exec_path() : dir) + "/" + name;
}

Process::Command pallix_command(const std::string& domain_flag, int delay,
                                const std::string& file) {
  Process::Command cmd;
  cmd.program_next()
      .quoted(tool_path("pallix"))
      .fixed(" ")
      .fixed(domain_flag.c_str())
      .fixed(" -w ");
  cmd.number(delay).fixed(" ").quoted(file);
  return cmd;
}

Process::Command serrow_command(const std::string& domain_flag, const std::string& mode_flag,
                                int delay, const std::string& file) {
  Process::Command cmd;
  cmd.program_next().quoted(tool_path("serrow")).fixed(" ").fixed(domain_flag.c_str()).fixed(" ");
  cmd.fixed(mode_flag.c_str()).fixed(" -w ").number(delay).fixed(" ").quoted(file);
  return cmd;
}

Process::Command fenlow_command(const std::string& file) {
  Process::Command cmd;
  cmd.program_next().quoted(tool_path("fenlow")).fixed(" ").quoted(file);
  return cmd;
}

std::string extract_trs_info(const std::string& text) {
  const std::size_t at = text.find('@');
  const std::size_t close = text.rfind(')');
  if (at == std::string::npos || close == std::string::npos || close < at) {
    Interface::msg("No invariants in the analyzer's answer",
                   "The analyzer printed no invariant block. Its output was:\n" + excerpt(text));
    throw No_answer();
  }
  return "Invariant " + text.substr(at, close - at + 1);
}

std::string child_output(const Process::Result& r, const std::string& program) {
  if (!r.status.succeeded()) {
    std::string what = r.status.describe();
    if (r.status.command_not_found()) what += " (the program was not found)";
    std::string text = strprintf("%s %s.", program.c_str(), what.c_str());
    if (!r.err.empty()) text += "\nIts error output was:\n" + excerpt(r.err);
    Interface::msg("Child process failed", text);
    throw Child_failed(program + " " + what);
  }
  return r.out;
}

std::string run_child(const Process::Command& cmd, const std::string& program) {
  return child_output(Process::run_read(cmd), program);
}

std::string run_trs(const Process::Command& cmd, const std::string& program) {
  return extract_trs_info(run_child(cmd, program));
}

std::string pallix(const std::string& domain_flag, int delay, const std::string& file) {
  return run_trs(pallix_command(domain_flag, delay, file), "pallix");
}

std::string serrow(const std::string& domain_flag, const std::string& mode_flag, int delay,
                   const std::string& file) {
  return run_trs(serrow_command(domain_flag, mode_flag, delay, file), "serrow");
}

std::string projectVars(const std::string& file) {
  return run_child(fenlow_command(file), "fenlow");
}

}  // namespace TrsConnect

namespace Numprog {

namespace E = Expression;

std::string domain_to_str(abs_domain d) {
  switch (d) {
    case abs_domain::PolyDom:
      return "-poly";
    case abs_domain::IntvlDom:
      return "-intvl";
    case abs_domain::OctDom:
      return "-oct";
    case abs_domain::IntvlPolyDom:
      return "-intvl+poly";
    case abs_domain::EqDom:
      return "-eq";
  }
  return "";
}

std::string absIntMode_to_str(abs_int_mode m) {
  switch (m) {
    case abs_int_mode::Lazy:
      return "-lazy";
    case abs_int_mode::Interf:
      return "-interf-only";
    case abs_int_mode::Eager:
      return "";
    case abs_int_mode::EagerPlus:
      return "-eager+";
  }
  return "";
}

namespace {

std::string write_temp(const char* prefix, const char* what, const std::string& text) {
  std::string file = TempFile::write_new(prefix, ".in", text);
  Debug::print_file_name(what, file);
  return file;
}

}  // namespace

inv_table call_trs(const num_problem& p, abs_domain d) {
  std::string text = num_problem_to_str(p);
  std::string file = write_temp("tavikr_", "Problem", text);
  std::string answer = p.options.mode == abs_int_mode::Lazy
                           ? TrsConnect::pallix(domain_to_str(d), iter_state().trs_widening, file)
                           : TrsConnect::serrow(domain_to_str(d), absIntMode_to_str(p.options.mode),
                                                iter_state().trs_widening, file);
  Trslexer::name_table names = Tavikr::names_of(p.vars);
  return Tavikr::invariant_info(answer, &names);
}

// What a projection needs once fenlow has answered: the variables kept and
// those projected away, in the order the answer names them, and the formula
// itself when no run is needed. Named outside the file's own namespace, since
// the batch state, a member of a class with linkage, holds a list of them.
struct projection {
  E::formula given;
  std::vector<E::variable> kept, foreign;
  std::string file;  // empty when `given` is the result itself
};

namespace {

// The projection's file, written; no file when nothing is to be projected.
projection prepare_projection(const E::formula& f, const std::vector<E::tid>& threads) {
  projection pr{f, {}, {}, {}};
  std::vector<E::variable> globals = E::all_global_vars(f);
  std::vector<E::variable> owned = E::all_local_owned_vars(f);
  std::vector<E::variable> candidates{System::me_var};
  candidates.insert(candidates.end(), owned.begin(), owned.end());
  auto is_foreign = [&](const E::variable& v) {
    return v.th && std::find(threads.begin(), threads.end(), *v.th) == threads.end();
  };
  // A global with a foreign thread is the identity "me" of another thread.
  E::VariableSet seen(globals.begin(), globals.end());
  for (const E::variable& v : globals) (is_foreign(v) ? pr.foreign : pr.kept).push_back(v);
  for (const E::variable& v : candidates) {
    if (is_foreign(v)) {
      pr.foreign.push_back(v);
    } else if (seen.insert(v).second) {
      pr.kept.push_back(v);
    }
  }
  if (globals.empty() || pr.foreign.empty()) return pr;
  pr.file = write_temp("project_", "Projection", exist_elimination_to_str(pr.kept, pr.foreign, f));
  return pr;
}

// The projected formula read from fenlow's output.
E::formula finish_projection(const projection& pr, const std::string& answer) {
  std::vector<E::variable> all = pr.kept;
  all.insert(all.end(), pr.foreign.begin(), pr.foreign.end());
  Trslexer::name_table names = Tavikr::names_of(all);
  E::formula result = Tavikr::exists_projector(answer, &names);
  if (Debug::settings().debug) {
    Debug::msg(strprintf("Given formula:\n%s\n", E::formula_to_str(pr.given).c_str()), 4);
    Debug::msg(strprintf("Projected formula:\n%s\n", E::formula_to_str(result).c_str()), 4);
  }
  return result;
}

}  // namespace

E::formula call_fenlow(const E::formula& f, const std::vector<E::tid>& threads) {
  projection pr = prepare_projection(f, threads);
  if (pr.file.empty()) return f;
  return finish_projection(pr, TrsConnect::projectVars(pr.file));
}

// The state of a batch of projections: their files, made in order on the
// calling thread, and the fenlow runs, which alone go on elsewhere.
struct projection_batch::runs {
  std::vector<E::formula> fs;
  std::vector<E::tid> threads;
  bool side_by_side = false;
  std::vector<projection> prs;
  std::exception_ptr stop;  // what ended the making of the files
  std::vector<Process::Result> results;
  std::vector<std::exception_ptr> errors;
  std::thread background;

  ~runs() { wait(); }

  void run_all(int width) {
    SolverRun::each_side_by_side(prs.size(), width, [this](std::size_t i) {
      if (prs[i].file.empty()) return;
      try {
        results[i] = Process::run_read(TrsConnect::fenlow_command(prs[i].file));
      } catch (...) {
        errors[i] = std::current_exception();
      }
    });
  }

  void wait() {
    if (background.joinable()) background.join();
  }
};

projection_batch::projection_batch(std::vector<E::formula> fs, std::vector<E::tid> threads,
                                   int beside)
    : runs_(std::make_unique<runs>()) {
  runs& r = *runs_;
  r.fs = std::move(fs);
  r.threads = std::move(threads);
  const int width = SolverRun::parallel_runs();
  r.side_by_side = !(Debug::settings().debug || Debug::show_file_info || Debug::show_smt ||
                     width <= 1 || r.fs.size() <= 1);
  if (!r.side_by_side) return;
  // The files, in order; one that cannot be written ends the batch there,
  // after the projections before it.
  r.prs.reserve(r.fs.size());
  for (std::size_t i = 0; i < r.fs.size() && !r.stop; ++i) {
    try {
      r.prs.push_back(prepare_projection(r.fs[i], r.threads));
    } catch (...) {
      r.stop = std::current_exception();
    }
  }
  r.results.resize(r.prs.size());
  r.errors.resize(r.prs.size());
  // In the background, the runs together with those of the work beside
  // them stay within the children that an interrupt ends: each run holds
  // one of the runner's slots. A thread that cannot be started leaves the
  // runs to the calling one.
  if (beside > 0) {
    try {
      r.background = std::thread([&r, width] { r.run_all(width); });
      return;
    } catch (const std::system_error&) {
    }
  }
  r.run_all(width);
}

projection_batch::projection_batch(projection_batch&&) noexcept = default;
projection_batch& projection_batch::operator=(projection_batch&&) noexcept = default;

projection_batch::~projection_batch() = default;

bool projection_batch::under_way() const {
  return runs_->background.joinable();
}

std::vector<E::formula> projection_batch::finish() {
  runs& r = *runs_;
  std::vector<E::formula> out;
  out.reserve(r.fs.size());
  if (!r.side_by_side) {
    for (const E::formula& f : r.fs) out.push_back(call_fenlow(f, r.threads));
    return out;
  }
  r.wait();
  // The answers in order: the first failure is the one a run one after
  // another would have met.
  for (std::size_t i = 0; i < r.prs.size(); ++i) {
    if (r.prs[i].file.empty()) {
      out.push_back(r.prs[i].given);
      continue;
    }
    if (r.errors[i]) std::rethrow_exception(r.errors[i]);
    out.push_back(finish_projection(r.prs[i], TrsConnect::child_output(r.results[i], "fenlow")));
  }
  if (r.stop) std::rethrow_exception(r.stop);
  return out;
}

std::vector<E::formula> call_fenlow_each(const std::vector<E::formula>& fs,
                                         const std::vector<E::tid>& threads) {
  return projection_batch(fs, threads, 0).finish();
}

}  // namespace Numprog

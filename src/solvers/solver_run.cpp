#include "solvers/solver_run.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <semaphore>
#include <system_error>
#include <thread>

#include "formula/debug.hpp"
#include "formula/interface.hpp"
#include "support/config.hpp"
#include "support/module_state.hpp"
#include "support/strprintf.hpp"
#include "support/tempfile.hpp"

namespace SolverRun {

namespace {

// This module's state: the answer rule, the settings that tests make, and
// the cells of every back end made so far, which are reset with it. Never
// destroyed, like the slots below: a back end made late still finds it.
struct run_state_record {
  std::string command_prefix;
  std::optional<std::string> exec_dir;
  std::optional<int> time_limit;
  std::optional<int> parallel_runs;
  bool other_answer_fails = false;

  std::mutex cells_mutex;
  std::vector<backend_cells*> cells;

  // The settings first: the commands that the cells compute at start-up
  // read them.
  void reset() {
    command_prefix.clear();
    exec_dir.reset();
    time_limit.reset();
    parallel_runs.reset();
    other_answer_fails = false;
    const std::lock_guard<std::mutex> lock(cells_mutex);
    for (backend_cells* c : cells) c->reset();
  }
};

run_state_record& run_state() {
  static auto& s = *new run_state_record;
  return s;
}

const ModuleState::Registration registered{[] { run_state().reset(); }};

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

// The children that the runs of the whole program may have at once: every
// solver run and every run of a batch holds one of kMaxParallelRuns slots
// while it goes on, so that batches going on beside one another never have
// more children than the runner can end on an interrupt. Never destroyed: a
// batch in the background may still give a slot back while the program ends.
std::counting_semaphore<kMaxParallelRuns>& slots() {
  static auto& s = *new std::counting_semaphore<kMaxParallelRuns>(kMaxParallelRuns);
  return s;
}

// One slot, held for as long as this lives.
class slot_held {
 public:
  slot_held() { slots().acquire(); }
  ~slot_held() { slots().release(); }
  slot_held(const slot_held&) = delete;
  slot_held& operator=(const slot_held&) = delete;
};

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
  if (run_state().time_limit) return *run_state().time_limit;
  return st.timeout.value_or(kDefaultLimit) + kLimitMargin;
}

Process::Command command_start() {
  // The solver runs in the shell's place, so that it dies with this program.
  return Process::Command(run_state().command_prefix.c_str()).program_next();
}

std::string exec_dir() {
  if (run_state().exec_dir) return *run_state().exec_dir;
  return Config::get_exec_path();
}

std::string tools_command(const char* tool, const char* options) {
  return Process::shell_quote(exec_dir() + "/tools/" + tool) + options;
}

namespace {

// Everything of run_and_count after the run itself: the verdict rule, the
// messages, the model step and the count.
bool take_answer(const solver_kind& k, BackendSolvers::solver_state& st,
                 const Process::Command& cmd, const std::string& file, const Process::Result& r,
                 const std::function<void(const answer&)>& model_step) {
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
      if (run_state().other_answer_fails)
        throw BackendSolvers::No_answer(
            strprintf("%s: the solver answered \"%s\" to the query in %s, which proves nothing",
                      k.name, a.line.c_str(), file.c_str()));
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

// Runs work on up to min(width, n) - 1 helper threads and then on the
// calling thread too, once first (which must not throw) has run there, and
// returns when every worker has ended. A helper thread that cannot be
// started only narrows the batch.
template <class Work, class First>
void on_workers(std::size_t n, int width, const Work& work, const First& first) {
  const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(std::max(width, 1)), n);
  std::vector<std::thread> threads;
  threads.reserve(wanted > 0 ? wanted - 1 : 0);
  try {
    for (std::size_t w = 1; w < wanted; ++w) threads.emplace_back(work);
  } catch (const std::system_error&) {
  }
  first();
  work();
  for (auto& t : threads) t.join();
}

// One run of a batch: what it gave, or the error that its run raised.
struct batch_run {
  Process::Command cmd;
  std::string file;
  Process::Result result;
  std::exception_ptr error;
};

// Makes every run of the batch with `make` (its file and command line, in
// order, on the calling thread; false when there is no run i, which ends the
// batch there) and runs each command as soon as it is made, up to `width`
// at a time: while the calling thread makes the runs, the other workers run
// those already made, then it runs with them. Only the runner is used on the
// worker threads; everything else stays on the calling thread.
void make_and_run(std::vector<batch_run>& runs, int limit, int width,
                  const std::function<bool(std::size_t)>& make) {
  std::mutex m;
  std::condition_variable more;
  std::size_t made = 0;  // the runs made so far, under m
  bool all_made = false;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (;;) {
      const std::size_t i = next++;
      {
        std::unique_lock<std::mutex> lock(m);
        more.wait(lock, [&] { return i < made || all_made; });
        if (i >= made) return;
      }
      try {
        const slot_held slot;
        runs[i].result = Process::run_isolated(runs[i].cmd, limit);
      } catch (...) {
        runs[i].error = std::current_exception();
      }
    }
  };
  // Whatever ends the making, the workers are told and waited for.
  std::size_t count = 0;
  std::exception_ptr failed;
  on_workers(runs.size(), width, work, [&] {
    try {
      while (count < runs.size() && make(count)) {
        ++count;
        {
          std::lock_guard<std::mutex> lock(m);
          made = count;
        }
        // Each worker waits for its own index, so waking one that waits for
        // a later run would leave the run just made waiting: all are woken.
        more.notify_all();
      }
    } catch (...) {
      failed = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(m);
      all_made = true;
    }
    more.notify_all();
  });
  if (failed) std::rethrow_exception(failed);
  runs.resize(count);
}

}  // namespace

void each_side_by_side(std::size_t n, int width, const std::function<void(std::size_t)>& job) {
  if (n == 0) return;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < n; i = next++) {
      const slot_held slot;
      job(i);
    }
  };
  // The calling thread is one of the workers.
  on_workers(n, width, work, [] {});
}

bool run_and_count(const solver_kind& k, BackendSolvers::solver_state& st,
                   const Process::Command& cmd, const std::string& file,
                   const std::function<void(const answer&)>& model_step) {
  if (Debug::show_smt) show(std::string(k.invoking) + "\n");
  Process::Result r;
  {
    const slot_held slot;
    r = Process::run_isolated(cmd, time_limit(st));
  }
  return take_answer(k, st, cmd, file, r, model_step);
}

void set_other_answer_fails(bool on) {
  run_state().other_answer_fails = on;
}

int parallel_runs() {
  if (run_state().parallel_runs) return std::max(1, *run_state().parallel_runs);
  int cores = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
  const int hardware = static_cast<int>(std::thread::hardware_concurrency());
  if (cores <= 0 || (hardware > 0 && hardware < cores)) cores = hardware;
  return std::clamp(cores, 1, kMaxParallelRuns);
}

void run_and_count_each(const solver_kind& k, BackendSolvers::solver_state& st, std::size_t n,
                        const std::function<std::string(std::size_t)>& query,
                        const query_steps& steps,
                        const std::function<void(const answer&)>& model_step,
                        const std::function<void(std::size_t, bool)>& answer) {
  const int width = parallel_runs();
  if (Debug::show_smt || Debug::show_file_info || width <= 1 || n <= 1) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::string file = steps.write(query(i));
      answer(i, run_and_count(k, st, steps.command(file), file, model_step));
    }
    return;
  }
  // The files, in order; a query that cannot be made ends the batch there.
  std::vector<batch_run> runs(n);
  std::exception_ptr stop;
  make_and_run(runs, time_limit(st), width, [&](std::size_t i) {
    try {
      runs[i].file = steps.write(query(i));
      runs[i].cmd = steps.command(runs[i].file);
      return true;
    } catch (...) {
      stop = std::current_exception();
      return false;
    }
  });
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].error) std::rethrow_exception(runs[i].error);
    answer(i, take_answer(k, st, runs[i].cmd, runs[i].file, runs[i].result, model_step));
  }
  if (stop) std::rethrow_exception(stop);
}

backend_cells::backend_cells(void (*start_up)(BackendSolvers::solver_state&))
    : model(std::make_shared<GenericModel::model>(GenericModel::new_model())), start_up_(start_up) {
  start_up_(state);
  const std::lock_guard<std::mutex> lock(run_state().cells_mutex);
  run_state().cells.push_back(this);
}

void backend_cells::reset() {
  state = BackendSolvers::solver_state{};
  start_up_(state);
  model = std::make_shared<GenericModel::model>(GenericModel::new_model());
}

void cells_backend::reset_calls() const {
  cells_.state.calls.reset();
}
int cells_backend::calls_count() const {
  return cells_.state.calls.get();
}
bool cells_backend::unsat(const std::string& query) const {
  return !sat(query);
}
void cells_backend::set_prog_lines(int n) const {
  cells_.state.prog_lines = n;
}
int cells_backend::prog_lines() const {
  return cells_.state.prog_lines;
}
void cells_backend::compute_model(bool on) const {
  cells_.state.compute_model = on;
}
GenericModel::model_ref cells_backend::get_model() const {
  return cells_.model;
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
  run_state().command_prefix = prefix;
}

void set_exec_dir(const std::optional<std::string>& dir) {
  run_state().exec_dir = dir;
}

void set_time_limit(const std::optional<int>& seconds) {
  run_state().time_limit = seconds;
}

void set_parallel_runs(const std::optional<int>& runs) {
  run_state().parallel_runs = runs;
}

}  // namespace testing

}  // namespace SolverRun

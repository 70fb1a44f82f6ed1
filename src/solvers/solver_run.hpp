#pragma once

// The steps that the three solver back ends share: the query file, the run
// of the outside solver through "/bin/sh -c" with an empty environment, and
// the reading of its verdict line.
//
// Verdicts: the solver's positive word ("sat", for the SAT solver
// "SATISFIABLE") means satisfiable and its negative word ("unsat",
// "UNSATISFIABLE") unsatisfiable. Any other first line (an error message,
// "unknown", an empty line) proves nothing, so it counts as satisfiable: no
// validity test succeeds on it. It is reported on standard error with the
// solver's line and the query file.
//
// A first line is a verdict only when the solver ended normally (with one of
// its kind's normal exit statuses). A solver that prints nothing at all,
// cannot be started, is killed, fails, or outlives its time limit (the limit
// its command line gives it, plus a margin) raises BackendSolvers::No_answer
// naming the command and how it ended.

#include "solvers/backend_solver.hpp"
#include "support/process.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SolverRun {

// What tells one solver's runs from another's.
struct solver_kind {
  const char* name;        // the back end's identifier, in messages
  const char* invoking;    // "Invoking yices... ", shown while Debug::show_smt is on
  const char* sat_word;    // the first line of a satisfiable verdict
  const char* unsat_word;  // the first line of an unsatisfiable verdict
  int normal_exit[2];      // the exit statuses of a solver that ended normally
};

// The time a run may take, in seconds: the solver's own limit (for a solver
// given none, kDefaultLimit) plus kLimitMargin, unless a test set another.
inline constexpr int kDefaultLimit = 3600;
inline constexpr int kLimitMargin = 60;
int time_limit(const BackendSolvers::solver_state& st);

enum class verdict { Sat, Unsat, Other };

// How a run answered: its verdict and the output after the verdict line.
struct answer {
  verdict v = verdict::Other;
  std::string line;  // the verdict line, without its line end
  std::string rest;
  bool satisfiable() const { return v != verdict::Unsat; }
};

// The verdict of a first line.
verdict classify(const solver_kind& k, std::string_view line);

// The first line of an output (without its line end) and what follows it;
// nothing when the output is empty.
std::optional<std::pair<std::string, std::string>> split_first_line(std::string_view out);

// Creates a new query file "vorn_XXXXXX" + suffix in the run's private
// directory of temporary files, writing the text through the descriptor of
// its exclusive open (TempFile::write_new), and reports its name under the
// subject (Debug::print_file_name). The file stays until the run's directory
// is removed at the end of the program.
std::string write_query_file(const char* suffix, const char* subject, const std::string& text);

// The start of every solver command line: empty, unless a test set a prefix;
// the solver command that follows is run in the shell's place
// (Process::Command::program_next).
Process::Command command_start();

// The directory under which "/tools/" holds the Z3 and MiniSat executables:
// that of the running program, unless a test set another.
std::string exec_dir();
// The shell-quoted path of a tool under exec_dir(), then the fixed options.
std::string tools_command(const char* tool, const char* options);

// Runs the command line of one query file and reads its verdict: shows the
// invocation and the verdict while Debug::show_smt is on, reports an
// unexpected first line on standard error, and raises
// BackendSolvers::No_answer when there is none. Then `model_step`, when
// given, is applied to the answer; then the run is counted and
// Debug::print_smt_result shows the verdict. Returns whether the query may
// be satisfiable.
bool run_and_count(const solver_kind& k, BackendSolvers::solver_state& st,
                   const Process::Command& cmd, const std::string& file,
                   const std::function<void(const answer&)>& model_step);

// How many solver runs of a batch may go on at once: the processors this
// program may run on, at most kMaxParallelRuns (the children that the
// runner can end on an interrupt), unless a test set another number.
inline constexpr int kMaxParallelRuns = 16;
int parallel_runs();

// Every solver run, and every job of each_side_by_side, holds one of
// kMaxParallelRuns slots while it goes on (waiting for one when all are
// held): batches that go on beside one another, on threads of their own,
// together never have more children than that.

// Calls job(0) ... job(n - 1), up to `width` at a time, on worker threads
// that each take the next index not yet taken (the calling thread is one of
// them), and returns when all have ended. The job must not let an exception
// out, must touch nothing but what its own index gives it, and must start
// at most one child: the other programs' runs of a batch (analyzers,
// projections) share this one way of going side by side with the solver
// runs.
void each_side_by_side(std::size_t n, int width, const std::function<void(std::size_t)>& job);

// The two steps of one query of a back end: writing its file, and the
// command line that runs the solver on that file.
struct query_steps {
  std::function<std::string(const std::string& query)> write;
  std::function<Process::Command(const std::string& file)> command;
};

// The batch form of "write the query's file, then run_and_count": decides
// query(0) ... query(n - 1) and hands each verdict (whether the query may be
// satisfiable) to `answer`, in order. Everything that can be seen (the
// counter, the current model, the messages, the verdicts, the first
// failure raised) is what n such steps one after the other give; only the
// solver runs themselves go on side by side, up to parallel_runs() at a
// time, each with its own time limit. To that end the query texts and
// their files are made in order on the calling thread, each run starting as
// soon as its file is written (while the next ones are made), and once all
// runs have ended their answers are taken in order. A query that cannot be
// made or written ends the batch there: the answers before it are taken,
// then its error is raised. While Debug::show_smt or Debug::show_file_info is on (their lines
// interleave with the runs), or when only one run may go on at a time, the
// steps simply follow one another.
void run_and_count_each(const solver_kind& k, BackendSolvers::solver_state& st, std::size_t n,
                        const std::function<std::string(std::size_t)>& query,
                        const query_steps& steps,
                        const std::function<void(const answer&)>& model_step,
                        const std::function<void(std::size_t, bool)>& answer);

// A back end's state and its current model. The cells of every back end
// are put back to start-up (settings as `start_up` gives them, run counter
// 0, a new empty model) with the rest of this module's state, after the
// test settings below, so that the commands they compute see the usual ones.
class backend_cells {
 public:
  explicit backend_cells(void (*start_up)(BackendSolvers::solver_state&));
  backend_cells(const backend_cells&) = delete;
  backend_cells& operator=(const backend_cells&) = delete;

  void reset();

  BackendSolvers::solver_state state;
  GenericModel::model_ref model;

 private:
  void (*start_up_)(BackendSolvers::solver_state&);
};

// The operations of a back end whose run counter, program positions, model
// switch and current model are those of its cells; unsat is the negation of
// sat. A back end's final class derives from it and defines the others.
class cells_backend : public BackendSolvers::backend_solver {
 public:
  void reset_calls() const override;
  int calls_count() const override;
  bool unsat(const std::string& query) const override;
  void set_prog_lines(int n) const override;
  int prog_lines() const override;
  void compute_model(bool on) const override;
  GenericModel::model_ref get_model() const override;

 protected:
  explicit cells_backend(backend_cells& cells) : cells_(cells) {}
  backend_cells& cells_;
};

// The model step of run_and_count for a back end that reads models: while
// models are on, the reader's model of the output after "sat" becomes the
// current model, and any other answer empties the current model in place.
std::function<void(const answer&)> model_step(
    backend_cells& cells, std::function<GenericModel::model(const std::string&)> reader);

// Whether a first line that is no verdict ends the run like no answer
// (BackendSolvers::No_answer) instead of counting as satisfiable. A program
// that goes on computing until a query is proved (the lazy iteration of the
// invariant generator) turns it on, so that a solver that keeps answering
// "unknown" cannot keep it going forever. Off at start-up.
void set_other_answer_fails(bool on);

// Only for tests: what solver runs are made with.
namespace testing {
// Fixed text put in front of every solver command line, such as
// "PATH=/some/dir; " to run stand-in solvers.
void set_command_prefix(const std::string& prefix);
// The directory that exec_dir() gives; nothing for that of the program.
void set_exec_dir(const std::optional<std::string>& dir);
// The time limit of every run in seconds; nothing for the usual one.
void set_time_limit(const std::optional<int>& seconds);
// How many runs of a batch may go on at once; nothing for the usual number.
void set_parallel_runs(const std::optional<int>& runs);
}  // namespace testing

}  // namespace SolverRun

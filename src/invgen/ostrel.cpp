#include "invgen/ostrel.hpp"

#include "formula/debug.hpp"
#include "formula/global.hpp"
#include "formula/interface.hpp"
#include "invgen/fixpoint_check.hpp"
#include "invgen/inv_file.hpp"
#include "invgen/tavikr.hpp"
#include "program/parser.hpp"
#include "program/stmlexer.hpp"
#include "program/stmparser.hpp"
#include "program/system.hpp"
#include "solvers/backend_solvers.hpp"
#include "solvers/solver_run.hpp"
#include "support/command_line.hpp"
#include "support/main_guard.hpp"
#include "support/module_state.hpp"
#include "support/std_errors.hpp"
#include "support/strprintf.hpp"
#include "support/tempfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

namespace Ostrel {

namespace E = Expression;

Settings& settings() {
  static Settings& s = *new Settings;
  return s;
}

const ModuleState::Registration registered{[] { settings().reset(); }};

namespace {

// The locations of a problem are all combinations of the composed threads'
// positions, so their number grows as a power of the thread count: beyond
// this many threads no problem can be built. Without a composed thread there
// is no thread whose steps the problem follows, and its invariants would say
// that no thread ever moves.
constexpr int kMaxComposedThreads = 64;

// The analyzers widen a location after this many visits at the latest: a
// longer delay on a loop whose values grow without bound is no run that
// ends (it is the delay of their own analysis of equalities).
constexpr int kMaxTrsWidening = 100000;

namespace CL = CommandLine;

const CL::Table& table();

// The program's name in the command-line errors, from the command line being
// read.
struct Reading {
  std::string program_name;
};
Reading& reading() {
  static Reading r;
  return r;
}
const ModuleState::Registration reading_registered{[] { reading() = Reading(); }};

std::string& program_name() {
  return reading().program_name;
}

// An action that hands the word to a setter.
CL::Action with_word(void (*setter)(const std::string&)) {
  return [setter](const CL::Value& v) {
    setter(v.text);
    return CL::go_on;
  };
}

// The words of "-d", in the order of the domains' table.
std::vector<std::string> domain_words() {
  std::vector<std::string> words;
  for (const Numprog::domain_row& d : Numprog::kDomains) words.emplace_back(d.word);
  return words;
}

const CL::Table& table() {
  static const CL::Table t{
      "ostrel",
      "Generates a transition system for numeric program.",
      {
          CL::flag("-v", "verbose", settings().verbose),
          CL::flag("--show", "show parsed program", settings().show_program),
          CL::flag("--iterate", "iterates looking for invariants", settings().iterate),
          CL::string("--inv_file", "outputs invariants to be checked against an specification",
                     [](const CL::Value& v) -> std::optional<int> {
                       if (v.text.empty())
                         return CL::usage_error(
                             table(), strprintf("%s: wrong argument `'; option `--inv_file' "
                                                "expects a file name.",
                                                program_name().c_str()));
                       set_inv_out_file(v.text);
                       return CL::go_on;
                     }),
          CL::integer(
              "--compose", "composes many threads",
              [](const CL::Value& v) {
                set_compose_threads(v.number);
                return CL::go_on;
              },
              kMaxComposedThreads, 1),
          CL::choice("-d", domain_words(), "sets the abst-int domain", with_word(set_domain)),
          CL::choice("-t", {"split", "focus"}, "sets the tactic for speedup",
                     with_word(set_tactic)),
          CL::flag("--updlocs", "update location guards on each iteration",
                   settings().update_locations),
          CL::choice("-m", {"lazy", "eager", "interf", "eager+"}, "sets abstr-int mode",
                     with_word(set_mode)),
          CL::integer("--widening_after", "applies widening after some steps",
                      [](const CL::Value& v) { return set_widening(v.number); }),
          // A value below 1 is refused by set_trs_widening, with its own box.
          CL::integer(
              "--trs_widening", "widening parameter for trs",
              [](const CL::Value& v) { return set_trs_widening(v.number); }, kMaxTrsWidening),
          CL::flag("--use_labels", "use labels for counting abstraction", settings().use_labels),
          CL::flag("--hide_problem", "hides the description of the numeric problem",
                   settings().hide_problem),
          CL::flag("--no_selfloop", "does not generate information for selfloops",
                   settings().no_selfloop),
          CL::flag("--show_invariants", "shows intermediate invariants",
                   Debug::settings().show_invariants),
          CL::flag("--show_problems", "shows intermediate problem descriptions",
                   Debug::settings().show_problems),
          CL::flag("--show_file_info", "shows path of temporary files",
                   Debug::settings().show_file_info),
          CL::flag("--show_widening_info", "shows the computed widening formulas",
                   Debug::settings().show_widening_info),
          CL::flag("--show_smt", "shows the queries made to smt solver",
                   Debug::settings().show_smt),
          CL::flag("--show_statistic_info", "displays statistic information",
                   settings().statistics),
          CL::integer("--debug", "debug level",
                      [](const CL::Value& v) {
                        Debug::settings().debug = true;
                        Debug::settings().level = v.number;
                        return CL::go_on;
                      }),
      },
      // One input file; a second one is an error.
      [](const CL::Value& v) -> std::optional<int> {
        if (settings().input_given) throw MoreThanOneInputFile();
        settings().input_file = v.text;
        settings().input_given = true;
        return CL::go_on;
      }};
  return t;
}

}  // namespace

std::string usage_text() {
  return CL::help_text(table());
}

void reset_settings() {
  settings().reset();
  Numprog::iter_state().reset();
}

std::optional<int> parse_args(const std::vector<std::string>& args) {
  // The settings are those of this command line alone, also when an
  // earlier run in the same process read another.
  reset_settings();
  program_name() = CL::program_name(table(), args);
  return CL::parse(table(), args);
}

void set_domain(const std::string& word) {
  for (const Numprog::domain_row& d : Numprog::kDomains)
    if (word == d.word) settings().domain = d.domain;
}

void set_tactic(const std::string& word) {
  if (word == "split")
    settings().tactic = Numprog::round_tactic::Split;
  else if (word == "focus")
    settings().tactic = Numprog::round_tactic::Focus;
}

void set_mode(const std::string& word) {
  using M = Numprog::abs_int_mode;
  if (word == "lazy")
    settings().mode = M::Lazy;
  else if (word == "eager")
    settings().mode = M::Eager;
  else if (word == "interf")
    settings().mode = M::Interf;
  else if (word == "eager+")
    settings().mode = M::EagerPlus;
}

void set_compose_threads(int n) {
  settings().threads.clear();
  for (int i = 1; i <= n; ++i)
    settings().threads.push_back(E::build_var_tid("i" + std::to_string(i)));
}

std::optional<int> set_widening(int n) {
  if (n < 2) {
    Interface::msg("Insufficient steps to apply widening",
                   "At least two steps are required to apply widening");
    return 1;
  }
  Numprog::iter_state().widening_after = n;
  return std::nullopt;
}

std::optional<int> set_trs_widening(int n) {
  if (n < 1) {
    Interface::msg("Too small trs widening", "A value greater than 0 was expected");
    return 1;
  }
  Numprog::iter_state().trs_widening = n;
  return std::nullopt;
}

void set_inv_out_file(const std::string& name) {
  settings().inv_file = name;
}

std::string problem_name(const std::string& file) {
  std::size_t slash = file.rfind('/');
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  std::size_t start = !base.empty() && base[0] == '.' ? 1 : 0;
  std::size_t dot = base.find('.', start);
  return base.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}

namespace {

const char kProgramBanner[] = "=============== Program description ==================\n";
const char kStatBanner[] = "=============== Benchmark information ================\n";
const char kProblemBanner[] = "=============== Problem description ==================\n";

void out(const std::string& text) {
  std::fputs(text.c_str(), stdout);
}

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

System::system load_program(const Settings& settings) {
  const std::string& input_file = settings.input_file;
  if (!settings.input_given) throw No_file();
  const int input_descriptor = ::open(input_file.c_str(), O_RDONLY, 0);
  if (input_descriptor < 0) Sys::throw_errno(input_file, errno);
  struct stat st {};
  if (::fstat(input_descriptor, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(input_descriptor);
    Sys::throw_errno(input_file, EISDIR);
  }
  std::unique_ptr<std::FILE, file_closer> in(::fdopen(input_descriptor, "r"));
  if (!in) {
    int err = errno;
    ::close(input_descriptor);
    Sys::throw_errno(input_file, err);
  }
  System::system s =
      Parser::parse<Stmlexer::lexbuf>(in.get(), input_file, Stmparser::program).first;
  return s;  // the input is closed here
}

// A run that stops on a parse error (of the program, or of an analyzer's or
// the projection tool's answer) writes no invariants: it fails.
constexpr int kParseErrorStatus = 1;
// Standard output could not be written (reported when the program ends).
constexpr int kOutputFailedStatus = 1;
// The problem cannot be built or analysed in the memory there is.
constexpr int kMemoryStatus = 2;

int unexpected_symbol() {
  Interface::msg("ostrel: Parsing error",
                 strprintf("Unexpected symbol \"%s\" at line %i",
                           Global::state().last_token.c_str(), Global::state().linenum));
  return kParseErrorStatus;
}

}  // namespace

int run(const Settings& s) {
  Numprog::fixpoint_stats().reset();
  try {
    // A file that will not be replaced is refused before the work that it
    // would hold.
    const bool writes_invariants = s.iterate && !s.inv_file.empty();
    if (writes_invariants) InvFile::check_replaceable(s.inv_file);
    System::system sys = System::del_global_var(load_program(s), System::heap_name);
    System::check_is_numeric(sys);
    if (s.show_program)
      out(std::string(kProgramBanner) + System::system_to_str(sys) + kProgramBanner);
    std::string name = Numprog::trs_problem_name(problem_name(s.input_file));
    Numprog::num_problem p = Numprog::new_num_problem(
        name, !s.no_selfloop, sys, s.threads, s.use_labels, s.tactic, s.update_locations, s.mode);
    if (s.statistics) out(std::string(kStatBanner) + Numprog::stat_info_str(sys, p) + kStatBanner);
    if (s.iterate) {
      Numprog::inv_table invs = Numprog::iterate(p, s.domain);
      out(std::string(50, '-') + "\n");
      out(strprintf("Finish after:\nIterations: %i\nWidening steps : %i\n",
                    Numprog::iter_state().iterations, Numprog::iter_state().widening_steps));
      if (s.statistics) out(Numprog::fixpoint_stat_str());
      if (writes_invariants) {
        // The invariants are given only by a run whose report could be
        // written: the failed write ends it with its own status.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) return kOutputFailedStatus;
        InvFile::write(s.inv_file, Numprog::invs_for_spec(invs));
        out(strprintf("Invariants written to: %s\n", s.inv_file.c_str()));
      }
    } else if (!s.hide_problem) {
      out(std::string(kProblemBanner) + Numprog::num_problem_to_str(p) + kProblemBanner);
    }
    std::fflush(stdout);
    return 0;
  } catch (const Global::ParserError& e) {
    std::fflush(stdout);
    Interface::msg("ostrel: Parsing error", e.arg());
    return kParseErrorStatus;
  } catch (const Stmparser::Parse_error&) {
    std::fflush(stdout);
    return unexpected_symbol();
  } catch (const Tavikr::Parse_error&) {
    std::fflush(stdout);
    return unexpected_symbol();
  } catch (const Numprog::Problem_too_large&) {
    // Its box is written.
    std::fflush(stdout);
    return kMemoryStatus;
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    Interface::msg("ostrel: Out of memory",
                   "The problem is too large to be built or analysed in the memory available.");
    return kMemoryStatus;
  }
}

int run() {
  return run(settings());
}

int main(int argc, char** argv) {
  return main_guard([&] {
    BackendSolvers::set_up();
    // The iteration goes on until its queries are proved: an answer that is
    // no verdict ends the run instead.
    SolverRun::set_other_answer_fails(true);
    std::vector<std::string> args(argv, argv + argc);
    if (std::optional<int> status = parse_args(args)) {
      std::fflush(stdout);
      return *status;
    }
    // The files of a run are worth keeping when its debug output names them.
    TempFile::keep_run_dir(Debug::settings().debug || Debug::settings().show_file_info);
    return run();
  });
}

}  // namespace Ostrel

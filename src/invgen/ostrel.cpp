#include "invgen/ostrel.hpp"

#include "formula/debug.hpp"
#include "formula/global.hpp"
#include "formula/interface.hpp"
#include "formula/main_guard.hpp"
#include "formula/std_errors.hpp"
#include "formula/strprintf.hpp"
#include "formula/tempfile.hpp"
#include "invgen/fixpoint_check.hpp"
#include "invgen/tavikr.hpp"
#include "program/parser.hpp"
#include "program/stmlexer.hpp"
#include "program/stmparser.hpp"
#include "program/system.hpp"
#include "solvers/backend_solvers.hpp"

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

bool verbose = false;
bool show_program = false;
bool iterate = false;
std::string inv_file;
std::vector<E::tid> threads{E::build_var_tid("i1")};
Numprog::abs_domain domain = Numprog::abs_domain::PolyDom;
std::optional<Numprog::round_tactic> tactic;
bool update_locations = false;
Numprog::abs_int_mode mode = Numprog::abs_int_mode::Eager;
bool use_labels = false;
bool hide_problem = false;
bool no_selfloop = false;
bool statistics = false;
std::string input_file;
bool input_given = false;

namespace {

int input_descriptor = -1;

// The locations of a problem are all combinations of the composed threads'
// positions, so their number grows as a power of the thread count: beyond
// this many threads no problem can be built.
constexpr int kMaxComposedThreads = 64;

enum class value_kind { none, integer, file, word };

struct option {
  const char* name;
  value_kind kind;
  std::vector<const char*> words;
  const char* help;
  // Runs the option with its value; the exit status when the run ends here.
  std::function<std::optional<int>(const std::string&)> handler;
};

std::optional<int> flag(bool& b) {
  b = true;
  return std::nullopt;
}

std::optional<int> debug_flag(bool& b) {
  b = true;
  return std::nullopt;
}

const std::vector<option>& options() {
  static const std::vector<option> table{
      {"-v", value_kind::none, {}, "verbose", [](const std::string&) { return flag(verbose); }},
      {"--show",
       value_kind::none,
       {},
       "show parsed program",
       [](const std::string&) { return flag(show_program); }},
      {"--iterate",
       value_kind::none,
       {},
       "iterates looking for invariants",
       [](const std::string&) { return flag(iterate); }},
      {"--inv_file",
       value_kind::file,
       {},
       "outputs invariants to be checked against an specification",
       [](const std::string& v) -> std::optional<int> {
         set_inv_out_file(v);
         return std::nullopt;
       }},
      {"--compose",
       value_kind::integer,
       {},
       "composes many threads",
       [](const std::string& v) -> std::optional<int> {
         set_compose_threads(std::stoi(v));
         return std::nullopt;
       }},
      {"-d",
       value_kind::word,
       {"poly", "intvl", "oct", "intvl+poly", "eq"},
       "sets the abst-int domain",
       [](const std::string& v) -> std::optional<int> {
         set_domain(v);
         return std::nullopt;
       }},
      {"-t",
       value_kind::word,
       {"split", "focus"},
       "sets the tactic for speedup",
       [](const std::string& v) -> std::optional<int> {
         set_tactic(v);
         return std::nullopt;
       }},
      {"--updlocs",
       value_kind::none,
       {},
       "update location guards on each iteration",
       [](const std::string&) { return flag(update_locations); }},
      {"-m",
       value_kind::word,
       {"lazy", "eager", "interf", "eager+"},
       "sets abstr-int mode",
       [](const std::string& v) -> std::optional<int> {
         set_mode(v);
         return std::nullopt;
       }},
      {"--widening_after",
       value_kind::integer,
       {},
       "applies widening after some steps",
       [](const std::string& v) { return set_widening(std::stoi(v)); }},
      {"--trs_widening",
       value_kind::integer,
       {},
       "widening parameter for trs",
       [](const std::string& v) { return set_trs_widening(std::stoi(v)); }},
      {"--use_labels",
       value_kind::none,
       {},
       "use labels for counting abstraction",
       [](const std::string&) { return flag(use_labels); }},
      {"--hide_problem",
       value_kind::none,
       {},
       "hides the description of the numeric problem",
       [](const std::string&) { return flag(hide_problem); }},
      {"--no_selfloop",
       value_kind::none,
       {},
       "does not generate information for selfloops",
       [](const std::string&) { return flag(no_selfloop); }},
      {"--show_invariants",
       value_kind::none,
       {},
       "shows intermediate invariants",
       [](const std::string&) { return debug_flag(Debug::show_invariants); }},
      {"--show_problems",
       value_kind::none,
       {},
       "shows intermediate problem descriptions",
       [](const std::string&) { return debug_flag(Debug::show_problems); }},
      {"--show_file_info",
       value_kind::none,
       {},
       "shows path of temporary files",
       [](const std::string&) { return debug_flag(Debug::show_file_info); }},
      {"--show_widening_info",
       value_kind::none,
       {},
       "shows the computed widening formulas",
       [](const std::string&) { return debug_flag(Debug::show_widening_info); }},
      {"--show_smt",
       value_kind::none,
       {},
       "shows the queries made to smt solver",
       [](const std::string&) { return debug_flag(Debug::show_smt); }},
      {"--show_statistic_info",
       value_kind::none,
       {},
       "displays statistic information",
       [](const std::string&) { return flag(statistics); }},
      {"--debug",
       value_kind::integer,
       {},
       "debug level",
       [](const std::string& v) -> std::optional<int> {
         Debug::debug = true;
         Debug::level = std::stoi(v);
         return std::nullopt;
       }},
  };
  return table;
}

std::string joined_words(const option& o, const char* sep) {
  std::string out;
  for (std::size_t k = 0; k < o.words.size(); ++k) {
    if (k) out += sep;
    out += o.words[k];
  }
  return out;
}

// A decimal integer with an optional sign that fits an int.
bool is_int(const std::string& text) {
  std::size_t k = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (k == text.size()) return false;
  for (std::size_t j = k; j < text.size(); ++j)
    if (text[j] < '0' || text[j] > '9') return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  return errno != ERANGE && v >= INT_MIN && v <= INT_MAX;
}

int command_line_error(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fputs(usage_text().c_str(), stderr);
  return 2;
}

}  // namespace

std::string usage_text() {
  std::string out = "Generates a transition system for numeric program.\n";
  for (const option& o : options()) {
    if (o.kind == value_kind::word)
      out += strprintf("  %s {%s}%s\n", o.name, joined_words(o, "|").c_str(), o.help);
    else
      out += strprintf("  %s %s\n", o.name, o.help);
  }
  out += "  -help  Display this list of options\n";
  out += "  --help  Display this list of options\n";
  return out;
}

void reset_settings() {
  verbose = show_program = iterate = false;
  inv_file.clear();
  threads = {E::build_var_tid("i1")};
  domain = Numprog::abs_domain::PolyDom;
  tactic.reset();
  update_locations = false;
  mode = Numprog::abs_int_mode::Eager;
  use_labels = hide_problem = no_selfloop = statistics = false;
  input_file.clear();
  input_given = false;
  input_descriptor = -1;
  Numprog::widening_after = 0;
  Numprog::trs_widening = 2;
}

std::optional<int> parse_args(const std::vector<std::string>& args) {
  const std::string prog = args.empty() || args[0].empty() ? "ostrel" : args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "-help" || word == "--help") {
      std::fputs(usage_text().c_str(), stdout);
      return 0;
    }
    if (word.empty() || word[0] != '-') {
      if (input_given) throw MoreThanOneInputFile();
      input_file = word;
      input_given = true;
      continue;
    }
    const option* o = nullptr;
    for (const option& c : options())
      if (word == c.name) o = &c;
    if (!o)
      return command_line_error(
          strprintf("%s: unknown option `%s'.\n", prog.c_str(), word.c_str()));
    std::string value;
    if (o->kind != value_kind::none) {
      if (i + 1 >= args.size())
        return command_line_error(
            strprintf("%s: option `%s' needs an argument.\n", prog.c_str(), word.c_str()));
      value = args[++i];
      std::string expects;
      if (o->kind == value_kind::integer && !is_int(value)) {
        expects = "an integer";
      } else if (word == "--compose" && std::stoi(value) > kMaxComposedThreads) {
        expects = strprintf("an integer of at most %d", kMaxComposedThreads);
      } else if (o->kind == value_kind::word) {
        bool known = false;
        for (const char* w : o->words) known = known || value == w;
        if (!known) expects = "one of: " + joined_words(*o, " ");
      }
      if (!expects.empty())
        return command_line_error(strprintf("%s: wrong argument `%s'; option `%s' expects %s.\n",
                                            prog.c_str(), value.c_str(), word.c_str(),
                                            expects.c_str()));
    }
    if (std::optional<int> status = o->handler(value)) return status;
  }
  return std::nullopt;
}

void set_domain(const std::string& word) {
  using D = Numprog::abs_domain;
  if (word == "poly")
    domain = D::PolyDom;
  else if (word == "intvl")
    domain = D::IntvlDom;
  else if (word == "oct")
    domain = D::OctDom;
  else if (word == "intvl+poly")
    domain = D::IntvlPolyDom;
  else if (word == "eq")
    domain = D::EqDom;
}

void set_tactic(const std::string& word) {
  if (word == "split")
    tactic = Numprog::round_tactic::Split;
  else if (word == "focus")
    tactic = Numprog::round_tactic::Focus;
}

void set_mode(const std::string& word) {
  using M = Numprog::abs_int_mode;
  if (word == "lazy")
    mode = M::Lazy;
  else if (word == "eager")
    mode = M::Eager;
  else if (word == "interf")
    mode = M::Interf;
  else if (word == "eager+")
    mode = M::EagerPlus;
}

void set_compose_threads(int n) {
  threads.clear();
  for (int i = 1; i <= n; ++i) threads.push_back(E::build_var_tid("i" + std::to_string(i)));
}

std::optional<int> set_widening(int n) {
  if (n < 2) {
    Interface::msg("Insufficient steps to apply widening",
                   "At least two steps are required to apply widening");
    return 1;
  }
  Numprog::widening_after = n;
  return std::nullopt;
}

std::optional<int> set_trs_widening(int n) {
  if (n < 1) {
    Interface::msg("Too small trs widening", "A value greater than 0 was expected");
    return 1;
  }
  Numprog::trs_widening = n;
  return std::nullopt;
}

void set_inv_out_file(const std::string& name) {
  inv_file = name;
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

System::system load_program() {
  if (!input_given) throw No_file();
  input_descriptor = ::open(input_file.c_str(), O_RDONLY, 0);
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

int unexpected_symbol() {
  Interface::msg("ostrel: Parsing error", strprintf("Unexpected symbol \"%s\" at line %i",
                                                    Global::last_token.c_str(), Global::linenum));
  return kParseErrorStatus;
}

}  // namespace

int run() {
  try {
    System::system s = load_program();
    s = System::del_global_var(s, System::heap_name);
    System::check_is_numeric(s);
    if (show_program) out(std::string(kProgramBanner) + System::system_to_str(s) + kProgramBanner);
    std::string name = Numprog::trs_problem_name(problem_name(input_file));
    Numprog::num_problem p = Numprog::new_num_problem(name, !no_selfloop, s, threads, use_labels,
                                                      tactic, update_locations, mode);
    if (statistics) out(std::string(kStatBanner) + Numprog::stat_info_str(s, p) + kStatBanner);
    if (iterate) {
      Numprog::inv_table invs = Numprog::iterate(p, domain);
      out(std::string(50, '-') + "\n");
      out(strprintf("Finish after:\nIterations: %i\nWidening steps : %i\n", Numprog::iterations,
                    Numprog::widening_steps));
      if (statistics) out(Numprog::fixpoint_stat_str());
      if (!inv_file.empty()) {
        TempFile::replace_file(inv_file, Numprog::invs_for_spec(invs));
        out(strprintf("Invariants written to: %s\n", inv_file.c_str()));
      }
    } else if (!hide_problem) {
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
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    Interface::msg("ostrel: Out of memory",
                   "The problem is too large to be built or analysed in the memory available.");
    return 2;
  }
}

int main(int argc, char** argv) {
  return main_guard([&] {
    BackendSolvers::set_up();
    std::vector<std::string> args(argv, argv + argc);
    if (std::optional<int> status = parse_args(args)) {
      std::fflush(stdout);
      return *status;
    }
    // The files of a run are worth keeping when its debug output names them.
    TempFile::keep_run_dir(Debug::debug || Debug::show_file_info);
    return run();
  });
}

}  // namespace Ostrel

#include "analyzers/brask_main.hpp"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "analyzers/analysis.hpp"
#include "analyzers/analysis_drivers.hpp"
#include "analyzers/glbdefs.hpp"
#include "analyzers/pplized_system.hpp"
#include "analyzers/system.hpp"
#include "analyzers/trs_lexer.hpp"
#include "analyzers/trs_parsr.hpp"
#include "support/command_line.hpp"
#include "support/main_guard.hpp"
#include "support/module_state.hpp"

namespace BraskMain {

State& state() {
  static State s;
  return s;
}

const ModuleState::Registration registered{[] { state().reset(); }};

namespace {

namespace CL = CommandLine;

// A location is widened once it has been visited more often than the delay:
// 0 widens from the first visit, and a delay beyond that of the analysis of
// equalities on a loop whose values grow without bound is no run that ends.
constexpr int kMaxWideningDelay = PplAbstractDomain::kEqualityWideningDelay;

// The options of program p, in the order of the help lines: one for each
// analysis of the analyses' table after "-v" and "-w"; the last three are
// serrow's only.
CL::Table table(Program p) {
  CL::Table t{p == Program::Serrow ? "serrow" : "pallix",
              "Usage: tavik [list of files with trs description ] ",
              {
                  CL::flag("-v", " Verbose", state().verbose),
                  CL::integer(
                      "-w", "Set widening delay",
                      [](const CL::Value& v) {
                        Analysis::settings().wideningDelay = v.number;
                        return CL::go_on;
                      },
                      kMaxWideningDelay, 0),
              },
              // Every problem file is read where it stands among the options.
              [](const CL::Value& v) {
                parse_file(v.text);
                return CL::go_on;
              }};
  for (std::size_t i = 0; i < PplAbstractDomain::kAnalysisCount; ++i) {
    const PplAbstractDomain::analysis_row& a = PplAbstractDomain::kAnalyses[i];
    t.options.push_back(CL::flag(a.option, a.help, state().asked[i]));
  }
  if (p == Program::Serrow) {
    t.options.push_back(CL::flag("-lazy",
                                 "Lazy analysis (turn off mirror construction from inside ",
                                 Analysis::settings().lazyMode));
    t.options.push_back(CL::flag("-interf-only", " Do the interference abstraction only.",
                                 Analysis::settings().interferenceOnly));
    t.options.push_back(
        CL::flag("-eager+", "Eager + one round of reduction. ", Analysis::settings().eagerPlus));
  }
  return t;
}

double user_time() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6;
}

struct file_closer {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

void parse_file(const std::string& name) {
  const std::unique_ptr<FILE, file_closer> in(std::fopen(name.c_str(), "r"));
  if (!in) throw Glbdefs::Sys_error(name + ": " + std::strerror(errno));
  // A directory opens, but reading it fails deep in the lexer, where the
  // file's name is not known.
  struct stat st {};
  if (::fstat(::fileno(in.get()), &st) == 0 && S_ISDIR(st.st_mode))
    throw Glbdefs::Sys_error(name + ": " + std::strerror(EISDIR));
  Trs_lexer::lexbuf buf(in.get());
  Trs_lexer::state().line_number = 1;
  if (state().verbose) std::printf(" Parsing file %s \n", name.c_str());
  try {
    Trs_parsr::prgram(buf);
    System::fill_up_missing_fields();
  } catch (const Trs_parsr::Parse_error&) {
    std::printf(" Parse error linenumber: %d. Rest of the file will be ignored. \n",
                Trs_lexer::state().line_number);
    state().anyParseError = true;
    return;
  } catch (const Glbdefs::Failure& e) {
    // "Failure %s Line number :%d ", put together so that every byte of the
    // message stays (the lexer's message holds the offending character).
    throw Glbdefs::Failure("Failure " + e.msg() +
                           " Line number :" + std::to_string(Trs_lexer::state().line_number) + " ");
  } catch (const Glbdefs::Not_found&) {
    throw Glbdefs::Failure(
        Glbdefs::strprintf("Notfound raised while parsing: %d", Trs_lexer::state().line_number));
  }
  if (state().verbose) {
    std::printf(".. Done!\n");
    System::pretty_print(stdout);
  }
  state().anyFileParsed = true;
}

void dispatch(const State& s) {
  PplAbstractDomain::run_analyses(s.asked);
}

int braskmain(int argc, char** argv, Program p) {
  System::set_dialect(p == Program::Serrow ? System::Dialect::SharedLocal : System::Dialect::Var);
  Analysis::settings().analyzer =
      p == Program::Serrow ? Analysis::Analyzer::Serrow : Analysis::Analyzer::Pallix;
  if (std::optional<int> status = CL::parse(table(p), argc, argv)) {
    std::fflush(stdout);
    return *status;
  }

  const int status = state().anyParseError ? 1 : 0;
  if (!state().anyFileParsed) {
    std::printf("\t Nothing more to do -- bye! \n");
    std::fflush(stdout);
    return status;
  }
  const double t0 = user_time();
  std::fflush(stdout);
  PplizedSystem::pplizeSystem();
  dispatch(state());
  const double t1 = user_time();
  std::printf(" Time for analysis = %f\n ", t1 - t0);
  std::fflush(stdout);
  return status;
}

int main_guarded(int argc, char** argv, Program p) {
  return main_guard([&] {
    try {
      return braskmain(argc, argv, p);
    } catch (const Glbdefs::Failure& e) {
      // The message may hold any byte of a problem file, also a NUL, which
      // the handler's report (of what()) would cut.
      std::fflush(stdout);
      const std::string line = "Fatal error: exception Failure(\"" + e.msg() + "\")\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fflush(stderr);
      return 2;
    }
  });
}

}  // namespace BraskMain

#include "analyzers/brask_main.hpp"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "analyzers/analysis.hpp"
#include "analyzers/analysis_drivers.hpp"
#include "analyzers/glbdefs.hpp"
#include "analyzers/pplized_system.hpp"
#include "analyzers/system.hpp"
#include "analyzers/trs_lexer.hpp"
#include "analyzers/trs_parsr.hpp"
#include "formula/job_run.hpp"

namespace BraskMain {

bool verbose = false;

namespace {

bool interval_flag = false;
bool octagon_flag = false;
bool equality_flag = false;
bool polyhedra_flag = false;
bool interval_poly_flag = false;
bool anyFileParsed = false;
// A problem file stopped at a parse error: the run goes on with what was
// read, but does not end as a success.
bool anyParseError = false;

const char kUsage[] = "Usage: tavik [list of files with trs description ] ";

enum class takes { nothing, integer };

struct option {
  const char* name;
  takes value;
  const char* help;
  bool serrow_only;
  bool* flag;  // set by an option without value
};

const option kOptions[] = {
    {"-v", takes::nothing, " Verbose", false, &verbose},
    {"-w", takes::integer, "Set widening delay", false, nullptr},
    {"-intvl", takes::nothing, " Interval analysis. ", false, &interval_flag},
    {"-oct", takes::nothing, " Octagonal analysis. ", false, &octagon_flag},
    {"-eq", takes::nothing, " Equality analysis. ", false, &equality_flag},
    {"-poly", takes::nothing, " Polyhedral Analysis. ", false, &polyhedra_flag},
    {"-intvl+poly", takes::nothing, " Interval + Polyhedral Analysis ", false, &interval_poly_flag},
    {"-lazy", takes::nothing, "Lazy analysis (turn off mirror construction from inside ", true,
     &Analysis::lazyMode},
    {"-interf-only", takes::nothing, " Do the interference abstraction only.", true,
     &Analysis::interferenceOnly},
    {"-eager+", takes::nothing, "Eager + one round of reduction. ", true, &Analysis::eagerPlus},
};

// The usage line, one line per option of the program, then "-help" and
// "--help".
std::string usage_text(Program p) {
  std::string text = std::string(kUsage) + "\n";
  for (const option& o : kOptions)
    if (p == Program::Serrow || !o.serrow_only)
      text += std::string("  ") + o.name + " " + o.help + "\n";
  text += "  -help  Display this list of options\n";
  text += "  --help  Display this list of options\n";
  return text;
}

int command_line_error(const std::string& message, Program p) {
  std::fputs(message.c_str(), stderr);
  std::fputs(usage_text(p).c_str(), stderr);
  return 2;
}

// A decimal integer with an optional sign that fits an int.
bool parse_int(const char* text, int& out) {
  const char* digits = text + (*text == '-' || *text == '+');
  if (*digits < '0' || *digits > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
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
  Trs_lexer::line_number = 1;
  if (verbose) std::printf(" Parsing file %s \n", name.c_str());
  try {
    Trs_parsr::prgram(buf);
    System::fill_up_missing_fields();
  } catch (const Trs_parsr::Parse_error&) {
    std::printf(" Parse error linenumber: %d. Rest of the file will be ignored. \n",
                Trs_lexer::line_number);
    anyParseError = true;
    return;
  } catch (const Glbdefs::Failure& e) {
    // "Failure %s Line number :%d ", put together so that every byte of the
    // message stays (the lexer's message holds the offending character).
    throw Glbdefs::Failure("Failure " + e.msg() +
                           " Line number :" + std::to_string(Trs_lexer::line_number) + " ");
  } catch (const Glbdefs::Not_found&) {
    throw Glbdefs::Failure(
        Glbdefs::strprintf("Notfound raised while parsing: %d", Trs_lexer::line_number));
  }
  if (verbose) {
    std::printf(".. Done!\n");
    System::pretty_print(stdout);
  }
  anyFileParsed = true;
}

void dispatch() {
  if (interval_flag) PplAbstractDomain::intervalAnalysis(true);
  if (octagon_flag) PplAbstractDomain::octagonAnalysis(true);
  if (polyhedra_flag) PplAbstractDomain::polyhedralAnalysis(true);
  if (equality_flag) PplAbstractDomain::equalityAnalysis(true);
  if (interval_poly_flag) {
    PplAbstractDomain::intervalAnalysis(false);
    PplAbstractDomain::polyhedralAnalysis(true);
  }
}

int braskmain(int argc, char** argv, Program p) {
  System::set_dialect(p == Program::Serrow ? System::Dialect::SharedLocal : System::Dialect::Var);
  Analysis::analyzer =
      p == Program::Serrow ? Analysis::Analyzer::Serrow : Analysis::Analyzer::Pallix;
  const std::string prog =
      argc > 0 && argv[0] != nullptr ? argv[0] : (p == Program::Serrow ? "serrow" : "pallix");

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-help" || arg == "--help") {
      std::fflush(stdout);
      std::fputs(usage_text(p).c_str(), stdout);
      std::fflush(stdout);
      return 0;
    }
    if (arg.empty() || arg[0] != '-') {
      parse_file(arg);
      continue;
    }
    const option* found = nullptr;
    for (const option& o : kOptions)
      if (arg == o.name && (p == Program::Serrow || !o.serrow_only)) found = &o;
    if (!found) return command_line_error(prog + ": unknown option `" + arg + "'.\n", p);
    if (found->value == takes::nothing) {
      *found->flag = true;
      continue;
    }
    if (i + 1 >= argc)
      return command_line_error(prog + ": option `" + arg + "' needs an argument.\n", p);
    const std::string word = argv[++i];
    if (!parse_int(word.c_str(), Analysis::wideningDelay))
      return command_line_error(
          prog + ": wrong argument `" + word + "'; option `" + arg + "' expects an integer.\n", p);
  }

  const int status = anyParseError ? 1 : 0;
  if (!anyFileParsed) {
    std::printf("\t Nothing more to do -- bye! \n");
    std::fflush(stdout);
    return status;
  }
  const double t0 = user_time();
  std::fflush(stdout);
  PplizedSystem::pplizeSystem();
  dispatch();
  const double t1 = user_time();
  std::printf(" Time for analysis = %f\n ", t1 - t0);
  std::fflush(stdout);
  return status;
}

namespace {

int guarded(int argc, char** argv, Program p) {
  std::string report;
  try {
    return braskmain(argc, argv, p);
  } catch (const Glbdefs::Failure& e) {
    // The message may hold any byte of a problem file.
    report = "Failure(\"" + e.msg() + "\")";
  } catch (const std::exception& e) {
    report = e.what();
  } catch (...) {
    report = "unknown";
  }
  std::fflush(stdout);
  const std::string line = "Fatal error: exception " + report + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return 2;
}

}  // namespace

int main_guarded(int argc, char** argv, Program p) {
  int status = 2;
  JobRun::on_large_stack([&] { status = guarded(argc, argv, p); });
  return JobRun::status_after_output(status);
}

}  // namespace BraskMain

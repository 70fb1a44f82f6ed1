#pragma once

// The main flow of the two analyzers: the command line, the reading of every
// problem file named on it into one shared system, the domain form built
// once, the selected analyses in their fixed order, and the analysis time.
// Everything goes to standard output; standard error carries only the
// command-line errors and the report of an uncaught failure.

#include <string>

#include "analyzers/analysis_drivers.hpp"

namespace BraskMain {

enum class Program { Serrow, Pallix };

// The run's settings and what it has read so far.
struct State {
  // "-v": report each problem file read after it, and the system read so
  // far.
  bool verbose = false;
  // The analyses asked for, one flag per row of the analyses' table.
  PplAbstractDomain::analyses_asked asked{};
  bool anyFileParsed = false;
  // A problem file stopped at a parse error: the run goes on with what was
  // read, but does not end as a success.
  bool anyParseError = false;

  void reset() { *this = State{}; }
};
State& state();

// The whole run of program p on the command line argv; returns the exit
// status: 0 after a run (also when no file could be read) or "-help", 1
// after a run in which a problem file stopped at a parse error, 2 after a
// command-line error. Failures other than those of the command line
// propagate (main_guarded reports them).
int braskmain(int argc, char** argv, Program p);

// Reads one problem file into the shared tables and links it. A token the
// grammar rejects: " Parse error linenumber: %d. Rest of the file will be
// ignored. \n", and the rest of the file is not read. A failure with a
// message while reading becomes the failure "Failure %s Line number :%d ",
// a lookup that found nothing "Notfound raised while parsing: %d"; a file
// that cannot be opened is a Glbdefs::Sys_error.
void parse_file(const std::string& name);

// Runs the analyses that s asks for, in the order of their ranks
// (PplAbstractDomain::run_analyses).
void dispatch(const State& s);

// braskmain inside the handler of the run, on a large stack: a failure that
// reaches it prints "Fatal error: exception %s" on standard error (after
// flushing standard output), and the status is 2; standard output that
// could not be written makes a successful run end with status 1.
int main_guarded(int argc, char** argv, Program p);

}  // namespace BraskMain

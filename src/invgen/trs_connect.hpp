#pragma once

// The analyzers and the projection tool as child processes: their command
// lines, the run, and the part of an analyzer's output that holds the
// invariant blocks. The programs are taken from the directory of the
// running program.

#include "support/process.hpp"
#include "support/vorn_error.hpp"

#include <string>

namespace TrsConnect {

// A child that could not be started, was killed or exited with a failure
// status (after its message box on standard error); carries the program and
// what happened.
VORN_EXCEPTION(Child_failed, "TrsConnect.Child_failed");
// An analyzer output that holds no invariant block (after its message box).
VORN_EXCEPTION(No_answer, "TrsConnect.No_answer");

struct Settings {
  // Where the programs are taken from; empty (the default) means the
  // directory of the running program. Tests point it at the build's
  // programs.
  std::string tool_dir;

  void reset() { *this = Settings{}; }
};
Settings& settings();

// The program of that name in tool_dir.
std::string tool_path(const std::string& name);

// The command lines run the program in the shell's place
// (Process::Command::program_next), so that it dies with this one.
Process::Command pallix_command(const std::string& domain_flag, int delay, const std::string& file);
Process::Command serrow_command(const std::string& domain_flag, const std::string& mode_flag,
                                int delay, const std::string& file);
Process::Command fenlow_command(const std::string& file);

// "Invariant " followed by the text from its first "@" up to and including
// its last ")".
std::string extract_trs_info(const std::string& text);

// The whole standard output of a child that ended well; otherwise reports
// the failure, naming `program`, and raises Child_failed.
std::string child_output(const Process::Result& r, const std::string& program);

// Runs the command and returns its whole standard output; `program` names
// it in the report of a failed child.
std::string run_child(const Process::Command& cmd, const std::string& program);

std::string run_trs(const Process::Command& cmd, const std::string& program);
std::string pallix(const std::string& domain_flag, int delay, const std::string& file);
std::string serrow(const std::string& domain_flag, const std::string& mode_flag, int delay,
                   const std::string& file);
std::string projectVars(const std::string& file);

}  // namespace TrsConnect

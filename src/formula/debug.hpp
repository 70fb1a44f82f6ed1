#pragma once

#include <string>
#include <vector>

// Debug settings, set from the command line before the job starts, and the
// fixed-format debug printers on standard output that they gate. Every
// printer writes its text and a newline and flushes standard output.
namespace Debug {

struct Settings {
  bool debug = false;               // general switch ("--debug")
  int level = 0;                    // its level: msg prints below it
  bool show_file_info = false;      // temporary file names, solver verdicts
  bool show_problems = false;       // problems handed to the analyzers
  bool show_invariants = false;     // invariant tables after each iteration
  bool show_widening_info = false;  // widening steps
  bool show_smt = false;            // solver queries and runs

  void reset() { *this = Settings{}; }
};
Settings& settings();

// The settings under their own names, for the code that reads them
// directly.
extern bool& debug;
extern int& level;
extern bool& show_file_info;
extern bool& show_problems;
extern bool& show_invariants;
extern bool& show_widening_info;
extern bool& show_smt;

// The text, when debug is on and lvl < level.
void msg(const std::string& text, int lvl);
// "%s information in file %s".
void print_file_name(const std::string& what, const std::string& file);
// "[ SAT]" or "[UNSAT]".
void print_smt_result(bool answer);
void print_trsProblem(const std::string& text);
void print_invTables(const std::string& previous, const std::string& next);
// The location prints as its numbers joined by "_".
void print_widening_formulas(const std::vector<int>& location, const std::string& first,
                             const std::string& second, const std::string& widened);
void print_smt(const std::string& text);
void print_smt_query(const std::string& text);

}  // namespace Debug

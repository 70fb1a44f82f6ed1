#pragma once

#include <string>
#include <vector>

// Debug settings, set from the command line before the job starts, and the
// fixed-format debug printers on standard output that they gate. Every
// printer writes its text and a newline and flushes standard output.
namespace Debug {

extern bool debug;               // general switch ("--debug")
extern int level;                // its level: msg prints below it
extern bool show_file_info;      // temporary file names, solver verdicts
extern bool show_problems;       // problems handed to the analyzers
extern bool show_invariants;     // invariant tables after each iteration
extern bool show_widening_info;  // widening steps
extern bool show_smt;            // solver queries and runs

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

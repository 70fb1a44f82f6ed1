/*
 * Keeps the debug settings in a single object for the whole process and prints text to standard
 * output when the matching switch is on. The public references are bound to the fields of that
 * object, so a change made through settings() shows in them and the other way round. A printer
 * tests its switch first, then formats its text and passes it to put_line.
 */
#include "formula/debug.hpp"

#include <cstdio>

#include "support/module_state.hpp"
#include "support/strprintf.hpp"

namespace Debug {

namespace {
// Constant-initialised, so the references below are bound before any
// other initialisation reads them.
Settings the_settings;
}  // namespace

Settings& settings() {
  return the_settings;
}

// The reset assigns defaults into the existing object instead of making a new one, so the
// references below stay bound to live fields.
const ModuleState::Registration registered{[] { the_settings.reset(); }};

bool& debug = the_settings.debug;
int& level = the_settings.level;
bool& show_file_info = the_settings.show_file_info;
bool& show_problems = the_settings.show_problems;
bool& show_invariants = the_settings.show_invariants;
bool& show_widening_info = the_settings.show_widening_info;
bool& show_smt = the_settings.show_smt;

namespace {
// Writes by length, so percent signs and NUL bytes in the text go out unchanged.
void put_line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
}  // namespace

// With level 2, messages of lvl 0 and 1 print and lvl 2 does not. At the default level 0 a message
// of lvl 0 stays hidden even when debug is on.
void msg(const std::string& text, int lvl) {
  if (debug && lvl < level) put_line(text);
}

void print_file_name(const std::string& what, const std::string& file) {
  if (show_file_info) put_line(strprintf("%s information in file %s", what.c_str(), file.c_str()));
}

void print_smt_result(bool answer) {
  if (show_file_info) put_line(answer ? "[ SAT]" : "[UNSAT]");
}

void print_trsProblem(const std::string& text) {
  if (show_problems)
    put_line(
        strprintf("+---- Output from tavik -----------------------------\n%s\n"
                  "+-------------------------------------------------------",
                  text.c_str()));
}

void print_invTables(const std::string& previous, const std::string& next) {
  if (show_invariants)
    put_line(
        strprintf("+---- After an iteration, previous invariants ----------\n%s\n"
                  "+---- New calculated invariants -------------------------\n%s\n"
                  "+--------------------------------------------------------",
                  previous.c_str(), next.c_str()));
}

void print_widening_formulas(const std::vector<int>& location, const std::string& first,
                             const std::string& second, const std::string& widened) {
  if (!show_widening_info) return;
  std::string loc;
  // Location {3, 1, 4} becomes "3_1_4"; an empty location leaves the name empty.
  for (std::size_t i = 0; i < location.size(); ++i) {
    if (i > 0) loc += '_';
    loc += std::to_string(location[i]);
  }
  put_line(
      strprintf("+---- Widening info for location %s begins -------------\n"
                "Formula 1: %s\nFormula 2: %s\nWidening : %s\n"
                "+---- Widening info for location %s ends ---------------",
                loc.c_str(), first.c_str(), second.c_str(), widened.c_str(), loc.c_str()));
}

void print_smt(const std::string& text) {
  if (show_smt) put_line(text);
}

void print_smt_query(const std::string& text) {
  if (show_smt) put_line(strprintf("Query:\n%s", text.c_str()));
}

}  // namespace Debug

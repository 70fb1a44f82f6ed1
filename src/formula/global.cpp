/*
 * Keeps the line counter and the last token in one static record, which the functions here read
 * and change through two references.
 */
#include "formula/global.hpp"

#include <cstdio>

#include "support/module_state.hpp"

namespace Global {

namespace {
State the_state;
}  // namespace

State& state() {
  return the_state;
}

const ModuleState::Registration registered{[] { the_state.reset(); }};

// reset() assigns to the record in place, so these references stay bound to live cells.
int& linenum = the_state.linenum;
std::string& last_token = the_state.last_token;

void last(const std::string& text) {
  last_token = text;
}
std::string get_last() {
  return last_token;
}

void reset_linenum() {
  linenum = 1;
}
void incr_linenum() {
  ++linenum;
}
int get_linenum() {
  return linenum;
}

void pln() {
  std::printf("%i\n", linenum);
  std::fflush(stdout);
}

}  // namespace Global

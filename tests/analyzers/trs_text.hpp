#pragma once

// Test helper: a transition system read from problem-file text into fresh
// System tables and put into domain form, with the analysis settings back
// at their defaults; and the value of a location after an analysis, as
// text.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "analyzers/analysis.hpp"
#include "analyzers/pplized_system.hpp"
#include "analyzers/system.hpp"
#include "analyzers/trs_parsr.hpp"
#include "support/reset_state.hpp"

namespace test_text {

// Reads text as the one problem file of a run in the dialect of `a`.
inline void load_system(std::string_view text, Analysis::Analyzer a) {
  vorn_test::reset_all_state();
  Analysis::settings().analyzer = a;
  System::set_dialect(a == Analysis::Analyzer::Serrow ? System::Dialect::SharedLocal
                                                      : System::Dialect::Var);
  Trs_lexer::lexbuf buf(text);
  Trs_parsr::prgram(buf);
  System::fill_up_missing_fields();
  PplizedSystem::pplizeSystem();
}

// The location registered under that name.
inline Locs::location& location_named(const std::string& name) {
  return System::getLocationByName(System::getLocationIDFromName(name));
}

// The invariant the engine found at the location of that name.
template <class Engine>
std::string invariant_at(const Engine& st, const std::string& name) {
  return Cpoly::to_string(System::get_variable_name_list(),
                          st.getInvariantForLoc(location_named(name)));
}

}  // namespace test_text

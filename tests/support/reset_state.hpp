#pragma once

// Puts every module's state record of the program under test back to its
// initial values: the settings, the parser tables, the counters. A test
// that sets a setting or reads a table calls it before (and, when it leaves
// a setting changed, after) itself, and needs to know no cell by name.

#include "support/module_state.hpp"

namespace vorn_test {

inline void reset_all_state() {
  ModuleState::reset_all();
}

}  // namespace vorn_test

#pragma once

// The list of every module's state record, so that all of them can be put
// back to their initial values at once (tests and fuzz targets run many
// inputs in one process).
//
// A module keeps its cells in one record with a reset() and registers it
// once, in the file that defines the record's accessor:
//
//   const ModuleState::Registration registered{[] { state().reset(); }};
//
// A record whose file is not linked into the program holds nothing to reset.

#include <vector>

namespace ModuleState {

using Reset = void (*)();

// Never destroyed, so a registration made during static initialisation in
// any file finds it built.
inline std::vector<Reset>& resets() {
  static std::vector<Reset>& r = *new std::vector<Reset>;
  return r;
}

struct Registration {
  explicit Registration(Reset r) { resets().push_back(r); }
};

// Resets every registered record, in the order of registration.
inline void reset_all() {
  for (Reset r : resets()) r();
}

}  // namespace ModuleState

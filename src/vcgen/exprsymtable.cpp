/*
 * Keeps one system in a function-local static; load_system and the registered hook assign over it
 * in place, so references from system() see the new contents.
 */
#include "vcgen/exprsymtable.hpp"

#include "support/module_state.hpp"

namespace Exprsymtable {

namespace {

struct State {
  System::system loaded = System::make_empty_system();
};

State& state() {
  static State s;
  return s;
}

const ModuleState::Registration registered{[] { state() = State(); }};

System::system& stored() {
  return state().loaded;
}

}  // namespace

void load_system(const System::system& s) {
  stored() = s;
}

const System::system& system() {
  return stored();
}

}  // namespace Exprsymtable

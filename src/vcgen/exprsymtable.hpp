#pragma once

// The program against which the formula and diagram reader looks names up:
// one stored system, the empty system until a program is loaded.

#include "program/system.hpp"

namespace Exprsymtable {

// Stores the system for every later lookup. The tables are shared handles,
// so nothing is copied: later changes to the system's tables are seen.
void load_system(const System::system& s);

// The stored system.
const System::system& system();

}  // namespace Exprsymtable

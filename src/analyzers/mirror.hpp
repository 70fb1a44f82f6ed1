#pragma once

// Which transitions other threads can be seen to take: those that change a
// shared variable.

#include "analyzers/trs.hpp"

namespace Mirror {

// The variables t modifies include a shared variable (System::getGlobals).
bool isInterferingTransition(const Trs::transition& t);

}  // namespace Mirror

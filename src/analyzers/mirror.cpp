/*
 * Looks up a transition's modified variables among the globals until one hits; none modified gives
 * false.
 */
#include "analyzers/mirror.hpp"

#include "analyzers/system.hpp"

namespace Mirror {

bool isInterferingTransition(const Trs::transition& t) {
  const Glbdefs::IntSet& globals = System::getGlobals();
  for (int v : t.modified)
    if (globals.count(v)) return true;
  return false;
}

}  // namespace Mirror

#pragma once

// Locations (control points) of the analyzers' transition system.

#include <optional>
#include <string>
#include <vector>

#include "analyzers/cpoly.hpp"

namespace Locs {

struct location {
  int id = 0;  // from the run-wide location counter
  std::string name;
  Cpoly::cpoly init;                    // FALSE when the problem file gives none
  std::optional<Cpoly::cpoly> inv;      // the location invariant
  std::optional<Cpoly::cpoly> assert_;  // the assertion ("final" in a problem file)
  std::vector<int> incoming;            // transitions whose target this is, newest first
  std::vector<int> outgoing;            // transitions whose source this is, newest first
  bool widen = true;                    // widening flag of the engines; always true
};

// A new location with the next identifier, no linked transition and the
// widening flag set.
location construct(std::string name, Cpoly::cpoly init, std::optional<Cpoly::cpoly> inv,
                   std::optional<Cpoly::cpoly> assert_);
void add_outgoing_transition(location& l, int transition_id);  // to the front
void add_incoming_transition(location& l, int transition_id);  // to the front
std::string to_string(const std::vector<std::string>& names, const location& l);
// Conjoins p into the invariant in place; without an invariant, p becomes it.
void strengthen_invariant(location& l, Cpoly::cpoly p);

// Restarts the location counter at 0 (a fresh run; tests and fuzzing only).
void reset_counter();

}  // namespace Locs

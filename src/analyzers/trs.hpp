#pragma once

// Transitions of the analyzers' transition system.

#include <string>
#include <vector>

#include "analyzers/cpoly.hpp"
#include "analyzers/glbdefs.hpp"

namespace Trs {

struct transition {
  int id = 0;  // from the run-wide transition counter
  std::string name;
  int pre = 0;          // source location
  int post = 0;         // target location
  Cpoly::cpoly guard;   // over n variables
  Cpoly::cpoly update;  // over 2n: the relation as read plus x' - x == 0 per preserved x
  Glbdefs::IntSet preserved;
  std::vector<int> modified;  // primed in the relation as read, ascending
};

// A transition that preserves a variable it also modifies; nothing handles
// it, so it ends the run.
class Preserved_and_modified : public Glbdefs::Error {
 public:
  explicit Preserved_and_modified(const std::string& name)
      : Glbdefs::Error("Trs.Preserved_and_modified(\"" + name + "\")") {}
};

const std::string& get_name(const transition& t);
int get_id(const transition& t);

// Builds the record with the next identifier: modified := the variables
// primed in update; a modified variable that is also preserved prints
// "Error: transition %s preserves and modifies a variable simultaneously \n"
// on standard output and raises Preserved_and_modified (no identifier is
// taken); then x' - x == 0 is conjoined into update for every preserved x.
transition construct_trs(int n, std::string name, int pre, int post, Cpoly::cpoly guard,
                         Cpoly::cpoly update, Glbdefs::IntSet preserved);

std::string to_string(const std::vector<std::string>& names, const transition& t);
bool isGuardOnly(int n, const transition& t);          // every variable preserved
bool isGuardOnlySelfLoop(int n, const transition& t);  // ... and source = target

// Restarts the transition counter at 0 (a fresh run; tests and fuzzing only).
void reset_counter();

}  // namespace Trs

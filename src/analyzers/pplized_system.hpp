#pragma once

// The domain form of the transition system, built once per run after every
// problem file has been read: for each transition its guard (over n
// dimensions) and its update relation (over 2n dimensions) as constraint
// arrays, and the l' = l constraints of the local variables with their
// dimensions in both copies, used by the mirror relations.

#include <memory>
#include <string>
#include <vector>

#include "analyzers/glbdefs.hpp"
#include "analyzers/ppl_utils.hpp"

namespace Trs {
struct transition;
}

namespace PplizedSystem {

// A broken precondition of the domain form: a transition asked for that it
// has no form of. No run reaches it.
class Internal_error : public Glbdefs::Error {
 public:
  explicit Internal_error(const std::string& what)
      : Glbdefs::Error("PplizedSystem.Internal_error(\"" + what + "\")") {}
};

// The update of a transition as assignments x := e / d, over the unprimed
// variables, that give its image when applied one after the other (defined
// with the domains' implementation).
struct assignments;

struct domain_form {
  int id = 0;                         // the transition's identifier
  PplUtils::constraint_array guard;   // over n dimensions
  PplUtils::constraint_array update;  // over 2n dimensions
  bool preserves_all = false;         // every variable is preserved
  // The image form of the update, for the image of a set of states: the
  // primed copy of modified[j] is dimension n + j, the primed copy of a
  // preserved variable is the variable itself, so only the modified
  // variables get a new dimension.
  std::vector<int> modified;         // the variables primed in the relation, ascending
  std::vector<int> havoc;            // neither modified nor preserved: any value after
  PplUtils::constraint_array image;  // over n + modified.size() dimensions
  // The image form as assignments, when each modified variable is given by
  // one equality over the unprimed variables and some order of them reads
  // no variable already assigned; null otherwise.
  std::shared_ptr<const assignments> assigned;
};

// Fills the table from every transition of the system (System's tables) and
// takes the locals' constraints; n is System::num_variables() at this moment.
// A second call rebuilds the table from the tables as they are then.
void pplizeSystem();

// The number of variables the domain form was built for; -1 before
// pplizeSystem.
int num_variables();

// The domain form of t by its identifier; Internal_error when t has none.
const domain_form& getTransition(const Trs::transition& t);

// l' = l for every local variable l (over 2n dimensions).
const PplUtils::constraint_array& getLocalsPreserved();
// The local variables and their primed copies (System's local array with
// primed copies).
const std::vector<int>& getLocalDimensions();

// Empties the table (a fresh run within one process: tests only).
void clear();

}  // namespace PplizedSystem

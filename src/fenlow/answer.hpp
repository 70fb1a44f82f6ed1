#pragma once

#include <string>
#include <vector>

#include "fenlow/projection.hpp"

// The answer fenlow prints: a header line, the marker "ANSWER:" and the
// projected conjunction in parentheses, in the syntax the invariant
// generator reads back:
//
//   Projection of req.in
//   ANSWER:
//   (x >= 0 & x' == x + 1 & 2 * y <= z + 3)
//
// A constraint is written with positive numbers only: the terms with a
// positive coefficient on one side, the others on the other side, every
// side a sum of "c * x", "x" and a constant, "0" for an empty side. The
// left side holds variables; of two such sides the shorter one, and of two
// as long the one with the first variable, primed variables first. "TRUE"
// is the empty conjunction and "FALSE" the unsatisfiable one.
namespace Fenlow {

// Whether the answer reader reads NAME back as this very variable: a name,
// optionally an owner name and "_" before it, optionally "__" and a thread
// name or number after it, optionally "'"; names are a letter followed by
// letters and digits, and none is one of the reader's keywords.
bool is_answer_name(const std::string& name);

// The constraint in the answer syntax, e.g. "x + 3 <= 2 * y".
std::string constraint_to_str(const Int_constraint& c, const std::vector<std::string>& names);

struct Answer {
  std::string conjunction;            // "(...)"
  std::vector<std::string> warnings;  // what the answer leaves out, and why
};

// The conjunction of the projection. A constraint with a number above
// kMaxNumber or with a name the reader cannot read back is left out (the
// answer is then weaker than the projection, never stronger).
Answer answer_of(const Projection& p, const std::vector<std::string>& names);

// Projects the request and writes the answer. A kept variable of the formula
// whose name the reader cannot read back is eliminated as well, so that the
// answer is the strongest one over the variables it can name.
Answer answer_request(Request request);

// The whole standard output for the request FILE.
std::string output_to_str(const std::string& file, const Answer& answer);

}  // namespace Fenlow

/*
 * Answers every request for a statement's branches by throwing VornError, whatever the system or
 * position.
 */
#include "invgen/branches.hpp"

#include "formula/vorn_error.hpp"

namespace Numprog::detail {

std::vector<branch> statement_branches(const System::system& s, int pos) {
  (void)s;
  (void)pos;
  throw VornError("guarded effects of statements are not available");
}

}  // namespace Numprog::detail

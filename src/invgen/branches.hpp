#pragma once

// The guarded effects of the statement at one position, for no particular
// thread and without the memory equation.

#include "formula/expression.hpp"
#include "program/system.hpp"

#include <vector>

namespace Numprog::detail {

struct branch {
  Expression::formula cond;
  Expression::formula effect;
  int pos = 0;
  int next = 0;
};

std::vector<branch> statement_branches(const System::system& s, int pos);

}  // namespace Numprog::detail

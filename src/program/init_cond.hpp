#pragma once

// The initial-value equations of a system's variables: for each declared
// variable with an initial term its equation, with an initial condition the
// condition itself. Callers conjoin the list; its order carries no meaning.

#include "formula/expression.hpp"
#include "program/system.hpp"

#include <string>
#include <vector>

namespace Vcgen {

// Over the globals, with no procedure and each entry's thread parameter.
std::vector<Expression::formula> gen_global_init_cond(const System::system& s);
// Over the parameters and locals of the procedure (only locals carry initial
// values), owned by it and without thread parameter. Raises
// System::Unknown_procedure after its box for an unknown name.
std::vector<Expression::formula> gen_local_init_cond(const System::system& s,
                                                     const std::string& proc);

}  // namespace Vcgen

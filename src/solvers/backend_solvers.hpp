#pragma once

// The registries of solver back ends, one per theory: program positions
// (Yices, Z3, Minisat), linked lists with locks (Yices, Z3) and integers
// (Yices only), each keyed by the back end's identifier, with Yices as the
// default of each. A registry entry is a view of a complete back end: the
// same operations and state, with only the translator of its theory.

#include "solvers/backend_solver.hpp"

#include <optional>
#include <string>
#include <unordered_map>

namespace BackendSolvers {

using registry = std::unordered_map<std::string, backend_solver>;

// The complete back ends.
const backend_solver& Yices();
const backend_solver& Z3();
const backend_solver& Minisat();

const registry& pos_backends();
const registry& tll_backends();
const registry& num_backends();

// The view entered under the identifier, or nothing.
std::optional<backend_solver> lookup(const registry& r, const std::string& identifier);

// A new view of the Yices back end with the translator of the theory.
backend_solver defaultPos();
backend_solver defaultTll();
backend_solver defaultNum();

// Sets up the back ends (Minisat, Yices, Z3) and the registries; every
// function above does it on first use.
void set_up();

}  // namespace BackendSolvers

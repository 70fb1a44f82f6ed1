#pragma once

// Inside of the abstract domains: the representations behind the opaque
// handles of ppl_utils.hpp and ppl_abstract_domain.hpp, and the conversions
// between the analyzers' expressions and the library's constraints. Only the
// domains' own translation units include it (the library header is slow to
// compile).

#include <ppl.hh>

#include <cstddef>
#include <memory>
#include <variant>

#include "analyzers/cpoly.hpp"
#include "analyzers/linexp.hpp"
#include "analyzers/ppl_abstract_domain.hpp"
#include "analyzers/ppl_utils.hpp"

namespace PPL = Parma_Polyhedra_Library;

using Octagon = PPL::Octagonal_Shape<mpq_class>;

struct PplUtils::constraint_array::rep {
  int num_variables = 0;
  bool is_false = false;
  std::size_t count = 0;
  PPL::dimension_type space_dim = 0;  // the highest dimension used, plus one
  PPL::Constraint_System intervals;   // constraints with at most one variable
  PPL::Constraint_System others;      // the rest
  bool others_octagonal = true;       // every one of the rest is octagonal
};

struct PplAbstractDomain::value::rep {
  PplAbstractDomain::Kind kind;
  std::variant<PPL::C_Polyhedron, PPL::Rational_Box, Octagon> v;
  // A box relation's target box (its primed dimensions), made the first
  // time a value is put through it.
  mutable std::unique_ptr<const value> box_target;
};

namespace PplUtils {

// -e (negate) or e as a library expression, scaled by the lcm of the
// denominators of its coefficients so that every coefficient is an integer.
PPL::Linear_Expression to_linear_expression(const Linexp::linexp& e, bool negate);

// The expression of a library constraint (its variable coefficients and its
// inhomogeneous term), as an analyzers' expression.
Linexp::linexp of_linear_expression(const PPL::Constraint& c);

// The analyzers' constraint of a library constraint: EqZero e for e = 0,
// LeqZero of -e for e >= 0 (and e > 0). Equalities get a positive
// coefficient on their highest variable.
Cpoly::lin_constraint of_ppl_constraint(const PPL::Constraint& c);

// The constraints of cs as a conjunction over n variables, listed equalities
// first, then ascending by variables (see PplAbstractDomain::AD::concrete).
Cpoly::cpoly of_ppl_constraints(int n, const PPL::Constraint_System& cs);

}  // namespace PplUtils

#pragma once

// Inside of the abstract domains: the representations behind the opaque
// handles of ppl_utils.hpp and ppl_abstract_domain.hpp, and the conversions
// between the analyzers' expressions and the library's constraints. Only the
// domains' own translation units include it (the library header is slow to
// compile).

#include <ppl.hh>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "analyzers/cpoly.hpp"
#include "analyzers/linexp.hpp"
#include "analyzers/ppl_abstract_domain.hpp"
#include "analyzers/ppl_utils.hpp"
#include "analyzers/pplized_system.hpp"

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

struct PplizedSystem::assignments {
  struct one {
    PPL::Variable var;  // var := expr / den, den > 0
    PPL::Linear_Expression expr;
    PPL::Coefficient den;
  };
  std::vector<one> in_order;
};

// A closed, non-empty octagon's bounds as machine integers: entry (i, j) of
// the dense matrix of rows = 2 * dimensions rows is the bound of
// v_j - v_i (v_2k = x_k, v_2k+1 = -x_k) times scale, or kInfinity for none.
// Made once for the octagons that mirror images read again and again.
struct scaled_octagon {
  bool fits = false;  // the bounds fit; the rest is meaningless otherwise
  mpz_class scale;    // twice the lcm of the bounds' denominators
  std::size_t rows = 0;
  std::vector<std::int64_t> d;
  std::int64_t largest = 0;  // the largest magnitude of a finite bound
};

// An octagon mirror relation (AD::buildMirrorTrs) in the image form of its
// transition: part is over the n variables and then the primed copies of the
// transition's modified variables (dimension n + j for modified[j]), with
// every local variable and the primed copy of every modified local
// unconstrained; the relation is part with l' = l for every local l, x' = x
// for every preserved global x and any value for the havoc globals. Its
// images, inclusions and emptiness need only part, closed over n + k
// dimensions, where the relation itself would need closures over 2n.
struct octagon_mirror {
  int transition = 0;  // the domain form's identifier
  Octagon part;
  // The dimension map that ends an image: n + j becomes modified[j] when it
  // is a global, else (a local keeps its value) it goes, as does the old
  // dimension of each modified global.
  std::vector<PPL::dimension_type> to_image;
  PPL::Variables_Set havoc_globals;
  // part's bounds as integers, made by its first image.
  mutable std::unique_ptr<const scaled_octagon> part_scaled;
  // What the relation over 2n dimensions is made from when an operation
  // needs it: the source value and the transition's guard and update.
  PplAbstractDomain::value source;
  PplUtils::constraint_array guard, update;
};

struct PplAbstractDomain::value::rep {
  PplAbstractDomain::Kind kind;
  // The library's value; for an octagon mirror relation made only when an
  // operation other than an image, an inclusion or an emptiness test needs
  // it (see pending).
  mutable std::variant<PPL::C_Polyhedron, PPL::Rational_Box, Octagon> v;
  std::unique_ptr<const octagon_mirror> mirror;
  mutable bool pending = false;  // v is still to be made from mirror
  // A box relation's target box (its primed dimensions), made the first
  // time a value is put through it.
  mutable std::unique_ptr<const value> box_target;
  // A non-empty box's intervals, one per dimension, copied out the first
  // time a mirror image or a hull asks for them: the library's
  // get_interval and contains test the whole box for emptiness on every
  // call, which made most of the cost of a box's mirror image.
  mutable std::unique_ptr<const std::vector<PPL::Rational_Box::interval_type>> box_intervals;
  // A non-empty octagon's bounds as integers, made by its first mirror
  // image: every mirror image of a location reads the same value.
  mutable std::unique_ptr<const scaled_octagon> octagon_scaled;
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

// The minimised constraints cs of a non-empty polyhedron over n dimensions in
// a form that depends only on the polyhedron, not on the operations that
// built it (the library's minimised form of a polyhedron that is not
// full-dimensional does): its equalities in reduced echelon form, each
// solved for its lowest variable, which no other constraint then has, listed
// by that variable; and its inequalities, in the order of cs, each with
// those variables eliminated. Every constraint has coprime integer
// coefficients, its constant included (an inequality is scaled by a
// positive factor only). Equalities that the others imply and inequalities
// that the equalities make trivial are dropped.
PPL::Constraint_System canonical_constraints(PPL::dimension_type n,
                                             const PPL::Constraint_System& cs);

// The constraints of cs as a conjunction over n variables, listed equalities
// first, then ascending by variables (see PplAbstractDomain::AD::concrete).
Cpoly::cpoly of_ppl_constraints(int n, const PPL::Constraint_System& cs);

}  // namespace PplUtils

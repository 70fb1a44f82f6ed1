#pragma once

// The numerical abstract domains of the analyzers, over the Parma Polyhedra
// Library: one component AD with four process-wide instances (polyhedra,
// intervals, octagons, linear equalities), its abstract values and every
// operation the fixpoint engines use, the image of a value through a
// transition included.
//
// A value is an immutable handle to one domain element; copies share it,
// and no operation changes its arguments: every result is a new value.
// A value over n dimensions (dimension i is variable i) describes a set of
// states; a relation is a value over 2n dimensions (dimension n + i is the
// primed copy of variable i).
//
// Every operation but domain_init needs domain_init to have run on the
// instance; a value of another instance, or of another dimension where the
// operation needs n, is an internal error as well.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analyzers/cpoly.hpp"
#include "analyzers/glbdefs.hpp"
#include "analyzers/ppl_utils.hpp"

namespace Trs {
struct transition;
}

namespace PplAbstractDomain {

// A broken precondition of the domain operations (an operation before
// domain_init, a value of another instance or dimension, transfer). No run
// reaches it.
class Internal_error : public Glbdefs::Error {
 public:
  explicit Internal_error(const std::string& what)
      : Glbdefs::Error("PplAbstractDomain.Internal_error(\"" + what + "\")") {}
};

enum class Kind {
  Polyhedra,   // closed convex polyhedra (no strict inequalities)
  Intervals,   // boxes of rational intervals
  Octagons,    // +-x +-y <= c over the rationals
  Equalities,  // affine hulls: conjunctions of linear equalities
};

class value {
 public:
  struct rep;  // defined with the domains' implementation

  // Whether a value is known to be bottom, as far as its handle tells.
  enum class emptiness : unsigned char { unknown, empty, nonempty };

  // A handle to no value: only assigned over or tested with valid().
  value() = default;
  // The handle of r, which has that many dimensions and is of that kind.
  value(std::shared_ptr<const rep> r, Kind k, int dimension, emptiness e)
      : rep_(std::move(r)), dim_(dimension), kind_(k), empty_(e) {}

  bool valid() const { return rep_ != nullptr; }
  // The number of dimensions (n, or 2n for a relation).
  int dimension() const { return dim_; }
  Kind kind() const { return kind_; }
  // What the handle knows about the value being bottom: the checks that
  // every operation makes, and the emptiness tests of the engines, then
  // need not reach the value itself, which is seldom in the cache.
  emptiness known_emptiness() const { return empty_; }

  const rep& get() const { return *rep_; }

 private:
  std::shared_ptr<const rep> rep_;
  int dim_ = 0;
  Kind kind_ = Kind::Polyhedra;
  emptiness empty_ = emptiness::unknown;
};

class AD {
 public:
  using value = PplAbstractDomain::value;
  using relation = PplAbstractDomain::value;  // a value over 2n dimensions

  explicit AD(Kind k) : kind_(k) {}
  AD(const AD&) = delete;
  AD& operator=(const AD&) = delete;

  Kind kind() const { return kind_; }
  // The dimension count remembered by domain_init; -1 before.
  int num_dimensions() const { return n_; }

  // Remembers n; every engine start calls it.
  void domain_init(int n);
  // Forgets domain_init, as a new instance is: the four instances are reset
  // with the other modules' records.
  void reset();

  // Top over n dimensions met with c's constraints (bottom for FALSE).
  value abstract(const Cpoly::cpoly& c) const;
  value abstract(const PplUtils::constraint_array& c) const;
  // The constraints of a, over a's dimensions: the empty conjunction for
  // bottom, else the minimised constraints with integer coefficients, listed
  // equalities first, then by variables (ascending identifiers).
  Cpoly::cpoly concrete(const value& a) const;
  // The number of constraints of a's minimised constraint form.
  int size(const value& a) const;

  value bot() const;  // over n dimensions
  value top() const;  // over n dimensions
  value join(const value& a, const value& b) const;
  // a joined with every value of bs, folded from the left: the value that
  // join gives one step at a time, built in place with a single copy.
  value join_all(const value& a, const std::vector<const value*>& bs) const;
  // The widening of old and the join of old and nw, so old and nw are both
  // included in the result (the domain's widening needs its first argument
  // included in the second): standard widening for polyhedra, bounds that
  // moved go to infinity for intervals, octagon widening for octagons, the
  // join for equalities (their chains are finite).
  value widen(const value& old, const value& nw) const;
  // nw, unchanged.
  value narrow(const value& old, const value& nw) const;
  // a with the dimensions dims unconstrained (no projection).
  value forget(const std::vector<int>& dims, const value& a) const;
  // a met with c's constraints, over a's dimensions.
  value intersect(const Cpoly::cpoly& c, const value& a) const;
  value intersect(const PplUtils::constraint_array& c, const value& a) const;
  // No analysis transfers one value through another: this always raises
  // Internal_error.
  [[noreturn]] value transfer(const value& a, const value& b) const;
  // The image of a through t: a met with t's guard, then (unless t preserves
  // every variable) with t's update relation in the primed dimensions, which
  // then replace the unprimed ones. Bottom when the guard lets nothing through.
  value transferUpdate(const Trs::transition& t, const value& a) const;
  // The image of the meet of g and a through t's update alone; bottom when
  // that meet is bottom.
  value transferMirrorUpdate(const Trs::transition& t, const value& a, const value& g) const;
  // The image of a through the relation r over 2n dimensions.
  value transferMirrorUpdateNew(const relation& r, const value& a) const;
  // The relation of t taken from the states a by another thread, seen by the
  // thread under analysis: a met with t's guard and update, every local
  // variable forgotten in both copies, then l' = l for every local l.
  relation buildMirrorTrs(const value& a, const Trs::transition& t) const;

  bool leq(const value& a, const value& b) const;  // a included in b
  bool eq(const value& a, const value& b) const;
  bool is_empty(const value& a) const;  // a is bottom

 private:
  // The argument checks run on every operation, so their passing path is
  // inline; the failures are reported out of line.
  void check_init() const {
    if (n_ < 0) fail_init();
  }
  void check(const value& a, int dim) const {
    if (n_ < 0 || !a.valid() || a.kind() != kind_ || (dim >= 0 && a.dimension() != dim))
      fail_check(a, dim);
  }
  [[noreturn]] void fail_init() const;
  [[noreturn]] void fail_check(const value& a, int dim) const;

  Kind kind_;
  int n_ = -1;
  value bot_;  // over n_ dimensions: every bottom result shares it
};

// The four instances of the run.
AD& polyhedra();
AD& intervals();
AD& octagons();
AD& equalities();

}  // namespace PplAbstractDomain

#include "analyzers/ppl_abstract_domain.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "analyzers/constraint_text.hpp"
#include "analyzers/pplized_system.hpp"
#include "analyzers/system.hpp"
#include "analyzers/system_builders.hpp"
#include "support/reset_state.hpp"

namespace {

using PplAbstractDomain::AD;
using PplAbstractDomain::Internal_error;
using PplAbstractDomain::Kind;
using PplAbstractDomain::value;

const std::vector<std::string> dom_names = {"x", "y"};

constexpr std::array<Kind, 4> kAll = {Kind::Polyhedra, Kind::Intervals, Kind::Octagons,
                                      Kind::Equalities};

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Polyhedra:
      return "polyhedra";
    case Kind::Intervals:
      return "intervals";
    case Kind::Octagons:
      return "octagons";
    case Kind::Equalities:
      break;
  }
  return "equalities";
}

// One expected text per domain, in the order of kAll.
struct per_domain {
  std::string poly, box, oct, eq;
  const std::string& of(Kind k) const {
    switch (k) {
      case Kind::Polyhedra:
        return poly;
      case Kind::Intervals:
        return box;
      case Kind::Octagons:
        return oct;
      case Kind::Equalities:
        break;
    }
    return eq;
  }
};

// A domain over the variables x, y (n = 2) and a second one of the same kind
// over 2n dimensions for relations.
struct fixture {
  AD d, rel;
  explicit fixture(Kind k) : d(k), rel(k) {
    d.domain_init(2);
    rel.domain_init(4);
  }
  value of(const std::string& text) const {
    return d.abstract(test_text::conj(dom_names, 2, text));
  }
  value relation(const std::string& text) const {
    return rel.abstract(test_text::conj(dom_names, 4, text));
  }
  std::string text(const value& a) const { return Cpoly::to_string(dom_names, d.concrete(a)); }
  std::string rel_text(const value& a) const {
    return Cpoly::to_string(dom_names, rel.concrete(a));
  }
};

TEST(PplAbstractDomain, Instances) {
  EXPECT_EQ(PplAbstractDomain::polyhedra().kind(), Kind::Polyhedra);
  EXPECT_EQ(PplAbstractDomain::intervals().kind(), Kind::Intervals);
  EXPECT_EQ(PplAbstractDomain::octagons().kind(), Kind::Octagons);
  EXPECT_EQ(PplAbstractDomain::equalities().kind(), Kind::Equalities);
  EXPECT_EQ(&PplAbstractDomain::polyhedra(), &PplAbstractDomain::polyhedra());
}

TEST(PplAbstractDomain, TopBottomEmpty) {
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    const value top = f.d.top(), bot = f.d.bot();
    EXPECT_EQ(f.text(top), "TRUE");
    EXPECT_EQ(f.text(bot), "FALSE");
    EXPECT_FALSE(f.d.is_empty(top));
    EXPECT_TRUE(f.d.is_empty(bot));
    EXPECT_EQ(top.dimension(), 2);
    EXPECT_TRUE(f.d.is_empty(f.of("false")));
    EXPECT_TRUE(f.d.eq(f.of("true"), top));
    // A contradiction that only the domain finds.
    EXPECT_TRUE(f.d.is_empty(f.of("x <= 0 & x >= 1")));
    EXPECT_TRUE(f.d.concrete(bot).empty);
    EXPECT_EQ(f.d.concrete(bot).num_variables, 2);
  }
}

struct round_trip {
  std::string input;
  per_domain out;
};

TEST(PplAbstractDomain, AbstractConcreteRoundTrips) {
  const std::vector<round_trip> cases = {
      // 1 <= x <= 10
      {"1 - x <= 0 & x - 10 <= 0",
       {" -10 + 1 * x <= 0 &  1 -1 * x <= 0", " -10 + 1 * x <= 0 &  1 -1 * x <= 0",
        " -10 + 1 * x <= 0 &  1 -1 * x <= 0", "TRUE"}},
      {"y - x == 0", {" -1 * x + 1 * y== 0", "TRUE", " -1 * x + 1 * y== 0", " -1 * x + 1 * y== 0"}},
      {"x == 3 & y >= x",
       {" -3 + 1 * x== 0 &  3 -1 * y <= 0", " -3 + 1 * x== 0 &  3 -1 * y <= 0",
        " -3 + 1 * x== 0 &  3 -1 * y <= 0", " -3 + 1 * x== 0"}},
      // A redundant constraint disappears; x <= 0 & x >= 0 becomes an equality.
      {"x <= 0 & x >= 0 & y <= x + 3 & y <= 7",
       {" 1 * x== 0 &  -3 + 1 * y <= 0", " 1 * x== 0 &  -3 + 1 * y <= 0",
        " 1 * x== 0 &  -3 + 1 * y <= 0", " 1 * x== 0"}},
      // Scaled constraints come back with their smallest integer coefficients.
      {"2 * x <= 6 & 3 * x + 3 * y == 3",
       {" -1 + 1 * x + 1 * y== 0 &  -2 -1 * y <= 0", " -3 + 1 * x <= 0 &  -2 -1 * y <= 0",
        " -1 + 1 * x + 1 * y== 0 &  -3 + 1 * x <= 0", " -1 + 1 * x + 1 * y== 0"}},
  };
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    for (const round_trip& c : cases) {
      SCOPED_TRACE(c.input);
      EXPECT_EQ(f.text(f.of(c.input)), c.out.of(k));
    }
  }
}

TEST(PplAbstractDomain, RelationRoundTrip) {
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    // A preserved variable x of a transition over x, y.
    EXPECT_EQ(f.rel_text(f.relation("xp - x == 0")),
              k == Kind::Intervals ? "TRUE" : " -1 * x + 1 * x_PRIME== 0");
  }
}

TEST(PplAbstractDomain, RationalCoefficients) {
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    // x <= 1/2 & x - y/3 == 0
    Cpoly::cpoly c = Cpoly::universal_poly(2);
    Cpoly::add_constraint(
        c, Cpoly::leq(Linexp::expr_of(Coeff::one, 0), Linexp::const_expr(Coeff::coeff(1, 2))));
    Cpoly::add_constraint(
        c, Cpoly::eq(Linexp::expr_of(Coeff::one, 0), Linexp::expr_of(Coeff::coeff(1, 3), 1)));
    const per_domain out = {" -3 * x + 1 * y== 0 &  -3 + 2 * y <= 0",
                            " -1 + 2 * x <= 0 &  -3 + 2 * y <= 0",
                            " -1 + 2 * x <= 0 &  -1 -1 * x + 1 * y <= 0", " -3 * x + 1 * y== 0"};
    EXPECT_EQ(f.text(f.d.abstract(c)), out.of(k));
  }
}

TEST(PplAbstractDomain, Join) {
  struct join_case {
    std::string a, b;
    per_domain out;
  };
  const std::vector<join_case> cases = {
      {"x == 0 & y == 0",
       "x == 2 & y == 2",
       {" -1 * x + 1 * y== 0 &  -2 + 1 * y <= 0 &  -1 * y <= 0",
        " -2 + 1 * x <= 0 &  -1 * x <= 0 &  -2 + 1 * y <= 0 &  -1 * y <= 0",
        " -1 * x + 1 * y== 0 &  -2 + 1 * x <= 0 &  -1 * x <= 0", " -1 * x + 1 * y== 0"}},
      {"x >= 0 & x <= 1",
       "false",
       {" -1 + 1 * x <= 0 &  -1 * x <= 0", " -1 + 1 * x <= 0 &  -1 * x <= 0",
        " -1 + 1 * x <= 0 &  -1 * x <= 0", "TRUE"}},
      {"false",
       "x == 1",
       {" -1 + 1 * x== 0", " -1 + 1 * x== 0", " -1 + 1 * x== 0", " -1 + 1 * x== 0"}},
      {"x == 1 & y == 0",
       "x == 0 & y == 1",
       {" -1 + 1 * x + 1 * y== 0 &  -1 + 1 * y <= 0 &  -1 * y <= 0",
        " -1 + 1 * x <= 0 &  -1 * x <= 0 &  -1 + 1 * y <= 0 &  -1 * y <= 0",
        " -1 + 1 * x + 1 * y== 0 &  -1 + 1 * x <= 0 &  -1 * x <= 0", " -1 + 1 * x + 1 * y== 0"}},
  };
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    for (const join_case& c : cases) {
      SCOPED_TRACE(c.a + " | " + c.b);
      const value a = f.of(c.a), b = f.of(c.b);
      const value j = f.d.join(a, b);
      EXPECT_EQ(f.text(j), c.out.of(k));
      EXPECT_TRUE(f.d.leq(a, j));
      EXPECT_TRUE(f.d.leq(b, j));
      EXPECT_TRUE(f.d.eq(j, f.d.join(b, a)));
      // The arguments are unchanged.
      EXPECT_TRUE(f.d.eq(a, f.of(c.a)));
    }
  }
}

// The join of two values of which one holds the other is the larger one,
// whichever comes first.
TEST(PplAbstractDomain, JoinOfNestedValues) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x >= 0 & x <= 3 & y == 0", "x == 1 & y == 0"},
      {"x + y <= 4 & x >= 0 & y >= 0", "x == 1 & y == 1"},
      {"x >= 0", "x >= 0"},
  };
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    for (const auto& [big, small] : cases) {
      SCOPED_TRACE(big + " | " + small);
      const value b = f.of(big), s = f.of(small);
      EXPECT_EQ(f.text(f.d.join(b, s)), f.text(b));
      EXPECT_EQ(f.text(f.d.join(s, b)), f.text(b));
      EXPECT_EQ(f.text(f.d.join_all(s, {&b, &s})), f.text(b));
    }
  }
}

// The in-place fold gives the text of joining one step at a time, with
// bottom operands anywhere, and leaves every operand as it was.
TEST(PplAbstractDomain, JoinAllIsTheFoldOfJoin) {
  const std::vector<std::vector<std::string>> cases = {
      {"x == 0 & y == 0", "x == 2 & y == 1", "x == 1 & y == 3", "x + y <= 7 & x >= 3 & y >= 0"},
      {"false", "false", "x == 1 & y <= 2", "false", "x == 3 & y >= 0"},
      {"x >= 0 & x <= 1"},
      {"false", "false"},
      {"x - y == 1 & x <= 4", "false", "x - y == 1 & x >= 9", "x == y & y == 5"},
      // Operands that the running result holds, one that holds it, then
      // one that does neither.
      {"x == 1 & y == 1", "x == 1 & y == 1", "x >= 0 & x <= 2 & y == 1", "x == 2 & y == 1",
       "x == 5 & y == 0", "x == 1 & y == 1"},
  };
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    for (const std::vector<std::string>& c : cases) {
      SCOPED_TRACE(c.front() + " ... " + c.back());
      std::vector<value> vs;
      for (const std::string& t : c) vs.push_back(f.of(t));
      std::vector<const value*> rest;
      for (size_t i = 1; i < vs.size(); ++i) rest.push_back(&vs[i]);
      value folded = vs[0];
      for (const value* v : rest) folded = f.d.join(folded, *v);
      const value all = f.d.join_all(vs[0], rest);
      EXPECT_EQ(f.text(all), f.text(folded));
      EXPECT_TRUE(f.d.eq(all, folded));
      for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(f.text(vs[i]), f.text(f.of(c[i])));
    }
  }
}

TEST(PplAbstractDomain, Intersect) {
  struct meet_case {
    std::string start, with;
    per_domain out;
  };
  const std::vector<meet_case> cases = {
      // An interval constraint.
      {"x >= 0",
       "x <= 3",
       {" -3 + 1 * x <= 0 &  -1 * x <= 0", " -3 + 1 * x <= 0 &  -1 * x <= 0",
        " -3 + 1 * x <= 0 &  -1 * x <= 0", "TRUE"}},
      // An octagonal constraint: intervals propagate it into a bound on y.
      {"x >= 0 & x <= 5",
       "x - y <= 1",
       {" -5 + 1 * x <= 0 &  -1 * x <= 0 &  -1 + 1 * x -1 * y <= 0",
        " -5 + 1 * x <= 0 &  -1 * x <= 0 &  -1 -1 * y <= 0",
        " -5 + 1 * x <= 0 &  -1 * x <= 0 &  -1 + 1 * x -1 * y <= 0", "TRUE"}},
      // A general constraint: octagons keep its tightest octagonal consequences.
      {"x >= 0 & y >= 0",
       "x + 2 * y <= 4",
       {" -1 * x <= 0 &  -4 + 1 * x + 2 * y <= 0 &  -1 * y <= 0",
        " -4 + 1 * x <= 0 &  -1 * x <= 0 &  -2 + 1 * y <= 0 &  -1 * y <= 0",
        " -1 * x <= 0 &  -4 + 1 * x + 1 * y <= 0 &  -2 + 1 * y <= 0 &  -1 * y <= 0", "TRUE"}},
      // Two inequalities that pin a variable make an equation; intervals
      // lost the relation to y when the start value was taken.
      {"y == x + 1",
       "x <= 2 & x >= 2",
       {" -2 + 1 * x== 0 &  -3 + 1 * y== 0", " -2 + 1 * x== 0", " -2 + 1 * x== 0 &  -3 + 1 * y== 0",
        " -2 + 1 * x== 0 &  -3 + 1 * y== 0"}},
      {"x >= 0", "false", {"FALSE", "FALSE", "FALSE", "FALSE"}},
      // Intervals cannot see the contradiction; their propagation stops after
      // a bounded number of rounds, with sound bounds.
      {"x >= 0",
       "x + y <= 1 & x + y >= 2",
       {"FALSE", " 7 -1 * x <= 0 &  6 + 1 * y <= 0", "FALSE", "FALSE"}},
  };
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    for (const meet_case& c : cases) {
      SCOPED_TRACE(c.start + " & " + c.with);
      const value a = f.of(c.start);
      const value m = f.d.intersect(test_text::conj(dom_names, 2, c.with), a);
      EXPECT_EQ(f.text(m), c.out.of(k));
      EXPECT_TRUE(f.d.leq(m, a));
      // The prepared form gives the same value.
      EXPECT_TRUE(f.d.eq(
          m,
          f.d.intersect(PplUtils::to_constraint_system(test_text::conj(dom_names, 2, c.with)), a)));
    }
  }
}

// x' = x + y over 2n dimensions: octagons keep the relations between x' and
// x, y that it implies; intervals bound x' without throwing.
TEST(PplAbstractDomain, RelationMeetKeepsOctagonalConsequences) {
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    const value start = f.relation("x >= 0 & x <= 1 & y >= 0 & y <= 1");
    const value m = f.rel.intersect(test_text::conj(dom_names, 4, "xp == x + y"), start);
    const per_domain out = {
        " -1 * x -1 * y + 1 * x_PRIME== 0 &  -1 + 1 * y <= 0 &  -1 * y <= 0 &  1 * y -1 * "
        "x_PRIME <= 0 &  -1 -1 * y + 1 * x_PRIME <= 0",
        " -1 + 1 * x <= 0 &  -1 * x <= 0 &  -1 + 1 * y <= 0 &  -1 * y <= 0 &  -2 + 1 * x_PRIME "
        "<= 0 &  -1 * x_PRIME <= 0",
        " -1 + 1 * x <= 0 &  -1 * x <= 0 &  1 * x -1 * x_PRIME <= 0 &  -1 -1 * x + 1 * x_PRIME "
        "<= 0 &  -1 + 1 * y <= 0 &  -1 * y <= 0 &  1 * y -1 * x_PRIME <= 0 &  -1 -1 * y + 1 * "
        "x_PRIME <= 0",
        " -1 * x -1 * y + 1 * x_PRIME== 0"};
    EXPECT_EQ(f.rel_text(m), out.of(k));
    if (k == Kind::Octagons) {
      // x' <= 2 is implied, x' - x <= 1 is kept.
      EXPECT_TRUE(f.rel.leq(m, f.relation("xp <= 2 & xp - x <= 1 & xp >= y")));
      EXPECT_FALSE(f.rel.leq(m, f.relation("xp <= 1")));
    }
  }
}

// A closed octagon met with octagonal constraints closes again one
// constraint at a time; the result must be the octagon that the library's
// linear programming finds for the same meet, which a redundant constraint
// that is not octagonal sends through a polyhedron.
TEST(PplAbstractDomain, OctagonMeetsAsTheTightestOctagon) {
  const std::vector<std::string> names = {"x", "y", "z", "w"};
  AD d(Kind::Octagons);
  d.domain_init(4);
  auto of = [&](const std::string& t) { return test_text::conj(names, 4, t); };
  auto text = [&](const value& v) { return Cpoly::to_string(names, d.concrete(v)); };
  // Closed, as joins leave them.
  const value start = d.join(d.abstract(of("x >= 0 & y <= 5 & z - w <= 1")),
                             d.abstract(of("x >= 1 & y <= 3 & z - w <= 2")));
  const std::vector<std::string> meets = {
      "x - y <= 1", "y + z <= 2", "z - w == 4", "w <= 0 & x + w >= -3", "x == 2", "y - z >= 7",
  };
  value step = start;
  std::string conj;
  for (const std::string& m : meets) {
    SCOPED_TRACE(m);
    step = d.intersect(of(m), step);
    conj += (conj.empty() ? "" : " & ") + m;
    const value lp = d.intersect(of(conj + " & 2 * x - y >= -5"), start);
    EXPECT_EQ(d.is_empty(step), d.is_empty(lp));
    EXPECT_EQ(text(step), text(lp));
    EXPECT_TRUE(d.eq(step, lp));
  }
  // The last meet contradicts the others through a chain of them.
  EXPECT_TRUE(d.is_empty(step));
}

TEST(PplAbstractDomain, WideningOfIncomparableValuesIncludesBoth) {
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    const value old = f.of("x >= 0 & x <= 1 & y == 0");
    const value nw = f.of("x >= 2 & x <= 3 & y == 0");
    const value w = f.d.widen(old, nw);
    EXPECT_TRUE(f.d.leq(old, w));
    EXPECT_TRUE(f.d.leq(nw, w));
    const per_domain out = {" 1 * y== 0 &  -1 * x <= 0", " 1 * y== 0 &  -1 * x <= 0",
                            " 1 * y== 0 &  -1 * x <= 0", " 1 * y== 0"};
    EXPECT_EQ(f.text(w), out.of(k));
    // Widening from bottom gives the new value.
    EXPECT_TRUE(f.d.eq(f.d.widen(f.d.bot(), nw), nw));
  }
}

TEST(PplAbstractDomain, NarrowReturnsTheNewValue) {
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    const value nw = f.of("x >= 0 & x <= 10");
    EXPECT_TRUE(f.d.eq(f.d.narrow(f.of("x >= 0"), nw), nw));
    EXPECT_TRUE(f.d.eq(f.d.narrow(f.d.bot(), nw), nw));
    EXPECT_TRUE(f.d.is_empty(f.d.narrow(f.d.top(), f.d.bot())));
  }
}

TEST(PplAbstractDomain, Forget) {
  struct forget_case {
    std::string start;
    std::vector<int> dims;
    per_domain out;
  };
  const std::vector<forget_case> cases = {
      {"x == 1 & y == 2",
       {0},
       {" -2 + 1 * y== 0", " -2 + 1 * y== 0", " -2 + 1 * y== 0", " -2 + 1 * y== 0"}},
      // The bound on y that x carried survives the forgetting of x.
      {"y == x & x <= 3",
       {0},
       {" -3 + 1 * y <= 0", " -3 + 1 * y <= 0", " -3 + 1 * y <= 0", "TRUE"}},
      {"y == x & x <= 3",
       {},
       {" -1 * x + 1 * y== 0 &  -3 + 1 * y <= 0", " -3 + 1 * x <= 0 &  -3 + 1 * y <= 0",
        " -1 * x + 1 * y== 0 &  -3 + 1 * x <= 0", " -1 * x + 1 * y== 0"}},
      {"x == 1 & y == 2", {0, 1}, {"TRUE", "TRUE", "TRUE", "TRUE"}},
      {"false", {1}, {"FALSE", "FALSE", "FALSE", "FALSE"}},
  };
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    for (const forget_case& c : cases) {
      SCOPED_TRACE(c.start);
      EXPECT_EQ(f.text(f.d.forget(c.dims, f.of(c.start))), c.out.of(k));
    }
    EXPECT_THROW(f.d.forget({2}, f.d.top()), Internal_error);
  }
}

TEST(PplAbstractDomain, LeqAndEq) {
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    const value small = f.of("x >= 0 & x <= 1"), big = f.of("x >= 0 & x <= 2");
    EXPECT_TRUE(f.d.leq(f.d.bot(), small));
    EXPECT_TRUE(f.d.leq(small, f.d.top()));
    EXPECT_FALSE(f.d.leq(f.d.top(), f.of("x == 1")));
    EXPECT_TRUE(f.d.leq(small, small));
    EXPECT_TRUE(f.d.eq(f.d.bot(), f.of("x <= 0 & x >= 1")));
    // Written differently, the same states.
    EXPECT_TRUE(f.d.eq(f.of("x <= 1 & 2 * x <= 2"), f.of("x <= 1")));
    if (k == Kind::Equalities) {
      // Inequalities alone leave the affine hull of the plane.
      EXPECT_TRUE(f.d.eq(small, big));
    } else {
      EXPECT_TRUE(f.d.leq(small, big));
      EXPECT_FALSE(f.d.leq(big, small));
      EXPECT_FALSE(f.d.eq(small, big));
    }
  }
}

TEST(PplAbstractDomain, SizeCountsMinimisedConstraints) {
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    EXPECT_EQ(f.d.size(f.d.top()), 0);
    EXPECT_EQ(f.d.size(f.of("x == 1 & y == 2 & x + y == 3")), 2);
  }
}

// A polyhedron that is not full-dimensional prints one text, however it was
// built: its equalities solved for their lowest variables, its inequalities
// over the others.
TEST(PplAbstractDomain, PrintedPolyhedronDoesNotDependOnTheOrderOfOperations) {
  const fixture f(Kind::Polyhedra);
  // The triangle x, y >= 0, x + y <= 1 of the plane xp = x + 1, yp = y + x.
  const value triangle =
      f.rel.abstract(test_text::conj(dom_names, 4, "x >= 0 & y >= 0 & x + y <= 1"));
  const value p00 = f.relation("x == 0 & y == 0 & xp == 1 & yp == 0");
  const value p10 = f.relation("x == 1 & y == 0 & xp == 2 & yp == 1");
  const value p01 = f.relation("x == 0 & y == 1 & xp == 1 & yp == 1");
  const std::vector<value> built = {
      f.rel.intersect(test_text::conj(dom_names, 4, "xp == x + 1 & yp == y + x"), triangle),
      f.rel.intersect(test_text::conj(dom_names, 4, "yp - xp == y - 1"),
                      f.rel.intersect(test_text::conj(dom_names, 4, "xp == x + 1"), triangle)),
      f.rel.intersect(
          test_text::conj(dom_names, 4, "xp == x + 1 & yp + xp == y + 2 * x + 1 & xp >= 1"),
          f.relation("yp <= 1 & yp - xp >= -1")),
      f.rel.join(f.rel.join(p00, p10), p01),
      f.rel.join(p01, f.rel.join(p10, p00)),
      f.rel.join_all(p10, {&p01, &p00}),
  };
  for (const value& v : built)
    EXPECT_EQ(f.rel_text(v),
              " -1 -1 * x + 1 * x_PRIME== 0 &  1 -1 * y -1 * x_PRIME + 1 * y_PRIME== 0 &  1 -1 * "
              "x_PRIME <= 0 &  -1 + 1 * x_PRIME -1 * y_PRIME <= 0 &  -1 + 1 * y_PRIME <= 0");
}

TEST(PplAbstractDomain, MirrorImage) {
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    // x' = x + y, y' = y from 0 <= x <= 1, y = 1.
    const value r = f.relation("x >= 0 & x <= 1 & y == 1 & xp == x + y & yp == y");
    const value img = f.d.transferMirrorUpdateNew(r, f.of("x >= 0 & x <= 1 & y == 1"));
    const std::string bounded = " -1 + 1 * y== 0 &  -2 + 1 * x <= 0 &  1 -1 * x <= 0";
    const per_domain out = {bounded, bounded, bounded, " -1 + 1 * y== 0"};
    EXPECT_EQ(f.text(img), out.of(k));
    EXPECT_TRUE(f.d.is_empty(f.d.transferMirrorUpdateNew(r, f.d.bot())));
    EXPECT_TRUE(f.d.is_empty(f.d.transferMirrorUpdateNew(f.rel.bot(), f.d.top())));
  }
}

// A box relation holds no link between its unprimed and primed dimensions:
// the image of a box through it is its primed part, or bottom when the box
// misses its unprimed part. Every case against the states written out.
TEST(PplAbstractDomain, BoxMirrorImages) {
  const fixture f(Kind::Intervals);
  const value r = f.relation("x >= 0 & x <= 1 & y >= 2 & xp >= 5 & xp <= 6");
  struct mirror_case {
    const char* from;   // the value put through r
    const char* image;  // its image, as states; nullptr: bottom
  };
  const mirror_case cases[] = {
      {"x >= 0 & x <= 1 & y == 2", "x >= 5 & x <= 6"},
      {"x >= 1 & x <= 3", "x >= 5 & x <= 6"},  // meets the source in x = 1 only
      {"y >= 7", "x >= 5 & x <= 6"},
      {"x >= 2", nullptr},            // misses the source in x
      {"x <= 1 & y <= 1", nullptr},   // misses it in y
      {"x >= 0 & x <= -1", nullptr},  // bottom itself
  };
  for (const mirror_case& c : cases) {
    SCOPED_TRACE(c.from);
    const value img = f.d.transferMirrorUpdateNew(r, f.of(c.from));
    if (c.image == nullptr) {
      EXPECT_TRUE(f.d.is_empty(img));
    } else {
      EXPECT_FALSE(f.d.is_empty(img));
      EXPECT_TRUE(f.d.eq(img, f.of(c.image))) << f.text(img);
    }
  }
  EXPECT_TRUE(f.d.is_empty(f.d.transferMirrorUpdateNew(f.rel.bot(), f.d.top())));
  // An unbounded primed part: y' is left free.
  const value free_y = f.relation("x <= 0 & xp == 1");
  EXPECT_TRUE(f.d.eq(f.d.transferMirrorUpdateNew(free_y, f.of("x == 0 & y == 4")), f.of("x == 1")));
}

// An instance over n dimensions works on relations over 2n as well: every
// result, bottom too, is over the relation's dimensions.
TEST(PplAbstractDomain, ResultsOnRelationsKeepTheirDimensions) {
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    const fixture f(k);
    const value r = f.relation("x == 0 & xp == 1");
    const value none = f.d.intersect(test_text::conj(dom_names, 4, "xp >= 2"), r);
    EXPECT_EQ(none.dimension(), 4);
    EXPECT_TRUE(f.d.is_empty(none));
    EXPECT_TRUE(f.rel.eq(none, f.rel.bot()));
    EXPECT_EQ(f.d.join(none, none).dimension(), 4);
    EXPECT_EQ(f.d.join(r, none).dimension(), 4);
    EXPECT_EQ(f.d.forget({0}, none).dimension(), 4);
    EXPECT_EQ(f.d.widen(r, r).dimension(), 4);
  }
}

// Relations built one after the other, each used once and dropped, many
// more than the box domain keeps parts for: every image is that of its own
// relation, also when a new relation takes the place of a freed one.
TEST(PplAbstractDomain, BoxMirrorImagesOfManyRelations) {
  const fixture f(Kind::Intervals);
  const value from = f.of("x >= 0 & y >= 0");
  for (int i = 0; i < 5000; ++i) {
    const std::string b = std::to_string(i);
    const value img = f.d.transferMirrorUpdateNew(
        f.relation("x >= " + b + " & xp == " + b + " & yp == " + std::to_string(i + 1)), from);
    if (!f.d.eq(img, f.of("x == " + b + " & y == " + std::to_string(i + 1)))) {
      ADD_FAILURE() << "relation " << i << ": " << f.text(img);
      break;
    }
  }
}

// A box in 20 dimensions has 2^20 vertices: equalities and octagons work on
// it without them (a polyhedron would need them all).
TEST(PplAbstractDomain, ManyBoundedVariablesNeedNoVertices) {
  const int n = 20;
  std::vector<std::string> names;
  std::string box;
  for (int i = 0; i < n; ++i) {
    names.push_back("v" + std::to_string(i));
    box += (i ? " & " : "") + names.back() + " >= 0 & " + names.back() + " <= 1";
  }
  for (Kind k : {Kind::Intervals, Kind::Octagons, Kind::Equalities}) {
    SCOPED_TRACE(kind_name(k));
    AD d(k);
    d.domain_init(n);
    const value b = d.abstract(test_text::conj(names, n, box + " & v0 == v1 & v2 + v3 >= 2"));
    const std::string text = Cpoly::to_string(names, d.concrete(b));
    if (k == Kind::Equalities) {
      EXPECT_EQ(text, " -1 * v0 + 1 * v1== 0 &  -1 + 1 * v2== 0 &  -1 + 1 * v3== 0");
    } else {
      EXPECT_NE(text.find(" -1 + 1 * v2== 0"), std::string::npos) << text;
      EXPECT_NE(text.find(" -1 + 1 * v19 <= 0"), std::string::npos) << text;
    }
    EXPECT_TRUE(d.leq(d.join(b, d.abstract(test_text::conj(names, n, "v0 == 1"))), d.top()));
  }
}

TEST(PplAbstractDomain, InternalErrors) {
  AD fresh(Kind::Octagons);
  EXPECT_THROW(fresh.top(), Internal_error);
  EXPECT_THROW(fresh.abstract(Cpoly::universal_poly(0)), Internal_error);
  EXPECT_THROW(fresh.domain_init(-1), Internal_error);
  const fixture polys(Kind::Polyhedra), boxes(Kind::Intervals);
  // A value of another instance, an unset value, a value of another dimension.
  EXPECT_THROW(polys.d.join(polys.d.top(), boxes.d.top()), Internal_error);
  EXPECT_THROW(polys.d.is_empty(value()), Internal_error);
  EXPECT_THROW(polys.d.join(polys.d.top(), polys.rel.top()), Internal_error);
  EXPECT_THROW(polys.d.transferMirrorUpdateNew(polys.d.top(), polys.d.top()), Internal_error);
  EXPECT_THROW(polys.d.transfer(polys.d.top(), polys.d.top()), Internal_error);
  // Constraints over more dimensions than the value has.
  EXPECT_THROW(polys.d.intersect(test_text::conj(dom_names, 4, "xp == 1"), polys.d.top()),
               Internal_error);
  // domain_init again: a new dimension count.
  AD again(Kind::Polyhedra);
  again.domain_init(2);
  const value old = again.top();
  again.domain_init(3);
  EXPECT_EQ(again.top().dimension(), 3);
  EXPECT_THROW(again.join(old, again.top()), Internal_error);
  EXPECT_NO_THROW(again.concrete(old));
}

TEST(PplAbstractDomain, NoVariables) {
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    AD d(k);
    d.domain_init(0);
    EXPECT_EQ(Cpoly::to_string({}, d.concrete(d.top())), "TRUE");
    EXPECT_EQ(Cpoly::to_string({}, d.concrete(d.bot())), "FALSE");
    EXPECT_TRUE(d.is_empty(d.abstract(Cpoly::empty_poly(0))));
    EXPECT_TRUE(d.eq(d.widen(d.bot(), d.top()), d.top()));
  }
}

// Transitions registered in the system tables over the variables `names`
// (shared variables in the shared-local dialect, `locals` local).
class Transitions : public ::testing::Test {
 protected:
  void SetUp() override { declare({"x", "y"}, {}); }
  void TearDown() override { vorn_test::reset_all_state(); }

  void declare(const std::vector<std::string>& shared, const std::vector<std::string>& locals) {
    vorn_test::reset_all_state();
    System::set_dialect(System::Dialect::SharedLocal);
    names_.clear();
    for (const std::string& v : shared) {
      System::declare_global_variable(v);
      names_.push_back(v);
    }
    for (const std::string& v : locals) {
      System::declare_local_variable(v);
      names_.push_back(v);
    }
    n_ = System::num_variables();
    pre_ = test_text::add_location("A");
    post_ = test_text::add_location("B");
  }

  // Registers a transition from A to B and returns its identifier.
  int transition(const std::string& guard, const std::string& update, Glbdefs::IntSet preserved) {
    return test_text::add_transition(pre_, post_, guard, update, std::move(preserved));
  }

  // Links and builds the domain form; then the transition by identifier.
  void pplize() {
    System::fill_up_missing_fields();
    PplizedSystem::pplizeSystem();
  }
  static const Trs::transition& get(int id) { return System::getTransitionByName(id); }

  value of(const AD& d, const std::string& text) const {
    return d.abstract(test_text::conj(names_, n_, text));
  }
  std::string text(const AD& d, const value& a) const {
    return Cpoly::to_string(names_, d.concrete(a));
  }

  std::vector<std::string> names_;
  int n_ = 0, pre_ = 0, post_ = 0;
};

TEST_F(Transitions, TransferUpdate) {
  const int count = transition("x <= 9", "xp == x + 1", {1});
  // x' = x + y, y preserved: x' - y' = x, a relation between two variables.
  const int sum = transition("true", "xp == x + y", {1});
  const int blocked = transition("false", "xp == x", {1});
  const int pinned = transition("x + y <= 1 & x + y >= 2", "xp == x", {1});
  const int keep = transition("x >= 3", "true", {0, 1});
  pplize();
  struct transfer_case {
    int t;
    std::string from;
    per_domain out;
  };
  const std::vector<transfer_case> cases = {
      {count,
       "x == 0 & y == 5",
       {" -1 + 1 * x== 0 &  -5 + 1 * y== 0", " -1 + 1 * x== 0 &  -5 + 1 * y== 0",
        " -1 + 1 * x== 0 &  -5 + 1 * y== 0", " -1 + 1 * x== 0 &  -5 + 1 * y== 0"}},
      // The guard cuts the states x > 9 away first.
      {count,
       "x >= 5 & y == 0",
       {" 1 * y== 0 &  -10 + 1 * x <= 0 &  6 -1 * x <= 0",
        " 1 * y== 0 &  -10 + 1 * x <= 0 &  6 -1 * x <= 0",
        " 1 * y== 0 &  -10 + 1 * x <= 0 &  6 -1 * x <= 0", " 1 * y== 0"}},
      {sum,
       "x >= 0 & x <= 1 & y >= 1 & y <= 2",
       {" -1 + 1 * x -1 * y <= 0 &  -1 * x + 1 * y <= 0 &  -2 + 1 * y <= 0 &  1 -1 * y <= 0",
        " -3 + 1 * x <= 0 &  1 -1 * x <= 0 &  -2 + 1 * y <= 0 &  1 -1 * y <= 0",
        " -1 + 1 * x -1 * y <= 0 &  -1 * x + 1 * y <= 0 &  -2 + 1 * y <= 0 &  1 -1 * y <= 0",
        "TRUE"}},
      {blocked, "true", {"FALSE", "FALSE", "FALSE", "FALSE"}},
      {pinned, "true", {"FALSE", "TRUE", "FALSE", "FALSE"}},
      // Every variable preserved: the guard-met value.
      {keep,
       "x <= 5 & y == 1",
       {" -1 + 1 * y== 0 &  -5 + 1 * x <= 0 &  3 -1 * x <= 0",
        " -1 + 1 * y== 0 &  -5 + 1 * x <= 0 &  3 -1 * x <= 0",
        " -1 + 1 * y== 0 &  -5 + 1 * x <= 0 &  3 -1 * x <= 0", " -1 + 1 * y== 0"}},
  };
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    AD d(k);
    d.domain_init(n_);
    for (const transfer_case& c : cases) {
      SCOPED_TRACE(c.t);
      SCOPED_TRACE(c.from);
      const value from = of(d, c.from);
      EXPECT_EQ(text(d, d.transferUpdate(get(c.t), from)), c.out.of(k));
      EXPECT_TRUE(d.eq(from, of(d, c.from)));  // unchanged
    }
    EXPECT_TRUE(d.is_empty(d.transferUpdate(get(count), d.bot())));
  }
}

// The image keeps a dimension only for the modified variables; for
// polyhedra it equals the image through the whole relation over 2n
// dimensions (n primed dimensions added, the relation met, the unprimed
// dimensions removed).
TEST_F(Transitions, ImageEqualsTheImageThroughTheWholeRelation) {
  declare({"x", "y", "z"}, {});
  struct image_case {
    std::string guard, update;
    Glbdefs::IntSet preserved;
  };
  const std::vector<image_case> cases = {
      {"x <= 9", "xp == x + 1", {1, 2}},
      {"true", "xp == y & yp == x", {2}},
      {"x >= y", "zp == x - y & xp <= x & xp >= 0", {1}},
      // y is neither modified nor preserved: any value after.
      {"true", "xp == y + z", {2}},
      // No primed variable at all: the relation is one more guard, and x, y
      // get any value.
      {"true", "z >= 1", {2}},
      {"true", "false", {}},
      // Assignments, applied one after the other: y reads the old x, so y
      // goes first; a denominator; a constant; one reading two modified
      // variables.
      {"x <= 9", "xp == x + 1 & yp == x", {2}},
      {"true", "2 * xp == x + y", {1, 2}},
      {"true", "xp == 3 & zp == x + y + z", {1}},
      {"true", "yp == x - 2 * y & zp == y", {0}},
      // Cycles have no such order: the whole relation is met instead.
      {"true", "xp == y & yp == z & zp == x", {}},
      {"true", "xp == x + y & yp == x - y", {2}},
      // A variable given by an equality with two primed variables.
      {"true", "xp + yp == x & yp == 1", {2}},
  };
  const std::vector<std::string> starts = {"true", "x == 0 & y == 5 & z == 1",
                                           "x >= 0 & x <= 3 & y == 2 * x & z <= x + y",
                                           "x + y + z == 6 & x >= 1 & y >= 1 & z >= 1"};
  std::vector<int> ids;
  for (const image_case& c : cases) ids.push_back(transition(c.guard, c.update, c.preserved));
  pplize();
  for (Kind k : {Kind::Polyhedra, Kind::Equalities}) {
    SCOPED_TRACE(kind_name(k));
    AD d(k), rel(k);
    d.domain_init(n_);
    rel.domain_init(2 * n_);
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].update);
      const Trs::transition& t = get(ids[i]);
      const value r = rel.abstract(t.update);
      for (const std::string& start : starts) {
        SCOPED_TRACE(start);
        const value a = of(d, start);
        const value image = d.transferUpdate(t, a);
        const value whole = d.transferMirrorUpdateNew(r, d.intersect(t.guard, a));
        if (k == Kind::Polyhedra) {
          EXPECT_EQ(text(d, image), text(d, whole));
        } else {
          // Equalities take the affine hull once, at the end: at least as
          // precise as hulls of the guard-met value and of the relation.
          EXPECT_TRUE(d.leq(image, whole));
        }
      }
    }
  }
  // An octagon's image is the tightest octagon of the exact image, which
  // the polyhedra find from the same octagon; assignments that are not
  // octagonal bound only the new values by linear programs.
  {
    AD oct(Kind::Octagons), poly(Kind::Polyhedra);
    oct.domain_init(n_);
    poly.domain_init(n_);
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].update);
      const Trs::transition& t = get(ids[i]);
      for (const std::string& start : starts) {
        SCOPED_TRACE(start);
        const value a = of(oct, start);
        const value image = oct.transferUpdate(t, a);
        const value exact = poly.transferUpdate(t, poly.abstract(oct.concrete(a)));
        const value hull = oct.abstract(poly.concrete(exact));
        EXPECT_EQ(oct.is_empty(image), poly.is_empty(exact));
        EXPECT_EQ(text(oct, image), text(oct, hull));
        EXPECT_TRUE(oct.eq(image, hull));
      }
    }
  }
  // The forgotten variable: y takes any value.
  AD d(Kind::Polyhedra);
  d.domain_init(n_);
  EXPECT_EQ(text(d, d.transferUpdate(get(ids[3]), of(d, "x == 0 & y == 5 & z == 1"))),
            " -6 + 1 * x== 0 &  -1 + 1 * z== 0");
}

// The loop x := x + 1 while x <= 9 from x = 0, iterated as the engines do:
// widening finds x >= 0, one narrowing step then x <= 10.
TEST_F(Transitions, WideningAndNarrowingOfACounter) {
  const int t = transition("x <= 9", "xp == x + 1", {1});
  pplize();
  const per_domain widened = {" -5 + 1 * y== 0 &  -1 * x <= 0", " -5 + 1 * y== 0 &  -1 * x <= 0",
                              " -5 + 1 * y== 0 &  -1 * x <= 0", " -5 + 1 * y== 0"};
  const per_domain narrowed = {" -5 + 1 * y== 0 &  -10 + 1 * x <= 0 &  -1 * x <= 0",
                               " -5 + 1 * y== 0 &  -10 + 1 * x <= 0 &  -1 * x <= 0",
                               " -5 + 1 * y== 0 &  -10 + 1 * x <= 0 &  -1 * x <= 0",
                               " -5 + 1 * y== 0"};
  const std::array<int, 4> rounds_expected = {1, 1, 2, 1};
  for (size_t i = 0; i < kAll.size(); ++i) {
    const Kind k = kAll[i];
    SCOPED_TRACE(kind_name(k));
    AD d(k);
    d.domain_init(n_);
    const value init = of(d, "x == 0 & y == 5");
    auto next = [&](const value& v) { return d.join(init, d.transferUpdate(get(t), v)); };
    value v = init;
    int rounds = 0;
    for (;;) {
      const value nw = next(v);
      if (d.leq(nw, v)) break;
      const value w = d.widen(v, nw);
      EXPECT_TRUE(d.leq(v, w));
      EXPECT_TRUE(d.leq(nw, w));
      v = w;
      ASSERT_LT(++rounds, 5);
    }
    EXPECT_EQ(rounds, rounds_expected[i]);
    EXPECT_EQ(text(d, v), widened.of(k));
    for (int step = 0; step < 3; ++step) {
      const value nw = next(v);
      if (d.leq(v, nw)) break;
      EXPECT_TRUE(d.leq(nw, v));
      v = d.narrow(v, nw);
    }
    EXPECT_EQ(text(d, v), narrowed.of(k));
  }
}

// A shared counter g moved by another thread by its local step l: the
// mirror relation forgets the other thread's locals and keeps ours.
TEST_F(Transitions, MirrorRelation) {
  declare({"g"}, {"l"});
  const int t = transition("l >= 0", "gp == g + l & lp == l + 1", {});
  pplize();
  for (Kind k : kAll) {
    SCOPED_TRACE(kind_name(k));
    AD d(k);
    d.domain_init(n_);
    const value r = d.buildMirrorTrs(of(d, "g == 0 & l == 1"), get(t));
    EXPECT_EQ(r.dimension(), 2 * n_);
    // Intervals cannot hold l' = l.
    const std::string kept = " 1 * g== 0 &  -1 * l + 1 * l_PRIME== 0 &  -1 + 1 * g_PRIME== 0";
    const per_domain rel = {kept, " 1 * g== 0 &  -1 + 1 * g_PRIME== 0", kept, kept};
    EXPECT_EQ(text(d, r), rel.of(k));
    const per_domain img = {" -1 + 1 * g== 0 &  -7 + 1 * l== 0", " -1 + 1 * g== 0",
                            " -1 + 1 * g== 0 &  -7 + 1 * l== 0",
                            " -1 + 1 * g== 0 &  -7 + 1 * l== 0"};
    EXPECT_EQ(text(d, d.transferMirrorUpdateNew(r, of(d, "g == 0 & l == 7"))), img.of(k));
    // The other thread moves g only from g = 0.
    EXPECT_TRUE(d.is_empty(d.transferMirrorUpdateNew(r, of(d, "g == 5"))));
    EXPECT_TRUE(d.is_empty(d.buildMirrorTrs(d.bot(), get(t))));
    // The guard lets nothing through (equalities do not see l <= -1).
    EXPECT_EQ(d.is_empty(d.buildMirrorTrs(of(d, "l <= -1"), get(t))), k != Kind::Equalities);
    // The image through the update alone, from the meet of two values.
    EXPECT_EQ(text(d, d.transferMirrorUpdate(get(t), of(d, "g == 2"), of(d, "l == 3"))),
              (per_domain{" -5 + 1 * g== 0 &  -4 + 1 * l== 0", " -5 + 1 * g== 0 &  -4 + 1 * l== 0",
                          " -5 + 1 * g== 0 &  -4 + 1 * l== 0", " -5 + 1 * g== 0 &  -4 + 1 * l== 0"}
                   .of(k)));
    EXPECT_TRUE(d.is_empty(d.transferMirrorUpdate(get(t), of(d, "g == 2"), of(d, "g == 3"))));
  }
}

// Octagon mirror relations are kept in their transition's image form; their
// images, inclusions and equalities must be those of the relation over 2n
// dimensions, which the printed relation is, read back as a plain value.
TEST_F(Transitions, OctagonMirrorRelationsActAsTheWholeRelation) {
  declare({"g", "h"}, {"l", "m"});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"l >= 0", "gp == g + l & lp == l + 1"},  // not octagonal: through a polyhedron
      {"g <= h", "gp == h + 1 & mp == g"},      // a local given a global
      {"true", "hp == l"},                      // g preserved
      {"m >= 1", "gp == g - 1 & lp == 2 * m"},  // h forgotten
      {"true", "false"},
  };
  std::vector<int> ids;
  for (size_t i = 0; i < cases.size(); ++i)
    ids.push_back(transition(cases[i].first, cases[i].second,
                             i == 2 ? Glbdefs::IntSet{0} : Glbdefs::IntSet{}));
  pplize();
  AD d(Kind::Octagons), rel(Kind::Octagons);
  d.domain_init(n_);
  rel.domain_init(2 * n_);
  const std::vector<std::string> sources = {"true", "g == 0 & l == 1 & h >= 2",
                                            "g >= 0 & g <= h & l - m <= 3 & m >= 1", "l <= -1"};
  const std::vector<std::string> targets = {"true", "g == 0 & h == 4 & l == 7 & m == 2",
                                            "g - h <= 1 & l + m >= 2 & h <= 0"};
  // The relation over 2n dimensions that r stands for, as a plain value.
  auto whole = [&](const value& r) { return rel.abstract(rel.concrete(r)); };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].second);
    const Trs::transition& t = get(ids[i]);
    std::vector<value> rs;
    for (const std::string& s : sources) rs.push_back(d.buildMirrorTrs(of(d, s), t));
    for (size_t a = 0; a < rs.size(); ++a) {
      SCOPED_TRACE(sources[a]);
      EXPECT_EQ(rs[a].dimension(), 2 * n_);
      EXPECT_EQ(d.is_empty(rs[a]), rel.is_empty(whole(rs[a])));
      for (const std::string& b : targets)
        EXPECT_EQ(text(d, d.transferMirrorUpdateNew(rs[a], of(d, b))),
                  text(d, d.transferMirrorUpdateNew(whole(rs[a]), of(d, b))))
            << b;
      for (size_t b = 0; b < rs.size(); ++b) {
        EXPECT_EQ(d.leq(rs[a], rs[b]), rel.leq(whole(rs[a]), whole(rs[b]))) << sources[b];
        EXPECT_EQ(d.eq(rs[a], rs[b]), rel.eq(whole(rs[a]), whole(rs[b]))) << sources[b];
      }
    }
  }
  // Relations of two transitions compare as relations over 2n dimensions.
  const value r0 = d.buildMirrorTrs(d.top(), get(ids[2]));
  const value r1 = d.buildMirrorTrs(d.top(), get(ids[3]));
  EXPECT_EQ(d.leq(r0, r1), rel.leq(whole(r0), whole(r1)));
  EXPECT_EQ(d.leq(r1, r0), rel.leq(whole(r1), whole(r0)));
}

TEST_F(Transitions, ATransitionWithoutDomainFormIsAnInternalError) {
  const int t = transition("true", "xp == x", {1});
  AD d(Kind::Polyhedra);
  d.domain_init(n_);
  EXPECT_THROW(d.transferUpdate(get(t), d.top()), PplizedSystem::Internal_error);
  pplize();
  EXPECT_NO_THROW(d.transferUpdate(get(t), d.top()));
  // A value over another number of dimensions than the domain's.
  AD wide(Kind::Polyhedra);
  wide.domain_init(n_ + 1);
  EXPECT_THROW(d.transferUpdate(get(t), wide.top()), Internal_error);
}

}  // namespace

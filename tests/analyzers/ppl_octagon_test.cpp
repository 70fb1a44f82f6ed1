// The octagon domain closes its values with a closure of its own, over
// machine integers, and meets them with constraints that are not octagonal
// by linear programs over the block of variables those constraints relate.
// Both are checked here against the library's own operations on the same
// octagons: its closure, and its tightest octagon of a polyhedron. The
// random octagons have sparse relations, so that the blocks are proper, and
// bounds with halves, so that the common denominator is not 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "analyzers/constraint_text.hpp"
#include "analyzers/ppl_abstract_domain.hpp"
#include "analyzers/ppl_internal.hpp"
#include "analyzers/pplized_system.hpp"
#include "analyzers/system.hpp"
#include "analyzers/system_builders.hpp"
#include "support/reset_state.hpp"

namespace {

using PplAbstractDomain::AD;
using PplAbstractDomain::Kind;
using PplAbstractDomain::value;

constexpr int kVars = 8;

class RandomOctagons : public ::testing::Test {
 protected:
  void SetUp() override {
    vorn_test::reset_all_state();
    System::set_dialect(System::Dialect::SharedLocal);
    for (int i = 0; i < kVars; ++i) {
      names_.push_back("x" + std::to_string(i));
      System::declare_global_variable(names_.back());
    }
    pre_ = test_text::add_location("A");
    post_ = test_text::add_location("B");
    d_.domain_init(kVars);
  }
  void TearDown() override { vorn_test::reset_all_state(); }

  int pick(int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng_); }
  std::string var(int i) const { return names_[i]; }
  static std::string sign(bool minus) { return minus ? " - " : " + "; }

  // c * (+-xi +-xj) <= b or c * +-xi <= b, c being 1 or 2: bounds in halves.
  std::string octagonal() {
    const std::string c = pick(2) ? "2 * " : "";
    const int i = pick(kVars);
    const std::string lhs = (pick(2) ? "0 - " : "") + c + var(i);
    const std::string b = std::to_string(pick(19) - 6);
    if (pick(3) == 0) return lhs + " <= " + b;
    int j = pick(kVars - 1);
    if (j >= i) ++j;
    return lhs + sign(pick(2)) + c + var(j) + " <= " + b;
  }
  // A constraint over two or three variables that no octagon holds exactly.
  std::string linear() {
    const int i = pick(kVars);
    int j = pick(kVars - 1);
    if (j >= i) ++j;
    std::string t = std::to_string(pick(3) + 1) + " * " + var(i) + sign(pick(2)) + "3 * " + var(j);
    if (pick(2)) {
      int k = pick(kVars);
      while (k == i || k == j) k = pick(kVars);
      t += sign(pick(2)) + var(k);
    }
    return t + (pick(2) ? " <= " : " >= ") + std::to_string(pick(15) - 7);
  }
  template <class F>
  std::string conjunction(int count, F&& one) {
    std::string t = one();
    for (int k = 1; k < count; ++k) t += " & " + one();
    return t;
  }

  Cpoly::cpoly conj(const std::string& text) const { return test_text::conj(names_, kVars, text); }
  static const Octagon& lib(const value& v) { return std::get<Octagon>(v.get().v); }
  // The constraints of text as the library's constraint system.
  PPL::Constraint_System system(const std::string& text) const {
    const PplUtils::constraint_array a = PplUtils::to_constraint_system(conj(text));
    PPL::Constraint_System cs = a.get().intervals;
    for (const PPL::Constraint& c : a.get().others) cs.insert(c);
    return cs;
  }
  // The octagon of octagonal constraints, closed by the library.
  Octagon library_octagon(const std::string& text) const {
    Octagon r(kVars, PPL::UNIVERSE);
    r.add_constraints(system(text));
    (void)r.is_empty();  // the library closes it
    return r;
  }

  std::mt19937 rng_{20261227};
  std::vector<std::string> names_;
  int pre_ = 0, post_ = 0;
  AD d_{Kind::Octagons};
};

// Every value the domain makes is closed by its own closure; the library's
// closure of the same constraints must give the same matrix, which the
// library's comparison reads entry by entry from our closed form.
TEST_F(RandomOctagons, ClosureIsTheLibrarys) {
  int empty = 0;
  for (int round = 0; round < 400; ++round) {
    const std::string text = conjunction(2 + pick(14), [&] { return octagonal(); });
    SCOPED_TRACE(text);
    const value a = d_.abstract(conj(text));
    const Octagon ref = library_octagon(text);
    ASSERT_EQ(d_.is_empty(a), ref.is_empty());
    empty += ref.is_empty();
    EXPECT_TRUE(ref == lib(a));
  }
  // Both outcomes are drawn often.
  EXPECT_GT(empty, 40);
  EXPECT_LT(empty, 360);
  // Bounds too large for a machine word are closed by the library.
  const std::string huge =
      "x0 - x1 <= 1152921504606846976 & x1 + x2 <= 3 & 0 - x2 <= 1 & x0 - x3 <= 2";
  EXPECT_TRUE(library_octagon(huge) == lib(d_.abstract(conj(huge))));
}

// A closed octagon met with constraints that are not octagonal: the tightest
// octagon of the polyhedron of both, as the library's linear programs find it.
TEST_F(RandomOctagons, MeetIsTheLibrarysOctagonOfThePolyhedron) {
  int empty = 0;
  for (int round = 0; round < 200; ++round) {
    const std::string start = conjunction(4 + pick(10), [&] { return octagonal(); });
    const std::string meet = conjunction(1 + pick(2), [&] { return linear(); });
    SCOPED_TRACE(start + " met with " + meet);
    const value a = d_.abstract(conj(start));
    if (d_.is_empty(a)) continue;
    PPL::C_Polyhedron p(kVars, PPL::UNIVERSE);
    p.add_constraints(lib(a).constraints());
    p.add_constraints(system(meet));
    const Octagon ref(p, PPL::SIMPLEX_COMPLEXITY);
    const value b = d_.intersect(conj(meet), a);
    ASSERT_EQ(d_.is_empty(b), ref.is_empty());
    empty += ref.is_empty();
    EXPECT_TRUE(ref == lib(b));
  }
  EXPECT_GT(empty, 5);
}

// The image through assignments that are not octagonal: the tightest octagon
// of the exact image of the octagon's polyhedron through the whole relation.
TEST_F(RandomOctagons, ImageOfAssignmentsIsTheLibrarys) {
  struct update_case {
    std::string update;
    std::vector<int> modified;
  };
  const std::vector<update_case> updates = {
      {"x0p == 2 * x1 + x2 - 1", {0}},
      {"x3p == x3 + x4 + x5", {3}},
      {"x1p == 3 * x1 & x2p == x1 - x2", {1, 2}},
      {"x6p == x7 + 2 * x0 & x7p == x7 + 1", {6, 7}},
  };
  std::vector<int> ids;
  for (const update_case& u : updates) {
    Glbdefs::IntSet preserved;
    for (int v = 0; v < kVars; ++v)
      if (std::find(u.modified.begin(), u.modified.end(), v) == u.modified.end())
        preserved.insert(v);
    ids.push_back(test_text::add_transition(pre_, post_, "true", u.update, preserved));
  }
  System::fill_up_missing_fields();
  PplizedSystem::pplizeSystem();
  for (int round = 0; round < 60; ++round) {
    const std::string start = conjunction(4 + pick(10), [&] { return octagonal(); });
    SCOPED_TRACE(start);
    const value a = d_.abstract(conj(start));
    if (d_.is_empty(a)) continue;
    for (size_t u = 0; u < updates.size(); ++u) {
      SCOPED_TRACE(updates[u].update);
      const Trs::transition& t = System::getTransitionByName(ids[u]);
      // The relation over 2n dimensions, then the new values alone.
      PPL::C_Polyhedron p(kVars, PPL::UNIVERSE);
      p.add_constraints(lib(a).constraints());
      p.add_space_dimensions_and_embed(kVars);
      const PplUtils::constraint_array rel = PplUtils::to_constraint_system(t.update);
      p.add_constraints(rel.get().intervals);
      p.add_constraints(rel.get().others);
      PPL::Variables_Set old;
      for (int v = 0; v < kVars; ++v) old.insert(PPL::Variable(v));
      p.remove_space_dimensions(old);
      const Octagon ref(p, PPL::SIMPLEX_COMPLEXITY);
      const value image = d_.transferUpdate(t, a);
      ASSERT_FALSE(d_.is_empty(image));
      EXPECT_TRUE(ref == lib(image));
    }
  }
}

}  // namespace

// The eliminations made before the polyhedra library (equalities, one-sided
// variables, Fourier-Motzkin) against the projection through the generators
// alone: the answer is the canonical form of the projected set, so the two
// must print the same text on every request.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenlow/answer.hpp"
#include "fenlow/projection.hpp"
#include "fenlow/request.hpp"
#include "fenlow/test_label.hpp"

namespace {

std::string direct(const Fenlow::Request& r) {
  return Fenlow::answer_of(Fenlow::project(r), r.names).conjunction;
}

std::string by_generators(const Fenlow::Request& r) {
  return Fenlow::answer_of(Fenlow::project_by_generators(r), r.names).conjunction;
}

struct EliminationCase {
  const char* name;
  const char* request;
  const char* answer;
};

void PrintTo(const EliminationCase& c, std::ostream* os) {
  print_label(c.answer, os);
}

class FenlowDirectElimination : public ::testing::TestWithParam<EliminationCase> {};

TEST_P(FenlowDirectElimination, AgreesWithGenerators) {
  Fenlow::Request r = Fenlow::read_request(GetParam().request, "req");
  EXPECT_EQ(by_generators(r), GetParam().answer);
  EXPECT_EQ(direct(r), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    All, FenlowDirectElimination,
    ::testing::Values(
        // bounded on one side only
        EliminationCase{"LowerBoundsOnly",
                        "vars x, y\nexists t\n\nx >= 0 & x <= 3 & y >= 0 & y <= 3 & t >= x + y & "
                        "t >= x - y + 2 & 2 * t >= 3 * y - 7\n",
                        "(x <= 3 & x >= 0 & y <= 3 & y >= 0)"},
        EliminationCase{"UpperBoundsOnlyStrict",
                        "vars x\nexists t\n\nx >= 1 & t < x & t < 5 & 3 * t < x\n", "(x >= 1)"},
        EliminationCase{"OneSidedLeavesKeptUnconstrained",
                        "vars x, y\nexists t\n\nt >= x & t >= y\n", "(TRUE)"},
        EliminationCase{"OneSidedBesideUnsatisfiable",
                        "vars x\nexists t\n\nt >= x & x >= 1 & x <= 0\n", "(FALSE)"},
        EliminationCase{"OneSidedInDisequalityStays",
                        "vars x\nexists t\n\nt >= x & t != 0 & t <= 0 & x >= -3\n",
                        "(x + 1 <= 0 & x + 3 >= 0)"},
        EliminationCase{
            "OneSidedChain",
            "vars x\nexists s, t\n\ns >= x & t >= s & t >= 2 * s + 1 & x <= 4 & x >= 0\n",
            "(x <= 4 & x >= 0)"},
        // fixed by an equality
        EliminationCase{"UnitEquality", "vars x, y\nexists t\n\nt = x + 1 & t <= y & y <= 5\n",
                        "(y >= x + 1 & y <= 5)"},
        EliminationCase{"EqualityCoefficientTwo",
                        "vars x, y\nexists t\n\n2 * t = x + y & t <= 3 & x >= 0\n",
                        "(x + y <= 6 & x >= 0)"},
        EliminationCase{"EqualityCoefficientThreeNegative",
                        "vars x, y\nexists t\n\n-3 * t = x - 1 & y <= t & y >= t - 1\n",
                        "(x + 3 * y <= 1 & x + 3 * y + 2 >= 0)"},
        EliminationCase{"RationalEquality",
                        "vars x\nexists t\n\nt / 2 = x / 3 + 1 / 6 & t >= 1 & t <= 2\n",
                        "(2 * x <= 5 & x >= 1)"},
        EliminationCase{"EqualityIntoDisequality",
                        "vars x\nexists t\n\nt = 2 * x & t != 4 & x >= 2 & x <= 2\n", "(FALSE)"},
        EliminationCase{"EqualityIntoDisequalityHull",
                        "vars x\nexists t\n\n2 * t = x & t != 1 & x >= 0 & x <= 4\n",
                        "(x <= 4 & x >= 0)"},
        EliminationCase{"EqualityMakesConstantFalse",
                        "vars x\nexists s, t\n\ns = t + 1 & s = t & x >= 0\n", "(FALSE)"},
        EliminationCase{"EqualitiesBetweenEliminated",
                        "vars x, y\nexists a, b\n\na = b + x & 2 * b = a + y & a >= 0\n",
                        "(2 * x + y >= 0)"},
        EliminationCase{"ImpliedEqualityKept",
                        "vars x, y, z\nexists t\n\nt = x - y & t >= z & t <= z & z >= 0\n",
                        "(x == y + z & z >= 0)"},
        // both sides: pairing lower and upper bounds
        EliminationCase{
            "FourierMotzkin",
            "vars x, y\nexists t\n\nx <= t & y <= 2 * t & t <= 4 & 3 * t <= x + y + 6\n",
            "(2 * x <= y + 6 & x <= 4 & y <= 2 * x + 12 & y <= 8)"},
        EliminationCase{"FourierMotzkinStrict", "vars x, y\nexists t\n\nx < t & t < y\n",
                        "(y >= x + 2)"},
        EliminationCase{"FourierMotzkinUnsatisfiable", "vars x\nexists t\n\nt >= x + 1 & t <= x\n",
                        "(FALSE)"},
        // mixed: equalities, one-sided and two-sided variables together
        EliminationCase{
            "Mixed",
            "vars x, y, z\nexists a, b, c\n\na = 2 * x - y & b >= a & b >= z & c <= a & "
            "c >= y & z <= 4 & x != y\n",
            "(x >= y + 1 & z <= 4)"},
        EliminationCase{
            "MixedPrimed",
            "vars x, n\nexists k\n\nk >= 0 & k <= n & x' = x + k & k' = k & n' = n & n >= 1\n",
            "(x' >= x & x' <= x + n & n' == n & n >= 1)"},
        EliminationCase{
            "DisequalityOnKeptOnly",
            "vars x, y\nexists t\n\nt >= x & x != y & x >= 0 & x <= 0 & y >= 0 & y <= 0\n",
            "(FALSE)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A variable bounded from below only, many times, over a box: the answer is
// the box, with no generators made.
TEST(FenlowDirectElimination, ManyLowerBoundsOverABox) {
  std::string formula;
  for (int j = 0; j < 8; ++j)
    formula += "v" + std::to_string(j) + " >= 0 & v" + std::to_string(j) + " <= 10 & ";
  for (int i = 0; i < 400; ++i) {
    formula += "t >= " + std::to_string(i);
    for (int j = 0; j < 8; ++j)
      formula += ((i + j) % 3 == 0   ? " + v"
                  : (i * j) % 3 == 1 ? " - v"
                                     : " + 2 * v") +
                 std::to_string(j);
    formula += i + 1 < 400 ? " & " : "\n";
  }
  Fenlow::Request r =
      Fenlow::read_request("vars v0, v1, v2, v3, v4, v5, v6, v7\nexists t\n\n" + formula, "req");
  EXPECT_EQ(direct(r),
            "(v0 <= 10 & v0 >= 0 & v1 <= 10 & v1 >= 0 & v2 <= 10 & v2 >= 0 & v3 <= 10 & "
            "v3 >= 0 & v4 <= 10 & v4 >= 0 & v5 <= 10 & v5 >= 0 & v6 <= 10 & v6 >= 0 & "
            "v7 <= 10 & v7 >= 0)");
}

// Small random requests, the same on every run: every answer must be the
// generators' answer, text for text.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  int below(int n) {  // 0 .. n-1
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(n));
  }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }

 private:
  std::uint64_t state_;
};

std::string random_request(Random& rnd) {
  const char* names[] = {"x", "y", "z", "a", "b", "c"};
  const int kept = rnd.between(1, 3);
  const int all = kept + rnd.between(1, 3);
  std::string text = "vars";
  for (int v = 0; v < kept; ++v) text += std::string(v ? ", " : " ") + names[v];
  text += "\nexists";
  for (int v = kept; v < all; ++v) text += std::string(v > kept ? ", " : " ") + names[v];
  text += "\n\n";
  const char* rels[] = {" = ", " <= ", " >= ", " < ", " > ", " != ", " <= ", " >= "};
  const int count = rnd.between(2, 7);
  for (int i = 0; i < count; ++i) {
    std::string side;
    const int terms = rnd.between(1, 3);
    for (int k = 0; k < terms; ++k) {
      int c = rnd.between(-3, 3);
      if (c == 0) c = 1;
      side += (k == 0 ? (c < 0 ? "-" : "") : (c < 0 ? " - " : " + "));
      if (c != 1 && c != -1) side += std::to_string(c < 0 ? -c : c) + " * ";
      side += names[rnd.below(all)];
    }
    // Half of the requests bound their first eliminated variable from one
    // side only, to take the direct road often.
    const bool one_sided = rnd.below(2) == 0;
    const char* rel = rels[rnd.below(8)];
    if (one_sided && side.find(names[kept]) != std::string::npos) rel = " >= ";
    text += (i ? " & " : "") + side + rel + std::to_string(rnd.between(-5, 5));
  }
  return text + "\n";
}

TEST(FenlowDirectElimination, RandomRequestsAgreeWithGenerators) {
  Random rnd(20261227);
  for (int i = 0; i < 400; ++i) {
    const std::string text = random_request(rnd);
    Fenlow::Request r = Fenlow::read_request(text, "req");
    EXPECT_EQ(direct(r), by_generators(r)) << text;
  }
}

// The same requests with every block minimised by linear programs wherever
// nothing is left to eliminate, and Fourier-Motzkin on any last variable:
// the minimal form must come out as the generators give it. Larger requests
// over fewer eliminated variables give the programs more rows, parallel and
// redundant ones among them.
TEST(FenlowDirectElimination, RandomRequestsByProgramsAgreeWithGenerators) {
  Fenlow::Tuning by_programs;
  by_programs.programs_from = 0;
  by_programs.last_pairs = 1000;
  Random rnd(20261228);
  for (int i = 0; i < 600; ++i) {
    std::string text = random_request(rnd);
    if (i % 2 == 1) {
      // more constraints, over the kept variables and the first eliminated
      text.pop_back();
      const int extra = rnd.between(4, 14);
      for (int k = 0; k < extra; ++k) {
        text += " & " + std::to_string(rnd.between(-3, 3)) + " * x " +
                (rnd.below(2) ? "+ " : "- ") + std::to_string(rnd.between(0, 3)) + " * y " +
                (rnd.below(2) ? "<= " : ">= ") + std::to_string(rnd.between(-9, 9));
      }
      text += "\n";
    }
    Fenlow::Request r = Fenlow::read_request(text, "req");
    EXPECT_EQ(Fenlow::answer_of(Fenlow::project(r, by_programs), r.names).conjunction,
              by_generators(r))
        << text;
  }
}

// Implied equalities among the inequalities, found by the linear programs
// (two opposite rows, a cycle of three, one found only after another).
TEST(FenlowDirectElimination, ImpliedEqualitiesByPrograms) {
  Fenlow::Tuning by_programs;
  by_programs.programs_from = 0;
  const char* requests[] = {
      "vars x, y, z\nexists t\n\nx + y <= 2 & x + y >= 2 & x >= 0 & y >= 0 & z <= x & z >= 0 & "
      "t >= z & t <= y\n",
      "vars x, y, z\nexists t\n\nx <= y & y <= z & z <= x & x >= 0 & x <= 5 & t = x + z\n",
      "vars x, y, z, w\nexists t\n\nx <= y & y <= x & 2 * z <= x + y & z >= x & w >= 0 & "
      "w <= x + 3 & t >= w & t <= z + 1\n",
      "vars x, y\nexists t\n\nx >= 0 & y >= 0 & x + y <= 0 & t <= x\n",
      "vars x, y\nexists t\n\nx >= 1 & y >= 0 & x + y <= 0 & t <= x\n"};
  for (const char* text : requests) {
    Fenlow::Request r = Fenlow::read_request(text, "req");
    EXPECT_EQ(Fenlow::answer_of(Fenlow::project(r, by_programs), r.names).conjunction,
              by_generators(r))
        << text;
  }
}

// Polytopes around the origin over three or four kept variables and one
// eliminated one, with many rows: parallel copies, redundant rows, now and
// then an equality or a flat direction. Minimised by linear programs, they
// must print as the generators give them.
std::string polytope_request(Random& rnd) {
  const char* names[] = {"x", "y", "z", "w", "t"};
  const int kept = rnd.between(3, 4);
  std::string text = "vars x, y, z";
  if (kept == 4) text += ", w";
  text += "\nexists t\n\n";
  std::vector<int> vars = {0, 1, 2, 4};
  if (kept == 4) vars.push_back(3);
  const int count = rnd.between(6, 40);
  std::vector<std::string> parts;
  std::string last;
  for (int i = 0; i < count; ++i) {
    std::string side;
    if (!last.empty() && rnd.below(4) == 0) {
      side = last;  // a parallel copy
    } else {
      for (int v : vars) {
        const int c = rnd.between(-3, 3);
        if (c == 0) continue;
        side += (side.empty() ? (c < 0 ? "-" : "") : (c < 0 ? " - " : " + "));
        if (c != 1 && c != -1) side += std::to_string(c < 0 ? -c : c) + " * ";
        side += names[v];
      }
      if (side.empty()) side = "x";
      last = side;
    }
    parts.push_back(side + " <= " + std::to_string(rnd.between(rnd.below(8) == 0 ? 0 : 1, 12)));
  }
  if (rnd.below(5) == 0) parts.push_back("z = x - 2 * y");
  if (rnd.below(4) == 0) {  // an equality written as two inequalities
    const std::string c = std::to_string(rnd.between(0, 2));
    parts.push_back(last + " >= " + c);
    parts.push_back(last + " <= " + c);
  }
  if (rnd.below(8) == 0) parts.push_back("x + y >= 0");
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? " & " : "") + parts[i];
  return text + "\n";
}

TEST(FenlowDirectElimination, RandomPolytopesByProgramsAgreeWithGenerators) {
  Fenlow::Tuning by_programs;
  by_programs.programs_from = 0;
  Fenlow::Tuning exact_pivots = by_programs;
  exact_pivots.guided = false;
  Fenlow::Tuning by_ridges = by_programs;
  by_ridges.last_pairs = 0;
  Random rnd(20261229);
  for (int i = 0; i < 300; ++i) {
    const std::string text = polytope_request(rnd);
    Fenlow::Request r = Fenlow::read_request(text, "req");
    const std::string expected = by_generators(r);
    for (const Fenlow::Tuning& tuning : {by_programs, exact_pivots, by_ridges})
      EXPECT_EQ(Fenlow::answer_of(Fenlow::project(r, tuning), r.names).conjunction, expected)
          << (tuning.last_pairs == 0 ? "ridges: "
              : tuning.guided        ? "guided: "
                                     : "exact: ")
          << text;
  }
}

}  // namespace

/*
 * Checks the helpers the analyzers share: variable naming, list and set utilities, formatted
 * printing and the exception texts. Several of the expectations fix exact strings or an unusual
 * result order, so changing a separator or a traversal direction breaks them.
 */
#include "analyzers/glbdefs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Glbdefs::Failure;

const std::vector<std::string> xyz = {"x", "y", "z"};

TEST(Glbdefs, GetNameOfVariablesAndPrimedCopies) {
  // With n names, identifiers 0 to n - 1 are the variables and n to 2n - 1 their primed copies: 4
  // is 4 - 3 = 1, so y_PRIME.
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "x"}, {1, "y"}, {2, "z"}, {3, "x_PRIME"}, {4, "y_PRIME"}, {5, "z_PRIME"}};
  for (const auto& [id, name] : cases) EXPECT_EQ(Glbdefs::getName(xyz, id), name) << id;
}

TEST(Glbdefs, GetNameBeyondTwiceTheNamesFails) {
  try {
    Glbdefs::getName(xyz, 6);
    // Reached only if getName returned without throwing, which must count as a failure.
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.msg(), "Glbdefs.getName: could not find a name for variable 6");
  }
  EXPECT_THROW(Glbdefs::getName({}, 0), Failure);
  // A negative identifier raises a different exception from one that is too large, so a handler
  // for one need not catch the other.
  EXPECT_THROW(Glbdefs::getName(xyz, -1), Glbdefs::Invalid_argument);
}

TEST(Glbdefs, StringOfIntset) {
  EXPECT_EQ(Glbdefs::string_of_intset({3, 1, 2}), "1,2,3");
  EXPECT_EQ(Glbdefs::string_of_intset({}), "");
  EXPECT_EQ(Glbdefs::string_of_intset({-1, 10}), "-1,10");
}

TEST(Glbdefs, CheckAscendingSorted) {
  // A three-way comparison: negative, zero or positive as a is before, equal to or after b.
  auto sub = [](int a, int b) { return a - b; };
  EXPECT_TRUE(Glbdefs::check_ascending_sorted(std::vector<int>{1, 2, 5}, sub));
  EXPECT_TRUE(Glbdefs::check_ascending_sorted(std::vector<int>{}, sub));
  EXPECT_TRUE(Glbdefs::check_ascending_sorted(std::vector<int>{7}, sub));
  // The order must be strict, so equal neighbours fail the check.
  EXPECT_FALSE(Glbdefs::check_ascending_sorted(std::vector<int>{1, 1, 2}, sub));
  EXPECT_FALSE(Glbdefs::check_ascending_sorted(std::vector<int>{3, 2}, sub));
}

TEST(Glbdefs, WeaveListsPairsInReverseVisitingOrder) {
  const std::vector<std::string> l1 = {"a", "b"}, l2 = {"c", "d"};
  auto pair = [](const std::string& x, const std::string& y) { return x + y; };
  // The second list drives the outer loop, so pairs are visited as ac, bc, ad, bd. weave returns
  // its results last visited first, while weave_iter below shows the visiting order itself.
  EXPECT_EQ(Glbdefs::weave(pair, l1, l2), (std::vector<std::string>{"bd", "ad", "bc", "ac"}));
  EXPECT_TRUE(Glbdefs::weave(pair, l1, std::vector<std::string>{}).empty());
  std::vector<std::string> seen;
  Glbdefs::weave_iter([&](const std::string& x, const std::string& y) { seen.push_back(x + y); },
                      l1, l2);
  EXPECT_EQ(seen, (std::vector<std::string>{"ac", "bc", "ad", "bd"}));
}

TEST(Glbdefs, WeaveAppendsItsNameToAFailure) {
  auto boom = [](int, int) -> int { throw Failure("boom "); };
  try {
    Glbdefs::weave(boom, std::vector<int>{1}, std::vector<int>{2});
    FAIL();
  } catch (const Failure& f) {
    // The message is the original text with the function's name appended directly, which is why
    // "boom " ends in a space.
    EXPECT_EQ(f.msg(), "boom Glbdefs.weave");
  }
}

TEST(Glbdefs, SmallListHelpers) {
  EXPECT_EQ(Glbdefs::strip_some(std::vector<std::optional<int>>{1, std::nullopt, 3}),
            (std::vector<int>{1, 3}));
  // The separator comes before every element, the first included, and the set yields its elements
  // in sorted order.
  EXPECT_EQ(Glbdefs::sset_to_string(", ", {"b", "a"}), ", a, b");
  EXPECT_EQ(Glbdefs::lst_to_string([](int x) { return std::to_string(x); }, std::vector<int>{4, 5}),
            "  4  5");
  EXPECT_GT(Glbdefs::get_memory_used(), 0);
}

TEST(Glbdefs, StrprintfKeepsEveryByte) {
  EXPECT_EQ(Glbdefs::strprintf(" Error: %c Line: %d \n", 'x', 3), " Error: x Line: 3 \n");
  const std::string nul = Glbdefs::strprintf("[%c]", '\0');
  // The explicit length 3 is needed because a plain literal would end at the NUL byte. The
  // formatted result must likewise keep its length rather than be read as a C string.
  EXPECT_EQ(nul, std::string("[\0]", 3));
  EXPECT_EQ(Glbdefs::strprintf("%s", ""), "");
}

TEST(Glbdefs, FailureTexts) {
  // what() wraps the message in the exception's name and quotes, unlike msg(), which returns it
  // bare.
  EXPECT_STREQ(Failure("int_of_string").what(), "Failure(\"int_of_string\")");
  EXPECT_STREQ(Glbdefs::Not_found().what(), "Not_found");
}

}  // namespace

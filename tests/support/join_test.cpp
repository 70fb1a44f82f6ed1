/*
 * Checks that join puts the separator only between neighbours, keeps empty parts and turns an
 * empty list into an empty string, for strings and integers.
 */
#include "support/join.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Join, PutsTheSeparatorBetweenEachTwoParts) {
  EXPECT_EQ(join(std::vector<std::string>{}, ", "), "");
  EXPECT_EQ(join(std::vector<std::string>{"a"}, ", "), "a");
  EXPECT_EQ(join(std::vector<std::string>{"a", "", "c"}, "|"), "a||c");
  EXPECT_EQ(join(std::vector<std::string>{"x", "y"}, ""), "xy");
  EXPECT_EQ(join(std::vector<int>{}, "_"), "");
  EXPECT_EQ(join(std::vector<int>{3, -1, 0}, "_"), "3_-1_0");
}

/*
 * Checks that strprintf returns the text printf would write, from an empty result up to 5002
 * characters.
 */
#include "support/strprintf.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(Strprintf, FormatsLikePrintf) {
  EXPECT_EQ(strprintf("%s /\\ %s", "a", "b"), "a /\\ b");
  EXPECT_EQ(strprintf("[%i]", 42), "[42]");
  EXPECT_EQ(strprintf("%s", ""), "");
  std::string longer(5000, 'x');
  EXPECT_EQ(strprintf("<%s>", longer.c_str()), "<" + longer + ">");
}

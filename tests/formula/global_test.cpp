#include "formula/global.hpp"

#include <gtest/gtest.h>

#include "support/child_run.hpp"

namespace {

// First in this file, before any test changes the cells.
TEST(Global, InitialValues) {
  EXPECT_EQ(Global::get_last(), "INIT");
  EXPECT_EQ(Global::get_linenum(), 1);
  EXPECT_EQ(Global::linenum, 1);
  EXPECT_EQ(Global::last_token, "INIT");
}

TEST(Global, LineCounterAndLastToken) {
  Global::incr_linenum();
  Global::incr_linenum();
  EXPECT_EQ(Global::get_linenum(), 3);
  Global::last("while");
  EXPECT_EQ(Global::get_last(), "while");
  Global::reset_linenum();
  EXPECT_EQ(Global::get_linenum(), 1);
  EXPECT_EQ(Global::get_last(), "while");  // only the line number is reset
  Global::last("INIT");
}

TEST(Global, PlnPrintsTheLineNumberAndFlushes) {
  const auto o = test_child::run([]() -> int {
    Global::linenum = 42;
    Global::pln();
    _exit(0);  // no stdio flush at exit: pln must have flushed
  });
  EXPECT_EQ(o.out, "42\n");
}

TEST(Global, ParserErrorCarriesItsMessage) {
  const Global::ParserError e("Error at line 3:\nbad");
  EXPECT_EQ(e.arg(), "Error at line 3:\nbad");
  EXPECT_STREQ(e.what(), "Global.ParserError(\"Error at line 3:\nbad\")");
}

}  // namespace

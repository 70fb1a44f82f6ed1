// Tag tables.

#include "program/tag.hpp"

#include <gtest/gtest.h>

namespace E = Expression;

TEST(Tag, BindFindAndHide) {
  Tag::tag_table t(20);
  const E::formula tr{E::True{}}, fa{E::False{}};
  EXPECT_EQ(Tag::new_tag("inv"), "inv");
  EXPECT_EQ(Tag::tag_id(Tag::new_tag("inv")), "inv");
  EXPECT_FALSE(Tag::tag_table_mem(t, "inv"));
  // Storing std::nullopt is legal: the tag then counts as present, and its info lookup returns an
  // empty optional rather than throwing.
  Tag::tag_table_add(t, "inv", tr, std::nullopt);
  EXPECT_TRUE(Tag::tag_table_mem(t, "inv"));
  EXPECT_EQ(Tag::tag_table_get_formula(t, "inv"), tr);
  EXPECT_FALSE(Tag::tag_table_get_info(t, "inv").has_value());
  // A second binding hides the first; both count.
  Tag::tag_table_add(t, "inv", fa, std::string("support"));
  EXPECT_EQ(Tag::tag_table_find(t, "inv"),
            (std::pair<E::formula, Tag::information>{fa, "support"}));
  EXPECT_EQ(Tag::tag_table_size(t), 2);
  // Both bindings of "inv" must go, the hidden one too. Dropping just the newer would bring the
  // first back, and the membership check below would fail.
  Tag::tag_table_clear(t);
  EXPECT_EQ(Tag::tag_table_size(t), 0);
  EXPECT_FALSE(Tag::tag_table_mem(t, "inv"));
}

TEST(Tag, UnknownTagRaisesWithoutAMessage) {
  Tag::tag_table t;
  // Capture starts before the first failing lookup, so the empty-output check at the end covers
  // all three of them.
  testing::internal::CaptureStderr();
  try {
    Tag::tag_table_find(t, "missing");
    // Reached when the lookup returns normally; without it, a missing exception would let the test
    // pass unnoticed.
    ADD_FAILURE();
  } catch (const Tag::Undefined_tag& e) {
    EXPECT_EQ(e.arg(), "missing");
    EXPECT_STREQ(e.what(), "Tag.Undefined_tag(\"missing\")");
  }
  EXPECT_THROW(Tag::tag_table_get_formula(t, "missing"), Tag::Undefined_tag);
  EXPECT_THROW(Tag::tag_table_get_info(t, "missing"), Tag::Undefined_tag);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The module's table starts empty.
  EXPECT_EQ(Tag::tag_table_size(Tag::module_tag_table), 0);
}

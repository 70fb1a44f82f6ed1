// Identifier maps and bit sets.

#include "theories/vorn_bit_set.hpp"
#include "theories/vorn_id_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace B = VornBitSet;

TEST(VornBitSet, WordsPositionsAndText) {
  // There is one word more than size / 32, so the size itself is still a valid position: 31 fits
  // in one word, while 32 needs a second.
  EXPECT_EQ(B::empty(0).words.size(), 1u);
  EXPECT_EQ(B::empty(31).words.size(), 1u);
  B::bit_set s = B::empty(32);
  ASSERT_EQ(s.words.size(), 2u);
  B::add_position(s, 31);
  B::add_position(s, 32);
  EXPECT_EQ(s.words[0], 0x80000000u);
  EXPECT_EQ(s.words[1], 1u);
  // The text starts with the highest word and each word with its highest bit, so position 0 is the
  // last character.
  EXPECT_EQ(B::to_str(s), std::string(31, '0') + "1" + "1" + std::string(31, '0'));
  B::bit_set one = B::empty(3);
  B::add_position(one, 0);
  EXPECT_EQ(B::to_str(one), std::string(31, '0') + "1");
  // The complement flips whole words, so the bits above the size 3 are set as well.
  EXPECT_EQ(B::to_str(B::complement(B::empty(3))), std::string(32, '1'));
  EXPECT_THROW(B::add_position(one, 32), B::Out_of_bounds);
  // Whatever the mapping function throws, here an int, reaches the caller as Out_of_bounds.
  EXPECT_THROW(B::add([](int) -> int { throw 1; }, one, 0), B::Out_of_bounds);
  // The function maps 1 to position 2, and with bit 0 already set the word becomes 1 + 4 = 5.
  B::add([](int x) { return x + 1; }, one, 1);
  EXPECT_EQ(one.words[0], 5u);
}

TEST(VornBitSet, TwoSetOperations) {
  B::bit_set two = B::empty(40), one = B::empty(3);
  B::add_position(one, 1);
  B::add_position(two, 1);
  B::add_position(two, 35);
  EXPECT_THROW(B::set_union(two, one), B::Diff_length);
  EXPECT_THROW(B::intersect(two, one), B::Diff_length);
  // The first operand sets the length: a longer second one is accepted, and its position 35 is
  // lost.
  EXPECT_EQ(B::set_union(one, two).words, std::vector<std::uint32_t>{2u});
  EXPECT_FALSE(B::disjoint(two, one));  // the shared bit ends the scan first
  B::bit_set other = B::empty(40);
  B::add_position(other, 2);
  EXPECT_TRUE(B::disjoint(two, other));
  // Positions 2 and 1 don't meet in the first word, so the scan goes on to the second, which one
  // lacks.
  EXPECT_THROW(B::disjoint(other, one), B::Diff_length);
  EXPECT_EQ(B::intersect(two, other).words, (std::vector<std::uint32_t>{0u, 0u}));
}

TEST(VornIdMap, AddMovesAndUnifies) {
  auto m = VornIdMap::id_map<std::string>::create(10);
  m.add("a", 1);
  m.add("b", 1);
  EXPECT_EQ(m.find_dom(1), (std::vector<std::string>{"b", "a"}));
  m.add("a", 1);  // to the front again
  EXPECT_EQ(m.find_dom(1), (std::vector<std::string>{"a", "b"}));
  m.add("c", 2);
  m.add("d", 2);
  m.unify_id(2, 2);
  EXPECT_EQ(m.codom_size(), 2);
  // The list of 1 is a, b. Each is put in front of d, c in turn, first a and then b, which gives
  // b, a, d, c.
  m.unify_id(1, 2);  // j's list: moved elements reversed, then its own
  EXPECT_EQ(m.find_dom(2), (std::vector<std::string>{"b", "a", "d", "c"}));
  EXPECT_EQ(m.codom(), std::vector<int>{2});
  EXPECT_EQ(m.find_id("a"), 2);
  EXPECT_THROW(m.find_dom(1), VornIdMap::Not_found);
  EXPECT_THROW(m.find_id("z"), VornIdMap::Not_found);
  // An identifier with no elements may be unified; nothing changes and nothing is thrown.
  m.unify_id(7, 2);
  EXPECT_EQ(m.dom_size(), 4);
  m.add("c", 3);  // id 2 keeps the others, 3 is listed
  EXPECT_EQ(m.find_dom(2), (std::vector<std::string>{"b", "a", "d"}));
  // Three elements under 2 and one under 3 give 3 * 2 + 3 = 9.
  EXPECT_EQ(m.fold([](const std::string&, int i, int acc) { return acc + i; }, 0), 9);
  auto c = m.copy();
  c.clear();
  EXPECT_EQ(c.dom_size(), 0);
  EXPECT_EQ(m.dom(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

}  // namespace

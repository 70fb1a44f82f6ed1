#pragma once

// Fixed-size bit sets over the positions 0 to n-1, in words of 32 positions:
// position i is bit (i mod 32) of word (i / 32), bit 0 the least
// significant. A set of n positions has n/32 + 1 words. add changes a set in
// place; every other operation makes a new set.

#include "support/vorn_error.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VornBitSet {

inline constexpr int word_size = 32;

// A position beyond the words of the set, or one its index function refused.
VORN_EXCEPTION(Out_of_bounds, "VornBitSet.Out_of_bounds");
// A two-set operation whose second set has fewer words than the first.
VORN_EXCEPTION(Diff_length, "VornBitSet.Diff_length");

struct bit_set {
  std::vector<std::uint32_t> words;
};

bit_set empty(int n);
bit_set copy(const bit_set& s);
// Sets position index_of(x); any failure raises Out_of_bounds.
void add_position(bit_set& s, int pos);
template <class F, class T>
void add(F index_of, bit_set& s, const T& x) {
  int pos;
  try {
    pos = index_of(x);
  } catch (...) {
    throw Out_of_bounds();
  }
  add_position(s, pos);
}
// Word by word over the words of s1; s2 must have at least as many.
bit_set set_union(const bit_set& s1, const bit_set& s2);
bit_set intersect(const bit_set& s1, const bit_set& s2);
// Every word inverted, the positions at or beyond n included.
bit_set complement(const bit_set& s);
// Stops at the first pair of words sharing a bit.
bool disjoint(const bit_set& s1, const bit_set& s2);
// 32 characters per word, the last word first, each from bit 31 down.
std::string to_str(const bit_set& s);

}  // namespace VornBitSet

// Fixed-size bit sets.

#include "theories/vorn_bit_set.hpp"

namespace VornBitSet {

bit_set empty(int n) {
  // The extra word keeps a set of size 0 from having no words at all: n = 31 gives 1 word, n = 32
  // gives 2.
  return bit_set{std::vector<std::uint32_t>(static_cast<std::size_t>(n / word_size + 1), 0u)};
}

bit_set copy(const bit_set& s) {
  return s;
}

void add_position(bit_set& s, int pos) {
  // The sign is tested by itself because -1 / 32 truncates to 0 and would pass as word 0. Position
  // 40 goes to word 1, bit 8.
  if (pos < 0 || static_cast<std::size_t>(pos / word_size) >= s.words.size()) throw Out_of_bounds();
  s.words[static_cast<std::size_t>(pos / word_size)] |= std::uint32_t{1} << (pos % word_size);
}

namespace {
template <class Op>
bit_set combine(const bit_set& s1, const bit_set& s2, Op op) {
  bit_set r = s1;
  for (std::size_t k = 0; k < s1.words.size(); ++k) {
    // Words of s2 beyond those of s1 are ignored, so the result has the length of s1.
    if (k >= s2.words.size()) throw Diff_length();
    r.words[k] = op(s1.words[k], s2.words[k]);
  }
  return r;
}
}  // namespace

bit_set set_union(const bit_set& s1, const bit_set& s2) {
  return combine(s1, s2, [](std::uint32_t a, std::uint32_t b) { return a | b; });
}

bit_set intersect(const bit_set& s1, const bit_set& s2) {
  return combine(s1, s2, [](std::uint32_t a, std::uint32_t b) { return a & b; });
}

bit_set complement(const bit_set& s) {
  bit_set r = s;
  for (std::uint32_t& w : r.words) w = ~w;
  return r;
}

bool disjoint(const bit_set& s1, const bit_set& s2) {
  for (std::size_t k = 0; k < s1.words.size(); ++k) {
    if (k >= s2.words.size()) throw Diff_length();
    // A shared bit in an early word answers false even when s2 runs out of words further on.
    if ((s1.words[k] & s2.words[k]) != 0) return false;
  }
  return true;
}

std::string to_str(const bit_set& s) {
  std::string r;
  for (auto w = s.words.rbegin(); w != s.words.rend(); ++w)
    for (int b = word_size - 1; b >= 0; --b) r += ((*w >> b) & 1u) ? '1' : '0';
  return r;
}

}  // namespace VornBitSet

// Partitions of a domain of terms under equality and inequality assumptions.

#include "smp/partition.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using P = Partition::partition<std::string>;
using A = Partition::assumption<std::string>;
using Dom = std::vector<std::string>;

A eq(std::string a, std::string b) {
  return Partition::Eq<std::string>{a, b};
}
A ineq(std::string a, std::string b) {
  return Partition::Ineq<std::string>{a, b};
}

// The text keeps the partition's own order of classes and elements, so comparing it is
// order-sensitive, unlike comparing canon results.
std::string text(const P& p) {
  return Partition::to_str(p, [](const std::string& s) { return s; });
}

// The classes as sorted lists, sorted: a canonical form of a partition.
std::vector<std::vector<std::string>> canon(const P& p) {
  auto cs = Partition::to_list(p);
  // Elements are sorted before classes because the outer sort compares class contents: {c},{b,a}
  // becomes {c},{a,b} and then {a,b},{c}.
  for (auto& c : cs) std::sort(c.begin(), c.end());
  std::sort(cs.begin(), cs.end());
  return cs;
}

TEST(Partition, InitialPartition) {
  const P none = Partition::gen_init_partitions<std::string>({}, {});
  EXPECT_EQ(Partition::size(none), 0);
  EXPECT_TRUE(Partition::keys(none).empty());

  const P three = Partition::gen_init_partitions<std::string>({"a", "b", "c"}, {});
  EXPECT_EQ(text(three), "[a][b][c]");

  // The equalities link all six elements through a, e and c into one class. The size is
  // nevertheless 3 while there is a single key, so size must not be read as the number of classes
  // left after merging.
  const P chain = Partition::gen_init_partitions<std::string>(
      {"a", "b", "c", "d", "e", "f"},
      {eq("a", "e"), eq("e", "f"), eq("a", "c"), eq("c", "d"), eq("a", "b")});
  EXPECT_EQ(Partition::size(chain), 3);
  ASSERT_EQ(Partition::keys(chain).size(), 1u);
  EXPECT_EQ(canon(chain), (std::vector<std::vector<std::string>>{{"a", "b", "c", "d", "e", "f"}}));

  // Assumptions that contradict each other throw instead of giving an empty result. The same holds
  // below for an element declared unequal to itself, while an assumption naming an element outside
  // the domain has its own exception.
  EXPECT_THROW(
      Partition::gen_init_partitions<std::string>({"a", "b"}, {eq("a", "b"), ineq("a", "b")}),
      Partition::Inconsistent_inequality);
  EXPECT_THROW(Partition::gen_init_partitions<std::string>({"a"}, {ineq("a", "a")}),
               Partition::Inconsistent_inequality);
  EXPECT_THROW(Partition::gen_init_partitions<std::string>({"a"}, {eq("a", "z")}),
               Partition::Not_in_domain);
}

TEST(Partition, EnumerationCountsAndDeterminism) {
  // An empty domain gives an empty list, not a list holding one empty partition.
  EXPECT_TRUE(Partition::gen_partitions<std::string>({}, {}).empty());
  struct Case {
    Dom domain;
    std::vector<A> assumptions;
    std::size_t count;
  };
  // Without assumptions the counts are the Bell numbers 1, 5 and 15. With a≠b, the 2 of 5
  // partitions that join them drop out, leaving 3. With a=b the pair acts as one element, so four
  // elements count as three: 5. In the last case a, b and c hold three separate classes; d joins
  // one of them (3 ways, then 4 places for e) or stands alone (then 5 places for e), so 12 + 5 =
  // 17.
  const std::vector<Case> cases = {
      {{"a"}, {}, 1},
      {{"a", "b", "c"}, {}, 5},
      {{"a", "b", "c"}, {ineq("a", "b")}, 3},
      {{"a", "b", "c", "d"}, {}, 15},
      {{"a", "b", "c", "d"}, {eq("a", "b")}, 5},
      {{"a", "b", "c", "d", "e"}, {ineq("a", "b"), ineq("b", "c"), ineq("a", "c")}, 17},
  };
  for (const Case& c : cases) {
    const std::vector<P> ps = Partition::gen_partitions(c.domain, c.assumptions);
    EXPECT_EQ(ps.size(), c.count);
    std::vector<std::vector<std::vector<std::string>>> forms;
    for (const P& p : ps) {
      forms.push_back(canon(p));
      for (const A& a : c.assumptions) {
        const auto* d = std::get_if<Partition::Ineq<std::string>>(&a);
        // The pointer is null for an equality, which is skipped here; the expected count is what
        // constrains those cases.
        if (d) {
          EXPECT_NE(Partition::id(p, d->a), Partition::id(p, d->b));
        }
      }
    }
    // std::unique finds adjacent repeats, so equal forms must first be brought together by
    // sorting.
    std::sort(forms.begin(), forms.end());
    EXPECT_EQ(std::unique(forms.begin(), forms.end()), forms.end()) << "a partition twice";
  }
  // The same input gives the same list in the same order.
  std::vector<std::string> first, second;
  for (const P& p : Partition::gen_partitions<std::string>({"a", "b", "c"}, {}))
    first.push_back(text(p));
  for (const P& p : Partition::gen_partitions<std::string>({"a", "b", "c"}, {}))
    second.push_back(text(p));
  EXPECT_EQ(first, second);
  // Pins the exact enumeration order and the order inside each class, so a change to either fails
  // here even if the set of partitions stays right.
  EXPECT_EQ(first,
            (std::vector<std::string>{"[b,a][c]", "[c,b,a]", "[a][b][c]", "[a][c,b]", "[c,a][b]"}));
}

TEST(Partition, Building) {
  P p = Partition::empty<std::string>();
  // An empty class is refused with -1 and uses up no id, which is why the next class gets 1.
  EXPECT_EQ(Partition::add_new_class<std::string>(p, {}), -1);
  EXPECT_EQ(Partition::size(p), 0);
  EXPECT_EQ(Partition::add_new_class<std::string>(p, {"a", "b"}), 1);
  EXPECT_EQ(Partition::add_to<std::string>(p, "c", 5), 2);  // beyond counter: new class
  // Element a already lives in class 1 and c in class 2, so adding a to 2 joins the classes under
  // the lower id, giving the three elements checked next.
  EXPECT_EQ(Partition::add_to<std::string>(p, "a", 2), 1);  // class 2 merges into 1
  EXPECT_EQ(Partition::elems_with<std::string>(p, "c").size(), 3u);
  EXPECT_TRUE(Partition::elems_with<std::string>(p, "z").empty());
  // No class holds z, so d opens a new one. Its id is 3 although the merge left a single class:
  // the id 2 is not handed out again.
  EXPECT_EQ(Partition::add_with<std::string>(p, "d", "z"), 3);
  EXPECT_EQ(Partition::singleton<std::string>("x").counter, 1);
}

}  // namespace

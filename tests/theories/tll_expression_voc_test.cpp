// Required sorts, special operations and thread vocabulary of list-and-lock
// formulas.

#include "theories/tll_expression.hpp"
#include "tll_builders.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace tll_builders;
using S = T::sort;

// ---------------------------------------------------------------------------
// Required sorts, special operations, vocabulary

TEST(TllVocabulary, RequiredSortsAndSpecialOperations) {
  // A position atom such as this one asks for no sort and no special operation, just as the
  // formula true does, although it names a thread.
  const T::formula pc = lit(T::atom{T::PC{1, th("k"), false}});
  EXPECT_TRUE(T::required_sorts(f_true()).empty());
  EXPECT_TRUE(T::required_sorts(pc).empty());
  EXPECT_TRUE(T::special_ops(pc).empty());
  EXPECT_EQ(T::required_sorts(lit(eq(tt(T::addr{T::Next{ce("c")}}), tt(T::addr{T::Null{}})))),
            (std::vector<S>{S::Addr, S::Cell}));
  EXPECT_EQ(T::required_sorts(
                lit(eq(T::term{T::VarT{var("x", S::Addr)}}, T::term{T::VarT{var("y", S::Addr)}}))),
            (std::vector<S>{S::Addr}));
  // A parametrised variable requires its own sort only.
  EXPECT_EQ(T::required_sorts(lit(eq(tt(ad(var("x", S::Addr, false, th("t")))), tt(ad("y"))))),
            (std::vector<S>{S::Addr}));
  const T::formula in_reach = lit(T::atom{T::In{ad("b"), T::set{T::AddrToSet{me("m"), ad("a")}}}});
  // The order of the vector counts in the comparison. Set stands first although the address b is
  // written before the set; Addr comes from b and a together, and Mem from m.
  EXPECT_EQ(T::required_sorts(in_reach), (std::vector<S>{S::Set, S::Addr, S::Mem}));
  EXPECT_EQ(T::special_ops(in_reach), (std::vector<T::special_op>{T::special_op::Addr2Set}));
  const T::formula in_elem =
      lit(T::atom{T::InElem{el("e"), T::setelem{T::SetToElems{se("s"), me("m")}}}});
  EXPECT_EQ(T::required_sorts(in_elem), (std::vector<S>{S::Set, S::Elem, S::SetElem, S::Mem}));
  EXPECT_EQ(T::special_ops(in_elem), (std::vector<T::special_op>{T::special_op::Set2Elem}));
  const T::formula order = f_and(lit(T::atom{T::OrderList{me("m"), ad("a"), ad("b")}}),
                                 lit(T::atom{T::Reach{me("m"), ad("a"), ad("b"), pa("p")}}));
  // Reachable is expected first although the OrderList atom is written first, so the result
  // doesn't follow the order of the formula.
  EXPECT_EQ(T::special_ops(order),
            (std::vector<T::special_op>{T::special_op::Reachable, T::special_op::OrderedList}));
  // Both comparisons, one of them negated, fall under the single operation ElemOrder, which is
  // listed once.
  const T::formula elems = f_or(lit(T::atom{T::LessElem{el("a"), el("b")}}),
                                lit(neg(T::atom{T::GreaterElem{el("a"), el("b")}})));
  EXPECT_EQ(T::special_ops(elems), (std::vector<T::special_op>{T::special_op::ElemOrder}));
  // Unlike the parameter of a variable above, the thread index k of an update does add Thid. Addr
  // comes from x and the stored value a.
  const T::term upd{T::VarUpdate{var("x", S::Addr), th("k"), tt(ad("a"))}};
  EXPECT_EQ(T::required_sorts(lit(eq(upd, upd))), (std::vector<S>{S::Thid, S::Addr}));
}

TEST(TllVocabulary, ThreadIdentifiers) {
  using V = std::vector<T::tid>;
  const T::tid no{T::NoThid{}};
  const T::tid t = th("t");
  // A variable of sort Thid is itself a thread identifier, so it is reported along with its
  // parameter t. The Addr variable below gives its parameter alone.
  EXPECT_EQ(T::voc_term(T::term{T::VarT{var("v", S::Thid, false, t)}}),
            (V{T::tid{T::VarTh{var("v", S::Thid, false, t)}}, t}));
  EXPECT_EQ(T::voc_term(T::term{T::VarT{var("v", S::Addr, false, t)}}), (V{t}));
  // NoThid is kept when it is the parameter of a variable or the thread of a position atom, but
  // dropped when it is the whole term, as in TidT below.
  EXPECT_EQ(T::voc_term(T::term{T::VarT{var("v", S::Addr, false, no)}}), (V{no}));
  const T::tid lock{T::CellLockId{T::cell{T::CellAt{me("m"), ad(var("a", S::Addr, false, t))}}}};
  // As a term, the lock identifier is searched and yields only t, the parameter of the address
  // inside it.
  EXPECT_EQ(T::voc_term(T::term{T::TidT{lock}}), (V{t}));
  EXPECT_EQ(T::voc_term(T::term{T::TidT{no}}), V{});
  EXPECT_EQ(T::voc(lit(T::atom{T::PC{1, no, false}})), (V{no}));
  EXPECT_TRUE(T::voc(lit(addr_eq("a", "b"))).empty());
  const T::formula f = f_and(lit(T::atom{T::PC{1, lock, false}}),
                             f_and(lit(T::atom{T::InTh{th("b"), st("s")}}),
                                   f_or(lit(T::atom{T::PCUpdate{2, th("a")}}),
                                        f_and(lit(T::atom{T::InTh{th("b", true), st("s")}}),
                                              lit(T::atom{T::PCRange{1, 2, no, true}})))));
  // Here the lock identifier is the thread of a position atom, so it is reported whole and its
  // inner t is not. The result again isn't in order of occurrence: lock is written first and comes
  // last.
  EXPECT_EQ(T::voc(f), (V{no, th("a"), th("b"), th("b", true), lock}));
  // Only the b built with the flag true disappears; the plain b remains.
  EXPECT_EQ(T::unprimed_voc(f), (V{no, th("a"), th("b"), lock}));
  // Two updates of the same thread at different positions give that thread once.
  EXPECT_EQ(T::conjformula_voc(conj(
                {pos(T::atom{T::PCUpdate{2, th("a")}}), pos(T::atom{T::PCUpdate{3, th("a")}})})),
            (V{th("a")}));
}

}  // namespace

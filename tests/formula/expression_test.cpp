/*
 * Checks the expression library's value types: their structural order, variable identity, term
 * numbering, numeric names, term conversions, formula builders and error texts. Inputs come from
 * short fixture helpers such as var, th, ivar and lit, and results are compared as whole values,
 * so one differing component fails a check. Two notions of equality are in play: operator== looks
 * at every component of a variable, while var_compare, which also orders VariableSet, ignores
 * some. Conversions that reject their input print a message box before throwing, so those tests
 * capture stderr around the call. E::TermPool is shared by the whole process, so its test assumes
 * no absolute number.
 */
#include "formula/expression.hpp"

#include "formula/expression_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace E = Expression;
using namespace fx;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// ---------------------------------------------------------------------------
// Structural order and sets

TEST(ExpressionOrder, ConstantConstructorsComeFirstInDeclarationOrder) {
  // The alternative held decides before any content does, so the thread without an identifier
  // sorts below a thread variable.
  EXPECT_LT(nothid(), th("a"));
  EXPECT_LT(E::elem{E::HavocListElem{}}, E::elem{E::LowestElem{}});
  EXPECT_LT(E::elem{E::LowestElem{}}, E::elem{E::HighestElem{}});
  EXPECT_LT(E::elem{E::HighestElem{}}, evar("a"));
  // For formulas True comes before False, and both constants come before a literal.
  EXPECT_LT(E::formula{E::True{}}, E::formula{E::False{}});
  EXPECT_LT(E::formula{E::False{}}, lit(less(ival(0), ival(1))));
  // Conjunctions order their constants the other way round from formulas: FalseConj is lowest,
  // then TrueConj. A Conj without literals is a third, distinct value above both, so it must not
  // be taken as structurally equal to TrueConj.
  E::conjunctive_formula f{E::FalseConj{}}, t{E::TrueConj{}}, empty{E::Conj{}};
  EXPECT_LT(f, t);
  EXPECT_LT(t, empty);
  EXPECT_LT(empty,
            (E::conjunctive_formula{E::Conj{{E::literal{E::Atom{less(ival(0), ival(0))}}}}}));
  // Constructors with components compare by declaration order before their
  // components: VarInt x < IntNeg 0 although 0 < x would not apply.
  EXPECT_LT(ivar("z"), (E::integer{E::IntNeg{ival(0)}}));
  // The constructor outranks the content, so the constant 100 is below the variable a. Only within
  // one constructor do the values count, as signed numbers, which puts -5 below 3.
  EXPECT_LT(ival(100), ivar("a"));
  EXPECT_LT(ival(-5), ival(3));
  EXPECT_LT((E::term{E::VarT{var("z")}}), (E::term{E::SetT{E::set{E::EmptySet{}}}}));
  EXPECT_LT(E::sort::Set, E::sort::Elem);
  EXPECT_LT(E::sort::Array, E::sort::Unknown);
}

TEST(ExpressionOrder, ComponentsCompareFromTheLeftWithAbsentFirst) {
  // Names byte-wise, a proper prefix first.
  EXPECT_LT(var("a"), var("ab"));
  // The first differing byte decides and length does not: 'a' is below 'b', so the longer name
  // comes first here.
  EXPECT_LT(var("ab"), var("b"));
  // Bytes must compare as unsigned. The first byte 0xc3 is 195, above 'z' at 122, but read as a
  // signed char it would be -61 and the order would flip.
  EXPECT_LT(var("z"), var("\xc3\xa9"));
  // Then sort, primed flag, thread, procedure, kind.
  EXPECT_LT(var("x", E::sort::Set), var("x", E::sort::Elem));
  EXPECT_LT(var("x"), var("x", E::sort::Int, true));
  // nothid() is a thread value that is present, so it still sorts above a variable with no thread
  // at all.
  EXPECT_LT(var("x"), var("x", E::sort::Int, false, nothid()));
  EXPECT_LT(var("x", E::sort::Int, false, th("k")), var("x", E::sort::Int, false, th("l")));
  // An empty procedure name counts as present in the structural order and so comes after an absent
  // one. The same pair is equal under var_compare.
  EXPECT_LT(var("x"), var("x", E::sort::Int, false, std::nullopt, ""));
  EXPECT_LT(var("x", E::sort::Int, false, std::nullopt, "a"),
            var("x", E::sort::Int, false, std::nullopt, "b"));
  EXPECT_LT(var("x"), var("x", E::sort::Int, false, std::nullopt, std::nullopt, E::kind::Ghost));
  // The thread is compared before the flag. The absent thread on the left settles the result,
  // although the flags alone (true against false) would give the opposite answer.
  EXPECT_LT((E::atom{E::PC{1, std::nullopt, true}}), (E::atom{E::PC{1, nothid(), false}}));
  EXPECT_NE(var("x"), var("x", E::sort::Int, false, std::nullopt, ""));
}

// Two variables are the same when name, primed flag, thread and procedure agree, with an empty
// procedure read as none. This relation is coarser than operator==, so code that needs the sort or
// kind to match cannot rely on same_var.
TEST(ExpressionOrder, VarCompareIgnoresSortAndKindAndEmptyProcedure) {
  E::variable x = var("x", E::sort::Int);
  E::variable xs = var("x", E::sort::Set, false, std::nullopt, std::nullopt, E::kind::Ghost);
  E::variable xe = var("x", E::sort::Int, false, std::nullopt, "");
  E::variable xm = var("x", E::sort::Int, false, std::nullopt, "main");
  EXPECT_EQ(E::var_compare(x, xs), 0);
  EXPECT_TRUE(E::same_var(x, xs));
  // Checked in both directions, because an order that treats the empty and the absent procedure
  // alike on one side only would corrupt sets built on it.
  EXPECT_EQ(E::var_compare(x, xe), 0);
  EXPECT_EQ(E::var_compare(xe, x), 0);
  EXPECT_TRUE(E::is_global_var(x));
  EXPECT_TRUE(E::is_global_var(xe));
  EXPECT_FALSE(E::is_global_var(xm));
  EXPECT_TRUE(E::is_local_var(xm));
  // Both spellings of a global variable, absent and empty procedure, must fall on the same side of
  // the local one for the order to stay consistent.
  EXPECT_LT(E::var_compare(x, xm), 0);
  EXPECT_LT(E::var_compare(xe, xm), 0);
  EXPECT_GT(E::var_compare(xm, xe), 0);
  EXPECT_LT(E::var_compare(x, var("x", E::sort::Int, true)), 0);
  // The name is compared before the primed flag, so x' is still below y.
  EXPECT_LT(E::var_compare(var("x", E::sort::Int, true), var("y")), 0);
  EXPECT_LT(E::var_compare(x, var("x", E::sort::Int, false, th("k"))), 0);
  EXPECT_FALSE(
      E::same_var(var("x", E::sort::Int, false, th("k")), var("x", E::sort::Int, false, th("j"))));

  // The set keeps the first of equal variables.
  E::VariableSet s = E::construct_var_set({xs, x, xe, xm});
  // Four inputs give two entries: xs, x and xe are one variable, and xm, owned by main, is
  // another. The sort and kind checked next belong to xs, which was listed first, so the order of
  // the input list decides which sort and kind survive.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s.begin()->sort, E::sort::Set);
  EXPECT_EQ(s.begin()->kind, E::kind::Ghost);
  EXPECT_EQ(std::next(s.begin())->proc, std::optional<std::string>("main"));
  // Lookup uses the same relation as insertion: xe is found through the stored xs, although their
  // sort, kind and procedure fields differ.
  EXPECT_TRUE(s.contains(xe));
}

TEST(ExpressionSets, BuildFromLists) {
  // The second "b" is dropped, and iteration follows byte order rather than list order, giving a,
  // ab, b.
  E::VarIdSet ids = E::construct_varid_set({"b", "a", "b", "ab"});
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.end()),
            (std::vector<std::string>{"a", "ab", "b"}));
  E::TermSet ts = E::construct_term_set({it(ivar("x")), tt(th("k")), it(ivar("x"))});
  EXPECT_EQ(ts.size(), 2u);
  EXPECT_EQ(*ts.begin(), tt(th("k")));  // TidT comes before IntT
  E::ThreadSet threads{th("k"), nothid(), num(2)};
  EXPECT_EQ(*threads.begin(), nothid());
}

// ---------------------------------------------------------------------------
// Numbering and named values

TEST(ExpressionPool, NumbersKeysFromZero) {
  // A new key gets the next unused number and a known key keeps its own. In this fresh pool x gets
  // 0 and y gets 1; asking for x again returns 0 and uses up nothing, so k gets 2 and the size
  // ends at 3.
  E::Pool pool;
  EXPECT_EQ(E::tag(pool, it(ivar("x"))), 0);
  EXPECT_EQ(E::tag(pool, it(ivar("y"))), 1);
  EXPECT_EQ(E::tag(pool, it(ivar("x"))), 0);
  EXPECT_EQ(E::tag(pool, tt(th("k"))), 2);
  EXPECT_EQ(pool.size(), 3u);

  const E::term key = tt(th("termpool_key"));
  // Other code in the process may already have numbered terms here, so the expected number is
  // derived from the pool's size after the call. That holds only if this key was not in the pool
  // before, which is why it needs a name no other test uses.
  int n = E::tag(E::TermPool, key);
  EXPECT_EQ(n, static_cast<int>(E::TermPool.size()) - 1);
  EXPECT_EQ(E::tag(E::TermPool, key), n);
}

// The names are compared as text and the predefined variables as whole values, so a different
// sort, or an added thread, procedure or primed flag, would fail as well as a different name.
TEST(ExpressionNamedValues, HaveTheirFixedValues) {
  EXPECT_EQ(E::pc_name, "pc");
  EXPECT_EQ(E::fresh_cell_name, "freshcell");
  EXPECT_EQ(E::fresh_addr_name, "freshaddr");
  EXPECT_EQ(E::count_prefix, "N");
  EXPECT_EQ(E::count_var, (E::integer{E::VarInt{var("N", E::sort::Int)}}));
  EXPECT_EQ(E::heap, (E::mem{E::VarMem{var("heap", E::sort::Mem)}}));
  EXPECT_EQ(E::fresh_mem, (E::mem{E::VarMem{var("freshmem", E::sort::Mem)}}));
  EXPECT_EQ(E::fresh_cell, (E::cell{E::VarCell{var("freshcell", E::sort::Cell)}}));
}

// ---------------------------------------------------------------------------
// Variables

TEST(ExpressionVariables, AccessorsAndCopies) {
  // Each optional part is filled in and the flag and kind differ from their defaults, so an
  // accessor or a copy that drops one of them is noticed.
  E::variable v = var("x", E::sort::Addr, true, th("k"), "main", E::kind::Ghost);
  EXPECT_EQ(E::var_id(v), "x");
  EXPECT_EQ(E::var_sort(v), E::sort::Addr);
  EXPECT_TRUE(E::var_pr(v));
  EXPECT_EQ(E::var_th(v), std::optional<E::tid>(th("k")));
  EXPECT_EQ(E::var_proc(v), std::optional<std::string>("main"));
  EXPECT_EQ(E::var_k(v), E::kind::Ghost);
  EXPECT_EQ(E::var_full_info(v), v);

  // Clearing the parameter information removes the thread only; the primed flag, procedure and
  // kind stay. clean_var_th gives the same result.
  EXPECT_EQ(E::var_clear_param_info(v),
            var("x", E::sort::Addr, true, std::nullopt, "main", E::kind::Ghost));
  EXPECT_EQ(E::clean_var_th(v), E::var_clear_param_info(v));
  EXPECT_EQ(E::inject_var_sort(v, E::sort::Int).sort, E::sort::Int);
  EXPECT_FALSE(E::set_var_pr(v, false).primed);
  // The setters return changed copies and leave v as it was. Passing nullopt removes the thread
  // instead of leaving the old one in place.
  EXPECT_EQ(E::set_var_th(v, num(2)).th, std::optional<E::tid>(num(2)));
  EXPECT_FALSE(E::set_var_th(v, std::nullopt).th.has_value());
  EXPECT_EQ(v, var("x", E::sort::Addr, true, th("k"), "main", E::kind::Ghost));  // unchanged
}

// A thread variable counts as a value exactly when its name reads as an integer, so for the names
// below is_tid_val and is_tid_var give opposite answers.
TEST(ExpressionVariables, NumericNames) {
  struct Case {
    const char* name;
    std::optional<int> value;
  };
  // Accepted are an optional minus, a lower-case 0x, 0o or 0b prefix, digits of that base, and
  // underscores once a first digit has been read. So -0x1f is -(16 + 15) = -31 and 0o17 is 8 + 7 =
  // 15, while _1 and 0x_1 fail. Signs other than minus, spaces, a bare prefix and values outside
  // the 32-bit int range give no value rather than a wrapped one. The lowest int is written as a
  // difference because 2147483648 is not an int literal.
  const Case cases[] = {
      {"3", 3},
      {"007", 7},
      {"-12", -12},
      {"0x10", 16},
      {"0o17", 15},
      {"0b101", 5},
      {"1_000", 1000},
      {"1__", 1},
      {"-0x1f", -31},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", {}},
      {"-2147483649", {}},
      {"k", {}},
      {"", {}},
      {"-", {}},
      {"_1", {}},
      {"0x", {}},
      {"0x_1", {}},
      {"1a", {}},
      {"0b102", {}},
      {"+1", {}},
      {" 1", {}},
      {"1 ", {}},
      {"0X10", {}},
      {"99999999999999999999", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(E::read_int(c.name), c.value);
    EXPECT_EQ(E::is_tid_val(th(c.name)), c.value.has_value());
    EXPECT_EQ(E::is_tid_var(th(c.name)), !c.value.has_value());
    // var_val throws when the name is not numeric, so it is called only for rows that have a
    // value.
    if (c.value) {
      EXPECT_EQ(E::var_val(var(c.name)), *c.value);
    }
  }
  // The same failure can be caught as E::Failure or as the more general VornError, so handlers for
  // either type see it.
  EXPECT_THROW(E::var_val(var("k")), E::Failure);
  EXPECT_THROW(E::var_val(var("k")), VornError);
}

TEST(ExpressionVariables, ThreadTests) {
  E::tid lockid{E::CellLockId{cvar("c")}};
  // The two predicates are opposites only for thread variables. For no thread, a cell's lock owner
  // and an array read both are false, so a false is_tid_val does not prove that a thread is a
  // variable.
  for (const E::tid& t : {nothid(), lockid, E::tid{E::ThidArrayRd{avar("a"), th("k")}}}) {
    EXPECT_FALSE(E::is_tid_var(t));
    EXPECT_FALSE(E::is_tid_val(t));
  }
  EXPECT_TRUE(E::is_tid_lockid(lockid));
  EXPECT_FALSE(E::is_tid_lockid(th("k")));
  // A numeric thread has no constructor of its own. It is a VarTh of sort Thid whose name is the
  // number's decimal text, so num(-3) and th("-3") are equal.
  EXPECT_EQ(num(12), (E::tid{E::VarTh{var("12", E::sort::Thid)}}));
  EXPECT_EQ(num(-3), th("-3"));
}

TEST(ExpressionVariables, ThreadLists) {
  // Both bounds are included, and a lower bound above the upper one gives an empty list, not an
  // error.
  EXPECT_TRUE(E::gen_thread_list(3, 2).empty());
  EXPECT_EQ(E::gen_thread_list(1, 3), (std::vector<E::tid>{num(1), num(2), num(3)}));
  // The exception is removed if it occurs in the range. In the next check k is not in the range 1
  // to 2, so nothing is removed.
  EXPECT_EQ(E::gen_thread_list_except(1, 3, num(2)), (std::vector<E::tid>{num(1), num(3)}));
  EXPECT_EQ(E::gen_thread_list_except(1, 2, th("k")), (std::vector<E::tid>{num(1), num(2)}));

  EXPECT_EQ(E::gen_fresh_thread({}), th("k_0"));
  // The lowest free index is taken, not one past the highest: k_0 and k_2 are in use, so the gap
  // at k_1 is filled.
  EXPECT_EQ(E::gen_fresh_thread({th("k_0"), th("k_2")}), th("k_1"));
  // Only a structurally equal thread variable blocks a name.
  EXPECT_EQ(E::gen_fresh_thread({E::tid{E::VarTh{var("k_0", E::sort::Thid, true)}},
                                 E::tid{E::VarTh{var("k_0", E::sort::Thid, false, {}, "p")}}}),
            th("k_0"));
  EXPECT_TRUE(E::gen_fresh_thread_list({th("k_0")}, 0).empty());
  EXPECT_EQ(E::gen_fresh_thread_list({}, 2), (std::vector<E::tid>{th("k_0"), th("k_1")}));
  // The new names avoid the given set and one another. With k_1 taken, three requests yield k_0,
  // k_2 and k_3.
  EXPECT_EQ(E::gen_fresh_thread_list({th("k_1")}, 3),
            (std::vector<E::tid>{th("k_0"), th("k_2"), th("k_3")}));
}

// ---------------------------------------------------------------------------
// Terms and sorts

TEST(ExpressionTerms, VariableTermsOfEverySort) {
  // Here s is the sort given to the variable and expected back from term_sort, and t is the term
  // var_to_term must build for it.
  struct Case {
    E::sort s;
    E::term t;
  };
  auto v = [](E::sort s) { return var("v", s); };
  // Bool and Unknown have no constructor of their own here and share VarT, so term_sort has to
  // read the sort from the variable inside. The other rows each have a constructor matching their
  // sort.
  const std::vector<Case> cases = {
      {E::sort::Set, E::term{E::SetT{E::set{E::VarSet{v(E::sort::Set)}}}}},
      {E::sort::Elem, E::term{E::ElemT{E::elem{E::VarElem{v(E::sort::Elem)}}}}},
      {E::sort::Thid, E::term{E::TidT{E::tid{E::VarTh{v(E::sort::Thid)}}}}},
      {E::sort::Addr, E::term{E::AddrT{E::addr{E::VarAddr{v(E::sort::Addr)}}}}},
      {E::sort::Cell, E::term{E::CellT{E::cell{E::VarCell{v(E::sort::Cell)}}}}},
      {E::sort::SetTh, E::term{E::SetThT{E::setth{E::VarSetTh{v(E::sort::SetTh)}}}}},
      {E::sort::SetInt, E::term{E::SetIntT{E::setint{E::VarSetInt{v(E::sort::SetInt)}}}}},
      {E::sort::SetElem, E::term{E::SetElemT{E::setelem{E::VarSetElem{v(E::sort::SetElem)}}}}},
      {E::sort::Path, E::term{E::PathT{E::path{E::VarPath{v(E::sort::Path)}}}}},
      {E::sort::Mem, E::term{E::MemT{E::mem{E::VarMem{v(E::sort::Mem)}}}}},
      {E::sort::Bool, E::term{E::VarT{v(E::sort::Bool)}}},
      {E::sort::Int, E::term{E::IntT{E::integer{E::VarInt{v(E::sort::Int)}}}}},
      {E::sort::Array, E::term{E::ArrayT{E::arrays{E::VarArray{v(E::sort::Array)}}}}},
      {E::sort::Unknown, E::term{E::VarT{v(E::sort::Unknown)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(E::sort_to_str(c.s));
    EXPECT_EQ(E::var_to_term(v(c.s)), c.t);
    EXPECT_EQ(E::term_sort(c.t), c.s);
    // The round trip from variable to term and back fails for these two sorts: var_to_term builds
    // the term, but term_to_var throws on it. Callers that convert back must be ready for the
    // exception.
    if (c.s == E::sort::SetInt || c.s == E::sort::SetElem) {
      EXPECT_THROW(E::term_to_var(c.t), E::No_variable_term);
    } else {
      EXPECT_EQ(E::term_to_var(c.t), v(c.s));
    }
  }
}

TEST(ExpressionTerms, TermToVarSetsTheSortOfTheConstructor) {
  // The variable starts with sort Unknown so that a sort set by the conversion can be told from
  // one that was there already. VarInt turns it into Int and keeps the other fields, while VarT
  // returns it untouched.
  E::variable u = var("x", E::sort::Unknown, true, th("k"), "main");
  E::variable i = E::inject_var_sort(u, E::sort::Int);
  EXPECT_EQ(E::term_to_var(it(E::integer{E::VarInt{u}})), i);
  EXPECT_EQ(E::term_to_var(E::term{E::VarT{u}}), u);
  // An array term reports sort Array whatever its variable's sort.
  E::term a{E::ArrayT{avar("a")}};
  EXPECT_EQ(E::term_sort(a), E::sort::Array);
  EXPECT_EQ(E::term_to_var(a).sort, E::sort::Array);
  // The exception is caught by hand because its contents matter: it carries the rejected term, and
  // its text quotes the printed form, here 3.
  try {
    E::term_to_var(it(ival(3)));
    FAIL() << "no exception";
  } catch (const E::No_variable_term& e) {
    EXPECT_EQ(e.t(), it(ival(3)));
    EXPECT_STREQ(e.what(), "Expression.No_variable_term(\"3\")");
  }
  // The cell inside is a variable, but the term denotes one of its fields, so it does not count as
  // a variable term.
  EXPECT_THROW(E::term_to_var(et(E::elem{E::CellData{cvar("c")}})), E::No_variable_term);
}

// The range includes both ends, so equal bounds give one position and reversed bounds give none.
TEST(ExpressionTerms, PcRange) {
  EXPECT_EQ(E::build_pc_range(2, 4), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(E::build_pc_range(5, 5), (std::vector<int>{5}));
  EXPECT_TRUE(E::build_pc_range(3, 2).empty());
}

// Each builder must return its atom wrapped as a positive literal. The table lists only the bare
// atom, and the loop adds the wrapping with lit. Where the two operands differ, as with x and y, a
// builder that swapped them would fail.
TEST(ExpressionBuilders, EachGivesItsAtom) {
  E::integer x = ivar("x"), y = ivar("y");
  E::tid k = th("k"), j = th("j");
  E::addr a = advar("a"), b = advar("b");
  E::set s = svar("s");
  struct Case {
    E::formula built;
    E::atom want;
  };
  const std::vector<Case> cases = {
      {E::eq_int(x, y), E::atom{E::Eq{E::eq{it(x), it(y)}}}},
      {E::eq_tid(k, j), E::atom{E::Eq{E::eq{tt(k), tt(j)}}}},
      {E::eq_set(s, s), E::atom{E::Eq{E::eq{E::term{E::SetT{s}}, E::term{E::SetT{s}}}}}},
      {E::eq_mem(E::heap, E::fresh_mem),
       E::atom{E::Eq{E::eq{E::term{E::MemT{E::heap}}, E::term{E::MemT{E::fresh_mem}}}}}},
      {E::eq_array(avar("a"), avar("b")),
       E::atom{E::Eq{E::eq{E::term{E::ArrayT{avar("a")}}, E::term{E::ArrayT{avar("b")}}}}}},
      {E::eq_term(it(x), tt(k)), E::atom{E::Eq{E::eq{it(x), tt(k)}}}},
      {E::ineq_addr(a, b), E::atom{E::InEq{E::diseq{at(a), at(b)}}}},
      {E::ineq_tid(k, j), E::atom{E::InEq{E::diseq{tt(k), tt(j)}}}},
      {E::pc_form(3, k, true), E::atom{E::PC{3, k, true}}},
      {E::pc_form(1, std::nullopt, false), E::atom{E::PC{1, std::nullopt, false}}},
      {E::pcupd_form(5, k), E::atom{E::PCUpdate{5, k}}},
      {E::less_form(x, y), E::atom{E::Less{x, y}}},
      {E::lesseq_form(x, y), E::atom{E::LessEq{x, y}}},
      {E::greater_form(x, y), E::atom{E::Greater{x, y}}},
      {E::greatereq_form(x, y), E::atom{E::GreaterEq{x, y}}},
      {E::subset_form(s, E::set{E::EmptySet{}}), E::atom{E::SubsetEq{s, E::set{E::EmptySet{}}}}},
      {E::in_form(a, s), E::atom{E::In{a, s}}},
      {E::inth_form(k, stvar("t")), E::atom{E::InTh{k, stvar("t")}}},
      {E::inint_form(x, sivar("i")), E::atom{E::InInt{x, sivar("i")}}},
      {E::boolvar(var("b", E::sort::Bool)), E::atom{E::BoolVar{var("b", E::sort::Bool)}}},
      {E::atom_form(less(x, y)), less(x, y)},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].built, lit(cases[i].want));
  }
}

// ---------------------------------------------------------------------------
// Filtering of term sets and variable facts

TEST(ExpressionTerms, FilterTermSetSplitsCells) {
  E::cell c = cvar("c");
  // These are the three fields that a cell variable is split into: data, next address and lock
  // owner.
  E::term data = et(E::elem{E::CellData{c}});
  E::term next = at(E::addr{E::Next{c}});
  E::term lockid = tt(E::tid{E::CellLockId{c}});
  E::TermSet whole{ct(c)};
  // The set holds only the whole cell, so removing one field replaces c by its three field terms
  // and leaves out the named one. Taking out the data leaves the next address and the lock owner.
  EXPECT_EQ(E::filter_term_set({data}, whole), (E::TermSet{next, lockid}));
  EXPECT_EQ(E::filter_term_set({lockid}, whole), (E::TermSet{next, data}));
  EXPECT_EQ(E::filter_term_set({next}, whole), (E::TermSet{lockid, data}));
  // A cell is split only if it is in the set; with an empty set nothing is added.
  EXPECT_EQ(E::filter_term_set({data}, {}), E::TermSet{});
  // Two fields taken out one after the other leave the third.
  EXPECT_EQ(E::filter_term_set({data, next}, whole), E::TermSet{lockid});
  // A field already present is taken out and the cell stays.
  EXPECT_EQ(E::filter_term_set({data}, E::TermSet{data, ct(c)}), E::TermSet{ct(c)});
  // The next field of a cell that is not a cell variable is taken out as a
  // plain term.
  E::cell rd{E::CellAt{E::heap, advar("a")}};
  EXPECT_EQ(E::filter_term_set({at(E::addr{E::Next{rd}})}, E::TermSet{ct(rd)}), E::TermSet{ct(rd)});
  // Terms that are not cell fields are removed by plain equality, so y stays.
  EXPECT_EQ(E::filter_term_set({it(ivar("x"))}, E::TermSet{it(ivar("x")), it(ivar("y"))}),
            E::TermSet{it(ivar("y"))});
}

// get_var_info finds the variable of a term, looking through one cell operation or field access.
// Terms outside its cases give a default var_info, not an exception, so a caller must check for an
// empty result itself.
TEST(ExpressionTerms, VariableUnderATerm) {
  E::variable c = var("c", E::sort::Cell, true, th("k"), "p", E::kind::Ghost);
  // The record holds name, primed flag, thread, procedure and kind but no sort, so the same value
  // is expected for cell, element, thread and address terms alike.
  E::var_info ci{"c", true, th("k"), "p", E::kind::Ghost};
  E::cell cv{E::VarCell{c}};
  const std::vector<E::term> with_c = {
      ct(cv),
      et(E::elem{E::CellData{cv}}),
      tt(E::tid{E::CellLockId{cv}}),
      at(E::addr{E::Next{cv}}),
      ct(E::cell{E::CellLock{cv}}),
      ct(E::cell{E::CellUnlock{cv}}),
  };
  for (const E::term& t : with_c) {
    SCOPED_TRACE(E::term_to_str(t));
    EXPECT_EQ(E::get_var_info(t), ci);
  }
  // Some of these terms do contain a variable: array variables and variables for sets of integers
  // or elements also give the default record. A cell read from memory has no cell variable to
  // report, although its address is one.
  const std::vector<E::term> without = {
      at(E::addr{E::Next{E::cell{E::CellAt{E::heap, advar("a")}}}}),
      E::term{E::ArrayT{avar("a")}},
      E::term{E::SetIntT{sivar("s")}},
      E::term{E::SetElemT{sevar("s")}},
      it(ival(1)),
      ct(E::cell{E::CellLock{E::cell{E::Error{}}}}),
  };
  for (const E::term& t : without) {
    SCOPED_TRACE(E::term_to_str(t));
    EXPECT_EQ(E::get_var_info(t), E::var_info{});
  }
  E::var_info d = E::get_var_info(E::term{E::VarT{var("b", E::sort::Bool)}});
  EXPECT_EQ(E::get_var_id(d), "b");
  EXPECT_FALSE(E::get_var_primed(d));
  EXPECT_FALSE(E::get_var_thread(d).has_value());
  EXPECT_FALSE(E::get_var_owner(d).has_value());
  EXPECT_EQ(E::get_var_kind(d), E::kind::Normal);
  EXPECT_EQ(E::get_var_info(E::term{E::MemT{E::heap}}).id, "heap");

  // A declaration entry stores its initial expression and its thread as optional values, so the
  // accessors are compared with optionals, while sort and kind come back directly.
  E::var_entry entry{E::sort::Int, E::expr{E::Term{it(ival(0))}}, th("k"), E::kind::Ghost};
  EXPECT_EQ(E::var_info_sort(entry), E::sort::Int);
  EXPECT_EQ(E::var_info_expr(entry), std::optional<E::expr>(E::expr{E::Term{it(ival(0))}}));
  EXPECT_EQ(E::var_info_tid(entry), std::optional<E::tid>(th("k")));
  EXPECT_EQ(E::var_info_kind(entry), E::kind::Ghost);
}

// ---------------------------------------------------------------------------
// Conversions into one sort and their message boxes

TEST(ExpressionConversions, InitialValueRestriction) {
  E::integer x = ivar("x"), i = ivar("i");
  E::set s = svar("s");
  E::setth st = stvar("t");
  E::setint si = sivar("n");
  // F and T wrap a formula or a term as an expression, since the function under test takes and
  // returns either form.
  auto F = [](const E::formula& f) { return E::expr{E::Formula{f}}; };
  auto T = [](const E::term& t) { return E::expr{E::Term{t}}; };
  struct Case {
    E::expr in, out;
  };
  // A term comes back as it is. For the accepted formulas the result is the right-hand side: x < i
  // gives i, membership and inclusion give the set on the right, and the equivalence gives the
  // formula True rather than a term.
  const std::vector<Case> cases = {
      {T(it(x)), T(it(x))},
      {F(E::formula{E::Iff{lit(less(x, i)), E::formula{E::True{}}}}), F(E::formula{E::True{}})},
      {F(E::in_form(advar("a"), s)), T(E::term{E::SetT{s}})},
      {F(E::subset_form(svar("r"), s)), T(E::term{E::SetT{s}})},
      {F(E::inth_form(th("k"), st)), T(E::term{E::SetThT{st}})},
      {F(E::subsetth_form(stvar("r"), st)), T(E::term{E::SetThT{st}})},
      {F(E::inint_form(x, si)), T(E::term{E::SetIntT{si}})},
      {F(E::subsetint_form(sivar("r"), si)), T(E::term{E::SetIntT{si}})},
      {F(E::less_form(x, i)), T(it(i))},
      {F(E::greater_form(x, i)), T(it(i))},
      {F(E::lesseq_form(x, i)), T(it(i))},
      {F(E::greatereq_form(x, i)), T(it(i))},
  };
  for (std::size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(E::get_initVal_restriction(cases[n].in), cases[n].out);
  }

  // Negation in either form, equality, conjunction and the constants True and False are refused,
  // even when a comparison that would be accepted alone sits inside.
  const std::vector<E::formula> rejected = {
      E::formula{E::True{}},
      E::formula{E::False{}},
      neg(less(x, i)),
      E::eq_int(x, i),
      E::formula{E::Not{lit(less(x, i))}},
      And(lit(less(x, i)), lit(less(x, i))),
  };
  for (const E::formula& f : rejected) {
    SCOPED_TRACE(E::formula_to_str(f));
    // The capture has to start before the call and be collected before the next round, because
    // Google Test allows one stderr capture at a time.
    CaptureStderr();
    EXPECT_THROW(E::get_initVal_restriction(F(f)), E::Invalid_argument);
    EXPECT_EQ(GetCapturedStderr(),
              "\n**** Invalid argument ****\n\nFunction get_initVal_restrictions was expecting a "
              "condition over integers or sets. Instead, \"" +
                  E::formula_to_str(f) + "\" was received.\n\n");
  }
}

// Each conversion unwraps a term of its own sort and hands back the value inside. A term of
// another sort is reported on stderr and then refused with Invalid_argument.
TEST(ExpressionConversions, TermsOfOneSort) {
  EXPECT_EQ(E::term_to_integer(it(ivar("x"))), ivar("x"));
  EXPECT_EQ(E::term_to_set(E::term{E::SetT{svar("s")}}), svar("s"));
  EXPECT_EQ(E::term_to_setth(E::term{E::SetThT{stvar("s")}}), stvar("s"));
  EXPECT_EQ(E::term_to_setint(E::term{E::SetIntT{sivar("s")}}), sivar("s"));

  // A thread term fits none of the four conversions, so one input serves for all of them. It
  // prints as #, which is the text quoted in each box.
  const E::term bad = tt(nothid());
  struct Case {
    // A plain function pointer is enough because the lambdas capture nothing. They also discard
    // the result, which lets conversions with different return types share one table.
    void (*convert)(const E::term&);
    const char* box;
  };
  const Case cases[] = {
      {[](const E::term& t) { E::term_to_integer(t); },
       "\n**** Not an integer term ****\n\nImpossible to convert to integer a non integer term. "
       "An integer term was expected, but \"#\" was received.\n\n"},
      {[](const E::term& t) { E::term_to_set(t); },
       "\n**** Not a set term ****\n\nImpossible to convert to set a non set term. A set term "
       "was expected, but \"#\" was received.\n\n"},
      {[](const E::term& t) { E::term_to_setth(t); },
       "\n**** Not a set of thread identifiers term ****\n\nImpossible to convert to set of "
       "thread identifiers a non set of thread identifiers term. A set of thread identifiers "
       "term was expected, but \"#\" was received.\n\n"},
      {[](const E::term& t) { E::term_to_setint(t); },
       "\n**** Not a set of integers term ****\n\nImpossible to convert to set of integers a "
       "non set of integers term. A set of integers term was expected, but \"#\" was "
       "received.\n\n"},
  };
  for (const Case& c : cases) {
    CaptureStderr();
    try {
      c.convert(bad);
      // This failure does not leave the test function, so the capture below is still collected.
      // FAIL would return with the capture open.
      ADD_FAILURE() << "no exception";
    } catch (const E::Invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Expression.Invalid_argument");
    }
    EXPECT_EQ(GetCapturedStderr(), c.box);
  }
}

// The texts name the exception with its Expression prefix and quote the printed arguments. Terms,
// formulas and sorts appear in their printed form, so the sort Set reads as set.
TEST(ExpressionExceptions, TextsOfUncaughtReports) {
  EXPECT_STREQ(E::Not_implemented("Tid to int conversion in to_trs").what(),
               "Expression.Not_implemented(\"Tid to int conversion in to_trs\")");
  E::Incompatible_assignment ia(it(ivar("x")), E::expr{E::Formula{E::formula{E::True{}}}});
  EXPECT_STREQ(ia.what(), "Expression.Incompatible_assignment(\"x\", \"true\")");
  EXPECT_EQ(ia.t(), it(ivar("x")));
  E::No_numeric_variable nn("main::x", E::sort::Set);
  EXPECT_STREQ(nn.what(), "Expression.No_numeric_variable(\"main::x\", \"set\")");
  EXPECT_EQ(nn.name(), "main::x");
  EXPECT_EQ(nn.s(), E::sort::Set);
  // Read through the base class, the text must still name the concrete exception, so handlers that
  // catch only VornError can report what happened.
  const VornError& base = nn;
  EXPECT_NE(std::string(base.what()).find("No_numeric_variable"), std::string::npos);
}

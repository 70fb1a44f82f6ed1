/*
 * Tests two ways of rewriting the threads inside expressions, and the helpers that build and query
 * substitutions. Parametrising gives variables local to a process one thread, or none, and strips
 * the parameter from global ones; substituting replaces threads according to a list of pairs. The
 * tests rewrite a value and compare it with one built by hand, by structure where the exact tree
 * matters and by printed text where that is easier to read. A structural comparison is the
 * stricter one, because different trees can print alike.
 */
#include "formula/expression.hpp"

#include "formula/expression_fixtures.hpp"
#include "support/std_errors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace Expression;
using namespace vx::common;

namespace {

// The loops over this list are what gives coverage of every sort. Nothing checks it against the
// enumeration, so a new sort has to be added by hand or it goes untested.
const std::vector<sort> all_sorts = {
    sort::Set,     sort::Elem, sort::Thid, sort::Addr, sort::Cell, sort::SetTh, sort::SetInt,
    sort::SetElem, sort::Path, sort::Mem,  sort::Bool, sort::Int,  sort::Array, sort::Unknown};

// The read of the array a at t as a term of sort s (for the ten sorts
// whose array reads are terms).
std::vector<term> array_reads(const arrays& a, const tid& t) {
  // Callers compare entry n of one call with entry n of another, so the order is free but must be
  // the same on every call. Reads of threads and booleans are not here, because the first is a tid
  // and the second an atom with its own checks.
  return {
      term{SetT{set{SetArrayRd{a, t}}}},
      term{ElemT{elem{ElemArrayRd{a, t}}}},
      term{AddrT{addr{AddrArrayRd{a, t}}}},
      term{CellT{cell{CellArrayRd{a, t}}}},
      term{SetThT{setth{SetThArrayRd{a, t}}}},
      term{SetIntT{setint{SetIntArrayRd{a, t}}}},
      term{SetElemT{setelem{SetElemArrayRd{a, t}}}},
      term{PathT{path{PathArrayRd{a, t}}}},
      term{MemT{mem{MemArrayRd{a, t}}}},
      term{IntT{integer{IntArrayRd{a, t}}}},
  };
}

// Only the name, process and parameter are taken from the two descriptions. The sorts are set
// here, and a primed flag given by a caller is not carried over.
cell mkcell(const V& e, const V& n, const tid& owner) {
  return cell{MkCell{elem{VarElem{vx::var({e.id, sort::Elem, e.proc, e.th})}},
                     addr{VarAddr{vx::var({n.id, sort::Addr, n.proc, n.th})}}, owner}};
}

// ---------------------------------------------------------------------------
// Parametrisation

TEST(ExpressionParam, ParameterRule) {
  // A variable counts as local when its process name is present and not empty; empty_proc
  // therefore behaves like global. All three start with the parameter i, so that a removed or
  // replaced parameter shows up in the comparison.
  const variable local = vx::var({.id = "x", .proc = "main", .th = i});
  const variable global = vx::var({.id = "y", .th = i});
  const variable empty_proc = vx::var({.id = "z", .proc = "", .th = i});
  // With no variable to judge by, the thread passes through unchanged. With a variable, it passes
  // only if that variable is local.
  EXPECT_EQ(param_local_only(k, std::nullopt), k);
  EXPECT_EQ(param_local_only(k, local), k);
  EXPECT_EQ(param_local_only(k, global), std::nullopt);
  EXPECT_EQ(param_local_only(k, empty_proc), std::nullopt);
  EXPECT_EQ(param_local_only(std::nullopt, local), std::nullopt);
  EXPECT_EQ(param_variable(k, local), set_var_th(local, k));
  EXPECT_EQ(param_variable(k, global), clean_var_th(global));
  EXPECT_EQ(param_variable(k, empty_proc), clean_var_th(empty_proc));
  // Passing no thread is not a no-op: the local variable loses the parameter it had.
  EXPECT_EQ(param_variable(std::nullopt, local), clean_var_th(local));
}

TEST(ExpressionParam, LocalsTakeTheThreadGlobalsLoseIt) {
  const formula f = eqi(vx::iv({.id = "x", .proc = "main"}), vx::iv({"y"}));
  const formula once = param(k, f);
  EXPECT_EQ(formula_to_str(once), "main::x(k) = y");
  // The parameter is replaced, not nested.
  EXPECT_EQ(formula_to_str(param(j, once)), "main::x(j) = y");
  // Since the old parameter is overwritten, only the last thread counts, and parametrising by k
  // first leaves no trace.
  EXPECT_EQ(param(j, once), param(j, f));
  EXPECT_EQ(formula_to_str(param(std::nullopt, once)), "main::x = y");

  const formula g = eqi(vx::iv({.id = "y", .th = j}), vx::iv({.id = "z", .proc = "", .th = j}));
  EXPECT_EQ(param(k, g), eqi(vx::iv({"y"}), vx::iv({.id = "z", .proc = ""})));

  const formula primed = eqi(vx::iv({.id = "x", .proc = "main", .primed = true}), vx::num(1));
  EXPECT_EQ(formula_to_str(param(k, primed)), "main::x(k)' = 1");

  // NoThid is a thread like the others here and is written as a parameter, (#). Only std::nullopt
  // removes the parameter.
  const formula nothid = param(tid{NoThid{}}, f);
  EXPECT_EQ(formula_to_str(nothid), "main::x(#) = y");
  EXPECT_EQ(formula_to_str(param(vx::th("2"), f)), "main::x[2] = y");
}

// Every variable constructor, local and global, and every array read.
TEST(ExpressionParam, EveryTermKind) {
  // Both variables begin with the parameter i. For a local v the expected result is v(k), for a
  // global g it is a bare g. A thread variable follows the same rule: it receives k as its
  // parameter and is not itself replaced by k.
  for (sort s : all_sorts) {
    SCOPED_TRACE(sort_to_str(s));
    const variable local = vx::var({.id = "v", .s = s, .proc = "main", .th = i});
    const variable global = vx::var({.id = "g", .s = s, .th = i});
    EXPECT_EQ(param_term(k, var_to_term(local)), var_to_term(set_var_th(local, k)));
    EXPECT_EQ(param_term(k, var_to_term(global)), var_to_term(clean_var_th(global)));
    EXPECT_EQ(param_term(std::nullopt, var_to_term(local)), var_to_term(clean_var_th(local)));
  }
  // The array takes the parameter, the index stays, also a local one.
  const tid local_index = vx::th(V{.id = "t", .proc = "main"});
  // The index is local as well, so if the rewriting went into it, t would become t(k) and the
  // comparison with the untouched index would fail.
  const arrays a = vx::arr({.id = "a", .proc = "main"});
  const arrays a_k = vx::arr({.id = "a", .proc = "main", .th = k});
  const std::vector<term> reads = array_reads(a, local_index);
  const std::vector<term> expected = array_reads(a_k, local_index);
  for (std::size_t n = 0; n < reads.size(); ++n) {
    SCOPED_TRACE(term_to_str(reads[n]));
    EXPECT_EQ(param_term(k, reads[n]), expected[n]);
  }
  // The extra brackets around the expected value are needed because the preprocessor does not
  // treat braces as grouping: without them the comma inside would split the macro argument.
  EXPECT_EQ(param_th(k, tid{ThidArrayRd{a, local_index}}), (tid{ThidArrayRd{a_k, local_index}}));
  EXPECT_EQ(param(k, vx::lit(atom{BoolArrayRd{a, local_index}})),
            vx::lit(atom{BoolArrayRd{a_k, local_index}}));

  // An array update: array and stored value take it, the index stays.
  const expr stored{Term{term{TidT{local_index}}}};
  // The stored value is the same local thread as the index. After the call the two differ, t(k) as
  // the value and t as the index, which shows that each is handled by its own rule.
  const expr stored_k{Term{term{TidT{vx::th(V{.id = "t", .proc = "main", .th = k})}}}};
  EXPECT_EQ(param_expr(k, expr{Term{term{ArrayT{arrays{ArrayUp{a, local_index, stored}}}}}}),
            (expr{Term{term{ArrayT{arrays{ArrayUp{a_k, local_index, stored_k}}}}}}));

  // Cells: every argument, the lock owner included.
  const tid owner = vx::th(V{.id = "o", .proc = "main"});
  const tid owner_k = vx::th(V{.id = "o", .proc = "main", .th = k});
  // Here e and the owner are local and take k, while n has no process and so loses its j.
  EXPECT_EQ(param_cell(k, mkcell({.id = "e", .proc = "main"}, {.id = "n", .th = j}, owner)),
            mkcell({.id = "e", .proc = "main", .th = k}, {"n"}, owner_k));
  const cell c = vx::cellv({.id = "c", .proc = "main"});
  EXPECT_EQ(param_th(k, tid{CellLockId{c}}),
            (tid{CellLockId{vx::cellv({.id = "c", .proc = "main", .th = k})}}));
  // A thread without a process is global, so it comes back as it was and does not turn into the
  // given thread.
  EXPECT_EQ(param_th(k, j), j);
  EXPECT_EQ(param_elem(k, elem{CellData{c}}),
            (elem{CellData{vx::cellv({.id = "c", .proc = "main", .th = k})}}));
  EXPECT_EQ(param_addr(k, addr{Next{c}}),
            (addr{Next{vx::cellv({.id = "c", .proc = "main", .th = k})}}));
}

// The program counter has no variable to look at and is treated as local: a given thread replaces
// the old one, and no thread removes it. An update is the exception and keeps the thread it names,
// as the last row shows.
TEST(ExpressionParam, ProgramCounterAtoms) {
  struct Case {
    const char* name;
    std::optional<tid> th;
    atom in;
    atom out;
  };
  const Case cases[] = {
      {"pc without thread", k, atom{PC{5, std::nullopt, false}}, atom{PC{5, k, false}}},
      {"pc of another thread", k, atom{PC{5, j, true}}, atom{PC{5, k, true}}},
      {"pc, no thread given", std::nullopt, atom{PC{5, j, false}},
       atom{PC{5, std::nullopt, false}}},
      {"range", k, atom{PCRange{1, 4, j, true}}, atom{PCRange{1, 4, k, true}}},
      {"range, no thread given", std::nullopt, atom{PCRange{1, 4, j, false}},
       atom{PCRange{1, 4, std::nullopt, false}}},
      {"update", k, atom{PCUpdate{5, j}}, atom{PCUpdate{5, j}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(param(c.th, vx::lit(c.in)), vx::lit(c.out));
  }
}

TEST(ExpressionParam, FormulaStructureKept) {
  const formula xl = eqi(vx::iv({.id = "x", .proc = "p"}), vx::num(1));
  const formula xk = eqi(vx::iv({.id = "x", .proc = "p", .th = k}), vx::num(1));
  const formula b = boolvar(vx::var({.id = "b", .s = sort::Bool, .proc = "p"}));
  const formula bk = boolvar(vx::var({.id = "b", .s = sort::Bool, .proc = "p", .th = k}));
  // The tree uses each connective and both constants, with the local x on both sides. The expected
  // tree has the same nesting with only the variables changed, so a swapped operand or a dropped
  // node is caught.
  const formula f{Iff{formula{Implies{formula{Not{xl}}, formula{Or{b, formula{True{}}}}}},
                      formula{And{formula{False{}}, xl}}}};
  const formula fk{Iff{formula{Implies{formula{Not{xk}}, formula{Or{bk, formula{True{}}}}}},
                       formula{And{formula{False{}}, xk}}}};
  EXPECT_EQ(param(k, f), fk);
  const literal neg{NegAtom{atom{BoolVar{vx::var({.id = "b", .s = sort::Bool, .proc = "p"})}}}};
  // The atom is taken out of the formula built by eqi. std::get throws if that formula is not a
  // literal, so this line depends on eqi returning one.
  const conjunctive_formula cf{Conj{{*std::get<Literal>(xl.v).l, neg}}};
  // This function takes a rule that chooses the thread for each variable, not a thread. The rule
  // here ignores its argument and answers k every time, so it makes no distinction between local
  // and global variables.
  EXPECT_EQ(conjunctive_formula_to_str(param_conjunctive_formula(
                [](const std::optional<variable>&) { return std::optional<tid>(k); }, cf)),
            "p::x(k) = 1 /\\ ~ p::b(k)");
  EXPECT_EQ(param_conjunctive_formula(
                [](const std::optional<variable>&) { return std::optional<tid>(k); },
                conjunctive_formula{TrueConj{}}),
            conjunctive_formula{TrueConj{}});
}

// ---------------------------------------------------------------------------
// Substitution

TEST(ExpressionSubst, EveryTermKindHoldingAThread) {
  // The single pair sends k to i. Matching compares whole thread identifiers, which explains most
  // of the rows below: a primed k or a t(k) is not equal to k and stays.
  const tid_subst s = new_tid_subst({{k, i}});
  // Variables of every sort: the parameter is looked up, except for a
  // thread variable, which is a thread identifier as a whole.
  for (sort so : all_sorts) {
    SCOPED_TRACE(sort_to_str(so));
    const variable v = vx::var({.id = "v", .s = so, .proc = "main", .th = k});
    // For the integer v(k) the parameter k is looked up and becomes i. For a thread v(k) the whole
    // of v(k) is looked up, is not found, and remains.
    const term expected = so == sort::Thid ? var_to_term(v) : var_to_term(set_var_th(v, i));
    EXPECT_EQ(subst_tid_term(s, var_to_term(v)), expected);
    const variable plain = vx::var({.id = "v", .s = so});
    EXPECT_EQ(subst_tid_term(s, var_to_term(plain)), var_to_term(plain));
  }
  // Array reads of every sort but tid keep their index.
  const arrays a = vx::arr({.id = "a", .th = k});
  const arrays a_i = vx::arr({.id = "a", .th = i});
  const std::vector<term> reads = array_reads(a, k);
  const std::vector<term> expected = array_reads(a_i, k);
  for (std::size_t n = 0; n < reads.size(); ++n) {
    SCOPED_TRACE(term_to_str(reads[n]));
    EXPECT_EQ(subst_tid_term(s, reads[n]), expected[n]);
  }
  struct Case {
    const char* name;
    tid in;
    tid out;
  };
  const cell c = vx::cellv({"c"});
  // Reading a thread from an array differs from the other reads: its index is replaced too, so
  // both the array parameter and the index become i. A lock owner that is not itself a key is
  // searched inside its cell, down to the owner of a built cell.
  const Case cases[] = {
      {"thread variable", k, i},
      {"other thread variable", j, j},
      {"primed thread variable", vx::prime_th(k), vx::prime_th(k)},
      {"thread variable with parameter", vx::th(V{.id = "t", .th = k}),
       vx::th(V{.id = "t", .th = k})},
      {"no thread", tid{NoThid{}}, tid{NoThid{}}},
      {"thread array read", tid{ThidArrayRd{a, k}}, tid{ThidArrayRd{a_i, i}}},
      {"lock owner of a cell variable", tid{CellLockId{c}}, tid{CellLockId{c}}},
      {"lock owner of a parametrised cell", tid{CellLockId{vx::cellv({.id = "c", .th = k})}},
       tid{CellLockId{vx::cellv({.id = "c", .th = i})}}},
      {"lock owner of a built cell", tid{CellLockId{mkcell({"e"}, {"n"}, k)}},
       tid{CellLockId{mkcell({"e"}, {"n"}, i)}}},
  };
  // Each row is tried directly, wrapped in a term, and as the parameter of an integer variable, so
  // the three routes cannot drift apart.
  for (const Case& x : cases) {
    SCOPED_TRACE(x.name);
    EXPECT_EQ(subst_tid_th(s, x.in), x.out);
    EXPECT_EQ(subst_tid_term(s, term{TidT{x.in}}), term{TidT{x.out}});
    // As the parameter of a variable, the lookup is the same.
    EXPECT_EQ(subst_tid_int(s, vx::iv({.id = "x", .th = x.in})), vx::iv({.id = "x", .th = x.out}));
  }
  // An update keeps its index and substitutes its array and value.
  EXPECT_EQ(subst_tid_array(s, arrays{ArrayUp{a, k, expr{Term{term{TidT{k}}}}}}),
            (arrays{ArrayUp{a_i, k, expr{Term{term{TidT{i}}}}}}));
  EXPECT_EQ(subst_tid_setth(s, setth{SinglTh{k}}), setth{SinglTh{i}});
  // Of the three parts only n holds no thread, so it alone stays as it was.
  EXPECT_EQ(subst_tid_cell(s, mkcell({.id = "e", .th = k}, {"n"}, k)),
            mkcell({.id = "e", .th = i}, {"n"}, i));
}

TEST(ExpressionSubst, Atoms) {
  const tid_subst s{{k, i}};
  const arrays a = vx::arr({.id = "a", .th = k});
  const arrays a_i = vx::arr({.id = "a", .th = i});
  const variable b = vx::var({.id = "b", .s = sort::Bool, .th = k});
  struct Case {
    const char* name;
    atom in;
    atom out;
  };
  // Substitution does rewrite the thread of a program counter update, which parametrising leaves
  // alone. An absent thread stays absent, since there is nothing to look up.
  const Case cases[] = {
      {"pc", atom{PC{3, k, false}}, atom{PC{3, i, false}}},
      {"pc without thread", atom{PC{3, std::nullopt, true}}, atom{PC{3, std::nullopt, true}}},
      {"pc range", atom{PCRange{1, 2, k, true}}, atom{PCRange{1, 2, i, true}}},
      {"pc update", atom{PCUpdate{3, k}}, atom{PCUpdate{3, i}}},
      {"less tid", atom{LessTid{k, j}}, atom{LessTid{i, j}}},
      {"in th", atom{InTh{k, setth{SinglTh{k}}}}, atom{InTh{i, setth{SinglTh{i}}}}},
      {"bool variable", atom{BoolVar{b}}, atom{BoolVar{set_var_th(b, i)}}},
      {"bool array read", atom{BoolArrayRd{a, k}}, atom{BoolArrayRd{a_i, k}}},
      {"int array read", atom{Less{integer{IntArrayRd{a, k}}, vx::num(0)}},
       atom{Less{integer{IntArrayRd{a_i, k}}, vx::num(0)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(subst_tid_atom(s, c.in), c.out);
    EXPECT_EQ(subst_tid(s, vx::lit(c.in)), vx::lit(c.out));
  }
}

TEST(ExpressionSubst, FromTheExamples) {
  const formula f =
      vx::And(vx::And(eqi(vx::iv({.id = "x", .th = k}), vx::num(0)), pc_form(3, k, false)),
              vx::And(eq_tid(k, vx::th(V{.id = "t", .th = k})),
                      eq_tid(tid{ThidArrayRd{vx::arr({"a"}), k}},
                             tid{ThidArrayRd{vx::arr({"a"}), vx::th("2")}})));
  EXPECT_EQ(formula_to_str(f), "x(k) = 0 /\\ pc(k)=3 /\\ k = t(k) /\\ a(k) = a[2]");
  // An empty list of pairs finds no match anywhere, so the formula comes back equal.
  EXPECT_EQ(subst_tid({}, f), f);
  // In k = t(k) the left side is the key and becomes i, while the right side is a different
  // identifier and keeps its inner k. In a(k) = a[2] only the index k matches.
  EXPECT_EQ(formula_to_str(subst_tid({{k, i}}, f)),
            "x(i) = 0 /\\ pc(i)=3 /\\ i = t(k) /\\ a(i) = a[2]");
  // The first pair with a matching from is the one used.
  EXPECT_EQ(subst_tid({{k, i}, {k, j}}, f), subst_tid({{k, i}}, f));
  // Simultaneous: i and j exchange; a replacement is not looked up again.
  const formula ij = vx::And(eq_tid(i, j), eqi(vx::iv({.id = "x", .th = i}), vx::num(1)));
  // Applying the pairs one after the other would give i = i and x(i) = 1, because the second pair
  // would turn the fresh j back into i.
  EXPECT_EQ(formula_to_str(subst_tid({{i, j}, {j, i}}, ij)), "j = i /\\ x(j) = 1");
  EXPECT_EQ(formula_to_str(subst_tid({{k, vx::th(V{.id = "t", .th = k})}}, eq_tid(k, j))),
            "t(k) = j");
  // A whole lock owner as from.
  const cell c = vx::cellv({"c"});
  // The key may be any thread identifier, not only a variable; the lock owner is matched as a
  // whole before its cell is considered.
  EXPECT_EQ(subst_tid({{tid{CellLockId{c}}, i}}, eq_tid(tid{CellLockId{c}}, k)), eq_tid(i, k));
  // Structure is kept: conjunction order, negations, connectives.
  const literal l1{Atom{atom{LessTid{k, j}}}};
  const literal l2{NegAtom{atom{PC{1, k, false}}}};
  EXPECT_EQ(subst_tid_conjunctive_formula({{k, i}}, conjunctive_formula{Conj{{l1, l2}}}),
            (conjunctive_formula{Conj{
                {literal{Atom{atom{LessTid{i, j}}}}, literal{NegAtom{atom{PC{1, i, false}}}}}}}));
  const formula g{Implies{formula{Not{eq_tid(k, j)}}, formula{Iff{formula{True{}}, eq_tid(j, k)}}}};
  EXPECT_EQ(
      subst_tid({{k, i}}, g),
      (formula{Implies{formula{Not{eq_tid(i, j)}}, formula{Iff{formula{True{}}, eq_tid(j, i)}}}}));
}

// ---------------------------------------------------------------------------
// Building substitutions

std::string texts(const std::vector<tid_subst>& ss) {
  // The expected texts below rely on the separator ", ". An empty list gives empty text, while a
  // list holding one empty substitution gives "{}", so the two cases stay distinct.
  return VornLib::print_list(subst_to_str, ss);
}

TEST(ExpressionSubst, TextForm) {
  // A pair is stored as from and to but printed the other way round: {k, 1} reads 1<-k, meaning
  // that k becomes 1. Keep this in mind when reading the expected texts of the following tests.
  EXPECT_EQ(subst_to_str({}), "{}");
  EXPECT_EQ(subst_to_str({{k, vx::th("1")}, {j, vx::th("2")}}), "{1<-k, 2<-j}");
  EXPECT_EQ(subst_to_str({{tid{NoThid{}}, vx::prime_th(k)}}), "{k'<-#}");
}

TEST(ExpressionSubst, MultipleSubstitutions) {
  const tid a = vx::th("a"), b = vx::th("b"), c = vx::th("c"), d = vx::th("d");
  // Each row of threads is paired with the domain by position and yields one substitution. The
  // results come out in reverse, with the last row first.
  EXPECT_EQ(texts(new_multiple_tid_subst({i, j}, {{a, b}, {c, d}})), "{c<-i, d<-j}, {a<-i, b<-j}");
  EXPECT_TRUE(new_multiple_tid_subst({i, j}, {}).empty());
  // Empty rows have the same length as the empty domain, so they are accepted and give one empty
  // substitution each.
  EXPECT_EQ(texts(new_multiple_tid_subst({}, {{}, {}})), "{}, {}");
  // Every row must be as long as the domain. A good first row does not help: the short second one
  // still makes the call throw.
  EXPECT_THROW(new_multiple_tid_subst({i, j}, {{a, b}, {a}}), Sys::Assert_failure);
  EXPECT_THROW(new_multiple_tid_subst({i, j}, {{a}}), Sys::Assert_failure);
}

TEST(ExpressionSubst, CombinationsInOrder) {
  const tid a = vx::th("a"), b = vx::th("b"), c = vx::th("c");
  struct Case {
    std::vector<tid> domain, range;
    const char* expected;
  };
  // The results are ordered by how many domain entries they assign, then by domain position, then
  // by range. For two entries and two targets this gives four single assignments and four pairs.
  // The empty substitution is left out, so an empty domain or range gives no result.
  const Case cases[] = {
      {{i, j},
       {a, b},
       "{a<-i}, {b<-i}, {a<-j}, {b<-j}, {a<-i, a<-j}, {a<-i, b<-j}, {b<-i, a<-j}, {b<-i, b<-j}"},
      {{i}, {a, b, c}, "{a<-i}, {b<-i}, {c<-i}"},
      {{i, j}, {}, ""},
      {{}, {a}, ""},
      {{vx::th("k_1"), vx::th("k_0")}, {a}, "{a<-k_1}, {a<-k_0}, {a<-k_1, a<-k_0}"},
      // No deduplication.
      {{i, i}, {a}, "{a<-i}, {a<-i}, {a<-i, a<-i}"},
      {{i}, {a, a}, "{a<-i}, {a<-i}"},
      {{i, j, k},
       {a},
       "{a<-i}, {a<-j}, {a<-k}, {a<-i, a<-j}, {a<-i, a<-k}, {a<-j, a<-k}, {a<-i, a<-j, a<-k}"},
  };
  for (const Case& x : cases) {
    SCOPED_TRACE(x.expected);
    EXPECT_EQ(texts(new_comb_subst(x.domain, x.range)), x.expected);
  }
  // (m + 1)^n - 1 substitutions, every one a distinct assignment.
  for (int n = 0; n <= 4; ++n) {
    // Each of the n entries is either left out or sent to one of m targets, which gives m + 1
    // choices per entry; the one taken away is the case where all are left out. The largest round,
    // n=4 and m=3, gives 256 - 1 = 255.
    for (int m = 0; m <= 3; ++m) {
      std::vector<tid> dom, ran;
      for (int x = 0; x < n; ++x) dom.push_back(vx::th("d" + std::to_string(x)));
      for (int y = 0; y < m; ++y) ran.push_back(vx::th("r" + std::to_string(y)));
      const std::vector<tid_subst> r = new_comb_subst(dom, ran);
      EXPECT_EQ(static_cast<double>(r.size()), std::pow(m + 1, n) - 1) << n << " " << m;
      // The set drops duplicates, so equal sizes mean that there were none. This relies on the
      // generated names being distinct; a repeated domain entry, as in the table above, would
      // break it.
      EXPECT_EQ(std::set<tid_subst>(r.begin(), r.end()).size(), r.size());
      for (const tid_subst& s : r) {
        EXPECT_TRUE(subst_domain_in(dom, s));
        EXPECT_TRUE(subst_codomain_in(ran, s));
      }
    }
  }
}

TEST(ExpressionSubst, DomainsAndFullAssignments) {
  const tid a = vx::th("a"), b = vx::th("b");
  // The key j occurs twice, and so does the target a. The domain and codomain are sets, so each
  // appears once in the results.
  const tid_subst s{{j, b}, {i, a}, {j, a}};
  EXPECT_EQ(subst_domain(s), (ThreadSet{i, j}));
  EXPECT_EQ(subst_codomain(s), (ThreadSet{a, b}));
  EXPECT_TRUE(subst_domain({}).empty());
  struct Case {
    std::vector<tid> l;
    tid_subst s;
    bool domain_in, codomain_in, full;
  };
  // The first flag asks whether every key is in the list, the second whether every target is, and
  // the third whether every list entry is a key. For the list i, j and the pair i to a: i is
  // listed, a is not, and j has no pair, hence true, false, false. With no pairs the first two
  // hold trivially, and the third holds only for an empty list. Extra pairs do not spoil a full
  // assignment, but they do fail the first flag.
  const Case cases[] = {
      {{i, j}, {{i, a}}, true, false, false},
      {{i}, {{i, a}, {j, b}}, false, false, true},
      {{i, j}, {}, true, true, false},
      {{}, {}, true, true, true},
      {{}, {{i, a}}, false, false, true},
      {{a, i}, {{i, a}}, true, true, false},
      {{i, j, a, b}, {{j, b}, {i, a}}, true, true, false},
      {{j, i}, {{j, b}, {i, a}}, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(subst_to_str(c.s));
    EXPECT_EQ(subst_domain_in(c.l, c.s), c.domain_in);
    EXPECT_EQ(subst_codomain_in(c.l, c.s), c.codomain_in);
    EXPECT_EQ(subst_full_assign(c.l, c.s), c.full);
  }
}

}  // namespace

/*
 * Checks how variables and thread identifiers are collected from formulas and terms, and how terms
 * are built from variables, primed and turned into array reads. The walkers return raw lists in
 * traversal order with repetitions, passing each variable through a selector; queries such as
 * all_vars and voc give those results sorted and without duplicates. Expected results are often
 * written as printed text, so the notation matters: a prime marks a primed name, parentheses hold
 * a thread parameter, and a prefix with two colons names the procedure.
 */
#include "formula/expression.hpp"

#include "formula/expression_fixtures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Expression;
using namespace vx::common;

namespace {

// A selector returns the variables to record for one occurrence. This one returns the occurrence
// itself, so a walker's output shows its full traversal, including repetitions and primes.
std::vector<variable> keep_all(const variable& v) {
  return {v};
}

// ---------------------------------------------------------------------------
// The queries over one formula.

struct QueryCase {
  const char* name;
  formula f;
  // The expected results are comma-separated printed names in sorted order. The variable columns
  // drop the prime of a collected variable, while voc keeps it.
  const char* all;
  const char* primed;
  const char* local;
  const char* global;
  const char* voc;
  // This column differs from voc only where a primed thread occurs: with k' and j, voc lists both
  // and this one lists j alone.
  const char* unprimed_voc;
};

// Builds the table that runs every query on the same formula, so each row shows how the results
// relate. Local and global split the full variable list by procedure.
std::vector<QueryCase> query_cases() {
  const integer x = vx::iv({"x"});
  const integer xp = vx::iv({.id = "x", .primed = true});
  const integer mx_k = vx::iv({.id = "x", .proc = "main", .th = k});
  const integer mx_k_primed = vx::iv({.id = "x", .proc = "main", .th = k, .primed = true});
  const integer y_i = vx::iv({.id = "y", .th = i});
  // A thread variable that has a thread parameter itself. As a variable it brings in both t(k2)
  // and k2, but in the vocabulary it counts once, as t(k2).
  const tid t_k2 = vx::th(V{.id = "t", .th = vx::th("k2")});
  const arrays a = vx::arr({"a"});
  const cell c = vx::cellv({"c"});
  // Reads index k of an array that equals a except that y(i) is stored at j. Array indices are not
  // collected, so j is missing from the expected lists and k appears only where it also occurs
  // elsewhere.
  const integer upd_read{IntArrayRd{arrays{ArrayUp{a, j, expr{Term{term{IntT{y_i}}}}}}, k}};
  // In the first row x' and x merge into one x, which is listed under primed because one
  // occurrence had the prime. The row for a[k] has an empty vocabulary since an index does not
  // count. The thread # is no variable: it is listed when it is a parameter, but not when it
  // stands alone. An empty procedure makes a variable global.
  return {
      {"x' = x + 1", eqi(xp, integer{IntAdd{x, vx::num(1)}}), "x", "x", "", "x", "", ""},
      {"x = 1", eqi(x, vx::num(1)), "x", "", "", "x", "", ""},
      {"local x(k) = 0", eqi(mx_k, vx::num(0)), "k, main::x(k)", "", "main::x(k)", "k", "k", "k"},
      {"array read a[k] = 0", eqi(integer{IntArrayRd{a, k}}, vx::num(0)), "a", "", "", "a", "", ""},
      {"parameter # in the vocabulary",
       eqi(vx::iv({.id = "x", .proc = "main", .th = tid{NoThid{}}}), vx::num(0)), "main::x(#)", "",
       "main::x(#)", "", "#", "#"},
      {"# standing alone", eq_tid(tid{NoThid{}}, tid{NoThid{}}), "", "", "", "", "", ""},
      {"lock owner of c = k", eq_tid(tid{CellLockId{c}}, k), "c, k", "", "", "c, k", "k", "k"},
      {"pc(k)", pc_form(3, k, false), "k", "", "", "k", "k", "k"},
      {"pc update of k", pcupd_form(3, k), "k", "", "", "k", "k", "k"},
      {"pc without thread", pc_form(3, std::nullopt, true), "", "", "", "", "", ""},
      {"k' = j", eq_tid(vx::prime_th(k), j), "j, k", "k", "", "j, k", "j, k'", "j"},
      {"parameters, procedures and primes",
       vx::And(eqi(mx_k_primed, upd_read), pc_form(3, t_k2, false)),
       "a, i, k, k2, t(k2), main::x(k), y(i)", "main::x(k)", "main::x(k)",
       "a, i, k, k2, t(k2), y(i)", "i, k, t(k2)", "i, k, t(k2)"},
      {"thread term with parameter", eq_tid(t_k2, vx::prime_th(j)), "j, k2, t(k2)", "j", "",
       "j, k2, t(k2)", "j', k2, t(k2)", "k2, t(k2)"},
      {"variable term of sort tid",
       vx::lit(atom{
           Eq{eq{term{VarT{vx::var({"u", sort::Thid})}}, term{VarT{vx::var({"b", sort::Bool})}}}}}),
       "b, u", "", "", "b, u", "u", "u"},
      {"empty procedure is global",
       eqi(vx::iv({.id = "x", .proc = "", .th = k}), vx::iv({.id = "z", .proc = "p"})),
       "k, x(k), p::z", "", "p::z", "k, x(k)", "k", "k"},
  };
}

TEST(ExpressionVars, QueriesOverFormulas) {
  for (const QueryCase& c : query_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vx::text(all_vars(c.f)), c.all);
    EXPECT_EQ(vx::text(primed_vars(c.f)), c.primed);
    EXPECT_EQ(vx::text(all_local_vars(c.f)), c.local);
    // For these formulas the owned local variables are the same as the local ones, so both queries
    // share a column.
    EXPECT_EQ(vx::text(all_local_owned_vars(c.f)), c.local);
    EXPECT_EQ(vx::text(all_global_vars(c.f)), c.global);
    EXPECT_EQ(vx::text(voc(c.f)), c.voc);
    EXPECT_EQ(vx::text(unprimed_voc(c.f)), c.unprimed_voc);
    // The set versions must agree with the list versions. They are copied into vectors only so
    // that the same printer can be used, and this also checks that the sets iterate in the listed
    // order.
    const VariableSet s = all_vars_as_set(c.f);
    EXPECT_EQ(vx::text(std::vector<variable>(s.begin(), s.end())), c.all);
    const ThreadSet ts = all_voc(c.f);
    EXPECT_EQ(vx::text(std::vector<tid>(ts.begin(), ts.end())), c.voc);
  }
}

// ---------------------------------------------------------------------------
// Raw walker lists: traversal order with repetitions.

TEST(ExpressionVars, WalkerListsFollowTraversalOrder) {
  const integer x = vx::iv({"x"});
  const integer y = vx::iv({"y"});
  const integer z = vx::iv({"z"});
  // A conjunction gives its last literal's variables first.
  const conjunctive_formula xyz =
      vx::conj({eqi(x, vx::num(1)), eqi(y, vx::num(2)), eqi(z, vx::num(3))});
  // The three literals are given as x, y, z but come out as z, y, x. Code that depends on the
  // first occurrence of a variable is affected by this reversal.
  EXPECT_EQ(vx::text(get_vars_conjunctive_formula(xyz, keep_all)), "z, y, x");
  EXPECT_EQ(vx::text(get_vars_conjunctive_formula(
                vx::conj({eqi(x, vx::num(1)), eqi(y, vx::num(2))}), keep_all)),
            "y, x");
  // The constant conjunctions contain no literals, so both give an empty list.
  EXPECT_TRUE(get_vars_conjunctive_formula(conjunctive_formula{FalseConj{}}, keep_all).empty());
  EXPECT_TRUE(get_vars_conjunctive_formula(conjunctive_formula{TrueConj{}}, keep_all).empty());
  // Thread collection reverses the literals as well, and a program counter update contributes its
  // thread just as a program counter test does.
  EXPECT_EQ(vx::text(voc_conjunctive_formula(
                vx::conj({pc_form(1, i, false), pc_form(2, j, false), pcupd_form(3, k)}))),
            "k, j, i");

  // Repetitions stay, left before right, a parameter after its variable.
  const integer mx_k_primed = vx::iv({.id = "x", .proc = "main", .th = k, .primed = true});
  const integer y_i = vx::iv({.id = "y", .th = i});
  const arrays a = vx::arr({"a"});
  const integer upd_read{IntArrayRd{arrays{ArrayUp{a, j, expr{Term{term{IntT{y_i}}}}}}, k}};
  const tid t_k2 = vx::th(V{.id = "t", .th = vx::th("k2")});
  const formula f = vx::And(vx::And(eqi(mx_k_primed, upd_read), pc_form(3, t_k2, false)),
                            eqi(x, vx::iv({.id = "x", .primed = true})));
  // The trace starts with the primed local and its parameter k. Then come the array a, the stored
  // value y(i) and its parameter i; the update index j and the read index k are skipped. The
  // program counter adds t(k2) and k2, and the last equation adds x and x' as separate entries.
  EXPECT_EQ(vx::text(get_vars_formula(f, keep_all)),
            "main::x(k)', k, a, y(i), i, t(k2), k2, x, x'");
  // Only threads are listed: k and i as parameters, and t(k2) from the program counter. The inner
  // k2 is left out because a thread is recorded whole, without going into its own parameter.
  EXPECT_EQ(vx::text(voc_formula(f)), "k, i, t(k2)");

  // The cell's data, next address and lock owner in that order.
  const cell mk{MkCell{elem{VarElem{vx::var({"e", sort::Elem})}},
                       addr{VarAddr{vx::var({"n", sort::Addr})}}, vx::th("o")}};
  EXPECT_EQ(vx::text(get_vars_cell(mk, keep_all)), "e, n, o");
  // Of the three parts only the lock owner is a thread, so the element and the address add
  // nothing.
  EXPECT_EQ(vx::text(voc_cell(mk)), "o");

  // A parameter's own parameter is entered by the variable walker.
  const integer deep = vx::iv({.id = "x", .th = vx::th(V{.id = "j", .th = k})});
  EXPECT_EQ(vx::text(get_vars_int(deep, keep_all)), "x(j(k)), j(k), k");
  // The vocabulary takes the parameter j(k) and stops there, whereas the variable walker above
  // went on to k.
  EXPECT_EQ(vx::text(voc_int(deep)), "j(k)");
}

// A selector sees each occurrence with its own primed flag.
TEST(ExpressionVars, SelectorSeesOccurrences) {
  const integer x = vx::iv({"x"});
  const integer xp = vx::iv({.id = "x", .primed = true});
  std::vector<std::string> seen;
  // The spy records each variable it is shown and selects none, so the walker returns an empty
  // list although it visited two occurrences. It stores printed text, which shows whether the
  // prime was still there when the selector was called.
  var_selector spy = [&seen](const variable& v) {
    seen.push_back(variable_to_str(v));
    return std::vector<variable>{};
  };
  EXPECT_TRUE(get_vars(eqi(xp, x), spy).empty());
  EXPECT_EQ(seen, (std::vector<std::string>{"x'", "x"}));
  // The first occurrence under var_compare is the one kept.
  const formula f = vx::And(eqi(vx::iv({.id = "y", .k = kind::Ghost}), vx::num(1)),
                            boolvar(vx::var({.id = "y", .s = sort::Bool})));
  // Both occurrences of y are one variable for var_compare, which ignores sort and kind. The left
  // one comes first, so its sort Int and kind Ghost survive.
  std::vector<variable> vs = all_vars(f);
  ASSERT_EQ(vs.size(), 1u);
  EXPECT_EQ(vs[0].sort, sort::Int);
  EXPECT_EQ(vs[0].kind, kind::Ghost);
  const formula g =
      vx::And(boolvar(vx::var({.id = "y", .s = sort::Bool})), eqi(vx::iv({"y"}), vx::num(1)));
  // With the operands swapped the boolean occurrence comes first and its sort is kept, so the
  // result depends on the order inside the formula.
  vs = all_vars(g);
  ASSERT_EQ(vs.size(), 1u);
  EXPECT_EQ(vs[0].sort, sort::Bool);
}

// Every kind of thread identifier enters the vocabulary as a parameter, as it
// is; unprimed_voc drops the primed thread variables and array reads only.
TEST(ExpressionVars, ParametersOfEveryThreadKind) {
  const cell c = vx::cellv({"c"});
  const arrays ap = vx::arr({.id = "a", .primed = true});
  const tid lock{CellLockId{c}};
  // These two reads differ only in the prime on the array, which is enough for the vocabulary to
  // keep them apart and for unprimed_voc to drop just the first.
  const tid read{ThidArrayRd{ap, k}};
  const tid read_unprimed{ThidArrayRd{vx::arr({"a"}), k}};
  const formula f =
      vx::And(vx::And(eqi(vx::iv({.id = "x", .th = lock}), vx::iv({.id = "y", .th = read})),
                      eqi(vx::iv({.id = "z", .th = tid{NoThid{}}}),
                          vx::iv({.id = "w", .th = vx::prime_th(j)}))),
              eqi(vx::iv({.id = "u", .th = read_unprimed}), vx::num(0)));
  EXPECT_EQ(vx::text(voc_formula(f)), "c.lockid, a'(k), #, j', a(k)");
  // The list is now sorted by kind of thread first: no thread, then variables, lock owners and
  // array reads. This is why # and j' come ahead of c.lockid.
  EXPECT_EQ(vx::text(voc(f)), "#, j', c.lockid, a(k), a'(k)");
  EXPECT_EQ(vx::text(unprimed_voc(f)), "#, c.lockid, a(k)");
  // The array of a parameter is a variable; its index is not entered.
  EXPECT_EQ(vx::text(get_vars_formula(f, keep_all)),
            "x(c.lockid), c, y(a'(k)), a', z(#), w(j'), j', u(a(k)), a");
  // a' and a are one variable once unprimed; the first occurrence stays.
  EXPECT_EQ(vx::text(all_vars(f)), "a, c, j, u(a(k)), w(j'), x(c.lockid), y(a'(k)), z(#)");
}

// var_kind returns terms rather than variables: each match is wrapped in the constructor it was
// found under, so an integer variable comes back as an integer term.
TEST(ExpressionVars, VariablesOfAKind) {
  const variable z = vx::var({.id = "z", .k = kind::Ghost});
  const variable x = vx::var({"x"});
  const expr e{
      Formula{vx::And(eqi(integer{VarInt{z}}, vx::num(1)), eqi(integer{VarInt{x}}, vx::num(2)))}};
  EXPECT_EQ(var_kind(kind::Ghost, e), (std::vector<term>{term{IntT{integer{VarInt{z}}}}}));
  EXPECT_EQ(var_kind(kind::Normal, e), (std::vector<term>{term{IntT{integer{VarInt{x}}}}}));

  const variable b = vx::var({.id = "b", .s = sort::Bool, .k = kind::Ghost});
  EXPECT_EQ(var_kind(kind::Ghost, expr{Formula{boolvar(b)}}), (std::vector<term>{term{VarT{b}}}));

  // One variable under two constructors gives two terms, in TermSet order;
  // repetitions go; thread parameters and array indices are not entered.
  const variable gk = vx::var({.id = "g", .s = sort::Thid, .k = kind::Ghost});
  const variable g = vx::var({.id = "g", .k = kind::Ghost});
  const formula f =
      vx::And(vx::And(eqi(integer{VarInt{g}}, integer{IntArrayRd{vx::arr({"a"}), tid{VarTh{gk}}}}),
                      vx::lit(atom{Eq{eq{term{VarT{g}}, term{VarT{g}}}}})),
              eqi(vx::iv({.id = "x", .th = tid{VarTh{gk}}}), vx::num(0)));
  // The two terms hold the same variable, but they are different values and both stay. VarT sorts
  // before IntT, so the order is the reverse of their first appearance.
  EXPECT_EQ(var_kind(kind::Ghost, expr{Formula{f}}),
            (std::vector<term>{term{VarT{g}}, term{IntT{integer{VarInt{g}}}}}));
  // The walker keeps repetitions: one g comes from the integer side and two from the equation
  // between the plain variable terms. The ghost thread gk is absent, although it occurs as an
  // index and as a parameter.
  EXPECT_EQ(vx::text(var_kind_formula(kind::Ghost, f)), "g, g, g");
  // Asked directly about the thread, the walker does report gk. It was missing above because of
  // its position, not because of its sort or kind.
  EXPECT_EQ(var_kind_tid(kind::Ghost, tid{VarTh{gk}}),
            (std::vector<term>{term{TidT{tid{VarTh{gk}}}}}));
  EXPECT_TRUE(var_kind(kind::Ghost, expr{Term{term{IntT{vx::num(4)}}}}).empty());
}

// The first argument tells which variables were modified, namely those that occur primed in it.
// Matching variables in the second argument are then primed and the rest is left alone, so with x'
// = x + 1, x > 0 becomes x' > 0.
TEST(ExpressionVars, PrimeModified) {
  const integer x = vx::iv({"x"});
  const integer xp = vx::iv({.id = "x", .primed = true});
  const integer x_k = vx::iv({.id = "x", .th = k});
  const formula r = eqi(xp, integer{IntAdd{x, vx::num(1)}});
  EXPECT_EQ(prime_modified(r, greater_form(x, vx::num(0))), greater_form(xp, vx::num(0)));
  // Modifying x without a parameter also counts for x(k), while y, which is not modified, stays
  // unprimed.
  EXPECT_EQ(formula_to_str(prime_modified(r, greater_form(x_k, vx::iv({"y"})))), "x(k)' > y");
  const formula r_k = eqi(vx::iv({.id = "x", .th = k, .primed = true}), vx::num(1));
  // The reverse does not hold: if only x(k) is modified, x without a parameter stays as it was.
  EXPECT_EQ(prime_modified(r_k, greater_form(x, vx::num(0))), greater_form(x, vx::num(0)));
  EXPECT_EQ(prime_modified_term(r, term{IntT{x_k}}),
            term{IntT{vx::iv({.id = "x", .th = k, .primed = true})}});
}

// A scope has three outcomes: the empty string for a global variable, the procedure name for a
// local one, and no value for terms without a scope. An empty procedure counts as global, as it
// does in the variable queries.
TEST(ExpressionVars, ScopeOfTerms) {
  struct Case {
    const char* name;
    term t;
    std::optional<std::string> scope;
  };
  // The absent scope covers more than constants and sums: variables for sets of integers or
  // elements have none either.
  const Case cases[] = {
      {"global", term{IntT{vx::iv({"x"})}}, ""},
      {"local", term{IntT{vx::iv({.id = "x", .proc = "main"})}}, "main"},
      {"empty procedure", term{TidT{vx::th(V{.id = "t", .proc = ""})}}, ""},
      {"bool variable", term{VarT{vx::var({.id = "b", .s = sort::Bool, .proc = "p"})}}, "p"},
      {"null", term{AddrT{addr{Null{}}}}, std::nullopt},
      {"set of integers", term{SetIntT{setint{VarSetInt{vx::var({"s", sort::SetInt})}}}},
       std::nullopt},
      {"set of elements", term{SetElemT{setelem{VarSetElem{vx::var({"s", sort::SetElem})}}}},
       std::nullopt},
      {"sum", term{IntT{integer{IntAdd{vx::iv({"x"}), vx::num(1)}}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(get_term_scope(c.t), c.scope);
    // A term without a scope is neither global nor local, so one predicate cannot be replaced by
    // the negation of the other. The presence test must come first, because the optional may be
    // empty.
    EXPECT_EQ(is_global(c.t), c.scope && c.scope->empty());
    EXPECT_EQ(is_local(c.t), c.scope && !c.scope->empty());
  }
}

// Two ways to build a variable's term must agree: from its separate parts, and from a declaration
// entry together with a name and a procedure.
TEST(ExpressionVars, TermOfADeclaredVariable) {
  const std::optional<std::string> proc = "main";
  const variable base = vx::var({.id = "v", .proc = proc, .th = k, .k = kind::Ghost});
  // All expected variables share name, procedure, thread and kind and differ only in sort, so a
  // lost field would show up in every row.
  auto with_sort = [&base](sort s) { return inject_var_sort(base, s); };
  struct Case {
    sort s;
    term expected;
  };
  const Case cases[] = {
      {sort::Set, term{SetT{set{VarSet{with_sort(sort::Set)}}}}},
      {sort::Elem, term{ElemT{elem{VarElem{with_sort(sort::Elem)}}}}},
      {sort::Thid, term{TidT{tid{VarTh{with_sort(sort::Thid)}}}}},
      {sort::Addr, term{AddrT{addr{VarAddr{with_sort(sort::Addr)}}}}},
      {sort::Cell, term{CellT{cell{VarCell{with_sort(sort::Cell)}}}}},
      {sort::SetTh, term{SetThT{setth{VarSetTh{with_sort(sort::SetTh)}}}}},
      {sort::SetInt, term{SetIntT{setint{VarSetInt{with_sort(sort::SetInt)}}}}},
      {sort::SetElem, term{SetElemT{setelem{VarSetElem{with_sort(sort::SetElem)}}}}},
      {sort::Path, term{PathT{path{VarPath{with_sort(sort::Path)}}}}},
      {sort::Mem, term{MemT{mem{VarMem{with_sort(sort::Mem)}}}}},
      {sort::Bool, term{VarT{with_sort(sort::Bool)}}},
      {sort::Int, term{IntT{integer{VarInt{with_sort(sort::Int)}}}}},
      {sort::Array, term{ArrayT{arrays{VarArray{with_sort(sort::Array)}}}}},
      {sort::Unknown, term{VarT{with_sort(sort::Unknown)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sort_to_str(c.s));
    EXPECT_EQ(construct_var_from_sort("v", k, proc, c.s, kind::Ghost), c.expected);
    // The initial value 1 stored in the entry must not affect the result: the term stands for the
    // variable, not for its value.
    const var_entry entry{c.s, expr{Term{term{IntT{vx::num(1)}}}}, k, kind::Ghost};
    EXPECT_EQ(convert_var_to_term(proc, "v", entry), c.expected);
  }
}

// array_var_from_term finds the variable that an assignment to the term would concern: the
// variable itself or, for a cell field, the cell that holds it. The flag asks for the primed form.
TEST(ExpressionVars, ArrayVariableOfATerm) {
  const variable v = vx::var({.id = "v", .proc = "main", .th = k});
  const variable vp = set_var_pr(v, true);
  auto as = [&v](sort s) { return inject_var_sort(v, s); };
  const cell c{VarCell{as(sort::Cell)}};
  struct Case {
    const char* name;
    term t;
    variable found;
  };
  // The last three rows are fields, and they return the cell variable with sort Cell rather than
  // the sort of the field.
  const Case cases[] = {
      {"bool", term{VarT{as(sort::Bool)}}, as(sort::Bool)},
      {"set", term{SetT{set{VarSet{as(sort::Set)}}}}, as(sort::Set)},
      {"elem", term{ElemT{elem{VarElem{as(sort::Elem)}}}}, as(sort::Elem)},
      {"tid", term{TidT{tid{VarTh{as(sort::Thid)}}}}, as(sort::Thid)},
      {"addr", term{AddrT{addr{VarAddr{as(sort::Addr)}}}}, as(sort::Addr)},
      {"cell", term{CellT{c}}, as(sort::Cell)},
      {"setTh", term{SetThT{setth{VarSetTh{as(sort::SetTh)}}}}, as(sort::SetTh)},
      {"path", term{PathT{path{VarPath{as(sort::Path)}}}}, as(sort::Path)},
      {"mem", term{MemT{mem{VarMem{as(sort::Mem)}}}}, as(sort::Mem)},
      {"int", term{IntT{integer{VarInt{as(sort::Int)}}}}, as(sort::Int)},
      {"array", term{ArrayT{arrays{VarArray{as(sort::Array)}}}}, as(sort::Array)},
      {"data of a cell", term{ElemT{elem{CellData{c}}}}, as(sort::Cell)},
      {"lock owner of a cell", term{TidT{tid{CellLockId{c}}}}, as(sort::Cell)},
      {"next of a cell", term{AddrT{addr{Next{c}}}}, as(sort::Cell)},
  };
  for (const Case& x : cases) {
    SCOPED_TRACE(x.name);
    EXPECT_EQ(array_var_from_term(x.t, false), x.found);
    EXPECT_EQ(array_var_from_term(x.t, true), set_var_pr(x.found, true));
  }
  // A false flag leaves the prime as it is and does not clear it, so a variable that was primed
  // already comes back primed.
  EXPECT_EQ(array_var_from_term(term{IntT{integer{VarInt{vp}}}}, false), vp);

  // Constants, set-of-integer and set-of-element variables and the missing thread are refused. So
  // is a field of a locked cell, because a field is accepted only directly on a cell variable.
  const term bad[] = {
      term{IntT{vx::num(3)}},
      term{SetIntT{setint{VarSetInt{as(sort::SetInt)}}}},
      term{SetElemT{setelem{VarSetElem{as(sort::SetElem)}}}},
      term{AddrT{addr{Next{cell{CellLock{c}}}}}},
      term{TidT{tid{NoThid{}}}},
  };
  for (const term& t : bad) {
    SCOPED_TRACE(term_to_str(t));
    testing::internal::CaptureStderr();
    EXPECT_THROW(array_var_from_term(t, true), Invalid_argument);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\n**** Invalid argument ****\n\nA non variable or cell field term was passed to "
              "function \"array_var_from_term\". A variable was expected, but \"" +
                  term_to_str(t) + "\" was given.\n\n");
  }
}

// Given a term as initial value, the function returns one equation between the array read at the
// thread and that term. With a[k] and 7, each accepted sort gives a[k] = 7, where the sort
// argument picks the constructor of the read.
TEST(ExpressionVars, InitialConditionOfAnArrayTerm) {
  const arrays a = vx::arr({.id = "a", .proc = "main"});
  const term t{IntT{vx::num(7)}};
  // The same integer term serves for all sorts, which also shows that the equation is built
  // without comparing the sorts of its two sides.
  auto init = [&t](sort s) {
    (void)s;
    return std::optional<expr>(expr{Term{t}});
  };
  struct Case {
    sort s;
    term read;
  };
  const Case cases[] = {
      {sort::Set, term{SetT{set{SetArrayRd{a, k}}}}},
      {sort::Elem, term{ElemT{elem{ElemArrayRd{a, k}}}}},
      {sort::Thid, term{TidT{tid{ThidArrayRd{a, k}}}}},
      {sort::Addr, term{AddrT{addr{AddrArrayRd{a, k}}}}},
      {sort::Cell, term{CellT{cell{CellArrayRd{a, k}}}}},
      {sort::SetTh, term{SetThT{setth{SetThArrayRd{a, k}}}}},
      {sort::SetInt, term{SetIntT{setint{SetIntArrayRd{a, k}}}}},
      {sort::Path, term{PathT{path{PathArrayRd{a, k}}}}},
      {sort::Mem, term{MemT{mem{MemArrayRd{a, k}}}}},
      {sort::Int, term{IntT{integer{IntArrayRd{a, k}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sort_to_str(c.s));
    EXPECT_EQ(cons_arrayRd_eq_from_var(c.s, k, a, init(c.s)),
              (std::vector<formula>{eq_term(c.read, t)}));
  }
  // No initial value means no constraint, so the result is an empty list and not an error.
  EXPECT_TRUE(cons_arrayRd_eq_from_var(sort::Int, k, a, std::nullopt).empty());
  // These sorts have no array read to build from a term and are refused, all with the same text.
  // Bool is refused only for an initial term; an initial formula for it is accepted in the next
  // test.
  for (sort s : {sort::SetElem, sort::Bool, sort::Array, sort::Unknown}) {
    SCOPED_TRACE(sort_to_str(s));
    testing::internal::CaptureStderr();
    EXPECT_THROW(cons_arrayRd_eq_from_var(s, k, a, init(s)), Invalid_argument);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\n**** Invalid argument ****\n\nBy now it is impossible to build an array of "
              "arrays.\n\n");
  }
}

// When the initial value is a formula, the condition itself is rewritten: its left variable
// becomes a read of an array of the same name at the given thread. The array argument plays no
// part, and its name must not appear in the results.
TEST(ExpressionVars, InitialConditionFromAFormula) {
  const arrays unused = vx::arr({"unused"});
  auto cond = [](const formula& g) { return std::optional<expr>(expr{Formula{g}}); };

  // The array is built from the condition's variable: name, primed flag,
  // procedure and kind kept, thread parameter dropped.
  const V xg{.id = "x", .proc = "main", .th = j, .k = kind::Ghost};
  // Here x(j) < 5 turns into x[k] < 5. The parameter j disappears because the read index now names
  // the thread.
  const std::vector<formula> r =
      cons_arrayRd_eq_from_var(sort::Int, k, unused, cond(less_form(vx::iv(xg), vx::num(5))));
  const variable xa = build_var("x", sort::Int, false, std::nullopt, "main", kind::Ghost);
  EXPECT_EQ(
      r,
      (std::vector<formula>{less_form(integer{IntArrayRd{arrays{VarArray{xa}}, k}}, vx::num(5))}));

  struct Case {
    const char* name;
    formula g;
    formula expected;
  };
  // The array variable named like the condition's variable, of sort s.
  auto arr = [](const char* name, sort s) { return arrays{VarArray{vx::var({name, s})}}; };
  const integer x = vx::iv({"x"});
  const integer y = vx::iv({"y"});
  const addr p{VarAddr{vx::var({"p", sort::Addr})}};
  const set st{VarSet{vx::var({"s", sort::Set})}};
  const setth sth{VarSetTh{vx::var({"st", sort::SetTh})}};
  const setint si{VarSetInt{vx::var({"si", sort::SetInt})}};
  // The read that replaces x in the integer rows: the array x at thread k.
  const integer xk{IntArrayRd{arr("x", sort::Int), k}};
  const formula not_less{Literal{literal{NegAtom{atom{Less{x, y}}}}}};
  const formula iff_less{Iff{less_form(y, y), formula{True{}}}};
  const formula neg{Not{less_form(x, y)}};
  // Only the left operand is replaced, so x > y becomes x[k] > y and y stays. Where a set stands
  // on both sides, just the left one changes. The formula True, equality, negation in either form
  // and an equivalence over a comparison pass through unchanged.
  const Case cases[] = {
      {"true", formula{True{}}, formula{True{}}},
      {"x < 5", less_form(x, vx::num(5)), less_form(xk, vx::num(5))},
      {"x > y", greater_form(x, y), greater_form(xk, y)},
      {"x <= y", lesseq_form(x, y), lesseq_form(xk, y)},
      {"x >= y", greatereq_form(x, y), greatereq_form(xk, y)},
      {"in", in_form(p, st), in_form(addr{AddrArrayRd{arr("p", sort::Addr), k}}, st)},
      {"subseteq", subset_form(st, st), subset_form(set{SetArrayRd{arr("s", sort::Set), k}}, st)},
      {"inTh", inth_form(vx::th("t"), sth),
       inth_form(tid{ThidArrayRd{arr("t", sort::Thid), k}}, sth)},
      {"subseteqTh", subsetth_form(sth, sth),
       subsetth_form(setth{SetThArrayRd{arr("st", sort::SetTh), k}}, sth)},
      {"inInt", inint_form(x, si), inint_form(xk, si)},
      {"subseteqInt", subsetint_form(si, si),
       subsetint_form(setint{SetIntArrayRd{arr("si", sort::SetInt), k}}, si)},
      {"equality", eqi(x, y), eqi(x, y)},
      {"negated literal", not_less, not_less},
      {"iff over a comparison", iff_less, iff_less},
      {"not", neg, neg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sort argument is Int in every row, yet the address, thread and set rows expect reads of
    // their own sorts. For a formula the read is therefore chosen from the operand it replaces and
    // not from this argument.
    EXPECT_EQ(cons_arrayRd_eq_from_var(sort::Int, k, unused, cond(c.g)),
              (std::vector<formula>{c.expected}));
  }
  // An equivalence is rewritten only if its left side is a boolean variable. Here b(j) becomes a
  // boolean read of b at k, and the right side False is kept.
  const variable b = vx::var({.id = "b", .s = sort::Bool, .th = j});
  // The boolean array keeps the variable's sort and drops its parameter.
  const std::vector<formula> rb = cons_arrayRd_eq_from_var(
      sort::Bool, k, unused, cond(formula{Iff{boolvar(b), formula{False{}}}}));
  EXPECT_EQ(
      rb,
      (std::vector<formula>{formula{Iff{
          vx::lit(atom{BoolArrayRd{arrays{VarArray{clean_var_th(b)}}, k}}), formula{False{}}}}}));
}

}  // namespace

/*
 * Builds values of the Expression variants in one call each, so that a test can write a formula as
 * a short nested expression. A builder wraps its argument in the constructor struct and that
 * struct in its sort, and variables pass through the var of their namespace to E::build_var. The
 * three namespaces reuse function names with different parameter orders, sorts or result types, so
 * an argument list that fits one may mean something else in another. The functions at the end of
 * nfx and vx turn results into text for comparison.
 */
#pragma once

// Short builders of formula-language values for the tests.
//
// fx holds them all: the builders of threads, integers, terms and formulas
// (fx::core) and variables given by position. Two families of tests build
// their variables another way and take only fx::core beside their own:
// nfx names the procedure of a variable first, vx gives a variable field by
// field.

#include "formula/expression.hpp"
#include "formula/vorn_lib.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fx {

namespace E = Expression;

// Being inline, its members are also found as fx::lit and so on, while a using-directive for
// fx::core brings them in without fx::var, fx::ivar or fx::num. That lets nfx and vx define their
// own functions under those names.
inline namespace core {

// Thread identifiers.
inline E::tid th(const std::string& name) {
  return E::build_var_tid(name);
}
// A tid that stands for no thread. It is a value in its own right and differs from an empty
// optional, which leaves a variable without a thread parameter.
inline E::tid nothid() {
  return E::tid{E::NoThid{}};
}

// Integers.
inline E::integer ival(int n) {
  return E::integer{E::IntVal{n}};
}
inline E::integer add(const E::integer& x, const E::integer& y) {
  return E::integer{E::IntAdd{x, y}};
}

// Terms and expressions.
inline E::term it(const E::integer& i) {
  return E::term{E::IntT{i}};
}
inline E::term tt(const E::tid& t) {
  return E::term{E::TidT{t}};
}
inline E::term ct(const E::cell& c) {
  return E::term{E::CellT{c}};
}
inline E::term at(const E::addr& a) {
  return E::term{E::AddrT{a}};
}
inline E::term et(const E::elem& e) {
  return E::term{E::ElemT{e}};
}
// The two overloads pick the kind of expression from the argument: a term gives E::Term, a formula
// E::Formula. An array update takes either as the value it stores.
inline E::expr ex(const E::term& t) {
  return E::expr{E::Term{t}};
}
inline E::expr ex(const E::formula& f) {
  return E::expr{E::Formula{f}};
}

// Formulas.
inline E::formula lit(const E::atom& a) {
  return E::formula{E::Literal{E::literal{E::Atom{a}}}};
}
// The negation sits inside the literal. Not(lit(a)) has the same meaning but is another tree, and
// some tests depend on which of the two they get.
inline E::formula neg(const E::atom& a) {
  return E::formula{E::Literal{E::literal{E::NegAtom{a}}}};
}
inline E::formula T() {
  return E::formula{E::True{}};
}
inline E::formula F() {
  return E::formula{E::False{}};
}
inline E::formula And(const E::formula& x, const E::formula& y) {
  return E::formula{E::And{x, y}};
}
inline E::formula Or(const E::formula& x, const E::formula& y) {
  return E::formula{E::Or{x, y}};
}
inline E::formula Not(const E::formula& x) {
  return E::formula{E::Not{x}};
}
inline E::formula Implies(const E::formula& x, const E::formula& y) {
  return E::formula{E::Implies{x, y}};
}
inline E::formula Iff(const E::formula& x, const E::formula& y) {
  return E::formula{E::Iff{x, y}};
}

// Atoms.
inline E::atom less(const E::integer& x, const E::integer& y) {
  return E::atom{E::Less{x, y}};
}
inline E::atom greater(const E::integer& x, const E::integer& y) {
  return E::atom{E::Greater{x, y}};
}
inline E::atom lesseq(const E::integer& x, const E::integer& y) {
  return E::atom{E::LessEq{x, y}};
}
inline E::atom greatereq(const E::integer& x, const E::integer& y) {
  return E::atom{E::GreaterEq{x, y}};
}
// Compares terms, so integers go through it() and threads through tt() first.
inline E::atom eq(const E::term& x, const E::term& y) {
  return E::atom{E::Eq{E::eq{x, y}}};
}
inline E::atom ineq(const E::term& x, const E::term& y) {
  return E::atom{E::InEq{E::diseq{x, y}}};
}

}  // namespace core

// ---------------------------------------------------------------------------
// Variables by position: name, sort, primed, thread, procedure, kind.

inline E::variable var(const std::string& id, E::sort s = E::sort::Int, bool primed = false,
                       const std::optional<E::tid>& th = std::nullopt,
                       const std::optional<std::string>& proc = std::nullopt,
                       E::kind k = E::kind::Normal) {
  return E::build_var(id, s, primed, th, proc, k);
}

// A concrete thread.
inline E::tid num(int i) {
  // A thread given by number. vx::num takes the same argument but yields an integer constant.
  return E::build_num_tid(i);
}

// The thread comes before the primed flag here, the reverse of var, so a primed variable without a
// thread needs the empty optional in between, as in ivar("y", std::nullopt, true).
inline E::integer ivar(const std::string& name, const std::optional<E::tid>& t = std::nullopt,
                       bool primed = false) {
  return E::integer{E::VarInt{var(name, E::sort::Int, primed, t)}};
}
// The variable record carries sort Int, not Array; vx::arr is the builder that sets Array.
inline E::arrays avar(const std::string& name, bool primed = false) {
  return E::arrays{E::VarArray{var(name, E::sort::Int, primed)}};
}
inline E::cell cvar(const std::string& name) {
  return E::cell{E::VarCell{var(name, E::sort::Cell)}};
}
inline E::addr advar(const std::string& name) {
  return E::addr{E::VarAddr{var(name, E::sort::Addr)}};
}
inline E::elem evar(const std::string& name) {
  return E::elem{E::VarElem{var(name, E::sort::Elem)}};
}
inline E::set svar(const std::string& name) {
  return E::set{E::VarSet{var(name, E::sort::Set)}};
}
inline E::setth stvar(const std::string& name) {
  return E::setth{E::VarSetTh{var(name, E::sort::SetTh)}};
}
inline E::setint sivar(const std::string& name) {
  return E::setint{E::VarSetInt{var(name, E::sort::SetInt)}};
}
inline E::setelem sevar(const std::string& name) {
  return E::setelem{E::VarSetElem{var(name, E::sort::SetElem)}};
}
inline E::path pvar(const std::string& name) {
  return E::path{E::VarPath{var(name, E::sort::Path)}};
}
inline E::mem mvar(const std::string& name) {
  return E::mem{E::VarMem{var(name, E::sort::Mem)}};
}

}  // namespace fx

// ---------------------------------------------------------------------------
// Normal forms, assignment relations and counters: variables named with
// their procedure first.

namespace nfx {

namespace E = Expression;
using namespace fx::core;

using OptTid = std::optional<E::tid>;
using OptProc = std::optional<std::string>;

// The kind is fixed to Normal, and the body puts the parameters back into the order build_var
// expects: flag, thread, procedure.
inline E::variable var(const std::string& id, E::sort s = E::sort::Int, const OptProc& proc = {},
                       const OptTid& th = {}, bool primed = false) {
  return E::build_var(id, s, primed, th, proc, E::kind::Normal);
}

// The second argument is the procedure, where fx::ivar has the thread. With procedure p, thread k
// and the flag set, x prints as p::x(k)'.
inline E::integer ivar(const std::string& id, const OptProc& proc = {}, const OptTid& t = {},
                       bool primed = false) {
  return E::integer{E::VarInt{var(id, E::sort::Int, proc, t, primed)}};
}
inline E::cell cvar(const std::string& id, const OptProc& proc = {}) {
  return E::cell{E::VarCell{var(id, E::sort::Cell, proc)}};
}
inline E::elem evar(const std::string& id, const OptProc& proc = {}) {
  return E::elem{E::VarElem{var(id, E::sort::Elem, proc)}};
}
inline E::addr advar(const std::string& id, const OptProc& proc = {}) {
  return E::addr{E::VarAddr{var(id, E::sort::Addr, proc)}};
}
// The sort goes into the variable record: Int unless given, or Bool for an array read by a boolean
// atom.
inline E::arrays avar(const std::string& id, E::sort s = E::sort::Int) {
  return E::arrays{E::VarArray{var(id, s)}};
}

// The boolean variable named id, as a literal.
inline E::formula b(const std::string& id) {
  return E::boolvar(var(id, E::sort::Bool));
}

inline std::string str(const E::formula& f) {
  return E::formula_to_str(f);
}

// "[a; b]" of formulas.
inline std::string list_to_str(const std::vector<E::formula>& fs) {
  std::string r = "[";
  // The separator goes before each element but the first, so an empty list gives "[]" and no
  // separator trails.
  for (std::size_t i = 0; i < fs.size(); ++i) r += (i ? "; " : "") + E::formula_to_str(fs[i]);
  return r + "]";
}

// "[[a; b]; [c]]", each element printed as a formula.
inline std::string nf_to_str(const E::normal_form& nf) {
  std::string r = "[";
  for (std::size_t i = 0; i < nf.size(); ++i) r += (i ? "; " : "") + list_to_str(nf[i]);
  return r + "]";
}

}  // namespace nfx

// ---------------------------------------------------------------------------
// Variable collection and substitution: variables given field by field.

namespace vx {

namespace E = Expression;
using namespace fx::core;
using fx::core::th;

// Every field but id has a default, so V{"x"} is a global, unprimed integer variable without a
// thread, and a test writes out just the fields that matter to it.
struct V {
  std::string id;
  E::sort s = E::sort::Int;
  std::optional<std::string> proc = std::nullopt;
  std::optional<E::tid> th = std::nullopt;
  bool primed = false;
  E::kind k = E::kind::Normal;
};

inline E::variable var(const V& v) {
  return E::build_var(v.id, v.s, v.primed, v.th, v.proc, v.k);
}

// An overload beside the th that takes a name; the using-declaration above keeps that one visible,
// since this declaration would otherwise hide it. The sort is overwritten on a copy, so the Int
// default of V does not reach the thread variable.
inline E::tid th(const V& v) {
  V w = v;
  w.s = E::sort::Thid;
  return E::tid{E::VarTh{var(w)}};
}
// The thread variables most tests speak of.
inline const E::tid k = th("k");
inline const E::tid j = th("j");
inline const E::tid i = th("i");

inline E::tid prime_th(const E::tid& t) {
  return E::prime_tid(t);
}

// Unlike arr and cellv, this keeps the sort of v, so the caller has to leave it at Int for an
// ordinary integer variable.
inline E::integer iv(const V& v) {
  return E::integer{E::VarInt{var(v)}};
}
inline E::integer num(int n) {
  return E::integer{E::IntVal{n}};
}
inline E::arrays arr(const V& v) {
  V w = v;
  w.s = E::sort::Array;
  return E::arrays{E::VarArray{var(w)}};
}
inline E::cell cellv(const V& v) {
  V w = v;
  w.s = E::sort::Cell;
  return E::cell{E::VarCell{var(w)}};
}

inline E::formula eqi(const E::integer& x, const E::integer& y) {
  return E::eq_int(x, y);
}
// Each formula has to be a Literal: std::get throws std::bad_variant_access for an And, a Not or a
// True. An empty vector gives a Conj without literals, not a TrueConj.
inline E::conjunctive_formula conj(std::vector<E::formula> fs) {
  std::vector<E::literal> ls;
  for (const E::formula& f : fs) ls.push_back(*std::get<E::Literal>(f.v).l);
  return E::conjunctive_formula{E::Conj{std::move(ls)}};
}

// The overloads choose the printer by element type and leave the layout of the list to
// VornLib::print_list.
inline std::string text(const std::vector<E::variable>& vs) {
  return VornLib::print_list(E::variable_to_str, vs);
}
inline std::string text(const std::vector<E::tid>& ts) {
  return VornLib::print_list(E::tid_to_str, ts);
}
inline std::string text(const std::vector<E::term>& ts) {
  return VornLib::print_list(E::term_to_str, ts);
}

// The fixtures these tests name unqualified beside the names of Expression.
namespace common {
using vx::eqi;
using vx::i;
using vx::j;
using vx::k;
using vx::V;
}  // namespace common

}  // namespace vx

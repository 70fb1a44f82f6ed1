/*
 * Wraps the Expression constructors in short functions, so that a test can write a formula as one
 * nested call. Variables become integers, cells, elements, addresses or arrays; these are lifted
 * to terms, terms are compared in atoms, and atoms become literals that the connectives join.
 * Nothing is simplified on the way, so the tree has exactly the shape that was written. The two
 * printers at the end turn lists of formulas into text for comparison.
 */
#pragma once

// Short builders and printers for the tests of normal forms, assignment
// relations and counters.

#include "formula/expression.hpp"

#include <optional>
#include <string>
#include <vector>

namespace nfx {

namespace E = Expression;

using OptTid = std::optional<E::tid>;
using OptProc = std::optional<std::string>;

// The argument order differs from build_var, which takes primed and the thread before the
// procedure. Here the arguments most often left out come last, and the kind is fixed to Normal.
inline E::variable var(const std::string& id, E::sort s = E::sort::Int, const OptProc& proc = {},
                       const OptTid& th = {}, bool primed = false) {
  return E::build_var(id, s, primed, th, proc, E::kind::Normal);
}

inline E::tid th(const std::string& name) {
  return E::build_var_tid(name);
}
inline E::tid nothid() {
  return E::tid{E::NoThid{}};
}

inline E::integer ival(int n) {
  return E::integer{E::IntVal{n}};
}
// Procedure and thread are both optional, so a primed global needs them spelled out: ivar("x", {},
// {}, true).
inline E::integer ivar(const std::string& id, const OptProc& proc = {}, const OptTid& t = {},
                       bool primed = false) {
  return E::integer{E::VarInt{var(id, E::sort::Int, proc, t, primed)}};
}
inline E::integer add(const E::integer& x, const E::integer& y) {
  return E::integer{E::IntAdd{x, y}};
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
// The sort is handed to the variable inside the array and is Int unless given, unlike cvar, evar
// and advar, which fix their own sort.
inline E::arrays avar(const std::string& id, E::sort s = E::sort::Int) {
  return E::arrays{E::VarArray{var(id, s)}};
}

inline E::term it(const E::integer& i) {
  return E::term{E::IntT{i}};
}
inline E::term tt(const E::tid& t) {
  return E::term{E::TidT{t}};
}
inline E::term ct(const E::cell& c) {
  return E::term{E::CellT{c}};
}
inline E::term et(const E::elem& e) {
  return E::term{E::ElemT{e}};
}
inline E::term at(const E::addr& a) {
  return E::term{E::AddrT{a}};
}

// The two overloads are told apart by argument type: a term and a formula are wrapped in different
// alternatives of expr.
inline E::expr ex(const E::term& t) {
  return E::expr{E::Term{t}};
}
inline E::expr ex(const E::formula& f) {
  return E::expr{E::Formula{f}};
}

inline E::formula lit(const E::atom& a) {
  return E::formula{E::Literal{E::literal{E::Atom{a}}}};
}
// The negation sits inside the literal. Not(lit(a)) puts a Not node above a positive literal
// instead, which is a different tree, and that matters when normal forms are compared.
inline E::formula neglit(const E::atom& a) {
  return E::formula{E::Literal{E::literal{E::NegAtom{a}}}};
}
// The boolean variable named id, as a literal.
inline E::formula b(const std::string& id) {
  return E::boolvar(var(id, E::sort::Bool));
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
// The pair is built as E::eq first and then wrapped in the atom; the E:: prefix keeps it apart
// from this function's own name.
inline E::atom eq(const E::term& x, const E::term& y) {
  return E::atom{E::Eq{E::eq{x, y}}};
}
inline E::atom ineq(const E::term& x, const E::term& y) {
  return E::atom{E::InEq{E::diseq{x, y}}};
}

// "[a; b]" of formulas.
inline std::string list_to_str(const std::vector<E::formula>& fs) {
  std::string r = "[";
  // The separator goes before each element but the first, so an empty list prints as "[]".
  for (std::size_t i = 0; i < fs.size(); ++i) r += (i ? "; " : "") + E::formula_to_str(fs[i]);
  return r + "]";
}

// "[[a; b]; [c]]", each element printed as a formula.
inline std::string nf_to_str(const E::normal_form& nf) {
  // An empty normal form prints as "[]" and one holding a single empty list as "[[]]", so the two
  // stay distinct in a comparison.
  std::string r = "[";
  for (std::size_t i = 0; i < nf.size(); ++i) r += (i ? "; " : "") + list_to_str(nf[i]);
  return r + "]";
}

}  // namespace nfx

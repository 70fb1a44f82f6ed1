/*
 * Wraps names and small values in the nested types of TllExpression, so that a test can spell a
 * whole formula in one expression. A name becomes a variable of a fixed sort, then a sorted value
 * such as an address; tt lifts that value to a term, eq or ineq joins two terms into an atom, pos
 * or neg gives it a sign, and lit makes it a formula for the f_ functions to combine. The
 * functions keep no state, so calls can be nested freely.
 */
#pragma once

// Short builders of list-and-lock values for the tests.

#include "theories/tll_expression.hpp"

#include <optional>
#include <string>

namespace tll_builders {

namespace T = TllExpression;

// Leaving out proc differs from passing an empty string: the first gives a variable without a
// procedure, the second one whose procedure name is empty.
inline T::variable var(const std::string& id, T::sort s, bool primed = false,
                       std::optional<T::tid> th = {}, std::optional<std::string> proc = {}) {
  return T::build_var(id, s, primed, th, proc);
}

inline T::tid th(const std::string& n, bool primed = false) {
  return T::tid{T::VarTh{var(n, T::sort::Thid, primed)}};
}
inline T::addr ad(const std::string& n) {
  return T::addr{T::VarAddr{var(n, T::sort::Addr)}};
}
// Takes the variable as built, so a thread parameter, prime or procedure survives; the sort is not
// checked here.
inline T::addr ad(const T::variable& v) {
  return T::addr{T::VarAddr{v}};
}
inline T::cell ce(const std::string& n) {
  return T::cell{T::VarCell{var(n, T::sort::Cell)}};
}
inline T::elem el(const std::string& n) {
  return T::elem{T::VarElem{var(n, T::sort::Elem)}};
}
inline T::mem me(const std::string& n, bool primed = false) {
  return T::mem{T::VarMem{var(n, T::sort::Mem, primed)}};
}
inline T::path pa(const std::string& n) {
  return T::path{T::VarPath{var(n, T::sort::Path)}};
}
inline T::set se(const std::string& n) {
  return T::set{T::VarSet{var(n, T::sort::Set)}};
}
inline T::setth st(const std::string& n) {
  return T::setth{T::VarSetTh{var(n, T::sort::SetTh)}};
}
inline T::setelem sel(const std::string& n) {
  return T::setelem{T::VarSetElem{var(n, T::sort::SetElem)}};
}

inline T::term tt(T::addr a) {
  return T::term{T::AddrT{a}};
}
inline T::term tt(T::path p) {
  return T::term{T::PathT{p}};
}
inline T::term tt(T::set s) {
  return T::term{T::SetT{s}};
}
inline T::term tt(T::cell c) {
  return T::term{T::CellT{c}};
}

inline T::atom eq(T::term l, T::term r) {
  return T::atom{T::Eq{T::eq{l, r}}};
}
// Builds an InEq atom, which differs in structure from neg(eq(l, r)) although both say that the
// terms differ.
inline T::atom ineq(T::term l, T::term r) {
  return T::atom{T::InEq{T::diseq{l, r}}};
}

inline T::literal pos(T::atom a) {
  return T::literal{T::Atom{a}};
}
inline T::literal neg(T::atom a) {
  return T::literal{T::NegAtom{a}};
}

inline T::formula lit(T::literal l) {
  return T::formula{T::Literal{l}};
}
inline T::formula lit(T::atom a) {
  return lit(pos(a));
}
inline T::formula f_and(T::formula a, T::formula b) {
  return T::formula{T::And{a, b}};
}
inline T::formula f_or(T::formula a, T::formula b) {
  return T::formula{T::Or{a, b}};
}
inline T::formula f_not(T::formula a) {
  return T::formula{T::Not{a}};
}
inline T::formula f_imp(T::formula a, T::formula b) {
  return T::formula{T::Implies{a, b}};
}
inline T::formula f_iff(T::formula a, T::formula b) {
  return T::formula{T::Iff{a, b}};
}
inline T::formula f_true() {
  return T::formula{T::True{}};
}
inline T::formula f_false() {
  return T::formula{T::False{}};
}

// An empty list gives a Conj without literals, which is a different alternative from TrueConj.
inline T::conjunctive_formula conj(std::vector<T::literal> ls) {
  return T::conjunctive_formula{T::Conj{std::move(ls)}};
}

// x = y between two address variables.
inline T::atom addr_eq(const std::string& x, const std::string& y) {
  return eq(tt(ad(x)), tt(ad(y)));
}

}  // namespace tll_builders

/*
 * Builds expression values from a small description, V: var turns it into a variable, and th, iv,
 * arr and cellv wrap that variable as a term of their kind. eqi, lit, land and conj put terms and
 * atoms together into formulas, and the text overloads print lists so that tests can compare
 * strings.
 */
#pragma once

// Builders for the variable-collection and substitution tests: variables,
// their terms, a few literals, and the texts of lists.

#include "formula/expression.hpp"
#include "formula/vorn_lib.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vx {

namespace E = Expression;

struct V {
  std::string id;
  E::sort s = E::sort::Int;
  std::optional<std::string> proc = std::nullopt;
  std::optional<E::tid> th = std::nullopt;
  bool primed = false;
  E::kind k = E::kind::Normal;
};

// build_var takes the thread before the procedure, the reverse of V's field order.
inline E::variable var(const V& v) {
  return E::build_var(v.id, v.s, v.primed, v.th, v.proc, v.k);
}

// A global, unprimed thread variable.
inline E::tid th(const std::string& name) {
  return E::build_var_tid(name);
}
inline E::tid th(const V& v) {
  // The sort is forced on a copy, so a V left at its default of Int still gives a thread variable
  // and the caller's V stays as it was.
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

// Unlike arr and cellv, this keeps the sort given in v.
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
inline E::formula lit(const E::atom& a) {
  return E::atom_form(a);
}
inline E::formula land(const E::formula& a, const E::formula& b) {
  return E::formula{E::And{a, b}};
}
inline E::conjunctive_formula conj(std::vector<E::formula> fs) {
  std::vector<E::literal> ls;
  // Each formula must hold a Literal; std::get throws std::bad_variant_access for another
  // alternative.
  for (const E::formula& f : fs) ls.push_back(*std::get<E::Literal>(f.v).l);
  return E::conjunctive_formula{E::Conj{std::move(ls)}};
}

inline std::string text(const std::vector<E::variable>& vs) {
  return VornLib::print_list(E::variable_to_str, vs);
}
inline std::string text(const std::vector<E::tid>& ts) {
  return VornLib::print_list(E::tid_to_str, ts);
}
inline std::string text(const std::vector<E::term>& ts) {
  return VornLib::print_list(E::term_to_str, ts);
}

}  // namespace vx

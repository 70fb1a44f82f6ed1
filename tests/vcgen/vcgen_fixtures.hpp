#pragma once

// Programs for the verification-layer tests, read from program text.

#include "formula/expression.hpp"
#include "program/parser.hpp"
#include "program/stmlexer.hpp"
#include "program/stmparser.hpp"
#include "program/system.hpp"

#include <string>
#include <vector>

namespace vf {

namespace E = Expression;

// The system of a program text with the given number of threads.
inline System::system load(const std::string& text, int threads = 1) {
  // The parse starts from a fresh reader state and line 1 by itself, and
  // leaves the settings a test has made as they are.
  Stmlexer::lexbuf buf(Parser::remove_comments_from_str(text));
  return System::set_threads(Stmparser::program(buf).first, threads);
}

inline std::vector<std::string> texts(const std::vector<E::formula>& fs) {
  std::vector<std::string> r;
  for (const E::formula& f : fs) r.push_back(E::formula_to_str(f));
  return r;
}

inline E::tid tv(const std::string& name) {
  return E::build_var_tid(name);
}

// A global integer variable, and a local one of "main" read through its
// thread-indexed array (the form the relations of any number of threads
// use) or with a thread parameter (the closed systems' form).
inline E::integer gint(const std::string& name) {
  return E::integer{E::VarInt{
      E::build_var(name, E::sort::Int, false, std::nullopt, std::nullopt, E::kind::Normal)}};
}
inline E::integer local_at(const std::string& name, const E::tid& t) {
  return E::integer{
      E::IntArrayRd{E::arrays{E::VarArray{E::build_var(name, E::sort::Int, false, std::nullopt,
                                                       std::string("main"), E::kind::Normal)}},
                    t}};
}
inline E::integer num(int n) {
  return E::integer{E::IntVal{n}};
}
inline E::formula pc(int p, const E::tid& t) {
  return E::pc_form(p, t, false);
}
inline E::formula implies(const E::formula& a, const E::formula& b) {
  return E::formula{E::Implies{a, b}};
}
inline E::formula conj(const std::vector<E::formula>& fs) {
  return E::conj_list(fs);
}

}  // namespace vf

#pragma once

// Names shared by the position query writers: the texts of thread
// identifiers and variables, and the threads and propositions a position
// query declares.

#include "theories/pos_expression.hpp"

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace PosQueryNames {

// The owning procedure and "_" when there is one (also an empty one), the
// name, the thread parameter's text, and "_prime" when primed.
std::string variable_text(const PosExpression::variable& v);
// "NoThid", the variable's text, or the variable's text and "_lockid".
std::string tid_text(const PosExpression::tid& t);

// The thread texts to declare, each once, in vocabulary order. A program
// counter atom without a thread reads the counter of "NoThid", so that
// constant is declared whenever such an atom occurs.
std::vector<std::string> thread_texts(const PosExpression::expression& e);
// The proposition names, each once, in list order; a name already taken by
// a thread is not declared again.
std::vector<std::string> pred_texts(const PosExpression::expression& e,
                                    const std::vector<std::string>& threads);

// Writes e in the connective syntax both SMT languages share (" true ",
// " false ", " (and A B)", " (or A B)", " (not A)", " (=> A B)", and
// " (= A B)" for an equivalence); each atom (TidEq, TidInEq, Pred, PC,
// PCUpdate, PCRange) is written by atom(x, out), which takes every one of
// them.
template <class AtomWriter>
void write_connectives(const PosExpression::expression& e, std::string& out,
                       const AtomWriter& atom) {
  namespace P = PosExpression;
  auto binary = [&](const char* head, const P::expression& a, const P::expression& b) {
    out += head;
    write_connectives(a, out, atom);
    write_connectives(b, out, atom);
    out += ")";
  };
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, P::True>) {
          out += " true ";
        } else if constexpr (std::is_same_v<T, P::False>) {
          out += " false ";
        } else if constexpr (std::is_same_v<T, P::And>) {
          binary(" (and ", *x.x, *x.y);
        } else if constexpr (std::is_same_v<T, P::Or>) {
          binary(" (or ", *x.x, *x.y);
        } else if constexpr (std::is_same_v<T, P::Not>) {
          out += " (not ";
          write_connectives(*x.x, out, atom);
          out += ")";
        } else if constexpr (std::is_same_v<T, P::Implies>) {
          binary(" (=> ", *x.x, *x.y);
        } else if constexpr (std::is_same_v<T, P::Iff>) {
          binary(" (= ", *x.x, *x.y);
        } else {
          atom(x, out);
        }
      },
      e.v);
}

}  // namespace PosQueryNames

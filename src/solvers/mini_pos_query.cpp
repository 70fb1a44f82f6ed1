#include "solvers/mini_pos_query.hpp"

#include <iostream>
#include <variant>
#include <vector>

#include "support/strprintf.hpp"

namespace MiniPosQuery {

namespace P = PosExpression;

namespace {

P::expression ex(P::expression e) {
  return e;
}

P::expression pc(int i, const P::tid& t, bool primed) {
  return P::expression{P::PC{i, t, primed}};
}

bool is_true(const P::expression& e) {
  return std::holds_alternative<P::True>(e.v);
}
bool is_false(const P::expression& e) {
  return std::holds_alternative<P::False>(e.v);
}

// The truth value of a literal that is a constant or a negated constant.
std::optional<bool> constant_value(const P::expression& lit) {
  if (is_true(lit)) return true;
  if (is_false(lit)) return false;
  if (const auto* n = std::get_if<P::Not>(&lit.v)) {
    if (auto v = constant_value(*n->x)) return !*v;
  }
  return std::nullopt;
}

// Every line of a text as a DIMACS comment line.
std::string comment(const std::string& text) {
  std::string out = "c ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "c ";
  }
  return out + "\n";
}

// e with every counter atom at a position outside 1..prog_lines made false:
// a thread stands at one of the program's positions, and an atom of its
// own for a position beyond them would be free.
P::expression within_positions(const P::expression& e, int prog_lines) {
  auto outside = [&](int pos) { return pos < 1 || pos > prog_lines; };
  return std::visit(
      [&](const auto& x) -> P::expression {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, P::PC>) {
          return x.th && outside(x.pos) ? P::expression{P::False{}} : e;
        } else if constexpr (std::is_same_v<X, P::PCUpdate>) {
          return outside(x.pos) ? P::expression{P::False{}} : e;
        } else if constexpr (std::is_same_v<X, P::Not>) {
          return P::expression{P::Not{within_positions(*x.x, prog_lines)}};
        } else if constexpr (std::is_same_v<X, P::And> || std::is_same_v<X, P::Or> ||
                             std::is_same_v<X, P::Implies> || std::is_same_v<X, P::Iff>) {
          return P::expression{
              X{within_positions(*x.x, prog_lines), within_positions(*x.y, prog_lines)}};
        } else if constexpr (std::is_same_v<X, P::True> || std::is_same_v<X, P::False> ||
                             std::is_same_v<X, P::TidEq> || std::is_same_v<X, P::TidInEq> ||
                             std::is_same_v<X, P::Pred>) {
          return e;
        } else if constexpr (std::is_same_v<X, P::PCRange>) {
          // Ranges are expanded into positions before this walk.
          return e;
        } else {
          static_assert(!std::is_same_v<X, X>, "a position formula the SAT writer does not bound");
        }
      },
      e.v);
}

}  // namespace

int lookup(const P::expression& literal, numbering& n) {
  const P::expression* atom = &literal;
  bool negated = false;
  if (const auto* x = std::get_if<P::Not>(&literal.v)) atom = &*x->x, negated = true;
  if (is_true(*atom) || is_false(*atom)) return 0;
  std::vector<P::expression> candidates{*atom};
  if (const auto* x = std::get_if<P::TidEq>(&atom->v))
    candidates.push_back(P::expression{P::TidEq{x->y, x->x}});
  else if (const auto* x = std::get_if<P::TidInEq>(&atom->v))
    candidates.push_back(P::expression{P::TidInEq{x->y, x->x}});
  int num = 0;
  for (const P::expression& c : candidates) {
    if (auto it = n.table.find(c); it != n.table.end()) {
      num = it->second;
      break;
    }
  }
  if (num == 0) {
    num = n.counter++;
    n.table.emplace(*atom, num);
  }
  return negated ? -num : num;
}

std::string pos_expression_to_str(const P::expression& phi, int prog_lines) {
  numbering num;
  const P::expression e = within_positions(P::expand_pc_range(phi), prog_lines);
  const std::vector<P::tid> threads = P::voc(phi);

  // Every thread stands at some position, now and next (a disjunction of
  // its counter atoms each); nothing to say when there is no thread.
  std::vector<P::expression> somewhere_parts;
  for (const P::tid& t : threads) {
    for (bool primed : {false, true}) {
      std::vector<P::expression> atoms;
      for (int i = 1; i <= prog_lines; ++i) atoms.insert(atoms.begin(), pc(i, t, primed));
      somewhere_parts.push_back(P::disj_list(atoms));
    }
  }
  const P::expression somewhere = P::conj_list(somewhere_parts);

  std::vector<P::expression> implications;
  for (int k = 1; k <= prog_lines; ++k) {
    for (const P::tid& t : threads) {
      std::vector<P::expression> others, others_primed;
      for (int i = 1; i <= prog_lines; ++i) {
        if (i == k) continue;
        others.insert(others.begin(), P::expression{P::Not{pc(i, t, false)}});
        others_primed.insert(others_primed.begin(), P::expression{P::Not{pc(i, t, true)}});
      }
      implications.insert(implications.begin(),
                          P::expression{P::Implies{pc(k, t, true), P::conj_list(others_primed)}});
      implications.insert(implications.begin(),
                          P::expression{P::Implies{pc(k, t, false), P::conj_list(others)}});
    }
  }
  const P::expression uniqueness = P::conj_list(implications);

  const P::expression full{P::And{somewhere, ex(P::expression{P::And{uniqueness, e}})}};
  const P::clause_list clauses = P::cnf(full);

  // The constants are no variables: a clause holding true (or not false) is
  // left out, a literal false (or not true) is dropped from its clause; a
  // clause left without literals is the empty clause "0", unsatisfiable.
  std::string body;
  int written = 0;
  for (const P::clause& c : clauses) {
    bool satisfied = false;
    for (const P::expression& lit : c)
      if (constant_value(lit) == std::optional<bool>(true)) satisfied = true;
    if (satisfied) continue;
    std::string line;
    for (const P::expression& lit : c) {
      if (constant_value(lit)) continue;
      if (!line.empty()) line += " ";
      line += std::to_string(lookup(lit, num));
    }
    body += line.empty() ? "0\n" : line + " 0\n";
    ++written;
  }

  const std::string header =
      "c SAT description for location reasoning on formula:\n" + comment(P::expr_to_str(full));
  std::cout << header << "\n" << written << "\n";
  return header + strprintf("p cnf %i %i\n", num.counter - 1, written) + body;
}

}  // namespace MiniPosQuery

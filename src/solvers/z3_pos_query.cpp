/*
 * Turns a position expression into a complete SMT-LIB 2 query for Z3, in which program counters
 * are arrays from threads to integer locations and threads and predicates are free constants.
 * pos_expression_to_str empties the shared sort map, records the declared names in it, then writes
 * the declarations, one range assertion per thread and the formula. A shared helper writes the
 * connectives and calls back to atom for the leaves. get_sort_map hands out the names and sorts of
 * the last query, so it has to be read before the next one is written.
 */
#include "solvers/z3_pos_query.hpp"

#include <cctype>
#include <cstring>
#include <variant>
#include <vector>

#include "solvers/pos_query_names.hpp"
#include "support/module_state.hpp"
#include "support/strprintf.hpp"

namespace Z3PosQuery {

namespace P = PosExpression;
namespace GM = GenericModel;

namespace {

constexpr const char* kPc = "pc";
constexpr const char* kPcPrime = "pc_prime";
constexpr const char* kThid = "Thid";
constexpr const char* kLoc = "Loc";
constexpr const char* kInt = "Int";
constexpr const char* kBool = "Bool";

// The sort map of the last query: this writer's state, back to start-up
// with the rest of the module state.
GM::sort_map& sm() {
  // Built on first use, so the registration below does not depend on any order of static
  // initialisation.
  static GM::sort_map map = GM::new_sort_map();
  return map;
}

const ModuleState::Registration registered{[] { GM::clear_sort_map(sm()); }};

// A name as an SMT-LIB 2 symbol: as it stands when it is a simple symbol,
// otherwise quoted in bars (a name holding "'" or starting with a digit).
std::string symbol(const std::string& name) {
  // An empty name is not simple and gives ||; x_1 stays as it is, while x' becomes |x'|.
  static const char* const kExtra = "~!@$%^&*_-+=<>.?/";
  bool simple = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr(kExtra, c) == nullptr)
      simple = false;
  return simple ? name : "|" + name + "|";
}

std::string thread(const P::tid& t) {
  return symbol(PosQueryNames::tid_text(t));
}

// A program counter atom without a thread reads the counter of NoThid.
std::string thread(const std::optional<P::tid>& t) {
  return t ? thread(*t) : "NoThid";
}

// The atoms of a position expression in this language; the connectives are
// the ones both languages share.
void atom(const auto& x, std::string& out) {
  using T = std::decay_t<decltype(x)>;
  if constexpr (std::is_same_v<T, P::TidEq>) {
    out += " (= " + thread(x.x) + " " + thread(x.y) + ")";
  } else if constexpr (std::is_same_v<T, P::TidInEq>) {
    out += " (not (= " + thread(x.x) + " " + thread(x.y) + "))";
  } else if constexpr (std::is_same_v<T, P::Pred>) {
    out += " " + symbol(x.name) + " ";
  } else if constexpr (std::is_same_v<T, P::PC>) {
    out +=
        " " +
        strprintf("(= (select %s %s) %i)", x.primed ? kPcPrime : kPc, thread(x.th).c_str(), x.pos) +
        " ";
  } else if constexpr (std::is_same_v<T, P::PCUpdate>) {
    // The equation fixes the whole array pc_prime, so each thread other than the updated one keeps
    // its counter.
    out += " " + strprintf("(= %s (store %s %s %i))", kPcPrime, kPc, thread(x.th).c_str(), x.pos) +
           " ";
  } else if constexpr (std::is_same_v<T, P::PCRange>) {
    // Both bounds are inclusive: lo 2 and hi 4 admit the positions 2, 3 and 4.
    const char* p = x.primed ? kPcPrime : kPc;
    const std::string t = thread(x.th);
    out += " " +
           strprintf("(and (<= %i (select %s %s)) (<= (select %s %s) %i))", x.lo, p, t.c_str(), p,
                     t.c_str(), x.hi) +
           " ";
  } else {
    // The condition depends on T, so it fails only when this branch is instantiated, that is, for
    // an atom type with no case above.
    static_assert(!std::is_same_v<T, T>, "a position atom without a text");
  }
}

}  // namespace

std::string pos_expression_to_str(const P::expression& e, int prog_lines) {
  GM::clear_sort_map(sm());
  GM::sm_decl_fun(sm(), kPc, {kThid}, {kLoc});
  GM::sm_decl_fun(sm(), kPcPrime, {kThid}, {kLoc});
  const std::vector<std::string> threads = PosQueryNames::thread_texts(e);
  const std::vector<std::string> preds = PosQueryNames::pred_texts(e, threads);
  for (const std::string& t : threads) GM::sm_decl_const(sm(), t, kThid);
  for (const std::string& p : preds) GM::sm_decl_const(sm(), p, kBool);

  std::string out = "(set-logic QF_AUFLIA)\n";
  out += strprintf("(declare-sort %s)\n", kThid);
  out += strprintf("(define-sort %s () %s)\n", kLoc, kInt);
  out += strprintf("(declare-const %s (Array %s %s))\n", kPc, kThid, kLoc);
  out += strprintf("(declare-const %s (Array %s %s))\n", kPcPrime, kThid, kLoc);
  // With prog_lines 5 a thread's counter must lie in 1 to 5 both before and after the step.
  out += strprintf(
      "(define-fun in_pos_range ((t %s)) %s\n(and (<= 1 (select pc t))\n(<= (select pc t) %i)\n"
      "(<= 1 (select pc_prime t))\n(<= (select pc_prime t) %i))\n)\n",
      kThid, kBool, prog_lines, prog_lines);
  for (const std::string& t : threads) {
    // The sort map was given the bare name above, while the text needs the quoted form.
    const std::string s = symbol(t);
    out += strprintf("(declare-const %s %s)\n", s.c_str(), kThid);
    out += strprintf("(assert (in_pos_range %s))\n", s.c_str());
  }
  for (const std::string& p : preds)
    out += strprintf("(declare-const %s %s)\n", symbol(p).c_str(), kBool);
  out += "(assert ";
  PosQueryNames::write_connectives(e, out, [](const auto& x, std::string& o) { atom(x, o); });
  out += ")\n(check-sat)\n";
  return out;
}

GM::sort_map get_sort_map() {
  return GM::copy_sort_map(sm());
}

}  // namespace Z3PosQuery

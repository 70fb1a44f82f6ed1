/*
 * Writes a satisfiability query for a position formula as Yices text. A query starts by emptying
 * the sort map, collects the thread and proposition names of the expression, records them beside
 * the two counter functions, then writes types, definitions, one assertion and the check. The
 * shared connective writer hands atoms back to the local atom function, which appends to the same
 * string. The map stays behind for get_sort_map until the next query or a module reset.
 */
#include "solvers/yices_pos_query.hpp"

#include <variant>
#include <vector>

#include "solvers/pos_query_names.hpp"
#include "support/module_state.hpp"
#include "support/strprintf.hpp"

namespace YicesPosQuery {

namespace P = PosExpression;
namespace GM = GenericModel;

namespace {

constexpr const char* kPc = "pc";
constexpr const char* kPcPrime = "pc_prime";
constexpr const char* kThid = "thid";
constexpr const char* kLoc = "loc";
constexpr const char* kBool = "bool";

// The sort map of the last query: this writer's state, back to start-up
// with the rest of the module state.
GM::sort_map& sm() {
  // Built on first use, so code that runs while static objects are still being set up can already
  // reach it.
  static GM::sort_map map = GM::new_sort_map();
  return map;
}

const ModuleState::Registration registered{[] { GM::clear_sort_map(sm()); }};

std::string thread(const P::tid& t) {
  return PosQueryNames::tid_text(t);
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
    out += " (/= " + thread(x.x) + " " + thread(x.y) + ")";
  } else if constexpr (std::is_same_v<T, P::Pred>) {
    out += " " + x.name + " ";
  } else if constexpr (std::is_same_v<T, P::PC>) {
    out += " " +
           strprintf("(= (%s %s) %i)", x.primed ? kPcPrime : kPc, thread(x.th).c_str(), x.pos) +
           " ";
  } else if constexpr (std::is_same_v<T, P::PCUpdate>) {
    // Equating the whole next function with an updated current one moves one thread and holds the
    // others still: thread t and position 4 give (= pc_prime (update pc (t) 4)).
    out += " " +
           strprintf("(= %s (update %s (%s) %i))", kPcPrime, kPc, thread(x.th).c_str(), x.pos) +
           " ";
  } else if constexpr (std::is_same_v<T, P::PCRange>) {
    // Both bounds are inclusive: lo 2 and hi 5 at thread t give (and (<= 2 (pc t)) (<= (pc t) 5)).
    const char* p = x.primed ? kPcPrime : kPc;
    const std::string t = thread(x.th);
    out +=
        " " +
        strprintf("(and (<= %i (%s %s)) (<= (%s %s) %i))", x.lo, p, t.c_str(), p, t.c_str(), x.hi) +
        " ";
  } else {
    static_assert(!std::is_same_v<T, T>, "a position atom without a text");
  }
}

}  // namespace

std::string pos_expression_to_str(const P::expression& e, int prog_lines) {
  GM::clear_sort_map(sm());
  GM::sm_decl_fun(sm(), kPc, {kThid}, {kLoc});
  GM::sm_decl_fun(sm(), kPcPrime, {kThid}, {kLoc});
  // Both lists serve twice below, for the map and for the definitions, so the recorded names and
  // the declared ones agree.
  const std::vector<std::string> threads = PosQueryNames::thread_texts(e);
  const std::vector<std::string> preds = PosQueryNames::pred_texts(e, threads);
  for (const std::string& t : threads) GM::sm_decl_const(sm(), t, kThid);
  for (const std::string& p : preds) GM::sm_decl_const(sm(), p, kBool);

  std::string out = strprintf("(define-type %s)\n", kThid);
  out += strprintf("(define-type %s (subrange 1 %i))\n", kLoc, prog_lines);
  out += strprintf("(define %s::(-> %s %s))\n", kPc, kThid, kLoc);
  out += strprintf("(define %s::(-> %s %s))\n", kPcPrime, kThid, kLoc);
  for (const std::string& t : threads) out += strprintf("(define %s::%s)\n", t.c_str(), kThid);
  for (const std::string& p : preds) out += strprintf("(define %s::%s)\n", p.c_str(), kBool);
  out += "(assert+ ";
  PosQueryNames::write_connectives(e, out, [](const auto& x, std::string& o) { atom(x, o); });
  out += ")\n(check)\n";
  return out;
}

GM::sort_map get_sort_map() {
  return GM::copy_sort_map(sm());
}

}  // namespace YicesPosQuery

/*
 * Builds the registries of back ends once, on first use, and hands out references into them or
 * fresh views. The accessors that take no registry go through all(), whose static record holds the
 * complete back ends next to the views cut from them by theory.
 */
#include "solvers/backend_solvers.hpp"

#include "solvers/minisat.hpp"
#include "solvers/yices.hpp"
#include "solvers/z3.hpp"

namespace BackendSolvers {

namespace {

struct backends {
  const backend_solver& minisat = ::Minisat::backend();
  const backend_solver& yices = ::Yices::backend();
  const backend_solver& z3 = ::Z3::backend();
  registry pos;
  registry tll;
  registry num;
};

// A view of b that keeps only the translator `keep` of its translators.
template <class T>
backend_view view(const backend_solver& b, std::optional<T> translator_set::*keep) {
  // Starts with all three translators absent and fills one. If b does not offer that theory, the
  // copied optional is empty too, and pos_of and its siblings throw No_translator on the view.
  translator_set kept;
  kept.*keep = b.translators().*keep;
  return backend_view(b, std::move(kept));
}

void enter(registry& r, const backend_view& v) {
  // A second view with the same identifier would be dropped, since emplace keeps the entry already
  // there.
  r.emplace(v.identifier(), v);
}

const backends& all() {
  // Initialisation of a function-local static runs once even with concurrent first callers, and is
  // tried again on the next call if it throws. Nothing called in here may call back into all(),
  // which would re-enter the unfinished initialisation.
  static const backends b = [] {
    // The back ends' states, in this order, then the registries.
    ::Minisat::state();
    ::Yices::state();
    ::Z3::state();
    backends init;
    init.pos.reserve(3);
    enter(init.pos, view(init.yices, &translator_set::pos));
    enter(init.pos, view(init.z3, &translator_set::pos));
    enter(init.pos, view(init.minisat, &translator_set::pos));
    init.tll.reserve(2);
    enter(init.tll, view(init.yices, &translator_set::tll));
    enter(init.tll, view(init.z3, &translator_set::tll));
    init.num.reserve(1);
    enter(init.num, view(init.yices, &translator_set::num));
    return init;
  }();
  return b;
}

}  // namespace

backend_view::backend_view(const backend_solver& b, translator_set kept)
    : whole_(&b.whole()), translators_(std::move(kept)) {}

backend_view::backend_view(const backend_solver& b) : backend_view(b, b.translators()) {}

const backend_solver& Yices() {
  return all().yices;
}
const backend_solver& Z3() {
  return all().z3;
}
const backend_solver& Minisat() {
  return all().minisat;
}

const registry& pos_backends() {
  return all().pos;
}
const registry& tll_backends() {
  return all().tll;
}
const registry& num_backends() {
  return all().num;
}

std::optional<backend_view> lookup(const registry& r, const std::string& identifier) {
  auto it = r.find(identifier);
  if (it == r.end()) return std::nullopt;
  return it->second;
}

backend_view defaultPos() {
  return view(all().yices, &translator_set::pos);
}
backend_view defaultTll() {
  return view(all().yices, &translator_set::tll);
}
backend_view defaultNum() {
  return view(all().yices, &translator_set::num);
}

void set_up() {
  all();
}

}  // namespace BackendSolvers

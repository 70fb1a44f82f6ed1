/*
 * Builds translators whose calls throw in place of writing a query, and fetches one theory's
 * translator from a back end or view, throwing when it is absent.
 */
#include "solvers/backend_solver.hpp"

#include "support/strprintf.hpp"

namespace BackendSolvers {

namespace {

template <class T>
const T& translator(const std::optional<T>& t, const backend_solver& b, const char* theory) {
  if (!t)
    throw No_translator(
        strprintf("%s: this view has no %s translator", b.identifier().c_str(), theory));
  // For a backend_view this reference points into the view itself, so a reference taken from a
  // temporary such as defaultTll() dangles after that statement.
  return *t;
}

}  // namespace

[[noreturn]] void missing(const char* backend, const char* writer) {
  throw Not_available(strprintf("%s: the %s is not part of this build", backend, writer));
}

pos_translator unavailable_pos(const char* backend, const char* writer) {
  // The capture copies the two pointers, not their text, so the strings must outlive the
  // translator, as literals do.
  return {[=](const pos_translator::formula&) -> std::string { missing(backend, writer); }};
}

tll_translator unavailable_tll(const char* backend, const char* writer) {
  using T = tll_translator;
  T t;
  // The body never returns, so without the written return type the lambda would return void and
  // not fit the std::function.
  t.literal_list_to_str = [=](const std::vector<T::literal>&) -> std::string {
    missing(backend, writer);
  };
  t.formula_to_str = [=](bool, T::strategy, T::options&, const T::formula&) -> std::string {
    missing(backend, writer);
  };
  t.conjformula_to_str = [=](const T::conjunctive_formula&) -> std::string {
    missing(backend, writer);
  };
  t.get_sort_map = [=]() -> GenericModel::sort_map { missing(backend, writer); };
  return t;
}

const pos_translator& pos_of(const backend_solver& b) {
  return translator(b.translators().pos, b, "position");
}

const tll_translator& tll_of(const backend_solver& b) {
  return translator(b.translators().tll, b, "list-and-lock");
}

const num_translator& num_of(const backend_solver& b) {
  return translator(b.translators().num, b, "numeric");
}

}  // namespace BackendSolvers

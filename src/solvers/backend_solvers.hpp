#pragma once

// The registries of solver back ends, one per theory: program positions
// (Yices, Z3, Minisat), linked lists with locks (Yices, Z3) and integers
// (Yices only), each keyed by the back end's identifier, with Yices as the
// default of each. A registry entry is a view of a complete back end: the
// same operations and state, with only the translator of its theory.

#include "solvers/backend_solver.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace BackendSolvers {

// A registry entry: the operations of a complete back end, forwarded to it
// (so every view of a back end shares its state, counter, settings and
// model cell), with translators of its own, in the registries only the one
// of its theory. A copy is another view of the same back end.
class backend_view final : public backend_solver {
 public:
  // A view of b's back end (b's own, when b is a view) with the translators.
  backend_view(const backend_solver& b, translator_set kept);
  // A view of b's back end with b's translators.
  explicit backend_view(const backend_solver& b);

  std::string identifier() const override { return whole_->identifier(); }
  void reset() const override { whole_->reset(); }
  void reset_calls() const override { whole_->reset_calls(); }
  int calls_count() const override { return whole_->calls_count(); }
  bool sat(const std::string& query) const override { return whole_->sat(query); }
  bool unsat(const std::string& query) const override { return whole_->unsat(query); }
  void sat_each(std::size_t n, const std::function<std::string(std::size_t)>& query,
                const std::function<void(std::size_t, bool)>& answer) const override {
    whole_->sat_each(n, query, answer);
  }
  void set_prog_lines(int n) const override { whole_->set_prog_lines(n); }
  int prog_lines() const override { return whole_->prog_lines(); }
  void compute_model(bool on) const override { whole_->compute_model(on); }
  GenericModel::model_ref get_model() const override { return whole_->get_model(); }
  const translator_set& translators() const override { return translators_; }
  const backend_solver& whole() const override { return *whole_; }

 private:
  const backend_solver* whole_;
  translator_set translators_;
};

using registry = std::unordered_map<std::string, backend_view>;

// The complete back ends.
const backend_solver& Yices();
const backend_solver& Z3();
const backend_solver& Minisat();

const registry& pos_backends();
const registry& tll_backends();
const registry& num_backends();

// The view entered under the identifier, or nothing.
std::optional<backend_view> lookup(const registry& r, const std::string& identifier);

// A new view of the Yices back end with the translator of the theory.
backend_view defaultPos();
backend_view defaultTll();
backend_view defaultNum();

// Sets up the back ends (Minisat, Yices, Z3) and the registries; every
// function above does it on first use.
void set_up();

}  // namespace BackendSolvers

#pragma once

// The cut-off of list-and-lock formulas: how many element, thread and
// address values a finite-model search must consider for a formula, under
// one of three strategies, or for one conjunction of literals.
//
// A bound that is too small turns a satisfiable formula into an
// unsatisfiable one, so every strategy is kept at least as large as the
// bound of each disjunct of the formula's disjunctive normal form, repeated
// literals removed.

#include "theories/tll_expression.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SmpTll {

enum class cutoff_strategy { DNF, Union, Pruning };

struct cutoff_options {
  bool forget_primed_mem = false;  // count only unprimed memory variables
  bool group_vars = false;         // bound the addresses by the address partition
};

// The record a caller passes to cut_off is shared with the module: later
// set_* calls on it are seen by cut_off_normalized.
using options_ref = std::shared_ptr<cutoff_options>;

struct model_size {
  int num_elems = 0;
  int num_tids = 0;
  int num_addrs = 0;
  bool operator==(const model_size&) const = default;
};

std::string strategy_to_str(cutoff_strategy s);
options_ref opt_empty();
void set_forget_primed_mem(const options_ref& o, bool b);
void set_group_vars(const options_ref& o, bool b);
std::string model_size_to_str(const model_size& m);

// Stores o as the current options, then bounds f by the strategy.
model_size cut_off(cutoff_strategy s, const options_ref& o, const TllExpression::formula& f);
// The bound of f by the strategy under the options o, and nothing else:
// neither the current options nor any earlier call takes part.
model_size cut_off(cutoff_strategy s, const cutoff_options& o, const TllExpression::formula& f);
// The bound of one conjunction under the current options, or under o.
model_size cut_off_normalized(const TllExpression::conjunctive_formula& c);
model_size cut_off_normalized(const TllExpression::conjunctive_formula& c, const cutoff_options& o);
// Field by field the largest cut_off_normalized, from 0, 0, 0. Each
// computation takes the current options, or the options o.
model_size compute_max_cut_off(const std::vector<TllExpression::conjunctive_formula>& cs);
model_size compute_max_cut_off(const std::vector<TllExpression::conjunctive_formula>& cs,
                               const cutoff_options& o);
model_size compute_max_cut_off_with_union(const TllExpression::formula& f);
model_size compute_max_cut_off_with_union(const TllExpression::formula& f, const cutoff_options& o);
// f without the literals that cannot raise the bound; nothing when none is
// left.
std::optional<TllExpression::formula> prune_formula(const TllExpression::formula& f);
model_size compute_max_cut_off_with_pruning(const TllExpression::formula& f);
model_size compute_max_cut_off_with_pruning(const TllExpression::formula& f,
                                            const cutoff_options& o);
// What the Pruning strategy counts for one disjunct c of the normal form of
// prune_formula(nnf(f)): c without its repeated literals, with the
// variables and term witnesses of the whole formula f. The Pruning bound is
// the largest of these over the disjuncts, field by field.
model_size pruned_disjunct_cut_off(const TllExpression::conjunctive_formula& c,
                                   const TllExpression::formula& f, const cutoff_options& o);

}  // namespace SmpTll

#pragma once

// Shaping of proof obligations before they go to a decision procedure.
//
// A proof task is a goal to prove from a list of supports, an optional extra
// support and a premise, for one thread standing at one program position.
// The module simplifies formulas by propagating the constants True and False
// (deciding on the way the program-counter atoms of that thread), gives the
// supports fresh thread identifiers and instantiates them over the goal's
// threads, and turns tasks into implications after the post tactics (split
// a conjunctive goal, simplify the supports) have been applied.

#include "formula/expression.hpp"
#include "support/vorn_error.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Tactics {

// A call outside an operation's contract (gen_support with more than one
// support mode), raised after a message box on standard error in every
// build.
VORN_EXCEPTION(Invalid_argument, "Tactics.Invalid_argument");

enum class post_tactic { TacSplit, TacSimple };

// Where a subformula stands under negations.
enum class polarity { Pos, Neg, Both };

// How gen_support chooses and cleans the instances of the supports.
enum class support_mode { AnyAssign, FullAssign, FullAssignNoDup };

// The tactics of a proof. The module only asks whether the cut-off and the
// solving tactic are present and whether the lists are empty; what they
// hold is the caller's.
template <class Cutoff, class Solve, class Pre>
struct basic_tactics {
  std::optional<Cutoff> smp_cutoff;
  std::optional<Solve> solve_tactic;
  std::vector<Pre> pre_tacs;
  std::vector<post_tactic> post_tacs;
  bool operator==(const basic_tactics&) const = default;
};

// Tactics given by their names.
using tactics = basic_tactics<std::string, std::string, std::string>;

template <class C, class S, class P>
basic_tactics<C, S, P> new_tactics(std::optional<C> cutoff, std::optional<S> solve,
                                   std::vector<P> pre, std::vector<post_tactic> post) {
  return {std::move(cutoff), std::move(solve), std::move(pre), std::move(post)};
}

template <class C, class S, class P>
const std::optional<C>& smp_cutoff(const basic_tactics<C, S, P>& t) {
  return t.smp_cutoff;
}
template <class C, class S, class P>
const std::optional<S>& solve_tactic(const basic_tactics<C, S, P>& t) {
  return t.solve_tactic;
}
template <class C, class S, class P>
const std::vector<P>& pre_tacs(const basic_tactics<C, S, P>& t) {
  return t.pre_tacs;
}
template <class C, class S, class P>
const std::vector<post_tactic>& post_tacs(const basic_tactics<C, S, P>& t) {
  return t.post_tacs;
}

// Field by field: the specific setting where it is present (or not empty),
// else the general one.
template <class C, class S, class P>
basic_tactics<C, S, P> specialize_tacs(const basic_tactics<C, S, P>& general,
                                       const basic_tactics<C, S, P>& specific) {
  return {specific.smp_cutoff ? specific.smp_cutoff : general.smp_cutoff,
          specific.solve_tactic ? specific.solve_tactic : general.solve_tactic,
          specific.pre_tacs.empty() ? general.pre_tacs : specific.pre_tacs,
          specific.post_tacs.empty() ? general.post_tacs : specific.post_tacs};
}

// The supports of a goal, instantiated over its thread identifiers.
struct support_info {
  // The supports without thread identifiers, then the instances of the
  // conjunction of the others over the goal's identifiers.
  std::vector<Expression::formula> supp_list;
  // The same over the goal's identifiers and supp_fresh_tid.
  std::vector<Expression::formula> extra_supp_list;
  // supp_fresh_tid differs from every support and goal identifier.
  Expression::formula diff_conj;
  // The fresh identifiers given to the supports.
  std::vector<Expression::tid> supp_voc;
  Expression::tid supp_fresh_tid;
};

const std::vector<Expression::formula>& supp_list(const support_info& s);
const std::vector<Expression::formula>& extra_supp_list(const support_info& s);
const Expression::formula& diff_conj(const support_info& s);
const std::vector<Expression::tid>& supp_voc(const support_info& s);
const Expression::tid& supp_fresh_tid(const support_info& s);

// A proof task: supports /\ extra support /\ premise -> goal, for `thread`
// at position `line`.
struct task {
  std::vector<Expression::formula> supports;
  std::optional<Expression::formula> extra_support;
  Expression::formula premise;
  Expression::formula_info goal;
  std::vector<Expression::tid> voc;
  Expression::tid thread;
  int line;
  bool operator==(const task&) const = default;
};

task new_task(const std::vector<Expression::formula>& supports,
              const std::optional<Expression::formula>& extra_support,
              const Expression::formula& premise, const Expression::formula_info& goal,
              const std::vector<Expression::tid>& voc, const Expression::tid& thread, int line);

polarity invert_polarity(polarity p);

// Gives the formula that stands for a literal at a position of the given
// polarity.
using literal_rule = std::function<Expression::formula(const Expression::literal&, polarity)>;

// f with every literal replaced by the rule's answer and the constants True
// and False propagated upwards. Only the two constants count as true and
// false: no other equivalence is looked for.
Expression::formula simplify_aux(const Expression::formula& f, const literal_rule& rule);
// Constant propagation alone.
Expression::formula simplify(const Expression::formula& f);
// Decides the unprimed program-counter atoms of thread variable th: true
// where they place it at `line`, false elsewhere.
Expression::formula simplify_with_pc(const Expression::formula& f, const Expression::tid& th,
                                     int line);
// f when it shares a variable with vars, else True.
Expression::formula simplify_with_vocabulary(const Expression::formula& f,
                                             const std::vector<Expression::variable>& vars);

struct fresh_supports {
  std::vector<Expression::formula> plain;      // without thread identifiers
  std::vector<Expression::formula> processed;  // renamed to fresh identifiers
  std::vector<Expression::tid> fresh;          // the last support's first
};
fresh_supports gen_fresh_support_tids(const std::vector<Expression::formula>& supports);

// At most one mode (asserted); none means AnyAssign. The work grows
// exponentially with the number of thread identifiers of the supports.
support_info gen_support(const std::vector<Expression::formula>& supports,
                         const std::vector<Expression::tid>& goal_tids,
                         const std::vector<support_mode>& modes);

// supports /\ extra -> goal, the goal primed where the antecedent modifies
// its variables (prime flag set) or primed throughout.
Expression::formula task_to_formula(bool prime, const task& t);
task dupl_task_with_inv(const task& t, const Expression::formula_info& goal);
task dupl_task_with_supp(const task& t, const std::vector<Expression::formula>& supports);
std::vector<task> tac_split(const task& t);
std::vector<task> tac_simple(const task& t);
std::vector<task> apply_post_tac(const task& t, post_tactic tac);
// Each tactic works on the input tasks (they are not composed); the results
// of the first tactic come first. With no tactic the tasks stand as they are.
std::vector<Expression::formula> apply_post_tacs(const std::vector<task>& tasks,
                                                 const std::vector<post_tactic>& tacs, bool prime);

}  // namespace Tactics

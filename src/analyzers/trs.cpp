/*
 * Builds transitions and classifies those that change nothing. construct_trs checks the relation,
 * numbers the transition from a run-wide counter and extends the update with the preserved
 * variables; the two predicates then need only the preserved set and the end locations.
 */
#include "analyzers/trs.hpp"

#include <cstdio>

#include "support/module_state.hpp"

namespace Trs {

namespace {
// The identifier of the next transition: one count over every problem file
// of the run, also of the transitions that are then dropped.
struct Counter {
  int next_id = 0;
};
Counter counter;
const ModuleState::Registration registered{reset_counter};
}  // namespace

const std::string& get_name(const transition& t) {
  return t.name;
}
int get_id(const transition& t) {
  return t.id;
}

transition construct_trs(int n, std::string name, int pre, int post, Cpoly::cpoly guard,
                         Cpoly::cpoly update, Glbdefs::IntSet preserved) {
  // Must run before addPreservedIneq, which adds primed copies of the preserved variables to
  // update; collected later, those would count as modified.
  std::vector<int> modified = Cpoly::collectPrimedVariables(n, update);
  for (int x : modified) {
    if (preserved.count(x)) {
      std::fputs(Glbdefs::strprintf(
                     "Error: transition %s preserves and modifies a variable simultaneously \n",
                     name.c_str())
                     .c_str(),
                 stdout);
      std::fflush(stdout);
      throw Preserved_and_modified(name);
    }
  }
  transition t;
  t.id = counter.next_id++;
  // Uses preserved and update before they are moved into the record below.
  Cpoly::addPreservedIneq(n, preserved, update);
  t.name = std::move(name);
  t.pre = pre;
  t.post = post;
  t.guard = std::move(guard);
  t.update = std::move(update);
  t.preserved = std::move(preserved);
  t.modified = std::move(modified);
  return t;
}

std::string to_string(const std::vector<std::string>& names, const transition& t) {
  return Glbdefs::strprintf(
      " Transition # %d (%s) %d -> %d {\n \t Guard: %s \n \t Update: %s  Preserve: %s \n}\n", t.id,
      t.name.c_str(), t.pre, t.post, Cpoly::to_string(names, t.guard).c_str(),
      Cpoly::to_string(names, t.update).c_str(), Glbdefs::string_of_intset(t.preserved).c_str());
}

bool isGuardOnly(int n, const transition& t) {
  // Comparing sizes is enough because a set holds each variable once; with n = 0 the result is
  // true for an empty set.
  return t.preserved.size() == static_cast<size_t>(n);
}

bool isGuardOnlySelfLoop(int n, const transition& t) {
  return isGuardOnly(n, t) && t.pre == t.post;
}

void reset_counter() {
  counter = Counter();
}

}  // namespace Trs

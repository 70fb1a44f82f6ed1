#pragma once

// The analyzers' transition system: process-wide tables of variables,
// locations and transitions that every problem file of a run adds to. The
// tables own the locations and transitions; users hold references into them
// (they stay valid, nothing is ever removed). Locations and transitions are
// iterated in ascending identifier order.
//
// The shared-local dialect (serrow) keeps shared and local variables apart;
// the var dialect (pallix) has one variable list. Both use the same tables:
// in the var dialect the shared and local sets stay empty.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "analyzers/glbdefs.hpp"
#include "analyzers/locs.hpp"
#include "analyzers/trs.hpp"

namespace System {

enum class Dialect {
  SharedLocal,  // "shared"/"global" and "local" groups (serrow)
  Var,          // one "var" list (pallix)
};
// The dialect of the running analyzer (SharedLocal until set): it selects the
// problem-file grammar and whether a dropped self-loop is reported.
void set_dialect(Dialect d);
Dialect dialect();

const Glbdefs::IntSet& getGlobals();
const Glbdefs::IntSet& getLocals();
// The local variables in descending identifier order, as of the last linking.
const std::vector<int>& getLocalVarArray();
// getLocalVarArray() followed by each of its elements plus n.
const std::vector<int>& getLocalVarArrayWithPrimed();
// The names in identifier order.
const std::vector<std::string>& get_variable_name_list();

// A new variable with identifier n (duplicate names make new variables; the
// name then refers to the newest one). Conditions and relations already in
// the tables (from an earlier problem file) are carried over to the new
// count: their dimension grows and primed identifiers x + n move to x + n + 1.
void declare_global_variable(const std::string& name);  // shared
void declare_local_variable(const std::string& name);
void add_global_var(const std::string& name);  // the var dialect's single list

// Failure "Cannot find  variable:" + name.
int get_variable_id(const std::string& name);
// Not_found for an identifier without a variable.
const std::string& get_variable_name(int id);
int num_variables();

void add_location(Locs::location l);
// Registers t unless it is a guard-only self-loop, which is dropped (in the
// shared-local dialect with a message on standard output).
void add_transition_relation(Trs::transition t);

// The lowest identifier of a location with that name; failure
// "Fatal: location " + name + " not found.".
int getLocationIDFromName(const std::string& name);
// The location with identifier id; failure "Fatal: Location <id> not found.".
Locs::location& getLocationByName(int id);
bool locationExists(int id);
// Failure "Fatal: Transition <id> not found.".
const Trs::transition& getTransitionByName(int id);
bool transitionExists(int id);
Locs::location& getPreLocation(const Trs::transition& t);
Locs::location& getPostLocation(const Trs::transition& t);

// Links every registered transition that is not linked yet to its source
// (outgoing) and target (incoming), in ascending identifier order, so each
// list holds its transitions once, in descending order; then rebuilds the
// arrays of local variables.
void fill_up_missing_fields();

// "vars ... ; " and every location and transition, each followed by " ;; ".
std::string pretty_print_text();
void pretty_print(FILE* out);

void forEachLocation(const std::function<void(Locs::location&)>& f);
void forEachTransition(const std::function<void(const Trs::transition&)>& f);

using transition_list = std::vector<std::reference_wrapper<const Trs::transition>>;
transition_list getIncomingTransitions(const Locs::location& l);  // in list order
transition_list getOutgoingTransitions(const Locs::location& l);

// Empties every table and restarts the location and transition counters: a
// fresh run within one process (tests and fuzzing; the analyzers never call it).
void reset();

}  // namespace System

/*
 * Holds the one transition system of the process in a static record. Variables, locations and
 * transitions are entered while problem files are read, and a variable declared late changes
 * conditions already stored. Linking is a separate step after the reading: it looks up both end
 * locations of a transition and fills the lists that the incoming and outgoing queries resolve.
 * Locations and transitions refer to each other by identifier, and the tables turn identifiers
 * into references.
 */
#include "analyzers/system.hpp"

#include <algorithm>

#include "support/module_state.hpp"

namespace System {

namespace {

struct tables {
  int num_variables = 0;
  std::vector<std::string> variable_names;
  Glbdefs::StringMap<int> name_to_id;
  Glbdefs::IntSet globals;
  Glbdefs::IntSet locals;
  std::vector<int> local_var_array;
  std::vector<int> local_var_array_with_primed;
  Glbdefs::IntMap<Locs::location> locations;
  Glbdefs::IntMap<Trs::transition> transitions;
  // Beyond the record: the lowest location identifier of every name, and the
  // transitions already linked to their locations.
  Glbdefs::StringMap<int> first_location_of_name;
  // Transitions already entered in their locations' lists; a repeated linking skips them, so no
  // list gets an entry twice.
  Glbdefs::IntSet linked;
};

tables sys;

// The dialect of the running analyzer, set once by each run; reset apart from
// the tables, which a run may empty without changing its dialect.
struct Settings {
  Dialect dialect = Dialect::SharedLocal;
};
Settings settings;
const ModuleState::Registration settings_registered{[] { settings = Settings(); }};

// A later problem file may declare variables after locations and
// transitions were read: the conditions read so far are widened to the new
// count, and the primed copies in the relations move up with it, so that all
// files of a run stay one system over the same variables.
void widen_stored_conditions(int old_n, int n) {
  // Unprimed identifiers stay as they are when a variable is added, so a condition over one state
  // only needs its dimension raised.
  auto widen = [n](Cpoly::cpoly& p) { p.num_variables = n; };
  for (auto& [id, l] : sys.locations) {
    widen(l.init);
    if (l.inv) widen(*l.inv);
    if (l.assert_) widen(*l.assert_);
  }
  // Identifiers from old_n on are primed copies: going from 2 to 3 variables, the primed copy of
  // variable 1 moves from 3 to 4, while 1 itself stays. Left unmoved, 3 would now mean the primed
  // copy of variable 0.
  auto shift = [old_n, n](int v, const Coeff::coeff& c) {
    return std::pair<int, Coeff::coeff>(v >= old_n ? v - old_n + n : v, c);
  };
  for (auto& [id, t] : sys.transitions) {
    widen(t.guard);
    t.update.num_variables = 2 * n;
    for (Cpoly::lin_constraint& c : t.update.constraints)
      std::visit([&](auto& k) { k.e = Linexp::transform(shift, k.e); }, c.v);
  }
}

int declare(const std::string& name) {
  const int id = sys.num_variables++;
  sys.variable_names.push_back(name);
  sys.name_to_id[name] = id;
  // id equals the count before this declaration, so it doubles as the old count; with both tables
  // empty there is nothing to widen.
  if (!sys.locations.empty() || !sys.transitions.empty())
    widen_stored_conditions(id, sys.num_variables);
  return id;
}

// The entry under id; failure "Fatal: <what> <id> not found.".
template <class V>
V& find_or_fail(Glbdefs::IntMap<V>& table, int id, const std::string& what) {
  auto it = table.find(id);
  if (it == table.end())
    throw Glbdefs::Failure("Fatal: " + what + " " + std::to_string(id) + " not found.");
  return it->second;
}

// Keeps the order of ids and refers to the table's own records; one unknown identifier fails the
// whole lookup.
transition_list lookup_all(const std::vector<int>& ids) {
  transition_list out;
  for (int id : ids) out.emplace_back(getTransitionByName(id));
  return out;
}

}  // namespace

void set_dialect(Dialect d) {
  settings.dialect = d;
}
Dialect dialect() {
  return settings.dialect;
}

const Glbdefs::IntSet& getGlobals() {
  return sys.globals;
}
const Glbdefs::IntSet& getLocals() {
  return sys.locals;
}
const std::vector<int>& getLocalVarArray() {
  return sys.local_var_array;
}
const std::vector<int>& getLocalVarArrayWithPrimed() {
  return sys.local_var_array_with_primed;
}
const std::vector<std::string>& get_variable_name_list() {
  return sys.variable_names;
}

void declare_global_variable(const std::string& name) {
  sys.globals.insert(declare(name));
}
void declare_local_variable(const std::string& name) {
  sys.locals.insert(declare(name));
}
void add_global_var(const std::string& name) {
  declare(name);
}

int get_variable_id(const std::string& name) {
  auto it = sys.name_to_id.find(name);
  if (it == sys.name_to_id.end()) throw Glbdefs::Failure("Cannot find  variable:" + name);
  return it->second;
}

const std::string& get_variable_name(int id) {
  // The two ends of the range fail differently: with 3 variables, -1 raises Invalid_argument and 3
  // raises Not_found.
  if (id < 0) throw Glbdefs::Invalid_argument("List.nth");
  if (id >= sys.num_variables) throw Glbdefs::Not_found();
  return sys.variable_names[static_cast<size_t>(id)];
}

int num_variables() {
  return sys.num_variables;
}

void add_location(Locs::location l) {
  // Copied first, because l is moved into the table before the name index is updated.
  const int id = l.id;
  const std::string name = l.name;
  auto old = sys.locations.find(id);
  const bool renamed = old != sys.locations.end() && old->second.name != name;
  // Also copied, since the insertion below overwrites the record that holds the old name.
  const std::string old_name = renamed ? old->second.name : std::string();
  sys.locations.insert_or_assign(id, std::move(l));
  if (renamed) {  // a record replaced under its identifier: index its old name again
    sys.first_location_of_name.erase(old_name);
    // Identifiers come in ascending order, so the first match is the lowest. If no location has
    // the old name any more, it stays out of the index and looking it up fails.
    for (const auto& [lid, loc] : sys.locations)
      if (loc.name == old_name) {
        sys.first_location_of_name.emplace(old_name, lid);
        break;
      }
  }
  auto [it, fresh] = sys.first_location_of_name.emplace(name, id);
  // A name shared by locations 4 and 2 ends up at 2, whichever was added first.
  if (!fresh) it->second = std::min(it->second, id);
}

void add_transition_relation(Trs::transition t) {
  // A transition from construct_trs already has its identifier here, so dropping it leaves a gap
  // in the stored identifiers.
  if (Trs::isGuardOnlySelfLoop(sys.num_variables, t)) {
    if (settings.dialect == Dialect::SharedLocal)
      std::fputs(
          Glbdefs::strprintf(" << Transition %s is a guard only self-loop. We can discard it "
                             "for invariant generation purposes. >> \n",
                             t.name.c_str())
              .c_str(),
          stdout);
    return;
  }
  const int id = t.id;
  sys.transitions.insert_or_assign(id, std::move(t));
}

int getLocationIDFromName(const std::string& name) {
  auto it = sys.first_location_of_name.find(name);
  if (it == sys.first_location_of_name.end())
    throw Glbdefs::Failure("Fatal: location " + name + " not found.");
  return it->second;
}

Locs::location& getLocationByName(int id) {
  return find_or_fail(sys.locations, id, "Location");
}

bool locationExists(int id) {
  return sys.locations.count(id) != 0;
}

const Trs::transition& getTransitionByName(int id) {
  return find_or_fail(sys.transitions, id, "Transition");
}

bool transitionExists(int id) {
  return sys.transitions.count(id) != 0;
}

Locs::location& getPreLocation(const Trs::transition& t) {
  return getLocationByName(t.pre);
}
Locs::location& getPostLocation(const Trs::transition& t) {
  return getLocationByName(t.post);
}

void fill_up_missing_fields() {
  for (const auto& [id, t] : sys.transitions) {
    if (sys.linked.count(id)) continue;
    // Both lookups come before either list is changed, so a transition with an unknown end
    // location fails without being linked on one side only.
    Locs::location& target = getPostLocation(t);
    Locs::location& source = getPreLocation(t);
    Locs::add_outgoing_transition(source, id);
    Locs::add_incoming_transition(target, id);
    sys.linked.insert(id);
  }
  // Rebuilt in full on each call, since the variable count, and with it the primed copies, may
  // have changed. With locals 1 and 3 out of 4 variables, the arrays become 3, 1 and 3, 1, 7, 5.
  sys.local_var_array.assign(sys.locals.rbegin(), sys.locals.rend());
  sys.local_var_array_with_primed = sys.local_var_array;
  for (int l : sys.local_var_array)
    sys.local_var_array_with_primed.push_back(l + sys.num_variables);
}

std::string pretty_print_text() {
  std::string vars;
  for (size_t i = 0; i < sys.variable_names.size(); ++i)
    vars += (i ? ", " : "") + sys.variable_names[i];
  std::string out = Glbdefs::strprintf("vars %s ; \n", vars.c_str());
  for (const auto& [id, l] : sys.locations)
    out += Glbdefs::strprintf("%s ;; \n", Locs::to_string(sys.variable_names, l).c_str());
  for (const auto& [id, t] : sys.transitions)
    out += Glbdefs::strprintf("%s ;; \n", Trs::to_string(sys.variable_names, t).c_str());
  return out;
}

void pretty_print(FILE* out) {
  std::fputs(pretty_print_text().c_str(), out);
}

void forEachLocation(const std::function<void(Locs::location&)>& f) {
  for (auto& [id, l] : sys.locations) f(l);
}

void forEachTransition(const std::function<void(const Trs::transition&)>& f) {
  for (const auto& [id, t] : sys.transitions) f(t);
}

transition_list getIncomingTransitions(const Locs::location& l) {
  return lookup_all(l.incoming);
}
transition_list getOutgoingTransitions(const Locs::location& l) {
  return lookup_all(l.outgoing);
}

// The counters restart together with the tables, or new transitions would go on from the old
// numbering. The dialect is kept.
void reset() {
  sys = tables();
  Locs::reset_counter();
  Trs::reset_counter();
}

const ModuleState::Registration registered{reset};

}  // namespace System

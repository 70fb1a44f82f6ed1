#include "analyzers/analysis.hpp"

#include <algorithm>
#include <unordered_map>

#include "analyzers/system.hpp"
#include "support/module_state.hpp"

namespace Analysis {

Settings& settings() {
  static Settings s;
  return s;
}

const ModuleState::Registration registered{[] { settings().reset(); }};

graph::graph() {
  System::forEachLocation([&](Locs::location& l) { locations.push_back(&l); });
  // Every location and transition named in the links was looked up when it
  // was read. Should one be missing all the same, System's lookup reports it.
  auto location_index = [&](int id) {
    const int i = index_of(id);
    if (i < 0) System::getLocationByName(id);
    return i;
  };
  std::unordered_map<int, int> transition_index;
  System::forEachTransition([&](const Trs::transition& t) {
    transition_index.emplace(t.id, static_cast<int>(transitions.size()));
    transitions.push_back(edge{&t, location_index(t.pre), location_index(t.post)});
  });
  auto index_of_transition = [&](int id) {
    const auto it = transition_index.find(id);
    if (it == transition_index.end()) System::getTransitionByName(id);
    return it->second;
  };
  incoming.resize(locations.size());
  outgoing.resize(locations.size());
  invariant.resize(locations.size());
  for (int i = 0; i < size(); ++i) {
    const Locs::location& l = *locations[i];
    for (int id : l.incoming) incoming[i].push_back(index_of_transition(id));
    for (int id : l.outgoing) outgoing[i].push_back(index_of_transition(id));
    if (l.inv) invariant[i] = PplUtils::to_constraint_system(*l.inv);
  }
}

int graph::index_of(int location_id) const {
  const auto it = std::lower_bound(locations.begin(), locations.end(), location_id,
                                   [](const Locs::location* l, int id) { return l->id < id; });
  if (it == locations.end() || (*it)->id != location_id) return -1;
  return static_cast<int>(it - locations.begin());
}

namespace {
PplAbstractDomain::AD& started(PplAbstractDomain::AD& d) {
  d.domain_init(System::num_variables());
  return d;
}
}  // namespace

engine_base::engine_base(PplAbstractDomain::AD& d)
    : d_(started(d)),
      bot_(d_.bot()),
      initValues(g_.locations.size()),
      values(g_.locations.size()),
      stamps(g_.locations.size(), 1),
      images_(g_.transitions.size()) {}

value engine_base::getAbstractElementForLoc(const Locs::location& l) const {
  const int i = g_.index_of(l.id);
  return i < 0 ? bot_ : value_at(i);
}

Cpoly::cpoly engine_base::getInvariantForLoc(const Locs::location& l) const {
  return d_.concrete(getAbstractElementForLoc(l));
}

bool engine_base::checkTargetForLoc(const Locs::location& l) const {
  if (!l.assert_) return true;
  const value v = getAbstractElementForLoc(l);
  if (d_.kind() == PplAbstractDomain::Kind::Polyhedra) return d_.leq(v, d_.abstract(*l.assert_));
  // Intervals, octagons and equalities cannot hold every assertion: their
  // abstraction of it may allow more states than the assertion does, and a
  // value inside that abstraction would be answered YES although some of
  // its states break the assertion. Polyhedra hold both the value and the
  // assertion exactly, so the inclusion is decided there.
  PplAbstractDomain::AD exact(PplAbstractDomain::Kind::Polyhedra);
  exact.domain_init(d_.num_dimensions());
  return exact.leq(exact.abstract(d_.concrete(v)), exact.abstract(*l.assert_));
}

void engine_base::replaceAbstractValueAtLoc(int i, value v) {
  values[i] = std::move(v);
  stamps[i] = ++clock;
}

void engine_base::clear_values() {
  for (int i = 0; i < g_.size(); ++i) {
    values[i] = value();
    stamps[i] = ++clock;
  }
}

stamp engine_base::newest_source(int i) const {
  stamp newest = 0;
  for (int e : g_.incoming[i]) newest = std::max(newest, stamps[g_.transitions[e].src]);
  return newest;
}

std::vector<const value*> engine_base::incoming_images(int i) {
  std::vector<const value*> images;
  images.reserve(g_.incoming[i].size());
  for (int e : g_.incoming[i]) images.push_back(&image(e));
  return images;
}

value engine_base::join_incoming(int i) {
  return d_.join_all(initial_or_bottom(i), incoming_images(i));
}

const value& engine_base::image(int edge_index) {
  cached& c = images_[edge_index];
  const edge& e = g_.transitions[edge_index];
  if (c.fresh(stamps[e.src])) return c.v;
  const value& src = values[e.src];
  if (!src.valid() || d_.is_empty(src)) {
    c.v = bot_;
  } else {
    c.v = d_.transferUpdate(*e.t, src);
    if (const auto& inv = g_.invariant[e.dst]) c.v = d_.intersect(*inv, c.v);
  }
  c.at = ++clock;
  return c.v;
}

}  // namespace Analysis

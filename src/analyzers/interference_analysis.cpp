#include "analyzers/interference_analysis.hpp"

#include <algorithm>
#include <cstdio>

#include "analyzers/mirror.hpp"

namespace Analysis::Interference {

namespace {

// Boxes and octagons have one closed form whatever the order of the joins
// that built them, and polyhedra print one form that depends on the
// polyhedron alone; the constraints that the library gives for an affine
// hull may depend on that order (a different basis of the same equalities).
bool form_depends_on_join_order(PplAbstractDomain::Kind k) {
  switch (k) {
    case PplAbstractDomain::Kind::Equalities:
      return true;
    case PplAbstractDomain::Kind::Polyhedra:
    case PplAbstractDomain::Kind::Intervals:
    case PplAbstractDomain::Kind::Octagons:
      break;
  }
  return false;
}

}  // namespace

AbstractInterpretation::AbstractInterpretation(PplAbstractDomain::AD& d, const Settings& s)
    : engine_base(d),
      opts_(s),
      delay(s.wideningDelay),
      newValues(g_.locations.size()),
      new_cache_(g_.locations.size()),
      mirror_joins_(g_.locations.size()),
      incoming_joins_(g_.locations.size()),
      moves_(g_.locations.size(), 0),
      // A stored value whose form depends on the order of the joins is
      // joined again in the order of the fold, one by one. Without mirror
      // transitions processLocation is that fold.
      fold_in_order_(!s.lazyMode && form_depends_on_join_order(d.kind())) {
  for (int e = 0; e < static_cast<int>(g_.transitions.size()); ++e)
    if (Mirror::isInterferingTransition(*g_.transitions[e].t))
      mirrors_.push_back({e, {}, false, 1});
  // The images are kept for the fold of a stored value, which needs them
  // all again. Without it, the join of the mirror images recomputes every
  // image only when the location's value changed (or a mirror transition
  // lost states), and then every one is new: kept, they would only take
  // room for each location and mirror transition.
  if (fold_in_order_) mirror_images_.resize(g_.locations.size() * mirrors_.size());
  seed_initial_values([](int) {});
}

// The new value of i, from the values at the start of the iteration: the
// join of its initial value, the images through its incoming transitions
// and, unless lazy, its images through the mirror transitions.
value AbstractInterpretation::processLocation(int i) {
  if (opts_.lazyMode) {
    cached& c = new_cache_[i];
    if (c.fresh(newest_source(i))) return c.v;
    c.v = join_incoming(i);
    c.at = ++clock;
    return c.v;
  }
  // The join of the mirror images is kept apart, so that a change of one
  // mirror transition costs one join at each location, not one per mirror
  // transition. The join is exact, so the grouping gives the same states
  // as the fold (folded_in_order).
  //
  // The join of the incoming images is kept as well: the mirror images
  // change at nearly every iteration, the sources of a location seldom.
  const value& mirrored = transferAcrossMirrorTransitions(i);
  const stamp mirrored_at = mirror_joins_[i].at;
  const stamp sources_at = newest_source(i);
  cached& c = new_cache_[i];
  if (c.fresh(std::max(sources_at, mirrored_at))) return c.v;
  cached& in = incoming_joins_[i];
  if (!in.fresh(sources_at)) {
    in.v = join_incoming(i);
    in.at = ++clock;
  }
  c.v = d_.join(in.v, mirrored);
  c.at = ++clock;
  return c.v;
}

// The join of i's initial value, the images through its incoming transitions
// and the images through the present mirror transitions, folded from the
// left in that order: the states of processLocation(i), in the constraint
// form that this order gives.
value AbstractInterpretation::folded_in_order(int i) {
  std::vector<const value*> parts = incoming_images(i);
  std::vector<value> held;
  held.reserve(mirrors_.size());
  const value& v = values[i];
  if (v.valid() && !d_.is_empty(v))
    for (int k = 0; k < static_cast<int>(mirrors_.size()); ++k)
      if (mirrors_[k].present) parts.push_back(&mirror_image(i, k, held));
  return d_.join_all(initial_or_bottom(i), parts);
}

// The join of the images of i's own value through every mirror transition,
// in ascending transition order; bottom while that value is bottom. Mirror
// images are not met with the invariant. While i's value stays and the
// mirror transitions only grow, the images of the changed ones are joined
// into the earlier result: it already holds every other image, and the old
// images of the changed ones are included in their new images.
const value& AbstractInterpretation::transferAcrossMirrorTransitions(int i) {
  cached& m = mirror_joins_[i];
  if (m.fresh(std::max(stamps[i], mirrors_changed_at))) return m.v;
  const value& v = values[i];
  if (!v.valid() || d_.is_empty(v)) {
    if (m.at == 0 || !same(m.v, bot_)) {
      m.v = bot_;
      m.at = ++clock;
    }
    return m.v;
  }
  const bool grows = m.fresh(std::max(stamps[i], mirrors_shrank_at)) && !d_.is_empty(m.v);
  // The slots whose images are joined: those changed since the earlier
  // result when it grows, else every present one.
  std::vector<int>& slots = changed_slots_;
  slots.clear();
  if (grows) {
    changed_since(m.at, slots);
    if (slots.empty()) return m.v;
  } else {
    for (int k = 0; k < static_cast<int>(mirrors_.size()); ++k)
      if (mirrors_[k].present) slots.push_back(k);
  }
  std::vector<value>& held = held_;  // the images that mirror_images_ does not keep
  held.clear();
  held.reserve(slots.size());
  std::vector<const value*>& images = parts_;
  images.clear();
  for (int k : slots) images.push_back(&mirror_image(i, k, held));
  m.v = d_.join_all(grows ? m.v : bot_, images);
  held.clear();
  m.at = ++clock;
  return m.v;
}

const value& AbstractInterpretation::mirror_image(int i, int slot, std::vector<value>& held) {
  const mirror_slot& s = mirrors_[slot];
  if (mirror_images_.empty()) {
    held.push_back(d_.transferMirrorUpdateNew(s.relation.v, values[i]));
    return held.back();
  }
  cached& c = mirror_images_[static_cast<size_t>(i) * mirrors_.size() + slot];
  if (c.fresh(std::max(stamps[i], s.changed_at))) return c.v;
  c.v = d_.transferMirrorUpdateNew(s.relation.v, values[i]);
  c.at = ++clock;
  return c.v;
}

// Every new value is computed from the values at the start of the
// iteration, and so is the fold of a value that will be stored; only then
// are the values updated.
void AbstractInterpretation::iterNew(phase p) {
  for (int i = 0; i < g_.size(); ++i) {
    newValues[i] = processLocation(i);
    const value& old = value_at(i);
    const value& nw = newValues[i];
    moves_[i] = !same(nw, old) && !(p == phase::widening ? d_.leq(nw, old) : d_.leq(old, nw));
    if (moves_[i] && fold_in_order_) newValues[i] = folded_in_order(i);
  }
  changed = false;
  for (int i = 0; i < g_.size(); ++i)
    if (moves_[i]) p == phase::widening ? hWiden(i) : hNarrow(i);
}

// Stored values grow: a new value is either included in the old one, or is
// the image of values that include the earlier ones (the domain operations
// are monotone), or is widened, and widening includes both its arguments.
// Called for a new value that is not included in the old one.
void AbstractInterpretation::hWiden(int i) {
  const value& old = value_at(i);
  const value& nw = newValues[i];
  changed = true;
  value v = g_.locations[i]->widen && iteration > delay ? d_.widen(old, nw) : nw;
  replaceAbstractValueAtLoc(i, std::move(v));
}

// Stored values shrink: narrowing starts at a post-fixpoint, and the images
// of smaller values are smaller. Called for a new value that does not
// include the old one.
void AbstractInterpretation::hNarrow(int i) {
  changed = true;
  replaceAbstractValueAtLoc(i, d_.narrow(value_at(i), newValues[i]));
}

void AbstractInterpretation::initForAnalysisPass() {
  clear_values();
  std::fill(newValues.begin(), newValues.end(), value());
  iteration = 0;
  changed = true;
}

void AbstractInterpretation::set_mirror(mirror_slot& s, const value& r) {
  const bool present = !d_.is_empty(r);
  const bool differs = present != s.present || (present && !same(r, s.relation.v));
  const bool grows = !s.present || (present && d_.leq(s.relation.v, r));
  s.relation.v = r;
  s.relation.at = ++clock;
  s.present = present;
  if (!differs) return;
  mirrors_changed_at = s.changed_at = ++clock;
  if (!grows) mirrors_shrank_at = s.shrank_at = s.changed_at;
  log_change(s);
}

void AbstractInterpretation::clear_mirrors() {
  for (mirror_slot& s : mirrors_) {
    if (s.present) {
      mirrors_changed_at = mirrors_shrank_at = s.changed_at = s.shrank_at = ++clock;
      log_change(s);
    }
    s.present = false;
    s.relation = cached();
  }
}

void AbstractInterpretation::log_change(const mirror_slot& s) {
  // Only a slot's last entry counts: once most entries are older ones, the
  // log is cut down to the last entries, in their order, so that it stays
  // within a few times the number of slots however long the run.
  if (mirror_log_.size() >= 4 * mirrors_.size() + 64)
    std::erase_if(mirror_log_,
                  [&](const mirror_change& c) { return mirrors_[c.slot].changed_at != c.at; });
  mirror_log_.push_back({s.changed_at, static_cast<int>(&s - mirrors_.data())});
}

void AbstractInterpretation::changed_since(stamp at, std::vector<int>& slots) const {
  auto first = std::partition_point(mirror_log_.begin(), mirror_log_.end(),
                                    [at](const mirror_change& c) { return c.at < at; });
  for (; first != mirror_log_.end(); ++first) {
    const mirror_slot& s = mirrors_[first->slot];
    if (s.changed_at == first->at && s.present) slots.push_back(first->slot);
  }
  std::sort(slots.begin(), slots.end());
}

// The mirror transition of every interfering transition whose source value
// is not bottom, from that value; kept unless it is bottom. A relation
// whose source value has not changed since it was built is kept as it is.
void AbstractInterpretation::rebuildMirrorTransitions() {
  if (opts_.lazyMode || opts_.interferenceOnly) return;
  for (mirror_slot& s : mirrors_) {
    const edge& e = g_.transitions[s.edge];
    if (s.relation.fresh(stamps[e.src])) continue;
    const value& src = values[e.src];
    if (!src.valid() || d_.is_empty(src)) {
      set_mirror(s, bot_);
      continue;
    }
    set_mirror(s, d_.buildMirrorTrs(src, *e.t));
  }
}

// The interference transitions: the mirror transitions of the top value.
void AbstractInterpretation::buildMirrorForInterferenceAbstr() {
  clear_mirrors();
  const value top = d_.top();
  for (mirror_slot& s : mirrors_) set_mirror(s, d_.buildMirrorTrs(top, *g_.transitions[s.edge].t));
}

void AbstractInterpretation::buildMirror(bool rebuild) {
  initForAnalysisPass();
  while (changed) {
    changed = false;
    iterNew(phase::widening);
    ++iteration;
    if (changed && rebuild) rebuildMirrorTransitions();
  }
  std::printf("Widening terminated in %d iteration \n", iteration);
  std::printf("Narrowing... \n");
  std::fflush(stdout);

  changed = true;
  iteration = 0;
  if (rebuild) rebuildMirrorTransitions();
  while (changed && iteration <= narrowingLimit) {
    changed = false;
    iterNew(phase::narrowing);
    ++iteration;
    if (changed && iteration <= narrowingLimit && rebuild) rebuildMirrorTransitions();
  }
  std::printf("         ... done after %d iterations of narrowing.\n", iteration);
}

void AbstractInterpretation::doIt() {
  if (opts_.interferenceOnly) buildMirrorForInterferenceAbstr();
  buildMirror(!opts_.interferenceOnly);
  if (!opts_.interferenceOnly && opts_.eagerPlus) buildMirror(false);
}

}  // namespace Analysis::Interference

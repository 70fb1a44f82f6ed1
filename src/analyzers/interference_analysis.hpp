#pragma once

// serrow's fixpoint engine. The system is the code of one thread among many
// that run the same code over shared variables and one copy each of the
// local variables. Each iteration computes every location's new value from
// the values at its start and then updates every location. The moves of the
// other threads enter as mirror transitions: for every transition that
// modifies a shared variable, the relation its step, taken by another thread
// from the states its source location allows, induces on the shared
// variables while the analysed thread's locals stay as they are. Every
// location's value is closed under all mirror transitions.
//
// Modes (Analysis settings): eager (the default) rebuilds the mirror
// transitions from the current values after every iteration that changed
// something; "-lazy" uses none; "-interf-only" builds them once from the top
// value; "-eager+" follows the eager pass with a pass over the last mirror
// transitions, fixed. Each pass prints three progress lines.

#include <vector>

#include "analyzers/analysis.hpp"

namespace Analysis::Interference {

class AbstractInterpretation : public engine_base {
 public:
  // Analysis.init: starts the domain, seeds the initial values. The
  // settings are read here, once, for the whole computation.
  explicit AbstractInterpretation(PplAbstractDomain::AD& d, const Settings& s = settings());

  // The whole fixpoint computation.
  void doIt();

  int narrowingLimit = 20;  // bound on the narrowing iterations, less one

 private:
  enum class phase { widening, narrowing };

  const Settings opts_;

  // One mirror (or interference) transition: the relation of an interfering
  // transition, present unless it is bottom.
  struct mirror_slot {
    int edge = 0;          // index in g_.transitions
    cached relation;       // built from the source value of that stamp
    bool present = false;  // in mirrorTransitions
    stamp changed_at = 1;  // the last time presence or relation changed
    // The last change that did not only grow the relation (it lost states,
    // or the slot was cleared): a join of earlier images cannot absorb it.
    stamp shrank_at = 1;
  };

  value processLocation(int i);
  value folded_in_order(int i);
  const value& transferAcrossMirrorTransitions(int i);
  void iterNew(phase p);
  void hWiden(int i);
  void hNarrow(int i);
  void initForAnalysisPass();
  void buildMirror(bool rebuild);
  void rebuildMirrorTransitions();
  void buildMirrorForInterferenceAbstr();
  void set_mirror(mirror_slot& s, const value& r);
  void clear_mirrors();
  // The image of i's value through the slot's mirror transition: the one
  // kept in mirror_images_, or else a new one added to held (which must
  // have room for it, so that the images before it stay in place).
  const value& mirror_image(int i, int slot, std::vector<value>& held);

  int delay;
  bool changed = true;
  int iteration = 0;
  std::vector<value> newValues;
  // mirrorTransitions: a slot per interfering transition, in ascending
  // identifier order; the present ones are the current mirror transitions.
  std::vector<mirror_slot> mirrors_;
  stamp mirrors_changed_at = 1;
  stamp mirrors_shrank_at = 1;
  // Every change of a slot (its presence or its relation), in the order of
  // the stamps: the slots changed since a stamp are found at the end of the
  // log, without a walk over every slot for each location. A slot's last
  // entry is the one whose stamp is its changed_at.
  struct mirror_change {
    stamp at;
    int slot;
  };
  std::vector<mirror_change> mirror_log_;
  void log_change(const mirror_slot& s);
  // The present slots changed since at, in ascending slot order.
  void changed_since(stamp at, std::vector<int>& slots) const;
  // Scratch room of transferAcrossMirrorTransitions, kept across calls so
  // that a location's images cost no allocation.
  std::vector<int> changed_slots_;
  std::vector<value> held_;
  std::vector<const value*> parts_;
  std::vector<cached> new_cache_;       // per location
  std::vector<cached> mirror_joins_;    // per location: the join of its mirror images
  std::vector<cached> incoming_joins_;  // per location: join_incoming
  std::vector<cached> mirror_images_;   // per location and slot, for the fold
  // Per location, in the current iteration: whether the new value is stored
  // (it is not included in the old one while widening, does not include it
  // while narrowing).
  std::vector<char> moves_;
  // Whether a value to be stored is computed again as folded_in_order gives
  // it: the constraint form of an affine hull depends on the order of the
  // joins. The mirror images are always joined apart (mirror_joins_)
  // and then into the join of the incoming images.
  bool fold_in_order_;
};

}  // namespace Analysis::Interference

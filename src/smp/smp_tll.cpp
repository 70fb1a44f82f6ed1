// The cut-off of list-and-lock formulas.

#include "smp/smp_tll.hpp"

#include "formula/traversal.hpp"
#include "smp/disjuncts.hpp"
#include "smp/partition.hpp"
#include "support/module_state.hpp"
#include "support/std_errors.hpp"
#include "support/vorn_debug.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace SmpTll {

namespace T = TllExpression;

namespace {

// The options of the most recent cut_off call, shared with its caller: the
// operations that take no options read them. The bounds themselves are
// computed from the options handed to each call.
struct State {
  options_ref current = opt_empty();
};
State& state() {
  static State s;
  return s;
}
const ModuleState::Registration registered{[] { state() = State(); }};

options_ref& current() {
  return state().current;
}

model_size max_of(const model_size& a, const model_size& b) {
  return {std::max(a.num_elems, b.num_elems), std::max(a.num_tids, b.num_tids),
          std::max(a.num_addrs, b.num_addrs)};
}

model_size operator+(const model_size& a, const model_size& b) {
  return {a.num_elems + b.num_elems, a.num_tids + b.num_tids, a.num_addrs + b.num_addrs};
}

int count(const T::VariableSet& vs, T::sort s) {
  return static_cast<int>(T::varset_of_sort(vs, s).size());
}

// The memory variables that count: only the unprimed ones when primed
// memories are forgotten and the addresses are not grouped.
int memory_count(const T::VariableSet& vs, const cutoff_options& o) {
  const T::VariableSet ms = T::varset_of_sort(vs, T::sort::Mem);
  if (!(o.forget_primed_mem && !o.group_vars)) return static_cast<int>(ms.size());
  return static_cast<int>(
      std::count_if(ms.begin(), ms.end(), [](const T::variable& v) { return !v.primed; }));
}

// The bound of the variables alone: every address variable with the next
// field that every memory holds at it, and an element per such field.
model_size variable_bound(const T::VariableSet& vs, const cutoff_options& o) {
  const int t = count(vs, T::sort::Thid), a = count(vs, T::sort::Addr),
            e = count(vs, T::sort::Elem), m = memory_count(vs, o);
  return {e + a * m, t, a + a * m};
}

std::string join_terms(const std::vector<T::addr>& ts) {
  std::string r;
  for (std::size_t k = 0; k < ts.size(); ++k) r += (k ? "," : "") + T::addr_to_str(ts[k]);
  return r;
}

// The number of address classes of c's partition over the address variables
// of vs (each local once per thread of c's address terms) and the next
// fields the memories hold at them.
int grouped_addrs(const T::conjunctive_formula& c, const T::VariableSet& vs, int plain) {
  VornDebug::debug("cut_off_normalized, group_vars is enabled.\n");
  std::set<T::tid> threads;
  for (const T::term& t : T::termset_of_sort(T::get_termset_from_conjformula(c), T::sort::Addr))
    for (const T::tid& k : T::voc_term(t)) threads.insert(k);
  std::vector<T::variable> globals, locals, params;
  for (const T::variable& v : T::varset_of_sort(vs, T::sort::Addr))
    (T::is_global_var(v) ? globals : locals).push_back(v);
  for (auto v = locals.rbegin(); v != locals.rend(); ++v)
    for (const T::tid& k : threads) params.push_back(T::param_var(*v, k));
  std::vector<T::variable> addrs = globals;
  addrs.insert(addrs.end(), params.begin(), params.end());

  std::vector<T::addr> domain{T::addr{T::Null{}}};
  for (const T::variable& w : addrs) domain.push_back(T::addr{T::VarAddr{w}});
  for (const T::variable& x : T::varset_of_sort(vs, T::sort::Mem))
    for (const T::variable& w : addrs)
      domain.push_back(
          T::addr{T::Next{T::cell{T::CellAt{T::mem{T::VarMem{x}}, T::addr{T::VarAddr{w}}}}}});

  using A = Partition::assumption<T::addr>;
  std::vector<A> assumptions;
  const T::addr_eqs eqs = T::get_addrs_eqs_conj(c);
  for (const auto& [x, y] : eqs.first) assumptions.push_back(Partition::Eq<T::addr>{x, y});
  for (const auto& [x, y] : eqs.second) assumptions.push_back(Partition::Ineq<T::addr>{x, y});

  if (VornDebug::is_debug_enabled()) {
    std::string as;
    for (std::size_t k = 0; k < assumptions.size(); ++k) {
      if (k) as += ",";
      if (const auto* e = std::get_if<Partition::Eq<T::addr>>(&assumptions[k]))
        as += T::addr_to_str(e->a) + "=" + T::addr_to_str(e->b);
      else {
        const auto& d = std::get<Partition::Ineq<T::addr>>(assumptions[k]);
        as += T::addr_to_str(d.a) + "<>" + T::addr_to_str(d.b);
      }
    }
    VornDebug::debug("cut_off_normalized expression:\n%s\n",
                     T::conjunctive_formula_to_str(c).c_str());
    VornDebug::debug("group_vars domain:\n%s\n", join_terms(domain).c_str());
    VornDebug::debug("group_vars assumptions:\n%s\n", as.c_str());
  }
  try {
    const int n = std::min(Partition::gen_init_partitions(domain, assumptions).counter, plain);
    VornDebug::debug("cut_off_normalized, partition size: %i\n", n);
    return n;
  } catch (const Partition::Inconsistent_inequality&) {
    VornDebug::debug("cut_off_normalized: Inconsistent_inequality");
    return static_cast<int>(domain.size());
  } catch (...) {
    VornDebug::debug("cut_off_normalized: exception");
    throw;
  }
}

// Whether the memory variable x is one of the m counted by variable_bound.
bool memory_counts(const T::variable& x, const cutoff_options& o) {
  return !x.primed || !(o.forget_primed_mem && !o.group_vars);
}

// Whether c is the cell a counted memory variable holds at an address
// variable: variable_bound already gives its next field and its element.
bool counted_cell(const T::cell& c, const cutoff_options& o) {
  const auto* at = std::get_if<T::CellAt>(&c.v);
  if (!at) return false;
  const auto* m = std::get_if<T::VarMem>(&at->m->v);
  return m && memory_counts(*m->v, o) && std::holds_alternative<T::VarAddr>(at->a->v);
}

// The values that terms inside a formula may need beyond its variables,
// each distinct term once: a thread for the owner of a lock (CellLockId),
// for the lock an unlocked cell gave up (CellUnlock) and for the locked
// cell a first-locked address finds; an address for that address and for
// every next field that no memory and address variable provide; an element
// for every such cell's data.
struct TermWitnesses : traversal::Walk<TermWitnesses> {
  explicit TermWitnesses(const cutoff_options& o) : opts(o) {}
  const cutoff_options& opts;
  std::set<T::tid> owners;
  std::set<T::cell> unlocked;
  std::set<T::addr> locked_firsts, nexts;
  std::set<T::elem> datas;

  using Walk::operator();
  void operator()(const T::variable& v) {
    if (v.th) (*this)(*v.th);
  }
  void on(const T::CellLockId& x) {
    owners.insert(T::tid{x});
    traversal::walk(*this, x);
  }
  void on(const T::CellUnlock& x) {
    unlocked.insert(T::cell{x});
    traversal::walk(*this, x);
  }
  void on(const T::FirstLocked& x) {
    locked_firsts.insert(T::addr{x});
    traversal::walk(*this, x);
  }
  void on(const T::Next& x) {
    if (!counted_cell(*x.c, opts)) nexts.insert(T::addr{x});
    traversal::walk(*this, x);
  }
  void on(const T::CellData& x) {
    if (!counted_cell(*x.c, opts)) datas.insert(T::elem{x});
    traversal::walk(*this, x);
  }

  model_size size() const {
    const int firsts = static_cast<int>(locked_firsts.size());
    return {static_cast<int>(datas.size()),
            static_cast<int>(owners.size() + unlocked.size()) + firsts,
            static_cast<int>(nexts.size()) + firsts};
  }
};

template <class X>
model_size term_witnesses(const X& x, const cutoff_options& o) {
  TermWitnesses w(o);
  w(x);
  return w.size();
}

// What a disequality of two memories needs: an address where they differ,
// and there two cells that differ in their element, next address or lock
// owner. Two cells that differ need the same but the address of difference.
const model_size memory_difference{1, 1, 2};
const model_size cell_difference{1, 1, 1};

// What a disequality whose left term is the variable v needs: the same as
// the term of its sort.
model_size variable_difference(const T::variable& v) {
  switch (v.sort) {
    case T::sort::Set:
      return {0, 0, 1};
    case T::sort::SetTh:
      return {0, 1, 0};
    case T::sort::SetElem:
      return {1, 0, 0};
    case T::sort::Path:
      return {0, 0, 2};
    case T::sort::Mem:
      return memory_difference;
    case T::sort::Cell:
      return cell_difference;
    case T::sort::Elem:
    case T::sort::Thid:
    case T::sort::Addr:
    case T::sort::Unknown:
      return {};
  }
  return {};
}

// What a literal adds: the witnesses that a negated inclusion, path or
// reachability atom, or a disequality of sets, paths, memories or cells,
// needs.
model_size literal_bound(const T::literal& l) {
  const bool negated = std::holds_alternative<T::NegAtom>(l.v);
  const T::atom& a = std::visit([](const auto& x) -> const T::atom& { return *x.a; }, l.v);
  auto by_left = [](const T::term& left) -> model_size {
    return std::visit(overloaded{
                          [](const T::SetT&) {
                            return model_size{0, 0, 1};
                          },
                          [](const T::SetThT&) {
                            return model_size{0, 1, 0};
                          },
                          [](const T::SetElemT&) {
                            return model_size{1, 0, 0};
                          },
                          [](const T::PathT&) {
                            return model_size{0, 0, 2};
                          },
                          [](const T::MemT&) { return memory_difference; },
                          [](const T::CellT&) { return cell_difference; },
                          [](const T::VarT& x) { return variable_difference(*x.v); },
                          [](const T::ElemT&) { return model_size{}; },
                          [](const T::TidT&) { return model_size{}; },
                          [](const T::AddrT&) { return model_size{}; },
                          [](const T::VarUpdate&) { return model_size{}; },
                      },
                      left.v);
  };
  return std::visit(overloaded{
                        [&](const T::Append&) {
                          return model_size{0, 0, negated ? 2 : 0};
                        },
                        [&](const T::Reach&) {
                          return model_size{0, 0, negated ? 2 : 0};
                        },
                        [&](const T::OrderList&) {
                          return model_size{negated ? 2 : 0, 0, 0};
                        },
                        [&](const T::SubsetEq&) {
                          return model_size{0, 0, negated ? 1 : 0};
                        },
                        [&](const T::SubsetEqTh&) {
                          return model_size{0, negated ? 1 : 0, 0};
                        },
                        [&](const T::SubsetEqElem&) {
                          return model_size{negated ? 1 : 0, 0, 0};
                        },
                        [&](const T::Eq& x) { return negated ? by_left(*x.e.l) : model_size{}; },
                        [&](const T::InEq& x) { return negated ? model_size{} : by_left(*x.e.l); },
                        [](const T::In&) { return model_size{}; },
                        [](const T::InTh&) { return model_size{}; },
                        [](const T::InElem&) { return model_size{}; },
                        [](const T::LessElem&) { return model_size{}; },
                        [](const T::GreaterElem&) { return model_size{}; },
                        [](const T::PC&) { return model_size{}; },
                        [](const T::PCUpdate&) { return model_size{}; },
                        [](const T::PCRange&) { return model_size{}; },
                    },
                    a.v);
}

// The bound of c when its variables are vs (those of c, or more) and its
// terms need the witnesses `terms` (those of c, or more).
model_size bound_of(const T::conjunctive_formula& c, const T::VariableSet& vs,
                    const model_size& terms, const cutoff_options& o) {
  model_size r = variable_bound(vs, o);
  if (o.group_vars) r.num_addrs = grouped_addrs(c, vs, r.num_addrs);
  const auto* x = std::get_if<T::Conj>(&c.v);
  // TrueConj and FalseConj have no variables of their own: 1, 1, 1.
  if (!x) return max_of(model_size{1, 1, 1}, variable_bound(vs, o) + terms);
  r = r + terms;
  for (const T::literal& l : x->ls) r = r + literal_bound(l);
  return r;
}

// The distinct atoms of a formula.
void atoms_of(const T::formula& f, std::set<T::atom>& out) {
  auto both = [&](const T::formula& x, const T::formula& y) {
    atoms_of(x, out);
    atoms_of(y, out);
  };
  std::visit(overloaded{
                 [&](const T::Literal& x) {
                   std::visit([&](const auto& y) { out.insert(*y.a); }, x.l->v);
                 },
                 [&](const T::Not& x) { atoms_of(*x.f, out); },
                 [&](const T::True&) {},
                 [&](const T::False&) {},
                 [&](const T::And& x) { both(*x.x, *x.y); },
                 [&](const T::Or& x) { both(*x.x, *x.y); },
                 [&](const T::Implies& x) { both(*x.x, *x.y); },
                 [&](const T::Iff& x) { both(*x.x, *x.y); },
             },
             f.v);
}

// A bound no disjunct of f exceeds: the variables of the whole formula and
// every distinct atom with the polarity that adds more.
model_size whole_formula_bound(const T::formula& f, const cutoff_options& o) {
  std::set<T::atom> atoms;
  atoms_of(f, atoms);
  model_size r = variable_bound(T::get_varset_from_formula(f), o) + term_witnesses(f, o);
  for (const T::atom& a : atoms)
    r = r + max_of(literal_bound(T::literal{T::Atom{a}}), literal_bound(T::literal{T::NegAtom{a}}));
  return max_of(r, model_size{1, 1, 1});
}

// Without grouped addresses, the bound of a disjunct is a sum over its
// literals and over the distinct things they name: with a the address and
// m the memory variables (the counted ones) among them,
//   elements  = element variables + data witnesses + a·m + Σ literal
//   threads   = thread variables + owner and first-locked witnesses + Σ literal
//   addresses = a + a·m + next and first-locked witnesses + Σ literal.
// Each field is maximised alone (the bound is their maximum field by
// field). Walking the tree bottom up, a subformula keeps the undominated
// partial disjuncts: the distinct things they name that also occur outside
// the subformula, and counts of the rest. A thing whose occurrences all
// lie in the subformula is counted there and forgotten, so independent
// disjunctions add up without being multiplied out.
//
// The pruned bound counts the variables and term witnesses of the whole
// formula for every disjunct, and each distinct literal of a disjunct once:
// there the features are the literals themselves, each with its own
// literal_bound.
enum class feature_kind { ThreadVar, AddrVar, ElemVar, MemVar, Owner, First, Next, Data, Literal };

// What a leaf names: its literal's variables and term witnesses, the
// literal counted at every occurrence (the DNF strategy); or the literal
// alone, counted once per disjunct however often it occurs there (Pruning).
enum class leaf_counting { names, distinct_literals };

struct Leaf {
  std::vector<int> features;  // sorted
  model_size weight;          // literal_bound
};

// A partial disjunct of one field: the live features, the forgotten
// address and memory variables, and the rest of the field's sum.
struct Partial {
  std::vector<int> live;
  int a = 0, m = 0, w = 0;
};

// Thrown when the undominated partial disjuncts grow past the limit; the
// disjuncts are then enumerated.
struct TooWide {};

class DnfFronts {
 public:
  static constexpr std::size_t max_front = 256;

  DnfFronts(const DnfTree& tree, const cutoff_options& o, leaf_counting counting)
      : tree_(tree), opts_(o), counting_(counting) {
    collect(tree.root());
  }

  int field_max(int field) {
    field_ = field;
    next_leaf_ = 0;
    int r = 0;
    for (const Partial& p : front(tree_.root())) r = std::max(r, value(p));
    return r;
  }

 private:
  template <class K>
  int intern(std::map<K, int>& ids, const K& key, feature_kind kind) {
    const auto [it, fresh] = ids.emplace(key, static_cast<int>(kinds_.size()));
    if (fresh) {
      kinds_.push_back(kind);
      first_.push_back(static_cast<int>(leaves_.size()));
    }
    last_.resize(kinds_.size());
    last_[it->second] = static_cast<int>(leaves_.size());
    return it->second;
  }

  // The leaves that take part, numbered in walk order, and for each
  // feature the first and last leaf that names it.
  void collect(const T::formula& f) {
    const auto [x, y] = operands(f);
    if (x) {
      const auto [a, b] = tree_.parts(x, y);
      if (a) collect(*a);
      if (b) collect(*b);
      return;
    }
    const T::literal& l = *std::get<T::Literal>(f.v).l;
    if (counting_ == leaf_counting::distinct_literals) {
      const int id = intern(literals_, l, feature_kind::Literal);
      own_.resize(kinds_.size());
      own_[static_cast<std::size_t>(id)] = literal_bound(l);
      leaves_.push_back(Leaf{{id}, model_size{}});
      return;
    }
    Leaf leaf{{}, literal_bound(l)};
    for (const T::variable& v : T::get_varset_literal(l)) {
      T::variable u = v;
      u.th.reset();
      switch (v.sort) {
        case T::sort::Thid:
          leaf.features.push_back(intern(vars_, u, feature_kind::ThreadVar));
          break;
        case T::sort::Addr:
          leaf.features.push_back(intern(vars_, u, feature_kind::AddrVar));
          break;
        case T::sort::Elem:
          leaf.features.push_back(intern(vars_, u, feature_kind::ElemVar));
          break;
        case T::sort::Mem:
          if (memory_counts(u, opts_))
            leaf.features.push_back(intern(vars_, u, feature_kind::MemVar));
          break;
        case T::sort::Set:
        case T::sort::SetTh:
        case T::sort::SetElem:
        case T::sort::Path:
        case T::sort::Cell:
        case T::sort::Unknown:
          break;
      }
    }
    TermWitnesses w(opts_);
    w(l);
    for (const T::tid& t : w.owners)
      leaf.features.push_back(intern(owners_, t, feature_kind::Owner));
    for (const T::cell& c : w.unlocked)
      leaf.features.push_back(intern(unlocked_, c, feature_kind::Owner));
    for (const T::addr& a : w.locked_firsts)
      leaf.features.push_back(intern(firsts_, a, feature_kind::First));
    for (const T::addr& a : w.nexts) leaf.features.push_back(intern(nexts_, a, feature_kind::Next));
    for (const T::elem& e : w.datas) leaf.features.push_back(intern(datas_, e, feature_kind::Data));
    std::sort(leaf.features.begin(), leaf.features.end());
    leaf.features.erase(std::unique(leaf.features.begin(), leaf.features.end()),
                        leaf.features.end());
    leaves_.push_back(std::move(leaf));
  }

  // What a feature adds to the current field: 'a' or 'm' for the address
  // and memory variables of the product, its own weight for a literal, 1 or
  // 0 for the others.
  enum class adds { nothing, one, a, m, own };
  adds role(int feature) const {
    const bool elems = field_ == 0, tids = field_ == 1, addrs = field_ == 2;
    switch (kinds_[feature]) {
      case feature_kind::ThreadVar:
        return tids ? adds::one : adds::nothing;
      case feature_kind::AddrVar:
        return tids ? adds::nothing : adds::a;
      case feature_kind::ElemVar:
        return elems ? adds::one : adds::nothing;
      case feature_kind::MemVar:
        return tids ? adds::nothing : adds::m;
      case feature_kind::Owner:
        return tids ? adds::one : adds::nothing;
      case feature_kind::First:
        return elems ? adds::nothing : adds::one;
      case feature_kind::Next:
        return addrs ? adds::one : adds::nothing;
      case feature_kind::Data:
        return elems ? adds::one : adds::nothing;
      case feature_kind::Literal:
        return weight(own_[static_cast<std::size_t>(feature)]) > 0 ? adds::own : adds::nothing;
    }
    return adds::nothing;
  }

  int weight(const model_size& m) const {
    return field_ == 0 ? m.num_elems : field_ == 1 ? m.num_tids : m.num_addrs;
  }

  // The field's value of a partial disjunct with nothing live.
  int value(const Partial& p) const {
    return field_ == 0 ? p.w + p.a * p.m : field_ == 1 ? p.w : p.w + p.a + p.a * p.m;
  }

  // Counts the live features named only by leaves in [lo, hi) and forgets
  // them.
  void settle(Partial& p, int lo, int hi) const {
    std::vector<int> kept;
    for (int x : p.live) {
      if (first_[x] < lo || last_[x] >= hi) {
        kept.push_back(x);
        continue;
      }
      switch (role(x)) {
        case adds::one:
          ++p.w;
          break;
        case adds::a:
          ++p.a;
          break;
        case adds::m:
          ++p.m;
          break;
        case adds::own:
          p.w += weight(own_[static_cast<std::size_t>(x)]);
          break;
        case adds::nothing:
          break;
      }
    }
    p.live = std::move(kept);
  }

  static bool dominated(const Partial& p, const Partial& q) {
    return p.a <= q.a && p.m <= q.m && p.w <= q.w &&
           std::includes(q.live.begin(), q.live.end(), p.live.begin(), p.live.end());
  }

  // Adds p to the front unless a member dominates it, dropping the members
  // it dominates.
  static void insert(std::vector<Partial>& front, Partial p) {
    for (const Partial& q : front)
      if (dominated(p, q)) return;
    std::erase_if(front, [&](const Partial& q) { return dominated(q, p); });
    if (front.size() >= max_front) throw TooWide{};
    front.push_back(std::move(p));
  }

  std::vector<Partial> front(const T::formula& f) {
    const int lo = next_leaf_;
    const auto [x, y] = operands(f);
    std::vector<Partial> r;
    if (!x) {
      const Leaf& leaf = leaves_[static_cast<std::size_t>(next_leaf_++)];
      Partial p;
      for (int k : leaf.features)
        if (role(k) != adds::nothing) p.live.push_back(k);
      p.w = weight(leaf.weight);
      settle(p, lo, next_leaf_);
      r.push_back(std::move(p));
      return r;
    }
    const auto [a, b] = tree_.parts(x, y);
    if (!a || !b) return front(a ? *a : *b);
    std::vector<Partial> fa = front(*a), fb = front(*b);
    const int hi = next_leaf_;
    const bool is_and = std::holds_alternative<T::And>(f.v);
    auto add = [&](Partial p) {
      settle(p, lo, hi);
      insert(r, std::move(p));
    };
    if (!is_and) {
      for (Partial& p : fa) add(std::move(p));
      for (Partial& p : fb) add(std::move(p));
      return r;
    }
    for (const Partial& p : fa)
      for (const Partial& q : fb) {
        Partial s;
        std::set_union(p.live.begin(), p.live.end(), q.live.begin(), q.live.end(),
                       std::back_inserter(s.live));
        s.a = p.a + q.a;
        s.m = p.m + q.m;
        s.w = p.w + q.w;
        add(std::move(s));
      }
    return r;
  }

  const DnfTree& tree_;
  const cutoff_options& opts_;
  const leaf_counting counting_;
  std::vector<Leaf> leaves_;
  std::vector<feature_kind> kinds_;
  std::vector<model_size> own_;  // the literal_bound of each Literal feature
  std::vector<int> first_, last_;
  std::map<T::variable, int> vars_;
  std::map<T::tid, int> owners_;
  std::map<T::cell, int> unlocked_;
  std::map<T::addr, int> firsts_, nexts_;
  std::map<T::elem, int> datas_;
  std::map<T::literal, int> literals_;
  int field_ = 0;
  int next_leaf_ = 0;
};

// The bound of a disjunct of the pruned normal form, its repeated literals
// removed, when the whole formula has the variables `all` and needs the
// term witnesses `terms`.
model_size pruned_disjunct(const T::conjunctive_formula& c, const T::VariableSet& all,
                           const model_size& terms, const cutoff_options& o) {
  const T::conjunctive_formula d = T::cleanup_dup(c);
  T::VariableSet vs = T::get_varset_from_conj(d);
  vs.insert(all.begin(), all.end());
  return bound_of(d, vs, terms, o);
}

// Field by field the largest bound of a disjunct of the tree, from 0, 0, 0.
// The disjuncts are taken one at a time in the list's order, so the debug
// texts and the first exception are those of the list's.
model_size enumerated_bound(const DnfTree& tree,
                            const std::function<model_size(const T::conjunctive_formula&)>& bound) {
  model_size r;
  any_disjunct(tree, [&](const T::conjunctive_formula& c) {
    r = max_of(r, bound(c));
    return false;
  });
  return r;
}

// The largest sum of each field over the disjuncts of a tree of shape
// Conjs, or nothing when the fronts grow too wide.
std::optional<model_size> front_bound(const DnfTree& tree, const cutoff_options& o,
                                      leaf_counting counting) {
  try {
    DnfFronts fronts(tree, o, counting);
    return model_size{fronts.field_max(0), fronts.field_max(1), fronts.field_max(2)};
  } catch (const TooWide&) {
    return std::nullopt;
  }
}

// compute_max_cut_off(dnf(f)), with no more than one disjunct held at a
// time. The partition of grouped addresses depends on the whole disjunct
// and may raise; its disjuncts are enumerated.
model_size dnf_bound(const T::formula& f, const cutoff_options& o) {
  const T::formula g = T::nnf(f);
  const DnfTree tree(g);
  if (!o.group_vars && tree.of(g) == dnf_shape::Conjs)
    if (const std::optional<model_size> r = front_bound(tree, o, leaf_counting::names)) return *r;
  return enumerated_bound(
      tree, [&](const T::conjunctive_formula& c) { return cut_off_normalized(c, o); });
}

}  // namespace

std::string strategy_to_str(cutoff_strategy s) {
  switch (s) {
    case cutoff_strategy::DNF:
      return "DNF";
    case cutoff_strategy::Union:
      return "Union";
    case cutoff_strategy::Pruning:
      return "Pruning";
  }
  return "DNF";
}

options_ref opt_empty() {
  return std::make_shared<cutoff_options>();
}

void set_forget_primed_mem(const options_ref& o, bool b) {
  o->forget_primed_mem = b;
}

void set_group_vars(const options_ref& o, bool b) {
  o->group_vars = b;
}

std::string model_size_to_str(const model_size& m) {
  return "num_elems  = " + std::to_string(m.num_elems) +
         "\nnum_tids  = " + std::to_string(m.num_tids) +
         "\nnum_addrs  = " + std::to_string(m.num_addrs) + "\n";
}

model_size cut_off(cutoff_strategy s, const options_ref& o, const T::formula& f) {
  current() = o ? o : opt_empty();
  return cut_off(s, *current(), f);
}

model_size cut_off(cutoff_strategy s, const cutoff_options& o, const T::formula& f) {
  VornDebug::debug("DEBUG: src/smp/SmpTll:433:\n  Strategy: %s\n", strategy_to_str(s).c_str());
  VornDebug::flush();
  switch (s) {
    case cutoff_strategy::DNF:
      return dnf_bound(f, o);
    case cutoff_strategy::Union:
      return compute_max_cut_off_with_union(f, o);
    case cutoff_strategy::Pruning:
      return compute_max_cut_off_with_pruning(f, o);
  }
  return dnf_bound(f, o);
}

model_size cut_off_normalized(const T::conjunctive_formula& c) {
  return cut_off_normalized(c, *current());
}

model_size cut_off_normalized(const T::conjunctive_formula& c, const cutoff_options& o) {
  return bound_of(c, T::get_varset_from_conj(c), term_witnesses(c, o), o);
}

model_size compute_max_cut_off(const std::vector<T::conjunctive_formula>& cs) {
  return compute_max_cut_off(cs, *current());
}

model_size compute_max_cut_off(const std::vector<T::conjunctive_formula>& cs,
                               const cutoff_options& o) {
  model_size r;
  for (const T::conjunctive_formula& c : cs) r = max_of(r, cut_off_normalized(c, o));
  return r;
}

model_size compute_max_cut_off_with_union(const T::formula& f) {
  return compute_max_cut_off_with_union(f, *current());
}

model_size compute_max_cut_off_with_pruning(const T::formula& f) {
  return compute_max_cut_off_with_pruning(f, *current());
}

// The witnesses of the whole formula, each distinct atom once, times the
// thread variables; never below the bound of the whole formula (a formula
// without thread variables still needs its addresses).
model_size compute_max_cut_off_with_union(const T::formula& f, const cutoff_options& o) {
  const T::VariableSet vs = T::get_varset_from_formula(f);
  const int t = count(vs, T::sort::Thid), a = count(vs, T::sort::Addr),
            e = count(vs, T::sort::Elem);
  std::set<T::atom> atoms, addr_w, tid_w, elem_w;
  atoms_of(f, atoms);
  for (const T::atom& x : atoms) {
    auto by_left = [&](const T::term& l) {
      std::visit(overloaded{
                     [&](const T::SetT&) { addr_w.insert(x); },
                     [&](const T::PathT&) { addr_w.insert(x); },
                     [&](const T::SetThT&) { tid_w.insert(x); },
                     [&](const T::SetElemT&) { elem_w.insert(x); },
                     [](const T::VarT&) {},
                     [](const T::ElemT&) {},
                     [](const T::TidT&) {},
                     [](const T::AddrT&) {},
                     [](const T::CellT&) {},
                     [](const T::MemT&) {},
                     [](const T::VarUpdate&) {},
                 },
                 l.v);
    };
    std::visit(overloaded{
                   [&](const T::Append&) { addr_w.insert(x); },
                   [&](const T::Reach&) { addr_w.insert(x); },
                   [&](const T::SubsetEq&) { addr_w.insert(x); },
                   [&](const T::OrderList&) { elem_w.insert(x); },
                   [&](const T::SubsetEqElem&) { elem_w.insert(x); },
                   [&](const T::LessElem&) { elem_w.insert(x); },
                   [&](const T::GreaterElem&) { elem_w.insert(x); },
                   [&](const T::SubsetEqTh&) { tid_w.insert(x); },
                   [&](const T::Eq& y) { by_left(*y.e.l); },
                   [&](const T::InEq& y) { by_left(*y.e.l); },
                   [](const T::In&) {},
                   [](const T::InTh&) {},
                   [](const T::InElem&) {},
                   [](const T::PC&) {},
                   [](const T::PCUpdate&) {},
                   [](const T::PCRange&) {},
               },
               x.v);
  }
  const int ua = static_cast<int>(addr_w.size()), ut = static_cast<int>(tid_w.size()),
            ue = static_cast<int>(elem_w.size());
  const model_size witnesses{t * (e + ue) + 2, t * (t + ut) + 2, t * (a + 2 * ua) + 2};
  return max_of(witnesses, whole_formula_bound(f, o));
}

std::optional<T::formula> prune_formula(const T::formula& f) {
  using R = std::optional<T::formula>;
  auto two = [](auto make, const R& p, const R& q) -> R {
    if (p && q) return T::formula{make(*p, *q)};
    return p ? p : q;
  };
  auto mk_and = [](const T::formula& p, const T::formula& q) { return T::And{p, q}; };
  auto mk_or = [](const T::formula& p, const T::formula& q) { return T::Or{p, q}; };
  return std::visit(
      overloaded{
          [](const T::True&) -> R { return std::nullopt; },
          [](const T::False&) -> R { return std::nullopt; },
          [&](const T::Literal& x) -> R {
            const T::atom& a =
                std::visit([](const auto& y) -> const T::atom& { return *y.a; }, x.l->v);
            // A (dis)equality of variables is kept where a disequality of
            // their sort needs witnesses; one of cells always is.
            auto by_left = [](const T::term& l) {
              VORN_ASSERT(!std::holds_alternative<T::VarUpdate>(l.v));
              if (const auto* v = std::get_if<T::VarT>(&l.v))
                return !(variable_difference(*v->v) == model_size{});
              return true;
            };
            const bool kept = std::visit(overloaded{
                                             [](const T::In&) { return false; },
                                             [](const T::InTh&) { return false; },
                                             [](const T::InElem&) { return false; },
                                             [](const T::PC&) { return false; },
                                             [](const T::PCUpdate&) { return false; },
                                             [](const T::PCRange&) { return false; },
                                             [&](const T::Eq& y) { return by_left(*y.e.l); },
                                             [&](const T::InEq& y) { return by_left(*y.e.l); },
                                             [](const T::Append&) { return true; },
                                             [](const T::Reach&) { return true; },
                                             [](const T::OrderList&) { return true; },
                                             [](const T::SubsetEq&) { return true; },
                                             [](const T::SubsetEqTh&) { return true; },
                                             [](const T::SubsetEqElem&) { return true; },
                                             [](const T::LessElem&) { return true; },
                                             [](const T::GreaterElem&) { return true; },
                                         },
                                         a.v);
            return kept ? R{f} : std::nullopt;
          },
          [&](const T::And& x) -> R {
            return two(mk_and, prune_formula(*x.x), prune_formula(*x.y));
          },
          [&](const T::Or& x) -> R { return two(mk_or, prune_formula(*x.x), prune_formula(*x.y)); },
          [](const T::Not& x) -> R {
            R p = prune_formula(*x.f);
            if (!p) return std::nullopt;
            return T::formula{T::Not{*p}};
          },
          [](const T::Implies& x) -> R {
            return prune_formula(T::formula{T::Or{T::formula{T::Not{x.x}}, x.y}});
          },
          [](const T::Iff& x) -> R {
            return prune_formula(T::formula{
                T::And{T::formula{T::Implies{x.x, x.y}}, T::formula{T::Implies{x.y, x.x}}}});
          },
      },
      f.v);
}

// The bound of the pruned disjunctive normal form, repeated literals of a
// disjunct removed, with no more than one disjunct held at a time. The
// dropped literals add nothing themselves, but their variables and terms
// still need values: every disjunct is counted with the variables and term
// witnesses of the whole formula. A disjunct's variables are among the
// whole formula's, so without grouped addresses only the sum over its
// distinct literals differs from one disjunct to the next.
model_size compute_max_cut_off_with_pruning(const T::formula& f, const cutoff_options& o) {
  const T::formula g = T::nnf(f);
  const T::formula pruned = T::nnf(prune_formula(g).value_or(T::formula{T::True{}}));
  const T::VariableSet all = T::get_varset_from_formula(f);
  const model_size terms = term_witnesses(f, o);
  const DnfTree tree(pruned);
  if (!o.group_vars && tree.of(pruned) == dnf_shape::Conjs)
    if (const std::optional<model_size> sums =
            front_bound(tree, o, leaf_counting::distinct_literals))
      return variable_bound(all, o) + terms + *sums;
  return enumerated_bound(
      tree, [&](const T::conjunctive_formula& c) { return pruned_disjunct(c, all, terms, o); });
}

model_size pruned_disjunct_cut_off(const T::conjunctive_formula& c, const T::formula& f,
                                   const cutoff_options& o) {
  return pruned_disjunct(c, T::get_varset_from_formula(f), term_witnesses(f, o), o);
}

}  // namespace SmpTll

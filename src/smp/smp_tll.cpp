// The cut-off of list-and-lock formulas.

#include "smp/smp_tll.hpp"

#include "smp/partition.hpp"
#include "support/std_errors.hpp"
#include "support/vorn_debug.hpp"

#include <algorithm>
#include <set>

namespace SmpTll {

namespace T = TllExpression;

namespace {

// The options of the most recent cut_off call, shared with its caller.
options_ref current = opt_empty();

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
int memory_count(const T::VariableSet& vs) {
  const T::VariableSet ms = T::varset_of_sort(vs, T::sort::Mem);
  if (!(current->forget_primed_mem && !current->group_vars)) return static_cast<int>(ms.size());
  return static_cast<int>(
      std::count_if(ms.begin(), ms.end(), [](const T::variable& v) { return !v.primed; }));
}

// The bound of the variables alone: every address variable with the next
// field that every memory holds at it, and an element per such field.
model_size variable_bound(const T::VariableSet& vs) {
  const int t = count(vs, T::sort::Thid), a = count(vs, T::sort::Addr),
            e = count(vs, T::sort::Elem), m = memory_count(vs);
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

// What a literal adds: the witnesses that a negated inclusion, path or
// reachability atom, or a disequality of sets or paths, needs.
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
                          [](const auto&) { return model_size{}; },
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
                        [](const auto&) { return model_size{}; },
                    },
                    a.v);
}

// The bound of c when its variables are vs (those of c, or more).
model_size bound_of(const T::conjunctive_formula& c, const T::VariableSet& vs) {
  model_size r = variable_bound(vs);
  if (current->group_vars) r.num_addrs = grouped_addrs(c, vs, r.num_addrs);
  const auto* x = std::get_if<T::Conj>(&c.v);
  // TrueConj and FalseConj have no variables of their own: 1, 1, 1.
  if (!x) return max_of(model_size{1, 1, 1}, variable_bound(vs));
  for (const T::literal& l : x->ls) r = r + literal_bound(l);
  return r;
}

// The distinct atoms of a formula.
void atoms_of(const T::formula& f, std::set<T::atom>& out) {
  std::visit(overloaded{
                 [&](const T::Literal& x) {
                   std::visit([&](const auto& y) { out.insert(*y.a); }, x.l->v);
                 },
                 [&](const T::Not& x) { atoms_of(*x.f, out); },
                 [&](const T::True&) {},
                 [&](const T::False&) {},
                 [&](const auto& x) {
                   atoms_of(*x.x, out);
                   atoms_of(*x.y, out);
                 },
             },
             f.v);
}

// A bound no disjunct of f exceeds: the variables of the whole formula and
// every distinct atom with the polarity that adds more.
model_size whole_formula_bound(const T::formula& f) {
  std::set<T::atom> atoms;
  atoms_of(f, atoms);
  model_size r = variable_bound(T::get_varset_from_formula(f));
  for (const T::atom& a : atoms)
    r = r + max_of(literal_bound(T::literal{T::Atom{a}}), literal_bound(T::literal{T::NegAtom{a}}));
  return max_of(r, model_size{1, 1, 1});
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
  VornDebug::debug("DEBUG: src/smp/SmpTll:433:\n  Strategy: %s\n", strategy_to_str(s).c_str());
  VornDebug::flush();
  current = o;
  switch (s) {
    case cutoff_strategy::DNF:
      return compute_max_cut_off(T::dnf(f));
    case cutoff_strategy::Union:
      return compute_max_cut_off_with_union(f);
    case cutoff_strategy::Pruning:
      return compute_max_cut_off_with_pruning(f);
  }
  return compute_max_cut_off(T::dnf(f));
}

model_size cut_off_normalized(const T::conjunctive_formula& c) {
  return bound_of(c, T::get_varset_from_conj(c));
}

model_size compute_max_cut_off(const std::vector<T::conjunctive_formula>& cs) {
  model_size r;
  for (const T::conjunctive_formula& c : cs) r = max_of(r, cut_off_normalized(c));
  return r;
}

// The witnesses of the whole formula, each distinct atom once, times the
// thread variables; never below the bound of the whole formula (a formula
// without thread variables still needs its addresses).
model_size compute_max_cut_off_with_union(const T::formula& f) {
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
                     [](const auto&) {},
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
                   [](const auto&) {},
               },
               x.v);
  }
  const int ua = static_cast<int>(addr_w.size()), ut = static_cast<int>(tid_w.size()),
            ue = static_cast<int>(elem_w.size());
  const model_size witnesses{t * (e + ue) + 2, t * (t + ut) + 2, t * (a + 2 * ua) + 2};
  return max_of(witnesses, whole_formula_bound(f));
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
            auto by_left = [](const T::term& l) {
              VORN_ASSERT(!std::holds_alternative<T::VarUpdate>(l.v));
              return !std::holds_alternative<T::VarT>(l.v) &&
                     !std::holds_alternative<T::CellT>(l.v);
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
                                             [](const auto&) { return true; },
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

// The bound of the pruned disjunctive normal form. The dropped literals add
// nothing themselves, but their variables still need values: every disjunct
// is counted with the variables of the whole formula.
model_size compute_max_cut_off_with_pruning(const T::formula& f) {
  const T::formula g = T::nnf(f);
  const T::formula pruned = prune_formula(g).value_or(T::formula{T::True{}});
  const T::VariableSet all = T::get_varset_from_formula(f);
  model_size r;
  for (const T::conjunctive_formula& c : T::dnf(pruned)) {
    const T::conjunctive_formula d = T::cleanup_dup(c);
    T::VariableSet vs = T::get_varset_from_conj(d);
    vs.insert(all.begin(), all.end());
    r = max_of(r, bound_of(d, vs));
  }
  return r;
}

}  // namespace SmpTll

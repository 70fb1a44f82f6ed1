// The DNF and Pruning bounds of a verification condition over a lock
// invariant, as the invariant grows in locked cells and threads:
//
//   build/bench/dnf_bound_bench new|listed CELLS THREADS [grouped] [pruning] [free]
//
// prints the number of disjuncts of the normal form that the strategy
// bounds, the bound, the processor seconds of the bound and the peak
// resident memory of the process. "new" is SmpTll::cut_off with the DNF
// strategy, or with the Pruning strategy under "pruning"; "listed" is the
// largest bound over the list of every disjunct, which holds the whole
// list: compute_max_cut_off of dnf, or under "pruning" the largest
// pruned_disjunct_cut_off over the normal form of the pruned formula.
//
// The invariant: each thread k at each of 6 positions, for each cell a_i,
// says where a_i lies (reachable from the head in memory h, along a path
// of its own, in the list's addresses, its next field not null) and who
// holds its lock (k at positions 3 to 5, someone else elsewhere). The
// condition is the invariant, a step of thread k0 that locks the first
// cell, and the negated invariant after the step (primed memory and
// positions). Under "free" the lock may also be free at every position:
// the pruned formula, which drops the positions, then keeps a choice per
// cell, thread and position.
#include "smp/smp_tll.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

namespace T = TllExpression;

T::variable var(const std::string& id, T::sort s, bool primed = false) {
  return T::build_var(id, s, primed, std::nullopt, std::nullopt);
}
T::formula lit(const T::atom& a, bool positive = true) {
  return T::formula{T::Literal{positive ? T::literal{T::Atom{a}} : T::literal{T::NegAtom{a}}}};
}
T::formula conj(const T::formula& a, const T::formula& b) {
  return T::formula{T::And{a, b}};
}
T::term tid_t(const T::tid& t) {
  return T::term{T::TidT{t}};
}
T::term addr_t(const T::addr& a) {
  return T::term{T::AddrT{a}};
}

T::formula invariant(int cells, int threads, bool primed, bool free) {
  const T::mem h{T::VarMem{var("h", T::sort::Mem, primed)}};
  const T::addr head{T::VarAddr{var("head", T::sort::Addr)}};
  const T::addr null{T::Null{}};
  T::formula inv{T::True{}};
  for (int k = 0; k < threads; ++k) {
    const T::tid t{T::VarTh{var("k" + std::to_string(k), T::sort::Thid)}};
    for (int pos = 1; pos <= 6; ++pos) {
      T::formula body{T::True{}};
      for (int i = 0; i < cells; ++i) {
        const T::addr a{T::VarAddr{var("a" + std::to_string(i), T::sort::Addr)}};
        const T::path p{T::VarPath{var("p" + std::to_string(i), T::sort::Path)}};
        const T::cell c{T::CellAt{h, a}};
        body = conj(body, lit(T::atom{T::Reach{h, head, a, p}}));
        body = conj(body, lit(T::atom{T::In{a, T::set{T::AddrToSet{h, head}}}}));
        body =
            conj(body, lit(T::atom{T::InEq{T::diseq{addr_t(T::addr{T::Next{c}}), addr_t(null)}}}));
        const T::atom owner{T::Eq{T::eq{tid_t(T::tid{T::CellLockId{c}}), tid_t(t)}}};
        const T::formula held = lit(owner, pos >= 3 && pos <= 5);
        const T::atom no_owner{
            T::Eq{T::eq{tid_t(T::tid{T::CellLockId{c}}), tid_t(T::tid{T::NoThid{}})}}};
        body = conj(body, free ? T::formula{T::Or{held, lit(no_owner)}} : held);
      }
      const T::formula at = lit(T::atom{T::PC{pos, t, primed}});
      inv = conj(inv, T::formula{T::Implies{at, body}});
    }
  }
  return inv;
}

T::formula condition(int cells, int threads, bool free) {
  const T::mem h{T::VarMem{var("h", T::sort::Mem)}};
  const T::mem h2{T::VarMem{var("h", T::sort::Mem, true)}};
  const T::tid k0{T::VarTh{var("k0", T::sort::Thid)}};
  const T::addr a0{T::VarAddr{var("a0", T::sort::Addr)}};
  const T::cell locked{T::CellLock{T::cell{T::CellAt{h, a0}}, k0}};
  T::formula step = conj(lit(T::atom{T::PC{2, k0, false}}), lit(T::atom{T::PCUpdate{3, k0}}));
  step = conj(step, lit(T::atom{T::Eq{T::eq{T::term{T::MemT{h2}},
                                            T::term{T::MemT{T::mem{T::Update{h, a0, locked}}}}}}}));
  return conj(conj(invariant(cells, threads, false, free), step),
              T::formula{T::Not{invariant(cells, threads, true, free)}});
}

// The number of disjuncts of the normal form, without building it.
double disjuncts(const T::formula& f) {
  const T::formula g = T::nnf(f);
  struct Count {
    double n;
    bool is_true, is_false;
  };
  auto count = [](auto&& self, const T::formula& x) -> Count {
    if (std::holds_alternative<T::True>(x.v)) return {1, true, false};
    if (std::holds_alternative<T::False>(x.v)) return {1, false, true};
    if (std::holds_alternative<T::Literal>(x.v)) return {1, false, false};
    if (const auto* o = std::get_if<T::Or>(&x.v)) {
      const Count a = self(self, *o->x), b = self(self, *o->y);
      if (a.is_true || b.is_true) return {1, true, false};
      if (a.is_false) return b;
      if (b.is_false) return a;
      return {a.n + b.n, false, false};
    }
    const auto& y = std::get<T::And>(x.v);
    const Count a = self(self, *y.x), b = self(self, *y.y);
    if (a.is_false || b.is_false) return {1, false, true};
    if (a.is_true) return b;
    if (b.is_true) return a;
    return {a.n * b.n, false, false};
  };
  return count(count, g).n;
}

// What the Pruning strategy takes the normal form of.
T::formula pruned(const T::formula& f) {
  return SmpTll::prune_formula(T::nnf(f)).value_or(T::formula{T::True{}});
}

SmpTll::model_size listed_pruned(const T::formula& f, const SmpTll::cutoff_options& o) {
  SmpTll::model_size r;
  for (const T::conjunctive_formula& c : T::dnf(pruned(f))) {
    const SmpTll::model_size b = SmpTll::pruned_disjunct_cut_off(c, f, o);
    r = {std::max(r.num_elems, b.num_elems), std::max(r.num_tids, b.num_tids),
         std::max(r.num_addrs, b.num_addrs)};
  }
  return r;
}

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  bool grouped = false, pruning = false, free = false, usage = argc < 4;
  for (int k = 4; k < argc; ++k) {
    const std::string flag = argv[k];
    (flag == "grouped"   ? grouped
     : flag == "pruning" ? pruning
     : flag == "free"    ? free
                         : usage) = true;
  }
  const std::string mode = argc > 1 ? argv[1] : "";
  if (usage || (mode != "new" && mode != "listed")) {
    std::fprintf(stderr,
                 "usage: dnf_bound_bench new|listed CELLS THREADS [grouped] [pruning] [free]\n");
    return 2;
  }
  const int cells = std::atoi(argv[2]), threads = std::atoi(argv[3]);
  const T::formula f = condition(cells, threads, free);
  const double count = disjuncts(pruning ? pruned(f) : f);
  SmpTll::cutoff_options o;
  o.group_vars = grouped;
  const double start = cpu_seconds();
  SmpTll::model_size m;
  try {
    if (mode == "new")
      m = SmpTll::cut_off(pruning ? SmpTll::cutoff_strategy::Pruning : SmpTll::cutoff_strategy::DNF,
                          o, f);
    else
      m = pruning ? listed_pruned(f, o) : SmpTll::compute_max_cut_off(T::dnf(f), o);
  } catch (const std::bad_alloc&) {
    std::printf("%d %d %.3g out-of-memory %.2f\n", cells, threads, count, cpu_seconds() - start);
    return 1;
  }
  const double seconds = cpu_seconds() - start;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("%d %d %.3g %d,%d,%d %.3f %ld\n", cells, threads, count, m.num_elems, m.num_tids,
              m.num_addrs, seconds, u.ru_maxrss);
  return 0;
}

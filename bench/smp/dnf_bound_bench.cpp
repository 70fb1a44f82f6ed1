// The DNF bound of a verification condition over a lock invariant, as the
// invariant grows in locked cells and threads:
//
//   build/bench/dnf_bound_bench new|listed CELLS THREADS [grouped]
//
// prints the number of disjuncts of the condition's normal form, the bound,
// the processor seconds of the bound and the peak resident memory of the
// process. "new" is SmpTll::cut_off with the DNF strategy; "listed" is the
// largest bound over the list of every disjunct (compute_max_cut_off of
// dnf), which holds the whole list.
//
// The invariant: each thread k at each of 6 positions, for each cell a_i,
// says where a_i lies (reachable from the head in memory h, along a path
// of its own, in the list's addresses, its next field not null) and who
// holds its lock (k at positions 3 to 5, someone else elsewhere). The
// condition is the invariant, a step of thread k0 that locks the first
// cell, and the negated invariant after the step (primed memory and
// positions).
#include "smp/smp_tll.hpp"

#include <sys/resource.h>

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

T::formula invariant(int cells, int threads, bool primed) {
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
        body = conj(body, lit(owner, pos >= 3 && pos <= 5));
      }
      const T::formula at = lit(T::atom{T::PC{pos, t, primed}});
      inv = conj(inv, T::formula{T::Implies{at, body}});
    }
  }
  return inv;
}

T::formula condition(int cells, int threads) {
  const T::mem h{T::VarMem{var("h", T::sort::Mem)}};
  const T::mem h2{T::VarMem{var("h", T::sort::Mem, true)}};
  const T::tid k0{T::VarTh{var("k0", T::sort::Thid)}};
  const T::addr a0{T::VarAddr{var("a0", T::sort::Addr)}};
  const T::cell locked{T::CellLock{T::cell{T::CellAt{h, a0}}, k0}};
  T::formula step = conj(lit(T::atom{T::PC{2, k0, false}}), lit(T::atom{T::PCUpdate{3, k0}}));
  step = conj(step, lit(T::atom{T::Eq{T::eq{T::term{T::MemT{h2}},
                                            T::term{T::MemT{T::mem{T::Update{h, a0, locked}}}}}}}));
  return conj(conj(invariant(cells, threads, false), step),
              T::formula{T::Not{invariant(cells, threads, true)}});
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

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "grouped")) {
    std::fprintf(stderr, "usage: dnf_bound_bench new|listed CELLS THREADS [grouped]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int cells = std::atoi(argv[2]), threads = std::atoi(argv[3]);
  const T::formula f = condition(cells, threads);
  SmpTll::cutoff_options o;
  o.group_vars = argc == 5;
  const double start = cpu_seconds();
  SmpTll::model_size m;
  try {
    m = mode == "listed" ? SmpTll::compute_max_cut_off(T::dnf(f), o)
                         : SmpTll::cut_off(SmpTll::cutoff_strategy::DNF, o, f);
  } catch (const std::bad_alloc&) {
    std::printf("%d %d %.3g out-of-memory %.2f\n", cells, threads, disjuncts(f),
                cpu_seconds() - start);
    return 1;
  }
  const double seconds = cpu_seconds() - start;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("%d %d %.3g %d,%d,%d %.3f %ld\n", cells, threads, disjuncts(f), m.num_elems,
              m.num_tids, m.num_addrs, seconds, u.ru_maxrss);
  return 0;
}

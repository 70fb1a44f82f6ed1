// Soundness of both fixpoint engines in every domain: random small
// transition systems with affine updates are analysed, and every state that
// concrete executions reach must lie within the invariant computed for its
// location; an assertion answered YES must hold in every reached state.
// serrow's interference modes are checked against executions of two threads
// running the same code, its lazy mode against one thread.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analyzers/analysis_drivers.hpp"
#include "analyzers/interference_analysis.hpp"
#include "analyzers/trs_text.hpp"
#include "analyzers/worklist_analysis.hpp"

namespace {

// ---------------------------------------------------------------- problems

// sum coef[i] * x_i + c
struct lin {
  std::vector<int> coef;
  int c = 0;
};

// e >= 0, or e = 0
struct atom {
  lin e;
  bool equality = false;
};

// A conjunction; `unsat` is the condition "false".
struct cond {
  bool unsat = false;
  std::vector<atom> atoms;
};

struct update {
  enum kind_t { keep, affine, grow } kind = keep;
  lin e;      // affine: x' = e
  int k = 0;  // grow: x' >= x + k
};

struct trans {
  int src = 0, dst = 0;
  cond guard;
  std::vector<update> upd;  // per variable
};

struct location {
  std::optional<cond> init;  // absent: no initial state
  std::optional<cond> inv;
  std::optional<cond> fin;
};

struct problem {
  bool serrow = false;
  int nshared = 0, nlocal = 0;  // pallix: every variable counts as shared
  std::vector<std::string> names;
  std::vector<location> locs;
  std::vector<trans> trs;
  int n() const { return nshared + nlocal; }
};

class generator {
 public:
  explicit generator(unsigned seed) : rng_(seed) {}

  problem make(bool serrow) {
    problem p;
    p.serrow = serrow;
    if (serrow) {
      // At most three variables: octagons over the 2n dimensions of a
      // mirror relation are costly.
      p.nshared = pick(1, 2);
      p.nlocal = pick(0, 3 - p.nshared);
      for (int i = 0; i < p.nshared; ++i) p.names.push_back("g" + std::to_string(i));
      for (int i = 0; i < p.nlocal; ++i) p.names.push_back("l" + std::to_string(i));
    } else {
      p.nshared = pick(1, 3);
      for (int i = 0; i < p.nshared; ++i) p.names.push_back("x" + std::to_string(i));
    }
    const int n = p.n();
    p.locs.resize(pick(1, 4));
    // The entry's initial states are a box, so that they are easy to draw.
    cond init;
    for (int v = 0; v < n; ++v) {
      const int lo = pick(-2, 2), hi = lo + (chance(50) ? 0 : pick(1, 3));
      init.atoms.push_back(atom{single(n, v, 1, -lo), false});
      init.atoms.push_back(atom{single(n, v, -1, hi), false});
    }
    p.locs[0].init = init;
    for (size_t l = 1; l < p.locs.size(); ++l)
      if (chance(25)) p.locs[l].inv = random_cond(n, 1, 2);
    for (location& l : p.locs)
      if (chance(40)) l.fin = random_cond(n, 1, 2);
    const int ntrs = pick(1, 6);
    for (int t = 0; t < ntrs; ++t) {
      trans tr;
      tr.src = pick(0, static_cast<int>(p.locs.size()) - 1);
      tr.dst = pick(0, static_cast<int>(p.locs.size()) - 1);
      tr.guard = chance(8) ? cond{true, {}} : random_cond(n, 0, 2);
      tr.upd.resize(n);
      for (int v = 0; v < n; ++v) {
        const int r = pick(0, 99);
        if (r < 45) continue;
        if (r < 90) {
          tr.upd[v].kind = update::affine;
          tr.upd[v].e = random_update(n, v);
        } else {
          tr.upd[v].kind = update::grow;
          tr.upd[v].k = pick(0, 2);
        }
      }
      p.trs.push_back(tr);
    }
    return p;
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(0, 99) < percent; }

 private:
  static lin single(int n, int v, int a, int c) {
    lin e{std::vector<int>(n, 0), c};
    e.coef[v] = a;
    return e;
  }

  // Mostly bounds on one variable, sometimes a relation of two.
  cond random_cond(int n, int lo, int hi) {
    cond c;
    const int k = pick(lo, hi);
    for (int i = 0; i < k; ++i) {
      lin e = single(n, pick(0, n - 1), chance(50) ? 1 : -1, pick(-3, 6));
      if (n > 1 && chance(35)) e.coef[pick(0, n - 1)] += pick(-2, 2);
      c.atoms.push_back(atom{e, chance(10)});
    }
    return c;
  }

  // x' = a x + b y + c with small coefficients, mostly counters.
  lin random_update(int n, int v) {
    lin e{std::vector<int>(n, 0), pick(-2, 3)};
    const int r = pick(0, 9);
    e.coef[v] = r < 6 ? 1 : r < 7 ? -1 : r < 8 ? 2 : 0;
    if (n > 1 && chance(30)) e.coef[pick(0, n - 1)] += pick(-1, 1);
    return e;
  }

  std::mt19937 rng_;
};

// ------------------------------------------------------------ problem text

std::string expr_text(const problem& p, const lin& e, const char* prime = "") {
  std::string out;
  auto put = [&](int c, const std::string& body) {
    if (c == 0) return;
    const int a = c < 0 ? -c : c;
    if (out.empty())
      out = c < 0 ? "- " : "";
    else
      out += c < 0 ? " - " : " + ";
    out += std::to_string(a) + body;
  };
  for (int v = 0; v < p.n(); ++v) put(e.coef[v], " * " + p.names[v] + prime);
  put(e.c, "");
  return out.empty() ? "0" : out;
}

std::string cond_text(const problem& p, const cond& c) {
  if (c.unsat) return "false";
  if (c.atoms.empty()) return "true";
  std::string out;
  for (const atom& a : c.atoms) {
    if (!out.empty()) out += " & ";
    out += expr_text(p, a.e) + (a.equality ? " = 0" : " >= 0");
  }
  return out;
}

std::string text_of(const problem& p) {
  std::ostringstream s;
  s << "problem rnd\n";
  auto group = [&](const char* word, int from, int to) {
    if (from == to) return;
    s << word;
    for (int v = from; v < to; ++v) s << (v == from ? " " : ", ") << p.names[v];
    s << "\n";
  };
  if (p.serrow) {
    group("shared", 0, p.nshared);
    group("local", p.nshared, p.n());
  } else {
    group("var", 0, p.n());
  }
  for (size_t l = 0; l < p.locs.size(); ++l) {
    const location& loc = p.locs[l];
    s << "loc L" << l << " [";
    if (loc.init) s << " init " << cond_text(p, *loc.init);
    if (loc.inv) s << " inv " << cond_text(p, *loc.inv);
    if (loc.fin) s << " final " << cond_text(p, *loc.fin);
    s << " ]\n";
  }
  for (size_t t = 0; t < p.trs.size(); ++t) {
    const trans& tr = p.trs[t];
    std::string rel, pres;
    for (int v = 0; v < p.n(); ++v) {
      const update& u = tr.upd[v];
      const std::string primed = p.names[v] + "'";
      std::string atom_text;
      if (u.kind == update::affine) atom_text = primed + " = " + expr_text(p, u.e);
      if (u.kind == update::grow)
        atom_text = primed + " >= 1 * " + p.names[v] + " + " + std::to_string(u.k);
      if (u.kind == update::keep) pres += (pres.empty() ? "" : ", ") + p.names[v];
      if (!atom_text.empty()) rel += (rel.empty() ? "" : " & ") + atom_text;
    }
    s << "trs t" << t << " [ L" << tr.src << ", L" << tr.dst << ", " << cond_text(p, tr.guard)
      << ", " << (rel.empty() ? "true" : rel);
    if (!pres.empty()) s << ", preserve { " << pres << " }";
    s << " ]\n";
  }
  s << "end\n";
  return s.str();
}

// ------------------------------------------------------- concrete execution

using point = std::vector<mpz_class>;  // the values a thread sees, by identifier

mpz_class eval(const lin& e, const point& x) {
  mpz_class r = e.c;
  for (size_t v = 0; v < x.size(); ++v) r += e.coef[v] * x[v];
  return r;
}

bool holds(const cond& c, const point& x) {
  if (c.unsat) return false;
  for (const atom& a : c.atoms) {
    const mpz_class r = eval(a.e, x);
    if (a.equality ? r != 0 : r < 0) return false;
  }
  return true;
}

// A state of the thread under analysis: its location and what it sees.
struct reached {
  int loc;
  point x;
  bool operator<(const reached& o) const { return loc != o.loc ? loc < o.loc : x < o.x; }
};

// Random runs of `threads` threads of p from its entry. Shared variables
// are common, each thread has its own locals; a thread's step into a
// location with an invariant needs the invariant to hold after it (as the
// analyses meet those images with it); another thread's step is not
// checked against it.
std::set<reached> execute(const problem& p, int threads, generator& g) {
  std::set<reached> out;
  const int n = p.n();
  const cond& init = *p.locs[0].init;
  for (int run = 0; run < 40; ++run) {
    // Draw each variable's value from its range in the entry's box.
    auto draw = [&](int v) {
      int lo = -1000, hi = 1000;
      for (const atom& a : init.atoms)
        if (a.e.coef[v] == 1)
          lo = -a.e.c;
        else if (a.e.coef[v] == -1)
          hi = a.e.c;
      return mpz_class(g.pick(lo, hi));
    };
    point shared(p.nshared);
    for (int v = 0; v < p.nshared; ++v) shared[v] = draw(v);
    std::vector<point> locals(threads, point(p.nlocal));
    std::vector<int> at(threads, 0);
    for (auto& l : locals)
      for (int v = 0; v < p.nlocal; ++v) l[v] = draw(p.nshared + v);
    auto view = [&](int th) {
      point x = shared;
      x.insert(x.end(), locals[th].begin(), locals[th].end());
      return x;
    };
    auto record = [&] {
      for (int th = 0; th < threads; ++th) out.insert({at[th], view(th)});
    };
    record();
    for (int step = 0; step < 30; ++step) {
      const int th = g.pick(0, threads - 1);
      const point x = view(th);
      std::vector<point> moves;
      std::vector<int> targets;
      for (const trans& tr : p.trs) {
        if (tr.src != at[th] || !holds(tr.guard, x)) continue;
        point y = x;
        for (int v = 0; v < n; ++v) {
          const update& u = tr.upd[v];
          if (u.kind == update::affine) y[v] = eval(u.e, x);
          if (u.kind == update::grow) y[v] = x[v] + u.k + g.pick(0, 1) * g.pick(0, 4);
        }
        const auto& inv = p.locs[tr.dst].inv;
        if (inv && !holds(*inv, y)) continue;
        moves.push_back(y);
        targets.push_back(tr.dst);
      }
      if (moves.empty()) continue;
      const int m = g.pick(0, static_cast<int>(moves.size()) - 1);
      for (int v = 0; v < p.nshared; ++v) shared[v] = moves[m][v];
      for (int v = 0; v < p.nlocal; ++v) locals[th][v] = moves[m][p.nshared + v];
      at[th] = targets[m];
      record();
    }
  }
  return out;
}

// ------------------------------------------------------------------ checks

bool satisfies(const Cpoly::cpoly& c, const point& x) {
  if (Cpoly::is_empty(c)) return false;
  bool ok = true;
  Cpoly::iterConstraints(
      [&](bool leq, const Linexp::linexp& e) {
        mpq_class r = 0;
        for (const auto& [v, k] : e) r += v < 0 ? k : k * mpq_class(x[v]);
        if (leq ? r > 0 : r != 0) ok = false;
      },
      c);
  return ok;
}

std::string point_text(const problem& p, const point& x) {
  std::string out;
  for (size_t v = 0; v < x.size(); ++v)
    out += (v ? ", " : "") + p.names[v] + " = " + x[v].get_str();
  return out;
}

// Checks the invariants and verdicts of an engine that has run against
// the reached states; reports the first violation with the problem.
template <class Engine>
bool check(const Engine& st, const problem& p, const std::string& what,
           const std::set<reached>& states) {
  const std::vector<std::string>& names = System::get_variable_name_list();
  std::vector<Cpoly::cpoly> inv;
  std::vector<bool> yes;
  for (size_t l = 0; l < p.locs.size(); ++l) {
    const Locs::location& loc = test_text::location_named("L" + std::to_string(l));
    inv.push_back(st.getInvariantForLoc(loc));
    yes.push_back(p.locs[l].fin && st.checkTargetForLoc(loc));
  }
  for (const reached& r : states) {
    if (!satisfies(inv[r.loc], r.x)) {
      ADD_FAILURE() << what << ": state (" << point_text(p, r.x) << ") reached at L" << r.loc
                    << " lies outside the invariant " << Cpoly::to_string(names, inv[r.loc])
                    << "\nproblem:\n"
                    << text_of(p);
      return false;
    }
    if (yes[r.loc] && !holds(*p.locs[r.loc].fin, r.x)) {
      ADD_FAILURE() << what << ": the assertion of L" << r.loc << " is answered YES, but state ("
                    << point_text(p, r.x) << ") breaks it\nproblem:\n"
                    << text_of(p);
      return false;
    }
  }
  return true;
}

struct domain_case {
  const char* name;
  PplAbstractDomain::AD& (*instance)();
};
const domain_case kDomains[] = {
    {"polyhedra", &PplAbstractDomain::polyhedra},
    {"intervals", &PplAbstractDomain::intervals},
    {"octagons", &PplAbstractDomain::octagons},
    {"equalities", &PplAbstractDomain::equalities},
};

// Loads p, then runs the engine in domain d (after an interval analysis
// that strengthened the invariants, when `after_intervals`) and checks it.
template <class Engine>
bool analyse_and_check(const problem& p, Analysis::Analyzer a, const domain_case& d,
                       bool after_intervals, const std::string& mode,
                       const std::set<reached>& states, int delay) {
  testing::internal::CaptureStdout();  // dropped self-loops, progress lines
  test_text::load_system(text_of(p), a);
  Analysis::settings().wideningDelay = delay;
  Analysis::settings().lazyMode = mode == "lazy";
  Analysis::settings().interferenceOnly = mode == "interf-only";
  Analysis::settings().eagerPlus = mode == "eager+";
  if (after_intervals) PplAbstractDomain::analysis(PplAbstractDomain::Kind::Intervals, false);
  if (d.instance().kind() == PplAbstractDomain::Kind::Equalities)
    Analysis::settings().wideningDelay = PplAbstractDomain::kEqualityWideningDelay;
  Engine st(d.instance());
  st.doIt();
  std::fflush(stdout);
  testing::internal::GetCapturedStdout();
  const std::string what = std::string(a == Analysis::Analyzer::Serrow ? "serrow" : "pallix") +
                           " " + (after_intervals ? "intervals then " : "") + d.name +
                           (mode.empty() ? "" : " " + mode) + " -w " + std::to_string(delay);
  return check(st, p, what, states);
}

constexpr int kProblems = 80;

TEST(Soundness, WorklistEngineContainsEveryReachedState) {
  for (int i = 0; i < kProblems; ++i) {
    generator g(1000 + i);
    const problem p = g.make(false);
    const std::set<reached> states = execute(p, 1, g);
    const int delay = i % 3;
    bool ok = true;
    for (const domain_case& d : kDomains)
      ok = ok && analyse_and_check<Analysis::Worklist::AbstractInterpretation>(
                     p, Analysis::Analyzer::Pallix, d, false, "", states, delay);
    ok = ok && analyse_and_check<Analysis::Worklist::AbstractInterpretation>(
                   p, Analysis::Analyzer::Pallix, kDomains[0], true, "", states, delay);
    if (!ok) return;
  }
}

// One test per mode ("" is eager); each checks every domain, the eager one
// also polyhedra after intervals.
class InterferenceSoundness : public testing::TestWithParam<const char*> {};

TEST_P(InterferenceSoundness, EngineContainsEveryStateOfTwoThreads) {
  const std::string mode = GetParam();
  for (int i = 0; i < kProblems; ++i) {
    generator g(5000 + i);
    const problem p = g.make(true);
    const std::set<reached> one = execute(p, 1, g);
    const std::set<reached> two = execute(p, 2, g);
    const std::set<reached>& states = mode == "lazy" ? one : two;
    const int delay = i % 3;
    bool ok = true;
    for (const domain_case& d : kDomains)
      ok = ok && analyse_and_check<Analysis::Interference::AbstractInterpretation>(
                     p, Analysis::Analyzer::Serrow, d, false, mode, states, delay);
    if (mode.empty())
      ok = ok && analyse_and_check<Analysis::Interference::AbstractInterpretation>(
                     p, Analysis::Analyzer::Serrow, kDomains[0], true, mode, states, delay);
    if (!ok) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Soundness, InterferenceSoundness,
                         testing::Values("", "lazy", "interf-only", "eager+"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           const std::string m = i.param;
                           return m.empty()            ? std::string("eager")
                                  : m == "interf-only" ? std::string("interf_only")
                                  : m == "eager+"      ? std::string("eager_plus")
                                                       : m;
                         });

}  // namespace

// Soundness of the checking entries beyond integer programs: on random small
// programs over two heap cells with locks, atomic blocks that read and
// write cells, ghost code and integer and thread globals, every invariant
// that an entry proves (through the position stage and the numeric or the
// list-and-lock stage, by our yices or by Z3, with and without frames)
// holds in every state that a bounded explicit run of the program with 1 to
// 3 threads reaches. The programs, the candidates and the exploration are
// this test's own; a violation is reported with the program, the invariant,
// the settings and a run that reaches a state where it fails.
//
// VORN_HEAP_SOUNDNESS_PROGRAMS and VORN_HEAP_SOUNDNESS_SEED widen a run by
// hand.

#include "vcgen/check.hpp"

#include "formula/global.hpp"
#include "solvers/solver_run.hpp"
#include "test_env.hpp"
#include "test_fixtures.hpp"
#include "vcgen/expr_lexer.hpp"
#include "vcgen/exprparser.hpp"
#include "vcgen/exprsymtable.hpp"
#include "vcgen/vcgen_fixtures.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace E = Expression;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// ---------------------------------------------------------------------------
// Programs

// The cells are those at the addresses c and d (distinct); the no-thread
// identifier is 0 and the threads are 1..n.
const char* const cell_names[] = {"c", "d"};

enum class kind {
  Lock,            // c->lock;
  Unlock,          // c->unlock;
  Acquire,         // { await c->lockid = #; c->lockid := me; }
  ReleaseHeld,     // { await c->lockid = me; c->lockid := #; }
  Release,         // c->lockid := #;
  ClaimBoth,       // { await t = #; t := me; c->lockid := me; }
  AwaitFree,       // await c->lockid = #;
  SetOwner,        // t := me;  (or t := #;)
  AwaitOwnerFree,  // await t = #;
  Skip,            // skip;
  Inc,             // x := x + 1;
  Reset,           // x := 0;
  AwaitZero,       // await x = 0;
  IncIfZero,       // { await x = 0; x := x + 1; c->lockid := me; }
};

struct stmt {
  kind k;
  int cell = 0;        // the cell it reads or writes
  bool to_me = true;   // SetOwner: me or #
  bool ghost = false;  // followed by $ g := g + 1; $
};

struct program {
  bool heap = true;   // declares the cells at c and d
  bool ints = false;  // declares x and the ghost g
  bool tids = true;   // declares the thread global t
  bool loop = true;   // the body inside while true do ... endwhile
  std::vector<stmt> body;

  // Positions: with the loop, 1 is the while and the body takes 2.., and
  // the end (never reached) follows; without it, the body takes 1.. and
  // the end follows.
  int first() const { return loop ? 2 : 1; }
  int statements() const { return static_cast<int>(body.size()) + (loop ? 1 : 0); }
  int end() const { return statements() + 1; }

  std::string source() const;
};

std::string text(const stmt& s) {
  const std::string c = s.cell < 0 ? "" : cell_names[s.cell];
  std::string r;
  switch (s.k) {
    case kind::Lock:
      r = c + "->lock";
      break;
    case kind::Unlock:
      r = c + "->unlock";
      break;
    case kind::Acquire:
      r = "{ await " + c + "->lockid = #; " + c + "->lockid := me; }";
      break;
    case kind::ReleaseHeld:
      r = "{ await " + c + "->lockid = me; " + c + "->lockid := #; }";
      break;
    case kind::Release:
      r = c + "->lockid := #";
      break;
    case kind::ClaimBoth:
      r = s.cell < 0 ? "{ await t = #; t := me; }"
                     : "{ await t = #; t := me; " + c + "->lockid := me; }";
      break;
    case kind::AwaitFree:
      r = "await " + c + "->lockid = #";
      break;
    case kind::SetOwner:
      r = s.to_me ? "t := me" : "t := #";
      break;
    case kind::AwaitOwnerFree:
      r = "await t = #";
      break;
    case kind::Skip:
      r = "skip";
      break;
    case kind::Inc:
      r = "x := x + 1";
      break;
    case kind::Reset:
      r = "x := 0";
      break;
    case kind::AwaitZero:
      r = "await x = 0";
      break;
    case kind::IncIfZero:
      r = s.cell < 0 ? "{ await x = 0; x := x + 1; }"
                     : "{ await x = 0; x := x + 1; " + c + "->lockid := me; }";
      break;
  }
  const bool block = r[0] == '{';
  if (s.ghost) return r + " $ g := g + 1; $";
  return block ? r : r + ";";
}

std::string program::source() const {
  std::string r = "global\n";
  if (heap) r += "  addr c\n  addr d\n";
  if (tids) r += "  tid t\n";
  if (ints) r += "  int x := 0\n  ghost int g := 0\n";
  std::string assumed = heap ? "c->lockid = # /\\ d->lockid = # /\\ c != d" : "";
  if (tids) assumed += std::string(heap ? " /\\ " : "") + "t = #";
  if (!assumed.empty()) r += "assume " + assumed + "\n";
  r += "procedure main\nbegin\n";
  const std::string indent = loop ? "    " : "  ";
  if (loop) r += "  while true do\n";
  for (const stmt& s : body) r += indent + text(s) + "\n";
  if (loop) r += "  endwhile\n";
  return r + "end\n";
}

// ---------------------------------------------------------------------------
// Exploration

// x, g, t, the owners of c and d, then the position of each thread.
using state = std::vector<int>;
enum slot { X = 0, G = 1, T = 2, C0 = 3, PC0 = 5 };

state initial(int threads) {
  state s(PC0 + threads, 0);
  for (int n = 0; n < threads; ++n) s[PC0 + n] = 1;
  return s;
}

// The state after thread me (1..n) takes its step, if it can.
std::optional<state> step(const program& p, const state& s, int me) {
  state n = s;
  int& pc = n[PC0 + me - 1];
  if (p.loop && pc == 1) {
    pc = 2;
    return n;
  }
  const int index = pc - p.first();
  if (index < 0 || index >= static_cast<int>(p.body.size())) return std::nullopt;
  const stmt& st = p.body[index];
  int none = 0;
  int& owner = st.cell < 0 ? none : n[C0 + st.cell];
  switch (st.k) {
    case kind::Lock:
    case kind::Acquire:
      if (owner != 0) return std::nullopt;
      owner = me;
      break;
    case kind::Unlock:
    case kind::ReleaseHeld:
      if (owner != me) return std::nullopt;
      owner = 0;
      break;
    case kind::Release:
      owner = 0;
      break;
    case kind::ClaimBoth:
      if (n[T] != 0) return std::nullopt;
      n[T] = me;
      owner = me;
      break;
    case kind::AwaitFree:
      if (owner != 0) return std::nullopt;
      break;
    case kind::SetOwner:
      n[T] = st.to_me ? me : 0;
      break;
    case kind::AwaitOwnerFree:
      if (n[T] != 0) return std::nullopt;
      break;
    case kind::Skip:
      break;
    case kind::Inc:
      ++n[X];
      break;
    case kind::Reset:
      n[X] = 0;
      break;
    case kind::AwaitZero:
      if (n[X] != 0) return std::nullopt;
      break;
    case kind::IncIfZero:
      if (n[X] != 0) return std::nullopt;
      n[X] = 1;
      owner = me;
      break;
  }
  if (st.ghost) ++n[G];
  ++pc;
  if (p.loop && pc == p.end()) pc = 1;
  return n;
}

// Every state reached within `depth` steps (at most `limit` states), each
// with the state it was first reached from and the thread that moved.
struct exploration {
  int threads;
  std::map<state, std::pair<state, int>> parent;
};

exploration explore(const program& p, int threads, int depth, std::size_t limit) {
  exploration e{threads, {}};
  const state init = initial(threads);
  e.parent.emplace(init, std::make_pair(init, 0));
  std::deque<std::pair<state, int>> todo{{init, 0}};
  while (!todo.empty() && e.parent.size() < limit) {
    auto [s, d] = todo.front();
    todo.pop_front();
    if (d == depth) continue;
    for (int me = 1; me <= threads; ++me) {
      const std::optional<state> n = step(p, s, me);
      if (n && e.parent.emplace(*n, std::make_pair(s, me)).second) todo.emplace_back(*n, d + 1);
    }
  }
  return e;
}

std::string show(const state& s, int threads, const program& p) {
  auto who = [](int t) { return t == 0 ? std::string("#") : std::to_string(t); };
  std::string r;
  if (p.ints) r += "x=" + std::to_string(s[X]) + " g=" + std::to_string(s[G]) + " ";
  if (p.tids) r += "t=" + who(s[T]) + " ";
  if (p.heap) r += "c.lockid=" + who(s[C0]) + " d.lockid=" + who(s[C0 + 1]) + " ";
  r += "pc=";
  for (int n = 0; n < threads; ++n) r += (n ? "," : "") + std::to_string(s[PC0 + n]);
  return r;
}

std::string trace(const exploration& e, const state& last, const program& p) {
  std::vector<std::pair<state, int>> steps;
  state s = last;
  for (;;) {
    const auto& [from, mover] = e.parent.at(s);
    steps.emplace_back(s, mover);
    if (mover == 0) break;
    s = from;
  }
  std::string r;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    r += "  ";
    r += it->second == 0 ? "start" : "thread " + std::to_string(it->second);
    r += ": " + show(it->first, e.threads, p) + "\n";
  }
  return r;
}

// ---------------------------------------------------------------------------
// Candidates: (antecedent) -> consequent, over the thread variables i and j
// (j only when the candidate names it), meant for all threads.

enum class who { nobody, i, j };  // #, the thread of i, the thread of j

struct atom {
  enum { At, Owner, NotOwner, Global, NotGlobal, IntBound, Same, False } k;
  who v = who::i;  // At: the thread; Owner, Global: the owner compared with
  int n = 0;       // At: the position; Owner: the cell
  int var = X;     // IntBound: X or G
  int op = 0;      // IntBound: 0 >=, 1 <=, 2 =
};

struct candidate {
  std::vector<atom> ante;
  atom cons;
  bool uses_j() const {
    auto names_j = [](const atom& a) { return a.v == who::j || a.k == atom::Same; };
    if (names_j(cons)) return true;
    for (const atom& a : ante)
      if (names_j(a)) return true;
    return false;
  }
  bool uses_ints() const {
    if (cons.k == atom::IntBound) return true;
    for (const atom& a : ante)
      if (a.k == atom::IntBound) return true;
    return false;
  }
  bool uses_heap() const {
    auto heap = [](const atom& a) {
      return a.k == atom::Owner || a.k == atom::NotOwner || a.k == atom::Global ||
             a.k == atom::NotGlobal;
    };
    if (heap(cons)) return true;
    for (const atom& a : ante)
      if (heap(a)) return true;
    return false;
  }
};

std::string text(who w) {
  return w == who::nobody ? "#" : w == who::i ? "i" : "j";
}

std::string text(const atom& a) {
  static const char* ops[] = {">=", "<=", "="};
  switch (a.k) {
    case atom::At:
      return "@" + std::to_string(a.n) + "(" + text(a.v) + ").";
    case atom::Owner:
      return std::string("rd(heap,") + cell_names[a.n] + ").lockid = " + text(a.v);
    case atom::NotOwner:
      return std::string("rd(heap,") + cell_names[a.n] + ").lockid != " + text(a.v);
    case atom::Global:
      return "t = " + text(a.v);
    case atom::NotGlobal:
      return "t != " + text(a.v);
    case atom::IntBound:
      return std::string(a.var == X ? "x " : "g ") + ops[a.op] + " " + std::to_string(a.n);
    case atom::Same:
      return "i = j";
    case atom::False:
      return "false";
  }
  return "";
}

std::string text(const candidate& c) {
  std::string r = c.uses_j() ? "param: tid i tid j invariant: " : "param: tid i invariant: ";
  if (c.ante.empty()) return r + text(c.cons);
  for (std::size_t k = 0; k < c.ante.size(); ++k) r += (k ? " /\\ " : "") + text(c.ante[k]);
  return r + " -> " + text(c.cons);
}

bool holds(const atom& a, const state& s, int i, int j) {
  auto id = [&](who w) { return w == who::nobody ? 0 : w == who::i ? i : j; };
  switch (a.k) {
    case atom::At:
      return s[PC0 + id(a.v) - 1] == a.n;
    case atom::Owner:
      return s[C0 + a.n] == id(a.v);
    case atom::NotOwner:
      return s[C0 + a.n] != id(a.v);
    case atom::Global:
      return s[T] == id(a.v);
    case atom::NotGlobal:
      return s[T] != id(a.v);
    case atom::IntBound: {
      const int x = s[a.var];
      return a.op == 0 ? x >= a.n : a.op == 1 ? x <= a.n : x == a.n;
    }
    case atom::Same:
      return i == j;
    case atom::False:
      return false;
  }
  return false;
}

bool holds(const candidate& c, const state& s, int threads) {
  const int js = c.uses_j() ? threads : 1;
  for (int i = 1; i <= threads; ++i)
    for (int j = 1; j <= js; ++j) {
      bool ante = true;
      for (const atom& a : c.ante) ante = ante && holds(a, s, i, j);
      if (ante && !holds(c.cons, s, i, j)) return false;
    }
  return true;
}

// The first explored state where the candidate fails.
std::optional<state> counterexample(const candidate& c, const exploration& e) {
  for (const auto& [s, from] : e.parent)
    if (!holds(c, s, e.threads)) return s;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Drawing

class generator {
 public:
  explicit generator(unsigned seed) : rng_(seed) {}

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Heap programs (the list-and-lock stage), integer programs with ghost
  // code (the numeric stage), and a few of both, which neither procedure
  // takes whole.
  program any_program() {
    program p;
    const int flavour = pick(0, 6);
    p.heap = flavour != 0 && flavour <= 3;
    p.ints = flavour == 0 || flavour >= 4 || flavour == 3;
    if (flavour == 3) p.heap = p.ints = true;
    p.tids = pick(0, 1) == 1;
    p.loop = pick(0, 3) > 0;
    const int n = pick(2, 5);
    // Half of the heap programs start with the lock idiom on c.
    if (p.heap && pick(0, 1)) p.body.push_back(stmt{kind::Acquire, 0});
    while (static_cast<int>(p.body.size()) < n) p.body.push_back(any_stmt(p));
    // Most take a lock and give it back.
    if (p.heap && pick(0, 2) > 0)
      p.body.push_back(stmt{pick(0, 1) ? kind::Release : kind::Unlock, 0});
    return p;
  }

  stmt any_stmt(const program& p) {
    static const kind heap_kinds[] = {kind::Lock,        kind::Unlock,  kind::Acquire,
                                      kind::ReleaseHeld, kind::Release, kind::AwaitFree};
    static const kind thread_kinds[] = {kind::ClaimBoth, kind::SetOwner, kind::AwaitOwnerFree,
                                        kind::Skip};
    static const kind int_kinds[] = {kind::Inc, kind::Reset, kind::AwaitZero, kind::IncIfZero};
    stmt s{};
    const int group = pick(0, 2);
    if (group == 0 && p.heap)
      s.k = heap_kinds[pick(0, 5)];
    else if (group == 1 && p.ints)
      s.k = int_kinds[pick(0, 3)];
    else
      s.k = p.tids ? thread_kinds[pick(0, 3)] : kind::Skip;
    s.cell = !p.heap ? -1 : pick(0, 3) == 0 ? 1 : 0;
    s.to_me = pick(0, 1) == 1;
    s.ghost = p.ints && pick(0, 2) == 0;
    return s;
  }

  // Atoms that can stand in a candidate of the program.
  atom any_atom(const program& p, bool with_j, bool ints) {
    atom a{};
    const who thread = with_j && pick(0, 1) ? who::j : who::i;
    const who owner = pick(0, 2) == 0 ? who::nobody : thread;
    int choice = pick(0, ints ? 6 : 4);
    if (choice == 2 && !p.heap) choice = 3;
    if (choice == 3 && !p.tids) choice = p.heap ? 2 : 4;
    switch (choice) {
      case 0:
      case 1:
        a.k = atom::At;
        a.v = thread;
        a.n = pick(1, p.end());
        break;
      case 2:
        a.k = pick(0, 2) ? atom::Owner : atom::NotOwner;
        a.v = owner;
        a.n = pick(0, 3) == 0 ? 1 : 0;
        break;
      case 3:
        a.k = pick(0, 2) ? atom::Global : atom::NotGlobal;
        a.v = owner;
        break;
      case 4:
        a.k = atom::False;
        break;
      default:
        a.k = atom::IntBound;
        a.var = pick(0, 1) ? X : G;
        a.op = pick(0, 2);
        a.n = pick(0, 2);
        break;
    }
    return a;
  }

  candidate any_candidate(const program& p) {
    candidate c;
    const bool with_j = pick(0, 3) == 0;
    const bool ints = p.ints && (!p.heap || pick(0, 1));
    // One or two positions, then what holds there.
    atom at{atom::At, who::i, pick(1, p.end())};
    if (pick(0, 4) > 0) c.ante.push_back(at);
    if (with_j) {
      atom other{atom::At, who::j, pick(1, p.end())};
      c.ante.push_back(other);
      if (pick(0, 1)) {
        c.cons = atom{atom::Same};
        return c;
      }
    }
    c.cons = any_atom(p, with_j, ints);
    if (c.cons.k == atom::At && c.ante.empty()) c.cons.k = atom::False;
    return c;
  }

  // A candidate that holds in every explored state of `e` (one thread, or
  // three), found among a few drawn ones: true for one thread and often
  // inductive, not always true for more.
  std::optional<candidate> candidate_true_in(const program& p, const exploration& e) {
    for (int tries = 0; tries < 40; ++tries) {
      const candidate c = any_candidate(p);
      if (!counterexample(c, e)) return c;
    }
    return std::nullopt;
  }

 private:
  std::mt19937 rng_;
};

// ---------------------------------------------------------------------------
// The layer

E::formula read_inv(const System::system& s, const std::string& text) {
  Exprsymtable::load_system(s);
  Global::reset_linenum();
  Exprlexer::lexbuf buf(text, "candidate.inv");
  return std::get<2>(Exprparser::invariant(Exprlexer::norm, buf));
}

struct settings {
  bool use_tll, z3, no_frame, plus;
  std::string text() const {
    return std::string(use_tll ? "list-and-lock" : "numeric") + ", " + (z3 ? "Z3" : "yices") +
           ", " + (no_frame ? "no frames" : "frames") + ", " +
           (plus ? "check_with_pinv_plus" : "check_with_pinv");
  }
};

enum class verdict { verified, unverified, failed };

verdict check(const program& p, const std::string& invariant, const settings& k,
              std::string& error) {
  CaptureStdout();
  CaptureStderr();
  verdict v = verdict::failed;
  try {
    const System::system s = vf::load(p.source(), 2);
    const E::formula inv = read_inv(Vcgen::filter_system(k.use_tll, s), invariant);
    // VORN_HEAP_SOUNDNESS_RESULTS names a results file that keeps the
    // conditions of the last check, for a look at a violation.
    const char* results = std::getenv("VORN_HEAP_SOUNDNESS_RESULTS");
    const Vcgen::solver_info info = Vcgen::new_solver_info(
        p.statements(), k.use_tll, k.z3, 1, results ? results : "", {}, k.no_frame, false);
    const bool ok =
        k.plus ? Vcgen::check_with_pinv_plus(s, inv, info) : Vcgen::check_with_pinv(s, inv, info);
    v = ok ? verdict::verified : verdict::unverified;
  } catch (const std::exception& e) {
    error = e.what();
  }
  GetCapturedStderr();
  GetCapturedStdout();
  return v;
}

verdict check(const program& p, const candidate& c, const settings& k, std::string& error) {
  return check(p, text(c), k, error);
}

// The shapes every run starts with: the lock idiom around a critical
// section (positions 1 while, 2 acquire, 3 critical, 4 release), and a
// loop that counts its rounds in ghost code (1 while, 2 the counted skip),
// each with candidates about them, true and false.
std::vector<std::pair<program, std::vector<candidate>>> fixed_shapes() {
  program lock;
  lock.heap = true;
  lock.tids = false;
  lock.body = {stmt{kind::Acquire, 0}, stmt{kind::Skip, 0}, stmt{kind::Release, 0}};
  const atom crit{atom::At, who::i, 3};
  const std::vector<candidate> about_lock = {
      {{crit}, atom{atom::False}},
      {{crit}, atom{atom::Owner, who::nobody, 0}},
      {{crit}, atom{atom::Owner, who::i, 0}},
      {{crit, atom{atom::At, who::j, 3}}, atom{atom::Same}},
  };
  program ghost;
  ghost.heap = false;
  ghost.tids = false;
  ghost.ints = true;
  ghost.body = {stmt{kind::Skip, -1, true, true}};
  const std::vector<candidate> about_ghost = {
      {{}, atom{atom::IntBound, who::i, 0, G, 2}},
      {{}, atom{atom::IntBound, who::i, 0, G, 0}},
  };
  return {{lock, about_lock}, {ghost, about_ghost}};
}

unsigned env_or(const char* name, unsigned fallback) {
  const char* v = std::getenv(name);
  return v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : fallback;
}

class HeapSoundness : public vorn_test::SolverTest {};

TEST_F(HeapSoundness, VerifiedInvariantsHoldInEveryExploredState) {
  const unsigned programs = env_or("VORN_HEAP_SOUNDNESS_PROGRAMS", 3);
  generator g(env_or("VORN_HEAP_SOUNDNESS_SEED", 20261227u));
  int candidates = 0, verified = 0, violations = 0, failures = 0;
  std::map<std::string, int> failure_kinds;
  const auto fixed = fixed_shapes();
  for (unsigned round = 0; round < programs; ++round) {
    const program p = round < fixed.size() ? fixed[round].first : g.any_program();
    std::vector<exploration> runs;
    for (int n = 1; n <= 3; ++n) runs.push_back(explore(p, n, 14, 40000));
    std::vector<candidate> cs;
    if (round < fixed.size()) cs = fixed[round].second;
    // Drawn at random, true for one thread, true for three.
    for (int k = 0; k < 2; ++k) {
      cs.push_back(g.any_candidate(p));
      if (auto c = g.candidate_true_in(p, runs[0])) cs.push_back(*c);
      if (auto c = g.candidate_true_in(p, runs[2])) cs.push_back(*c);
    }
    for (const candidate& c : cs) {
      const bool tll = !c.uses_ints() && (c.uses_heap() || (p.heap && g.pick(0, 1)));
      const settings k{tll, g.pick(0, 1) == 1, g.pick(0, 1) == 1, g.pick(0, 1) == 1};
      ++candidates;
      std::string error;
      const verdict v = check(p, c, k, error);
      if (v == verdict::failed) {
        ++failures;
        ++failure_kinds[error.substr(0, 60)];
        continue;
      }
      if (v != verdict::verified) continue;
      ++verified;
      for (const exploration& e : runs) {
        if (const std::optional<state> bad = counterexample(c, e)) {
          ++violations;
          ADD_FAILURE() << "verified but false with " << e.threads << " thread(s) (" << k.text()
                        << ")\ninvariant: " << text(c) << "\nprogram:\n"
                        << p.source() << "run:\n"
                        << trace(e, *bad, p);
          break;
        }
      }
    }
  }
  std::printf(
      "heap soundness: %u programs, %d candidates, %d verified, %d violations, %d not "
      "checked (a failure of the layer)\n",
      programs, candidates, verified, violations, failures);
  for (const auto& [what, n] : failure_kinds) std::printf("  %d x %s\n", n, what.c_str());
}

// A thread global that starts as # leaves the initial states and the steps
// their models: false, and what holds in no initial state, is proved by no
// setting; what a lock holder knows of its lock (which rests on the holder
// being a thread, never #) is proved by every one. Positions: 1 acquire c,
// 2 t := me, 3 release c if held, 4 the end.
TEST_F(HeapSoundness, AThreadGlobalThatStartsAsNoThreadKeepsItsModels) {
  program p;
  p.heap = true;
  p.tids = true;
  p.loop = false;
  p.body = {stmt{kind::Acquire, 0}, stmt{kind::SetOwner, 0, true}, stmt{kind::ReleaseHeld, 0}};
  const std::pair<const char*, bool> cases[] = {
      {"param: tid i invariant: false", false},
      {"param: tid i invariant: @2(i). -> false", false},
      {"param: tid i invariant: rd(heap,c).lockid = i", false},
      {"param: tid i invariant: @3(i). -> rd(heap,d).lockid = i", false},
      {"param: tid i invariant: @2(i). -> rd(heap,c).lockid = i", true},
  };
  for (const auto& [invariant, proved] : cases)
    for (int n = 0; n < 8; ++n) {
      const settings k{true, (n & 1) != 0, (n & 2) != 0, (n & 4) != 0};
      std::string error;
      const verdict v = check(p, invariant, k, error);
      EXPECT_EQ(v, proved ? verdict::verified : verdict::unverified)
          << invariant << " (" << k.text() << ") " << error;
    }
}

}  // namespace

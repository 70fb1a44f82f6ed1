// Soundness of the checking entries: on random small integer programs, a
// formula that an entry proves holds in every state that a bounded
// explicit run of the program with 1 to 3 threads reaches. The programs and
// the exploration are this test's own.

#include "vcgen/check.hpp"

#include "vcgen/vcgen_fixtures.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>
#include "test_fixtures.hpp"

namespace E = Expression;
using namespace vf;

namespace {

// Variables: the globals x and y, the local l of each thread.
enum class var { x, y, l };
enum class op { lt, le, eq, ge, gt };

const char* name(var v) {
  return v == var::x ? "x" : v == var::y ? "y" : "l";
}

struct cond {
  var v;
  op o;
  int c;
};
// v := w + c (w absent: v := c).
struct assign {
  var v;
  std::optional<var> w;
  int c;
};

struct stmt {
  enum kind { Assign, Skip, Await, If, While, Atomic } k;
  cond g{};
  assign a{};
  std::vector<stmt> then_part, else_part;  // while: then_part is the body
  int pos = 0, next = 0, alt = 0;          // alt: else target, or the body's first
};

bool holds(const cond& g, int value) {
  switch (g.o) {
    case op::lt:
      return value < g.c;
    case op::le:
      return value <= g.c;
    case op::eq:
      return value == g.c;
    case op::ge:
      return value >= g.c;
    case op::gt:
      return value > g.c;
  }
  return false;
}

std::string text(const cond& g) {
  static const char* ops[] = {"<", "<=", "=", ">=", ">"};
  return std::string(name(g.v)) + " " + ops[static_cast<int>(g.o)] + " " + std::to_string(g.c);
}

std::string text(const assign& a) {
  std::string r = std::string(name(a.v)) + " := ";
  if (!a.w) return r + std::to_string(a.c);
  r += name(*a.w);
  if (a.c > 0) r += " + " + std::to_string(a.c);
  if (a.c < 0) r += " - " + std::to_string(-a.c);
  return r;
}

std::string text(const std::vector<stmt>& ss, const std::string& indent) {
  std::string r;
  for (const stmt& s : ss) {
    r += indent;
    switch (s.k) {
      case stmt::Assign:
        r += text(s.a) + ";\n";
        break;
      case stmt::Skip:
        r += "skip;\n";
        break;
      case stmt::Await:
        r += "await " + text(s.g) + ";\n";
        break;
      case stmt::Atomic:
        r += "{ await " + text(s.g) + "; " + text(s.a) + "; }\n";
        break;
      case stmt::If:
        r += "if " + text(s.g) + " then\n" + text(s.then_part, indent + "  ");
        if (!s.else_part.empty()) r += indent + "else\n" + text(s.else_part, indent + "  ");
        r += indent + "endif\n";
        break;
      case stmt::While:
        r += "while " + text(s.g) + " do\n" + text(s.then_part, indent + "  ") + indent +
             "endwhile\n";
        break;
    }
  }
  return r;
}

// Positions in program order, as the program reader numbers them.
void number(std::vector<stmt>& ss, int& counter) {
  for (stmt& s : ss) {
    s.pos = counter++;
    number(s.then_part, counter);
    number(s.else_part, counter);
  }
}

void link(std::vector<stmt>& ss, int after, std::map<int, const stmt*>& at) {
  for (std::size_t i = 0; i < ss.size(); ++i) {
    stmt& s = ss[i];
    s.next = i + 1 < ss.size() ? ss[i + 1].pos : after;
    at[s.pos] = &s;
    if (s.k == stmt::If) {
      s.alt = s.else_part.empty() ? s.next : s.else_part[0].pos;
      const int then_first = s.then_part[0].pos;
      link(s.then_part, s.next, at);
      link(s.else_part, s.next, at);
      s.next = then_first;
      // The statement after the if is where both parts lead.
    } else if (s.k == stmt::While) {
      s.alt = s.next;
      s.next = s.then_part[0].pos;
      link(s.then_part, s.pos, at);
    }
  }
}

struct program {
  int x0 = 0, y0 = 0;
  std::vector<stmt> body;
  std::map<int, const stmt*> at;
  int positions = 0;

  std::string source() const {
    return "global\n  int x := " + std::to_string(x0) + "\n  int y := " + std::to_string(y0) +
           "\nprocedure main\n  int l := 0\nbegin\n" + text(body, "  ") + "end\n";
  }
};

class generator {
 public:
  explicit generator(unsigned seed) : rng_(seed) {}

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  var any_var() { return static_cast<var>(pick(0, 2)); }
  cond any_cond() { return {any_var(), static_cast<op>(pick(0, 4)), pick(-1, 3)}; }
  assign any_assign() {
    assign a{any_var(), std::nullopt, pick(-1, 2)};
    // Mostly steps of a variable from its own value, so that bounds last.
    const int w = pick(0, 3);
    if (w >= 2) a.w = a.v;
    if (w == 1) a.w = any_var();
    return a;
  }

  std::vector<stmt> block(int n, int depth) {
    std::vector<stmt> r;
    for (int i = 0; i < n; ++i) r.push_back(one(depth));
    return r;
  }

  stmt one(int depth) {
    stmt s{};
    const int k = pick(0, depth > 0 ? 9 : 6);
    if (k <= 3) {
      s.k = stmt::Assign;
      s.a = any_assign();
    } else if (k == 4) {
      s.k = stmt::Skip;
    } else if (k == 5) {
      s.k = stmt::Await;
      s.g = any_cond();
    } else if (k == 6) {
      s.k = stmt::Atomic;
      s.g = any_cond();
      s.a = any_assign();
    } else if (k <= 8) {
      s.k = stmt::If;
      s.g = any_cond();
      s.then_part = block(pick(1, 2), depth - 1);
      if (pick(0, 1)) s.else_part = block(pick(1, 2), depth - 1);
    } else {
      s.k = stmt::While;
      s.g = any_cond();
      s.then_part = block(pick(1, 2), depth - 1);
    }
    return s;
  }

  program any_program() {
    program p;
    p.x0 = pick(0, 2);
    p.y0 = pick(0, 2);
    // Mostly a loop around the whole body, so that the threads meet again.
    if (pick(0, 3) > 0) {
      stmt loop{};
      loop.k = stmt::While;
      loop.g = cond{var::x, op::ge, -100};
      loop.then_part = block(pick(2, 4), 1);
      p.body.push_back(loop);
    } else {
      p.body = block(pick(2, 5), 1);
    }
    int counter = 1;
    number(p.body, counter);
    p.positions = counter - 1;
    link(p.body, counter, p.at);
    return p;
  }

 private:
  std::mt19937 rng_;
};

// A candidate invariant: a conjunction of comparisons, over the globals or,
// under "pc(i) = p ->", also over the local of thread i.
struct candidate {
  std::vector<cond> atoms;
  std::optional<int> at;
};

E::integer value_of(var v, const E::tid& i) {
  if (v != var::l) return gint(name(v));
  return E::integer{
      E::VarInt{E::build_var("l", E::sort::Int, false, i, std::string("main"), E::kind::Normal)}};
}

E::formula formula_of(const candidate& c) {
  const E::tid i = tv("i");
  std::vector<E::formula> fs;
  for (const cond& g : c.atoms) {
    const E::integer a = value_of(g.v, i), b = num(g.c);
    switch (g.o) {
      case op::lt:
        fs.push_back(E::less_form(a, b));
        break;
      case op::le:
        fs.push_back(E::lesseq_form(a, b));
        break;
      case op::eq:
        fs.push_back(E::eq_int(a, b));
        break;
      case op::ge:
        fs.push_back(E::greatereq_form(a, b));
        break;
      case op::gt:
        fs.push_back(E::greater_form(a, b));
        break;
    }
  }
  const E::formula body = E::conj_list(fs);
  return c.at ? implies(pc(*c.at, i), body) : body;
}

// A state: x, y, then (pc, l) per thread.
using state = std::vector<int>;

int read(const state& s, int t, var v) {
  return v == var::x ? s[0] : v == var::y ? s[1] : s[3 + 2 * t];
}
void write(state& s, int t, var v, int value) {
  (v == var::x ? s[0] : v == var::y ? s[1] : s[3 + 2 * t]) = value;
}

bool satisfies(const candidate& c, const state& s, int threads) {
  for (int t = 0; t < threads; ++t) {
    if (c.at && s[2 + 2 * t] != *c.at) continue;
    for (const cond& g : c.atoms)
      if (!holds(g, read(s, t, g.v))) return false;
    if (!c.at) return true;  // the globals alone: one thread decides
  }
  return true;
}

// Every state reached within `depth` steps (at most `limit` states).
std::set<state> explore(const program& p, int threads, int depth, std::size_t limit) {
  state init{p.x0, p.y0};
  for (int t = 0; t < threads; ++t) {
    init.push_back(1);
    init.push_back(0);
  }
  std::set<state> seen{init};
  std::deque<std::pair<state, int>> todo{{init, 0}};
  while (!todo.empty() && seen.size() < limit) {
    auto [s, d] = todo.front();
    todo.pop_front();
    if (d == depth) continue;
    for (int t = 0; t < threads; ++t) {
      const auto it = p.at.find(s[2 + 2 * t]);
      if (it == p.at.end()) continue;  // past the last statement
      const stmt& st = *it->second;
      state n = s;
      int& pc_t = n[2 + 2 * t];
      auto apply = [&, &s = s](const assign& a) {
        write(n, t, a.v, (a.w ? read(s, t, *a.w) : 0) + a.c);
      };
      switch (st.k) {
        case stmt::Assign:
          apply(st.a);
          pc_t = st.next;
          break;
        case stmt::Skip:
          pc_t = st.next;
          break;
        case stmt::Await:
          if (!holds(st.g, read(s, t, st.g.v))) continue;
          pc_t = st.next;
          break;
        case stmt::Atomic:
          if (!holds(st.g, read(s, t, st.g.v))) continue;
          apply(st.a);
          pc_t = st.next;
          break;
        case stmt::If:
        case stmt::While:
          pc_t = holds(st.g, read(s, t, st.g.v)) ? st.next : st.alt;
          break;
      }
      if (seen.insert(n).second) todo.emplace_back(n, d + 1);
    }
  }
  return seen;
}

// The least (or greatest) value of v over the states, at the threads that
// stand at `at` when it is given.
std::optional<int> bound(const std::set<state>& states, int threads, const std::optional<int>& at,
                         var v, bool least) {
  std::optional<int> r;
  for (const state& s : states)
    for (int t = 0; t < threads; ++t) {
      if (at && s[2 + 2 * t] != *at) continue;
      const int x = read(s, t, v);
      if (!r || (least ? x < *r : x > *r)) r = x;
    }
  return r;
}

}  // namespace

TEST(VcgenCheckSoundness, ProvedFormulasHoldInEveryExploredState) {
  if (access("/usr/local/bin/yices", X_OK) != 0) GTEST_SKIP() << "no /usr/local/bin/yices";
  // VORN_SOUNDNESS_ROUNDS and VORN_SOUNDNESS_SEED widen a run by hand.
  const char* rounds_env = std::getenv("VORN_SOUNDNESS_ROUNDS");
  const char* seed_env = std::getenv("VORN_SOUNDNESS_SEED");
  const int rounds = rounds_env ? std::atoi(rounds_env) : 10;
  generator g(seed_env ? static_cast<unsigned>(std::atol(seed_env)) : 20261226u);
  int proved = 0, checked = 0;
  for (int round = 0; round < rounds; ++round) {
    const program p = g.any_program();
    const std::string src = p.source();
    std::vector<std::set<state>> reached;
    for (int n = 1; n <= 3; ++n) reached.push_back(explore(p, n, 12, 20000));
    for (int k = 0; k < 4; ++k) {
      candidate c;
      if (g.pick(0, 1)) c.at = g.pick(1, p.positions + 1);
      for (int a = g.pick(0, 2) == 0 ? 2 : 1; a > 0; --a) {
        cond atom = g.any_cond();
        if (!c.at && atom.v == var::l) atom.v = var::x;
        // Bounds hold more often than equalities.
        if (atom.o == op::eq && g.pick(0, 1)) atom.o = op::ge;
        // Half the bounds are the tightest ones a single thread keeps: true
        // for one thread, often inductive, and not always true for three.
        if ((atom.o == op::ge || atom.o == op::le) && g.pick(0, 1)) {
          if (const std::optional<int> b = bound(reached[0], 1, c.at, atom.v, atom.o == op::ge))
            atom.c = *b;
        }
        c.atoms.push_back(atom);
      }
      const E::formula inv = formula_of(c);
      const bool no_frame = g.pick(0, 1), count_abs = g.pick(0, 2) == 0;
      const int entry = g.pick(0, 1);
      const System::system s = load(src, 2);
      const Vcgen::solver_info info =
          Vcgen::new_solver_info(p.positions, false, false, 1, "", {}, no_frame, count_abs);
      bool ok = false;
      {
        vorn_test::StdoutCapture capture;
        ok = entry == 0 ? Vcgen::check_with_pinv(s, inv, info)
                        : Vcgen::check_with_pinv_plus(s, inv, info);
      }
      ++checked;
      if (!ok) continue;
      ++proved;
      for (int n = 1; n <= 3; ++n)
        for (const state& st : reached[n - 1])
          if (!satisfies(c, st, n)) {
            std::string shown;
            for (int v : st) shown += std::to_string(v) + " ";
            ADD_FAILURE() << "proved but false with " << n << " threads in state [" << shown
                          << "] (x y, then pc l per thread)\nformula: " << E::formula_to_str(inv)
                          << "\nno_frame " << no_frame << ", count_abs " << count_abs << ", entry "
                          << entry << "\n"
                          << src;
            goto next_candidate;
          }
    next_candidate:;
    }
  }
  // The test is only worth something when some formulas are proved.
  EXPECT_GE(proved, 3) << "of " << checked;
  RecordProperty("proved", proved);
  std::printf("%d of %d candidate formulas proved\n", proved, checked);
}

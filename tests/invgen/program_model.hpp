#pragma once

// Small random programs, their concrete runs and the invariants file.
//
// A program here is a list of main statements over a few integer and thread
// identifier variables. It is written as program text, given a position per
// main statement exactly as the program parser numbers them (text order,
// nested statements included), and run concretely by any number of threads
// with explicit states. An invariants file is read into linear conjunctions
// that are evaluated in those states the way the counting abstraction sees
// them: "N" the number of threads, "N" followed by a position the number of
// threads standing there, the globals, and the locals of the composed
// threads i1, i2, ... named main_<local>__i<k>.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace program_model {

// ---------------------------------------------------------------------------
// Programs

struct Var {
  std::string name;
  bool global = true;
  bool tid = false;  // a thread identifier (uninitialised: starts at 0, no thread)
  long init = 0;
};

// sum of coefficient * variable, plus a constant; divided by `div` (rounding
// towards zero) when that is not 1, which the generator uses only on a single
// variable.
struct Lin {
  std::vector<std::pair<long, int>> terms;  // (coefficient, variable index)
  long c = 0;
  long div = 1;
};

struct Cond {
  enum Kind { Cmp, TidEq, And, Or, Not } kind = Cmp;
  Lin l, r;
  std::string op;      // "<", "<=", "=", "!=", ">=", ">" (Cmp); "=" or "!=" (TidEq)
  int a = -1, b = -1;  // TidEq: variable indices, -1 standing for me
  std::vector<Cond> sub;
};

struct Stmt {
  enum Kind { Assign, AssignTid, Skip, Await, If, While, Atomic } kind = Skip;
  int target = -1;
  Lin value;                      // Assign
  int source = -1;                // AssignTid: variable index, -1 for me
  Cond cond;                      // Await, If, While
  std::vector<Stmt> body, other;  // then / loop / block body; else part
  bool has_else = false;
  // Positions (main statements only): own, after the statement or when the
  // condition holds, when the condition fails.
  int pos = 0, next = 0, else_pos = 0;
};

// A label over the top-level statements first..last: one position when it is
// written as ":name" before a statement, or every position from the first
// statement to the end of the last one as ":name[" ... ":name]".
struct Label {
  std::string name;
  bool range = false;
  int first = 0, last = 0;  // indices into Program::body
  std::set<int> positions;  // filled by finish()
};

struct Program {
  std::vector<Var> vars;
  std::vector<Stmt> body;
  std::vector<Label> labels;
  int positions = 0;            // main statements; P + 1 is the end
  std::vector<const Stmt*> at;  // at[p] is the statement at position p (1..P)

  std::vector<int> globals() const {
    std::vector<int> g;
    for (int i = 0; i < (int)vars.size(); ++i)
      if (vars[i].global) g.push_back(i);
    return g;
  }
  std::vector<int> locals() const {
    std::vector<int> l;
    for (int i = 0; i < (int)vars.size(); ++i)
      if (!vars[i].global) l.push_back(i);
    return l;
  }
};

// --- text -------------------------------------------------------------------

inline std::string lin_text(const Program& p, const Lin& e) {
  std::string s;
  for (const auto& [k, v] : e.terms) {
    long m = k;
    if (s.empty()) {
      if (m < 0) {
        s = "0";
      } else {
        s = (m == 1 ? "" : std::to_string(m) + " * ") + p.vars[v].name;
        continue;
      }
    }
    s += m < 0 ? " - " : " + ";
    m = m < 0 ? -m : m;
    s += (m == 1 ? "" : std::to_string(m) + " * ") + p.vars[v].name;
  }
  if (s.empty()) return std::to_string(e.c);
  if (e.c > 0) s += " + " + std::to_string(e.c);
  if (e.c < 0) s += " - " + std::to_string(-e.c);
  if (e.div != 1) s += " / " + std::to_string(e.div);
  return s;
}

inline std::string tid_text(const Program& p, int v) {
  return v < 0 ? "me" : p.vars[v].name;
}

inline std::string cond_text(const Program& p, const Cond& c) {
  switch (c.kind) {
    case Cond::Cmp:
      return lin_text(p, c.l) + " " + c.op + " " + lin_text(p, c.r);
    case Cond::TidEq:
      return tid_text(p, c.a) + " " + c.op + " " + tid_text(p, c.b);
    case Cond::And:
      return "(" + cond_text(p, c.sub[0]) + ") /\\ (" + cond_text(p, c.sub[1]) + ")";
    case Cond::Or:
      return "(" + cond_text(p, c.sub[0]) + ") \\/ (" + cond_text(p, c.sub[1]) + ")";
    case Cond::Not:
      return "~ (" + cond_text(p, c.sub[0]) + ")";
  }
  return "";
}

inline void stmt_text(const Program& p, const Stmt& s, int level, std::string& out);

inline void list_text(const Program& p, const std::vector<Stmt>& l, int level, std::string& out) {
  for (const Stmt& s : l) stmt_text(p, s, level, out);
}

// Inner statements of an atomic block, on one line.
inline std::string inner_text(const Program& p, const std::vector<Stmt>& l) {
  std::string s;
  for (const Stmt& x : l) {
    switch (x.kind) {
      case Stmt::Assign:
        s += p.vars[x.target].name + " := " + lin_text(p, x.value) + "; ";
        break;
      case Stmt::AssignTid:
        s += p.vars[x.target].name + " := " + tid_text(p, x.source) + "; ";
        break;
      case Stmt::Await:
        s += "await " + cond_text(p, x.cond) + "; ";
        break;
      case Stmt::If:
        s += "if " + cond_text(p, x.cond) + " then " + inner_text(p, x.body);
        if (x.has_else) s += "else " + inner_text(p, x.other);
        s += "endif ";
        break;
      default:
        throw std::logic_error("statement not allowed in an atomic block");
    }
  }
  return s;
}

inline void stmt_text(const Program& p, const Stmt& s, int level, std::string& out) {
  std::string ind(2 * level, ' ');
  switch (s.kind) {
    case Stmt::Assign:
      out += ind + p.vars[s.target].name + " := " + lin_text(p, s.value) + ";\n";
      break;
    case Stmt::AssignTid:
      out += ind + p.vars[s.target].name + " := " + tid_text(p, s.source) + ";\n";
      break;
    case Stmt::Skip:
      out += ind + "skip;\n";
      break;
    case Stmt::Await:
      out += ind + "await " + cond_text(p, s.cond) + ";\n";
      break;
    case Stmt::If:
      out += ind + "if " + cond_text(p, s.cond) + " then\n";
      list_text(p, s.body, level + 1, out);
      if (s.has_else) {
        out += ind + "else\n";
        list_text(p, s.other, level + 1, out);
      }
      out += ind + "endif\n";
      break;
    case Stmt::While:
      out += ind + "while " + cond_text(p, s.cond) + " do\n";
      list_text(p, s.body, level + 1, out);
      out += ind + "endwhile\n";
      break;
    case Stmt::Atomic:
      out += ind + "{ " + inner_text(p, s.body) + "}\n";
      break;
  }
}

inline std::string program_text(const Program& p) {
  std::string out = "global\n";
  auto decl = [&](const Var& v) {
    out += "  ";
    out += v.tid ? "tid " + v.name : "int " + v.name + " := " + std::to_string(v.init);
    out += "\n";
  };
  for (const Var& v : p.vars)
    if (v.global) decl(v);
  out += "\nprocedure main\n";
  for (const Var& v : p.vars)
    if (!v.global) decl(v);
  out += "begin\n";
  for (std::size_t i = 0; i < p.body.size(); ++i) {
    for (const Label& l : p.labels)
      if ((int)i == l.first) out += "  :" + l.name + (l.range ? "[" : "") + "\n";
    stmt_text(p, p.body[i], 1, out);
    for (const Label& l : p.labels)
      if (l.range && (int)i == l.last) out += "  :" + l.name + "]\n";
  }
  out += "end\n";
  return out;
}

// --- positions --------------------------------------------------------------

// Numbers the main statements in text order and links them: a list continues
// at `cont` after its last statement, the body of a while at the while, the
// two parts of an if at what follows the if.
inline void number(std::vector<Stmt>& l, int& counter) {
  for (Stmt& s : l) {
    s.pos = ++counter;
    if (s.kind == Stmt::If) {
      number(s.body, counter);
      if (s.has_else) number(s.other, counter);
    } else if (s.kind == Stmt::While) {
      number(s.body, counter);
    }
  }
}

inline void link(std::vector<Stmt>& l, int cont) {
  for (std::size_t i = 0; i < l.size(); ++i) {
    Stmt& s = l[i];
    int after = i + 1 < l.size() ? l[i + 1].pos : cont;
    switch (s.kind) {
      case Stmt::If:
        s.next = s.body.front().pos;
        s.else_pos = s.has_else ? s.other.front().pos : after;
        link(s.body, after);
        if (s.has_else) link(s.other, after);
        break;
      case Stmt::While:
        s.next = s.body.front().pos;
        s.else_pos = after;
        link(s.body, s.pos);
        break;
      default:
        s.next = s.else_pos = after;
    }
  }
}

inline void index(const std::vector<Stmt>& l, std::vector<const Stmt*>& at) {
  for (const Stmt& s : l) {
    at[s.pos] = &s;
    if (s.kind == Stmt::If || s.kind == Stmt::While) index(s.body, at);
    if (s.kind == Stmt::If && s.has_else) index(s.other, at);
  }
}

// Positions and the table of statements by position; call once the body is
// complete (and again after copying the program).
inline void finish(Program& p) {
  int counter = 0;
  number(p.body, counter);
  p.positions = counter;
  link(p.body, counter + 1);
  p.at.assign(counter + 2, nullptr);
  index(p.body, p.at);
  for (Label& l : p.labels) {
    l.positions.clear();
    int end = l.last + 1 < (int)p.body.size() ? p.body[l.last + 1].pos : counter + 1;
    if (!l.range) end = p.body[l.first].pos + 1;
    for (int q = p.body[l.first].pos; q < end; ++q) l.positions.insert(q);
  }
}

// The (position, next position) pairs of every branch a thread can take, the
// stay of a blocked await included.
inline std::set<std::pair<int, int>> branch_keys(const Program& p) {
  std::set<std::pair<int, int>> keys;
  auto blocks = [](const std::vector<Stmt>& l, auto& self) -> bool {
    for (const Stmt& s : l)
      if (s.kind == Stmt::Await ||
          (s.kind == Stmt::If && (self(s.body, self) || self(s.other, self))))
        return true;
    return false;
  };
  for (int q = 1; q <= p.positions; ++q) {
    const Stmt& s = *p.at[q];
    keys.insert({q, s.next});
    if (s.kind == Stmt::If || s.kind == Stmt::While) keys.insert({q, s.else_pos});
    if (s.kind == Stmt::Await || (s.kind == Stmt::Atomic && blocks(s.body, blocks)))
      keys.insert({q, q});
  }
  return keys;
}

// ---------------------------------------------------------------------------
// Concrete runs

struct State {
  std::vector<long> vals;  // globals and locals of every thread, see slot()
  std::vector<int> pc;     // per thread
  auto operator<=>(const State&) const = default;
};

class Machine {
 public:
  Machine(const Program& p, int threads) : p_(p), threads_(threads) {
    for (int i = 0; i < (int)p.vars.size(); ++i) {
      if (p.vars[i].global) {
        slot_of_.push_back(globals_++);
      } else {
        slot_of_.push_back(-1 - locals_++);
      }
    }
  }

  int threads() const { return threads_; }

  // Where variable v of thread j (ids 1..threads are threads 0..threads-1) lives.
  int slot(int v, int j) const {
    int s = slot_of_[v];
    return s >= 0 ? s : globals_ + j * locals_ + (-1 - s);
  }

  State initial() const {
    State st;
    st.vals.assign(globals_ + threads_ * locals_, 0);
    for (int v = 0; v < (int)p_.vars.size(); ++v)
      for (int j = 0; j < threads_; ++j) st.vals[slot(v, j)] = p_.vars[v].tid ? 0 : p_.vars[v].init;
    st.pc.assign(threads_, 1);
    return st;
  }

  long lin(const Lin& e, const State& st, int j) const {
    long r = e.c;
    for (const auto& [k, v] : e.terms) r += k * st.vals[slot(v, j)];
    return r / e.div;
  }

  bool cond(const Cond& c, const State& st, int j) const {
    switch (c.kind) {
      case Cond::Cmp:
        return compare(lin(c.l, st, j), c.op, lin(c.r, st, j));
      case Cond::TidEq: {
        long a = c.a < 0 ? j + 1 : st.vals[slot(c.a, j)];
        long b = c.b < 0 ? j + 1 : st.vals[slot(c.b, j)];
        return c.op == "=" ? a == b : a != b;
      }
      case Cond::And:
        return cond(c.sub[0], st, j) && cond(c.sub[1], st, j);
      case Cond::Or:
        return cond(c.sub[0], st, j) || cond(c.sub[1], st, j);
      case Cond::Not:
        return !cond(c.sub[0], st, j);
    }
    return false;
  }

  static bool compare(long x, const std::string& op, long y) {
    if (op == "<") return x < y;
    if (op == "<=") return x <= y;
    if (op == "=") return x == y;
    if (op == "!=") return x != y;
    if (op == ">=") return x >= y;
    if (op == ">") return x > y;
    throw std::logic_error("unknown comparison " + op);
  }

  // The step of thread j, when it can move to another state.
  std::optional<State> step(const State& st, int j) const {
    int q = st.pc[j];
    if (q > p_.positions) return std::nullopt;
    const Stmt& s = *p_.at[q];
    State n = st;
    switch (s.kind) {
      case Stmt::Assign:
        n.vals[slot(s.target, j)] = lin(s.value, st, j);
        n.pc[j] = s.next;
        break;
      case Stmt::AssignTid:
        n.vals[slot(s.target, j)] = s.source < 0 ? j + 1 : st.vals[slot(s.source, j)];
        n.pc[j] = s.next;
        break;
      case Stmt::Skip:
        n.pc[j] = s.next;
        break;
      case Stmt::Await:
        if (!cond(s.cond, st, j)) return std::nullopt;
        n.pc[j] = s.next;
        break;
      case Stmt::If:
      case Stmt::While:
        n.pc[j] = cond(s.cond, st, j) ? s.next : s.else_pos;
        break;
      case Stmt::Atomic: {
        // Every condition and value of the block reads the state before it;
        // the assignments take effect together at its end.
        if (!block(s.body, st, j, n)) return std::nullopt;
        n.pc[j] = s.next;
        break;
      }
    }
    return n;
  }

  // Explores every interleaving breadth first; `check` sees each reached
  // state once. States with a value beyond `bound` are checked but not
  // followed, and the search stops after `max_states` states. Returns the
  // number of states checked.
  template <class F>
  long explore(long bound, long max_states, F check) const {
    State init = initial();
    std::set<State> seen{init};
    std::deque<State> queue{init};
    long count = 0;
    while (!queue.empty() && count < max_states) {
      State st = std::move(queue.front());
      queue.pop_front();
      ++count;
      if (!check(st)) return count;
      if (std::any_of(st.vals.begin(), st.vals.end(),
                      [&](long v) { return v > bound || v < -bound; }))
        continue;
      for (int j = 0; j < threads_; ++j)
        if (auto n = step(st, j); n && seen.insert(*n).second) queue.push_back(std::move(*n));
    }
    return count;
  }

 private:
  bool block(const std::vector<Stmt>& l, const State& pre, int j, State& post) const {
    for (const Stmt& s : l) {
      switch (s.kind) {
        case Stmt::Assign:
          post.vals[slot(s.target, j)] = lin(s.value, pre, j);
          break;
        case Stmt::AssignTid:
          post.vals[slot(s.target, j)] = s.source < 0 ? j + 1 : pre.vals[slot(s.source, j)];
          break;
        case Stmt::Await:
          if (!cond(s.cond, pre, j)) return false;
          break;
        case Stmt::If:
          if (!block(cond(s.cond, pre, j) ? s.body : s.other, pre, j, post)) return false;
          break;
        default:
          throw std::logic_error("statement not allowed in an atomic block");
      }
    }
    return true;
  }

  const Program& p_;
  int threads_;
  int globals_ = 0, locals_ = 0;
  std::vector<int> slot_of_;  // >= 0: global slot; < 0: -1 - local index
};

// ---------------------------------------------------------------------------
// Invariants

// sum of coefficient * name, plus a constant.
struct LinName {
  std::map<std::string, long> terms;
  long c = 0;
};

// lhs - rhs compared with 0.
struct Atom {
  LinName e;
  std::string op;
  std::string text;
};

struct Invariant {
  std::string location;
  bool is_false = false;
  std::vector<Atom> atoms;  // their conjunction; none is true
  std::string text;
};

inline std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

inline bool is_number(const std::string& w) {
  std::size_t i = (w[0] == '-' && w.size() > 1) ? 1 : 0;
  return i < w.size() &&
         std::all_of(w.begin() + i, w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One side of a comparison: terms "k * name", "name" or "k", joined by "+"
// and "-", an optional "-" first.
inline void parse_side(const std::vector<std::string>& w, long sign, LinName& out,
                       const std::string& text) {
  auto fail = [&]() { throw std::runtime_error("cannot read the comparison \"" + text + "\""); };
  std::size_t i = 0;
  long s = 1;
  if (i < w.size() && w[i] == "-") s = -1, ++i;
  while (true) {
    if (i >= w.size()) fail();
    long k = 1;
    std::string name;
    if (is_number(w[i])) {
      k = std::stol(w[i++]);
      if (i < w.size() && w[i] == "*") {
        if (i + 1 >= w.size() || is_number(w[i + 1])) fail();
        name = w[i + 1];
        i += 2;
      }
    } else if (w[i] == "+" || w[i] == "-" || w[i] == "*") {
      fail();
    } else {
      name = w[i++];
    }
    if (name.empty())
      out.c += sign * s * k;
    else
      out.terms[name] += sign * s * k;
    if (i == w.size()) break;
    if (w[i] == "+")
      s = 1;
    else if (w[i] == "-")
      s = -1;
    else
      fail();
    ++i;
  }
}

inline Atom parse_atom(const std::string& text) {
  std::vector<std::string> w = words(text);
  static const char* const ops[] = {"<=", ">=", "!=", "=", "<", ">"};
  for (std::size_t i = 0; i < w.size(); ++i)
    for (const char* op : ops)
      if (w[i] == op) {
        Atom a;
        a.op = op;
        a.text = text;
        parse_side({w.begin(), w.begin() + i}, 1, a.e, text);
        parse_side({w.begin() + i + 1, w.end()}, -1, a.e, text);
        return a;
      }
  throw std::runtime_error("cannot read the comparison \"" + text + "\"");
}

inline Invariant parse_invariant(const std::string& location, const std::string& formula) {
  Invariant inv;
  inv.location = location;
  inv.text = formula;
  std::size_t start = 0;
  while (true) {
    std::size_t end = formula.find("/\\", start);
    std::string part = formula.substr(start, end == std::string::npos ? end : end - start);
    std::vector<std::string> w = words(part);
    if (w.size() == 1 && w[0] == "false")
      inv.is_false = true;
    else if (!(w.size() == 1 && w[0] == "true"))
      inv.atoms.push_back(parse_atom(part));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return inv;
}

// Every entry "NAME: formula" of an invariants file; a location may have
// several.
inline std::multimap<std::string, Invariant> parse_invariants_file(const std::string& text) {
  std::multimap<std::string, Invariant> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::size_t colon = line.find(": ");
    if (colon == std::string::npos)
      throw std::runtime_error("cannot read the line \"" + line + "\"");
    std::string loc = line.substr(0, colon);
    out.emplace(loc, parse_invariant(loc, line.substr(colon + 2)));
  }
  return out;
}

using Valuation = std::map<std::string, long>;

// Whether the conjunction holds. Names in `free` take any value: the
// conjunction holds when some integer values of them (one free name at most)
// satisfy it. `failed` receives the first comparison that fails.
inline bool holds(const Invariant& inv, const Valuation& val, const std::string& free,
                  std::string* failed) {
  if (inv.is_false) {
    if (failed) *failed = "false";
    return false;
  }
  const long inf = std::numeric_limits<long>::max() / 4;
  long lo = -inf, hi = inf;
  std::set<long> excluded;
  std::string first_free_failure;
  for (const Atom& a : inv.atoms) {
    long r = a.e.c, k = 0;
    for (const auto& [name, coef] : a.e.terms) {
      if (name == free) {
        k += coef;
        continue;
      }
      auto it = val.find(name);
      if (it == val.end()) throw std::runtime_error("unknown name " + name + " in " + a.text);
      r += coef * it->second;
    }
    if (k == 0) {
      if (!Machine::compare(r, a.op, 0)) {
        if (failed) *failed = a.text;
        return false;
      }
      continue;
    }
    // k * x + r op 0
    auto floor_div = [](long n, long d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); };
    auto ceil_div = [&](long n, long d) { return -floor_div(-n, d); };
    auto le = [&](long kk, long rr) {  // kk * x + rr <= 0
      if (kk > 0)
        hi = std::min(hi, floor_div(-rr, kk));
      else
        lo = std::max(lo, ceil_div(-rr, kk));
    };
    if (a.op == "<=")
      le(k, r);
    else if (a.op == "<")
      le(k, r + 1);
    else if (a.op == ">=")
      le(-k, -r);
    else if (a.op == ">")
      le(-k, -r + 1);
    else if (a.op == "=") {
      le(k, r);
      le(-k, -r);
    } else if ((-r) % k == 0) {
      excluded.insert(-r / k);
    }
    if (first_free_failure.empty() && lo > hi) first_free_failure = a.text;
  }
  bool ok = lo <= hi;
  if (ok && hi - lo < (long)excluded.size() + 1) {
    ok = false;
    for (long x = lo; x <= hi && !ok; ++x) ok = !excluded.count(x);
  }
  if (!ok && failed)
    *failed = first_free_failure.empty() ? "(no value of " + free + ")" : first_free_failure;
  return ok;
}

}  // namespace program_model

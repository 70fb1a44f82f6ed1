#pragma once

// Random small programs for the property tests, reproducible from a seed.
//
// They stay inside what the generator accepts: integer and thread identifier
// variables only, linear values (a division only when asked for), no global whose name begins
// with "N" (those names are the counters), atomic blocks of assignments to
// distinct variables, awaits and ifs; thread identifiers are compared for
// equality only.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "program_model.hpp"

namespace program_model {

struct GenOptions {
  int min_statements = 2;
  int max_statements = 6;
  bool assign_me = true;  // thread identifier variables may take the value me
  bool labels = false;    // labels over the top-level statements
  bool division = false;  // values x / 2 and x / 3
};

class Generator {
 public:
  Generator(std::uint64_t seed, GenOptions o) : state_(seed * 0x9E3779B97F4A7C15ull + 1), o_(o) {}

  Program program() {
    Program p;
    const char* gnames[] = {"x", "y", "z"};
    const char* lnames[] = {"a", "b"};
    int ng = 1 + pick(3), nl = pick(3);
    for (int i = 0; i < ng; ++i) p.vars.push_back({gnames[i], true, false, pick(4) - 1});
    if (pick(2)) p.vars.push_back({"t", true, true, 0});
    for (int i = 0; i < nl; ++i) p.vars.push_back({lnames[i], false, false, pick(4) - 1});
    if (pick(2)) p.vars.push_back({"u", false, true, 0});
    for (int i = 0; i < (int)p.vars.size(); ++i) (p.vars[i].tid ? tids_ : ints_).push_back(i);
    p_ = &p;
    int budget = o_.min_statements + pick(o_.max_statements - o_.min_statements + 1);
    while (budget > 0) p.body.push_back(main_stmt(budget, 0));
    if (o_.labels) {
      const char* names[] = {"la", "lb", "lc"};
      int n = 1 + pick(3);
      for (int i = 0; i < n; ++i) {
        Label l;
        l.name = names[i];
        l.first = pick(p.body.size());
        l.range = pick(2);
        l.last = l.range ? l.first + pick(p.body.size() - l.first) : l.first;
        p.labels.push_back(l);
      }
    }
    finish(p);
    return p;
  }

 private:
  int pick(int n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return (int)(state_ % (std::uint64_t)n);
  }

  Lin lin(int max_terms) {
    Lin e;
    int n = pick(max_terms + 1);
    static const long coefs[] = {1, 1, 1, 2, -1};
    for (int i = 0; i < n; ++i) e.terms.push_back({coefs[pick(5)], ints_[pick(ints_.size())]});
    e.c = pick(5) - 2;
    return e;
  }

  Cond atom() {
    Cond c;
    if (!tids_.empty() && pick(4) == 0) {
      c.kind = Cond::TidEq;
      c.a = tids_[pick(tids_.size())];
      c.b = pick(3) ? -1 : tids_[pick(tids_.size())];
      c.op = pick(3) ? "=" : "!=";
      return c;
    }
    static const char* const ops[] = {"<", "<=", "=", "!=", ">=", ">"};
    c.kind = Cond::Cmp;
    c.l = lin(1);
    if (c.l.terms.empty()) c.l.terms.push_back({1, ints_[pick(ints_.size())]}), c.l.c = 0;
    c.r = lin(1);
    c.op = ops[pick(6)];
    return c;
  }

  Cond cond() {
    int k = pick(8);
    if (k >= 3) return atom();
    Cond c;
    c.kind = k == 0 ? Cond::And : k == 1 ? Cond::Or : Cond::Not;
    c.sub.push_back(atom());
    if (c.kind != Cond::Not) c.sub.push_back(atom());
    return c;
  }

  Stmt assign(std::vector<int>* avoid = nullptr) {
    Stmt s;
    std::vector<int> pool;
    for (int v = 0; v < (int)p_->vars.size(); ++v)
      if (!avoid || std::find(avoid->begin(), avoid->end(), v) == avoid->end()) pool.push_back(v);
    int v = pool[pick(pool.size())];
    if (avoid) avoid->push_back(v);
    s.target = v;
    if (p_->vars[v].tid) {
      s.kind = Stmt::AssignTid;
      s.source = -1;
      if (!o_.assign_me || pick(3) == 0) s.source = tids_[pick(tids_.size())];
    } else {
      s.kind = Stmt::Assign;
      s.value = lin(2);
      // Mostly a small step from the old value, so that runs go on for a while.
      if (pick(2)) s.value = Lin{{{1, v}}, pick(2) ? 1 : -1};
      if (o_.division && pick(3) == 0)
        s.value = Lin{{{1, ints_[pick(ints_.size())]}}, 0, 2 + pick(2)};
    }
    return s;
  }

  // The inner statements of an atomic block, assigning each variable once.
  std::vector<Stmt> inner(std::vector<int>& assigned, int depth) {
    std::vector<Stmt> l;
    int n = 1 + pick(3);
    for (int i = 0; i < n && assigned.size() < p_->vars.size(); ++i) {
      int k = pick(6);
      if (k == 0) {
        Stmt s;
        s.kind = Stmt::Await;
        s.cond = cond();
        l.push_back(s);
      } else if (k == 1 && depth == 0) {
        Stmt s;
        s.kind = Stmt::If;
        s.cond = cond();
        s.body = inner(assigned, 1);
        if (s.body.empty()) continue;
        s.has_else = pick(2);
        if (s.has_else) s.other = inner(assigned, 1);
        if (s.other.empty()) s.has_else = false;
        l.push_back(s);
      } else {
        l.push_back(assign(&assigned));
      }
    }
    return l;
  }

  std::vector<Stmt> list(int& budget, int depth) {
    std::vector<Stmt> l;
    int n = 1 + pick(2);
    for (int i = 0; i < n && budget > 0; ++i) l.push_back(main_stmt(budget, depth));
    return l;
  }

  Stmt main_stmt(int& budget, int depth) {
    --budget;
    int k = pick(10);
    Stmt s;
    if (depth < 2 && budget > 0 && k < 2) {
      s.kind = Stmt::If;
      s.cond = cond();
      s.body = list(budget, depth + 1);
      s.has_else = budget > 0 && pick(2);
      if (s.has_else) s.other = list(budget, depth + 1);
      return s;
    }
    if (depth < 2 && budget > 0 && k == 2) {
      // A loop that mostly ends: its body steps a variable towards the bound.
      s.kind = Stmt::While;
      int v = ints_[pick(ints_.size())];
      Cond c;
      c.kind = Cond::Cmp;
      c.l = Lin{{{1, v}}, 0};
      c.op = "<";
      c.r = Lin{{}, (long)pick(4)};
      if (pick(3) == 0) {
        s.cond.kind = Cond::And;
        s.cond.sub = {c, atom()};
      } else {
        s.cond = c;
      }
      Stmt inc;
      inc.kind = Stmt::Assign;
      inc.target = v;
      inc.value = Lin{{{1, v}}, 1};
      s.body = list(budget, depth + 1);
      s.body.insert(s.body.begin() + pick(s.body.size() + 1), inc);
      --budget;
      return s;
    }
    switch (k) {
      case 3:
        s.kind = Stmt::Await;
        s.cond = cond();
        return s;
      case 4:
      case 5: {
        s.kind = Stmt::Atomic;
        std::vector<int> assigned;
        s.body = inner(assigned, 0);
        if (s.body.empty()) s.body.push_back(assign(&assigned));
        return s;
      }
      case 6:
        s.kind = Stmt::Skip;
        return s;
      default:
        return assign();
    }
  }

  std::uint64_t state_;
  GenOptions o_;
  Program* p_ = nullptr;
  std::vector<int> ints_, tids_;
};

}  // namespace program_model

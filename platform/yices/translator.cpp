// From checked commands to Z3: terms, function values, range constraints,
// checks and the evidence printed after "sat".
#include "yices/translator.hpp"

#include <z3++.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace vorn::yices {

namespace {

// Most points a function over a finite domain is spelled out on (equalities,
// range constraints, lambdas made into arrays, evidence lines); past it the
// function is handled as one over an infinite domain.
constexpr uint64_t kPointLimit = 4096;

// A last guard on the depth of the translation, should it ever go deeper
// than the checker allows (kMaxTranslationDepth).
constexpr int kTranslationGuard = kMaxTranslationDepth + 1000;

// Most instances of equalities of functions at the terms they are read at
// (add_read_instances); they only help the solver, so past it none is
// added.
constexpr size_t kReadInstanceLimit = 1u << 15;

struct FunValue;
using FunP = std::shared_ptr<const FunValue>;

// A value during translation: a Z3 term, or a function value kept apart so
// that applying a lambda substitutes its arguments instead of building an
// array.
struct Val {
  std::optional<z3::expr> e;
  FunP f;
};

struct EnvNode;
using Env = std::shared_ptr<const EnvNode>;
struct EnvNode {
  int slot;
  Val v;
  Env next;
};

struct FunValue {
  enum class Kind { Array, Uf, Closure, Update, Ite };
  Kind kind = Kind::Array;
  const Type* type = nullptr;         // the function type
  std::optional<z3::expr> term;       // Array: the array; Ite: the condition
  std::optional<z3::func_decl> decl;  // Uf: the symbol of a declared function
  const Symbol* origin = nullptr;     // Array: the declared function it is (part of)
  std::vector<z3::expr> prefix;       // Array: the arguments applied to `origin` so far
  const Expr* lambda = nullptr;       // Closure
  Env env;                            // Closure
  std::vector<z3::expr> point;        // Update
  Val a, b;                           // Update: base, value; Ite: then, else
};

struct RecordInfo {
  z3::func_decl make;
  z3::func_decl_vector fields;
};

struct MemoEntry {
  std::vector<Val> args;  // keeps the argument terms alive
  Val result;
};

struct KeyHash {
  size_t operator()(const std::vector<uintptr_t>& k) const {
    size_t h = 1469598103934665603ull;
    for (uintptr_t x : k) h = (h ^ x) * 1099511628211ull;
    return h;
  }
};

// Stops the recording of read points for the life of the object (inside
// lambdas made into arrays and range constraints the points are bound
// variables).
class NotRecording {
 public:
  explicit NotRecording(bool& flag) : flag_(flag), old_(flag) { flag_ = false; }
  ~NotRecording() { flag_ = old_; }
  NotRecording(const NotRecording&) = delete;
  NotRecording& operator=(const NotRecording&) = delete;

 private:
  bool& flag_;
  bool old_;
};

class Translator {
 public:
  Translator(const Program& prog, const SolveOptions& opt,
             const std::function<void(const std::string&)>& emit)
      : prog_(prog), emit_(emit), pending_(ctx_), evidence_(opt.evidence) {
    if (opt.timeout_ms) deadline_ = Clock::now() + std::chrono::milliseconds(opt.timeout_ms);
  }

  Outcome run() {
    for (const Command& c : prog_.commands) {
      switch (c.kind) {
        case Command::Kind::DefineType:
          break;
        case Command::Kind::Define:
          if (!c.repeated) define(*c.sym);
          break;
        case Command::Kind::Assert:
          pending_.push_back(*tr(*c.body, nullptr).e);
          break;
        case Command::Kind::SetEvidence:
          evidence_ = c.flag;
          break;
        case Command::Kind::Check:
          if (!check()) return Outcome::TimedOut;
          break;
      }
    }
    return Outcome::Done;
  }

 private:
  using Clock = std::chrono::steady_clock;

  // ---- sorts ---------------------------------------------------------------

  z3::sort sort_of(const Type& t) {
    switch (t.kind) {
      case Type::Kind::Bool:
        return ctx_.bool_sort();
      case Type::Kind::Int:
      case Type::Kind::Subrange:
        return ctx_.int_sort();
      case Type::Kind::Real:
        return ctx_.real_sort();
      default:
        break;
    }
    std::string key = shape_key(t);
    if (auto it = sorts_.find(key); it != sorts_.end()) return it->second;
    z3::sort s = make_sort(t, key);
    sorts_.emplace(key, s);
    return s;
  }

  z3::sort make_sort(const Type& t, const std::string& key) {
    switch (t.kind) {
      case Type::Kind::Scalar: {
        std::vector<const char*> names;
        for (const auto& e : t.elems) names.push_back(e.c_str());
        z3::func_decl_vector cs(ctx_), ts(ctx_);
        std::string name = t.name.empty() ? "scalar!" + std::to_string(t.id) : t.name;
        z3::sort s = ctx_.enumeration_sort(name.c_str(), static_cast<unsigned>(names.size()),
                                           names.data(), cs, ts);
        std::vector<z3::expr> elems;
        for (unsigned i = 0; i < cs.size(); ++i) elems.push_back(cs[i]());
        elements_.emplace(t.id, std::move(elems));
        return s;
      }
      case Type::Kind::Uninterpreted:
        return ctx_.uninterpreted_sort(t.name.c_str());
      case Type::Kind::Fun: {
        z3::sort r = sort_of(*t.range);
        if (t.doms.size() == 1) return ctx_.array_sort(sort_of(*t.doms[0]), r);
        z3::sort_vector ds(ctx_);
        for (const auto& d : t.doms) ds.push_back(sort_of(*d));
        return ctx_.array_sort(ds, r);
      }
      case Type::Kind::Record: {
        std::vector<const char*> names;
        std::vector<z3::sort> sorts;
        for (const auto& [n, ft] : t.fields) {
          names.push_back(n.c_str());
          sorts.push_back(sort_of(*ft));
        }
        std::string name = "record!" + std::to_string(records_.size());
        z3::func_decl_vector projs(ctx_);
        z3::func_decl mk = ctx_.tuple_sort(name.c_str(), static_cast<unsigned>(names.size()),
                                           names.data(), sorts.data(), projs);
        records_.emplace(key, RecordInfo{mk, projs});
        return mk.range();
      }
      default:
        return ctx_.bool_sort();
    }
  }

  const RecordInfo& record(const Type& t) {
    sort_of(t);
    return records_.at(shape_key(t));
  }

  const std::vector<z3::expr>& elements(const Type& t) {
    sort_of(t);
    return elements_.at(t.id);
  }

  // An integer term where a real is wanted becomes a real.
  static z3::expr fit(const z3::expr& e, const z3::sort& want) {
    if (want.is_real() && e.is_int()) return z3::to_real(e);
    return e;
  }

  static void join_arith(z3::expr& a, z3::expr& b) {
    if (a.is_real() && b.is_int()) b = z3::to_real(b);
    if (b.is_real() && a.is_int()) a = z3::to_real(a);
  }

  // ---- finite domains ------------------------------------------------------

  // Every value of a finite type, or nothing when the type is not finite or
  // too large.
  std::optional<std::vector<z3::expr>> values_of(const Type& t) {
    auto n = finite_size(t, kPointLimit);
    if (!n) return std::nullopt;
    std::vector<z3::expr> out;
    switch (t.kind) {
      case Type::Kind::Bool:
        out = {ctx_.bool_val(false), ctx_.bool_val(true)};
        break;
      case Type::Kind::Subrange:
        for (uint64_t i = 0; i < *n; ++i)
          out.push_back(ctx_.int_val(static_cast<int64_t>(t.lo + static_cast<int64_t>(i))));
        break;
      case Type::Kind::Scalar:
        out = elements(t);
        break;
      case Type::Kind::Record: {
        std::vector<std::vector<z3::expr>> parts;
        for (const auto& f : t.fields) parts.push_back(*values_of(*f.second));
        const RecordInfo& info = record(t);
        for_each_point(parts, [&](const std::vector<z3::expr>& p) {
          z3::expr_vector args(ctx_);
          for (const auto& x : p) args.push_back(x);
          out.push_back(info.make(args));
        });
        break;
      }
      default:
        return std::nullopt;
    }
    return out;
  }

  // All points of a domain whose parts are finite, or nothing when there are
  // more than kPointLimit.
  std::optional<std::vector<std::vector<z3::expr>>> points_of(const std::vector<TypeP>& doms) {
    std::vector<std::vector<z3::expr>> parts;
    uint64_t total = 1;
    for (const auto& d : doms) {
      auto vs = values_of(*d);
      if (!vs) return std::nullopt;
      if (!vs->empty() && total > kPointLimit / vs->size()) return std::nullopt;
      total *= vs->size();
      parts.push_back(std::move(*vs));
    }
    std::vector<std::vector<z3::expr>> out;
    for_each_point(parts, [&](const std::vector<z3::expr>& p) { out.push_back(p); });
    return out;
  }

  template <class F>
  static void for_each_point(const std::vector<std::vector<z3::expr>>& parts, F&& f) {
    for (const auto& p : parts) {
      if (p.empty()) return;
    }
    std::vector<size_t> idx(parts.size(), 0);
    for (;;) {
      std::vector<z3::expr> point;
      for (size_t i = 0; i < parts.size(); ++i) point.push_back(parts[i][idx[i]]);
      f(point);
      size_t k = parts.size();
      while (k > 0) {
        --k;
        if (++idx[k] < parts[k].size()) break;
        idx[k] = 0;
        if (k == 0) return;
      }
      if (parts.empty()) return;
    }
  }

  // ---- function values -----------------------------------------------------

  Val array_val(const Type& t, const z3::expr& arr) {
    auto f = std::make_shared<FunValue>();
    f->kind = FunValue::Kind::Array;
    f->type = &t;
    f->term = arr;
    return Val{std::nullopt, f};
  }

  // The value at a term of type t: a function value for a function type.
  Val wrap(const Type& t, const z3::expr& e) {
    if (t.is_fun()) return array_val(t, e);
    return Val{e, nullptr};
  }

  // The element of an array of function type t at a point (arguments that
  // are integers where reals are wanted become reals).
  z3::expr select(const Type& t, const z3::expr& arr, const std::vector<z3::expr>& args) {
    if (args.size() == 1) return z3::select(arr, fit(args[0], sort_of(*t.doms[0])));
    std::vector<z3::expr> keep;
    std::vector<Z3_ast> raw;
    for (size_t i = 0; i < args.size(); ++i) {
      keep.push_back(fit(args[i], sort_of(*t.doms[i])));
      raw.push_back(keep.back());
    }
    Z3_ast r = Z3_mk_select_n(ctx_, arr, static_cast<unsigned>(raw.size()), raw.data());
    ctx_.check_error();
    return z3::expr(ctx_, r);
  }

  z3::expr store(const Type& t, const z3::expr& arr, const std::vector<z3::expr>& args,
                 const z3::expr& v) {
    z3::expr val = fit(v, sort_of(*t.range));
    if (args.size() == 1) return z3::store(arr, fit(args[0], sort_of(*t.doms[0])), val);
    std::vector<z3::expr> keep;
    std::vector<Z3_ast> raw;
    for (size_t i = 0; i < args.size(); ++i) {
      keep.push_back(fit(args[i], sort_of(*t.doms[i])));
      raw.push_back(keep.back());
    }
    Z3_ast r = Z3_mk_store_n(ctx_, arr, static_cast<unsigned>(raw.size()), raw.data(), val);
    ctx_.check_error();
    return z3::expr(ctx_, r);
  }

  // The first-order term of a value of type t (arrays for functions).
  z3::expr term(const Val& v, const Type& t) {
    if (!t.is_fun()) return *v.e;
    return fun_term(v.f);
  }

  z3::expr fun_term(const FunP& fp) {
    const FunValue& f = *fp;
    const Type& t = *f.type;
    switch (f.kind) {
      case FunValue::Kind::Array:
        return *f.term;
      case FunValue::Kind::Uf:
      case FunValue::Kind::Closure:
        break;
      case FunValue::Kind::Update:
        return store(t, fun_term(f.a.f), f.point, term(f.b, *t.range));
      case FunValue::Kind::Ite:
        return z3::ite(*f.term, fun_term(f.a.f), fun_term(f.b.f));
    }
    z3::sort s = sort_of(t);
    if (t.doms.size() == 1) {
      if (auto vs = values_of(*t.doms[0]); vs && !vs->empty()) {
        // Spelled out over the finite domain: a constant array and one
        // store per further point, free of quantifiers.
        z3::expr arr =
            z3::const_array(s.array_domain(), term(apply(fp, {Val{(*vs)[0], nullptr}}), *t.range));
        for (size_t i = 1; i < vs->size(); ++i) {
          arr = store(t, arr, {(*vs)[i]}, term(apply(fp, {Val{(*vs)[i], nullptr}}), *t.range));
        }
        return arr;
      }
    }
    NotRecording quiet(recording_);
    z3::expr_vector vars(ctx_);
    std::vector<Val> args = bound_args(t, vars);
    z3::expr body = fit(term(apply(fp, args), *t.range), s.array_range());
    return z3::lambda(vars, body);
  }

  // Fresh constants, one per argument of the function type t, to be bound
  // by a lambda or a quantifier; they are added to `vars`.
  std::vector<Val> bound_args(const Type& t, z3::expr_vector& vars) {
    std::vector<Val> args;
    for (const auto& d : t.doms) {
      z3::expr x =
          ctx_.constant(ctx_.str_symbol(("x!" + std::to_string(fresh_++)).c_str()), sort_of(*d));
      vars.push_back(x);
      args.push_back(wrap(*d, x));
    }
    return args;
  }

  Val apply(const FunP& fp, const std::vector<Val>& args) {
    const FunValue& f = *fp;
    const Type& t = *f.type;
    if (recording_) note_read_point(t, args);
    switch (f.kind) {
      case FunValue::Kind::Array: {
        std::vector<z3::expr> xs;
        for (size_t i = 0; i < args.size(); ++i) xs.push_back(term(args[i], *t.doms[i]));
        Val r = wrap(*t.range, select(t, *f.term, xs));
        if (f.origin && recording_) {
          // Remember where the query reads a declared function, so that the
          // evidence can show it there.
          std::vector<z3::expr> full = f.prefix;
          full.insert(full.end(), xs.begin(), xs.end());
          if (r.f) {
            auto g = std::make_shared<FunValue>(*r.f);
            g->origin = f.origin;
            g->prefix = std::move(full);
            r.f = g;
          } else {
            read_at_[f.origin].push_back(std::move(full));
          }
        }
        return r;
      }
      case FunValue::Kind::Uf: {
        z3::expr_vector xs(ctx_);
        for (size_t i = 0; i < args.size(); ++i)
          xs.push_back(fit(term(args[i], *t.doms[i]), sort_of(*t.doms[i])));
        return Val{(*f.decl)(xs), nullptr};
      }
      case FunValue::Kind::Closure:
        return apply_closure(fp, args);
      case FunValue::Kind::Update: {
        z3::expr_vector conds(ctx_);
        for (size_t i = 0; i < args.size(); ++i) {
          conds.push_back(equal(*t.doms[i], args[i], Val{f.point[i], nullptr}));
        }
        return choose(*t.range, z3::mk_and(conds), f.b, apply(f.a.f, args));
      }
      case FunValue::Kind::Ite:
        return choose(*t.range, *f.term, apply(f.a.f, args), apply(f.b.f, args));
    }
    return {};
  }

  Val choose(const Type& t, const z3::expr& c, const Val& a, const Val& b) {
    if (c.is_true()) return a;
    if (c.is_false()) return b;
    if (t.is_fun()) {
      auto f = std::make_shared<FunValue>();
      f->kind = FunValue::Kind::Ite;
      f->type = &t;
      f->term = c;
      f->a = a;
      f->b = b;
      return Val{std::nullopt, f};
    }
    z3::expr x = *a.e, y = *b.e;
    join_arith(x, y);
    return Val{z3::ite(c, x, y), nullptr};
  }

  static void key_of(const Val& v, std::vector<uintptr_t>& key) {
    if (v.f) {
      key.push_back(1);
      key.push_back(reinterpret_cast<uintptr_t>(v.f.get()));
    } else {
      key.push_back(2);
      key.push_back(Z3_get_ast_id(v.e->ctx(), *v.e));
    }
  }

  Val apply_closure(const FunP& fp, const std::vector<Val>& args) {
    const FunValue& f = *fp;
    std::vector<uintptr_t> key{reinterpret_cast<uintptr_t>(&f), recording_};
    for (const auto& a : args) key_of(a, key);
    if (auto it = memo_.find(key); it != memo_.end()) return it->second.result;
    const Expr& lam = *f.lambda;
    Env env = f.env;
    for (size_t i = 0; i < args.size(); ++i) {
      const Binder& b = lam.binders[i];
      Val v = args[i];
      if (v.e) v.e = fit(*v.e, sort_of(*b.checked));
      env = std::make_shared<const EnvNode>(EnvNode{b.slot, v, env});
    }
    Val r = tr(*lam.args[0], env);
    MemoEntry entry{args, r};
    entry.args.push_back(Val{std::nullopt, fp});  // keeps the closure, whose address is in the key
    memo_.emplace(std::move(key), std::move(entry));
    return r;
  }

  // ---- equality and ranges -------------------------------------------------

  z3::expr equal(const Type& t, const Val& a, const Val& b) {
    switch (t.kind) {
      case Type::Kind::Fun: {
        bool plain = a.f->kind == FunValue::Kind::Array && b.f->kind == FunValue::Kind::Array;
        bool exact_domain = true;
        for (const auto& d : t.doms) exact_domain = exact_domain && !has_subrange(*d);
        if (!(plain && exact_domain)) {
          if (auto pts = points_of(t.doms)) {
            z3::expr_vector conj(ctx_);
            for (const auto& p : *pts) {
              std::vector<Val> args;
              for (const auto& x : p) args.push_back(Val{x, nullptr});
              conj.push_back(equal(*t.range, apply(a.f, args), apply(b.f, args)));
            }
            z3::expr all = z3::mk_and(conj);
            if (recording_) {
              if (auto key = read_key(t)) fun_equalities_.push_back({all, a.f, b.f, &t, *key, 0});
            }
            return all;
          }
        }
        return fun_term(a.f) == fun_term(b.f);
      }
      case Type::Kind::Record: {
        bool deep = false;
        for (const auto& f : t.fields) deep = deep || f.second->is_fun();
        if (!deep) break;
        const RecordInfo& info = record(t);
        z3::expr_vector conj(ctx_);
        for (unsigned i = 0; i < t.fields.size(); ++i) {
          const Type& ft = *t.fields[i].second;
          conj.push_back(equal(ft, wrap(ft, info.fields[i](*a.e)), wrap(ft, info.fields[i](*b.e))));
        }
        return z3::mk_and(conj);
      }
      default:
        break;
    }
    z3::expr x = *a.e, y = *b.e;
    join_arith(x, y);
    return x == y;
  }

  // What keeps the values of a declared name of type t inside their
  // subranges, or nothing when no subrange is involved.
  std::optional<z3::expr> in_range(const Type& t, const Val& v) {
    if (!needs_range(t)) return std::nullopt;
    switch (t.kind) {
      case Type::Kind::Subrange:
        if (t.hi < t.lo) return ctx_.bool_val(false);
        return ctx_.int_val(t.lo) <= *v.e && *v.e <= ctx_.int_val(t.hi);
      case Type::Kind::Record: {
        const RecordInfo& info = record(t);
        z3::expr_vector conj(ctx_);
        for (unsigned i = 0; i < t.fields.size(); ++i) {
          const Type& ft = *t.fields[i].second;
          if (auto c = in_range(ft, wrap(ft, info.fields[i](*v.e)))) conj.push_back(*c);
        }
        return z3::mk_and(conj);
      }
      case Type::Kind::Fun: {
        if (auto pts = points_of(t.doms)) {
          z3::expr_vector conj(ctx_);
          for (const auto& p : *pts) {
            std::vector<Val> args;
            for (const auto& x : p) args.push_back(Val{x, nullptr});
            if (auto c = in_range(*t.range, apply(v.f, args))) conj.push_back(*c);
          }
          return z3::mk_and(conj);
        }
        z3::expr_vector vars(ctx_);
        std::vector<Val> args = bound_args(t, vars);
        auto body = in_range(*t.range, apply(v.f, args));
        return z3::forall(vars, *body);
      }
      default:
        return std::nullopt;
    }
  }

  // ---- equalities of functions at the points read ----------------------------
  //
  // An equality of two functions over a finite domain is spelled out point
  // by point. Where the query reads the functions at a term that is no value
  // (f(t) for a thread t), the solver would relate f(t) to g(t) only after
  // splitting on the value of t, point after point; and the program
  // counters, heaps and sets of the list-and-lock queries are all read so.
  // So each such equality, wherever it occurs, also implies its instance at
  // every such term of its domain the query reads a function at: f = g
  // implies f(t) = g(t), so the instances add no constraint.

  struct FunEquality {
    z3::expr holds;  // the equality spelled out over the points
    FunP a, b;
    const Type* type;
    std::string key;  // of the domain, as in reads_
    size_t done = 0;  // the reads at this key already instantiated
  };

  // The key under which the reads of functions of type t are kept, or
  // nothing when its domain has a subrange (a term of it may lie outside
  // the points the equality covers).
  static std::optional<std::string> read_key(const Type& t) {
    std::string key;
    for (const auto& d : t.doms) {
      if (has_subrange(*d)) return std::nullopt;
      key += shape_key(*d);
      key += '\x1f';
    }
    return key;
  }

  static bool is_value(const z3::expr& e) {
    if (e.is_numeral() || e.is_true() || e.is_false()) return true;
    if (!e.is_app() || e.decl().decl_kind() != Z3_OP_DT_CONSTRUCTOR) return false;
    for (unsigned i = 0; i < e.num_args(); ++i) {
      if (!is_value(e.arg(i))) return false;
    }
    return true;
  }

  // Keeps the arguments of a read of a function of type t over a finite
  // domain when one of them is no value.
  void note_read_point(const Type& t, const std::vector<Val>& args) {
    if (args.size() != t.doms.size()) return;
    bool symbolic = false;
    for (const Val& v : args) {
      if (!v.e) return;
      symbolic = symbolic || !is_value(*v.e);
    }
    if (!symbolic) return;
    auto known = read_keys_.find(&t);
    if (known == read_keys_.end()) {
      std::optional<std::string> key;
      if (points_of(t.doms)) key = read_key(t);
      known = read_keys_.emplace(&t, std::move(key)).first;
    }
    const std::optional<std::string>& key = known->second;
    if (!key) return;
    std::vector<uintptr_t> ids;
    std::vector<z3::expr> xs;
    for (size_t i = 0; i < args.size(); ++i) {
      xs.push_back(fit(*args[i].e, sort_of(*t.doms[i])));
      ids.push_back(Z3_get_ast_id(ctx_, xs.back()));
    }
    ReadPoints& r = reads_[*key];
    if (r.seen.insert(ids).second) r.points.push_back(std::move(xs));
  }

  // The instances of the equalities at the reads not instantiated yet.
  void add_read_instances() {
    NotRecording quiet(recording_);
    for (FunEquality& q : fun_equalities_) {
      auto it = reads_.find(q.key);
      if (it == reads_.end()) continue;
      const std::vector<std::vector<z3::expr>>& points = it->second.points;
      for (; q.done < points.size() && read_instances_ < kReadInstanceLimit;
           ++q.done, ++read_instances_) {
        std::vector<Val> args;
        for (const auto& x : points[q.done]) args.push_back(Val{x, nullptr});
        pending_.push_back(
            z3::implies(q.holds, equal(*q.type->range, apply(q.a, args), apply(q.b, args))));
      }
    }
  }

  // ---- commands ------------------------------------------------------------

  void define(const Symbol& s) {
    const Type& t = *s.type;
    if (s.kind == Symbol::Kind::Defined) {
      Val v = tr(*s.body, nullptr);
      if (v.e) v.e = fit(*v.e, sort_of(t));
      values_.emplace(&s, v);
      return;
    }
    if (t.is_fun() && !t.range->is_fun() && points_of(t.doms)) {
      // A declared function over a finite domain is a function symbol of
      // the solver, not an array: its equalities and updates are spelled
      // out over the points anyway, and the solver decides applications of
      // a symbol by congruence far faster than reads of an array (two to
      // seven times on the list-and-lock queries, whose heaps, sets,
      // program counters and orders are all such functions).
      z3::sort_vector ds(ctx_);
      for (const auto& d : t.doms) ds.push_back(sort_of(*d));
      auto f = std::make_shared<FunValue>();
      f->kind = FunValue::Kind::Uf;
      f->type = &t;
      f->decl = ctx_.function(ctx_.str_symbol(s.name.c_str()), ds, sort_of(*t.range));
      Val v{std::nullopt, f};
      values_.emplace(&s, v);
      declared_.push_back(&s);
      NotRecording quiet(recording_);
      if (auto r = in_range(t, v)) pending_.push_back(*r);
      return;
    }
    z3::expr c = ctx_.constant(ctx_.str_symbol(s.name.c_str()), sort_of(t));
    Val v = wrap(t, c);
    if (v.f) {
      auto f = std::make_shared<FunValue>(*v.f);
      f->origin = &s;
      v.f = f;
    }
    values_.emplace(&s, v);
    declared_.push_back(&s);
    NotRecording quiet(recording_);
    if (auto r = in_range(t, v)) pending_.push_back(*r);
  }

  // Runs one check; false when the time ran out.
  bool check() {
    if (!solver_) {
      // The plain incremental solver answers small linear queries without
      // the set-up cost of the preprocessing tactics; products and quotients
      // of unknowns go to the general solver, which is stronger on them.
      solver_.emplace(nonlinear_ ? z3::solver(ctx_) : z3::solver(ctx_, z3::solver::simple()));
    }
    add_read_instances();
    for (unsigned i = 0; i < pending_.size(); ++i) solver_->add(pending_[i]);
    pending_.resize(0);
    if (deadline_) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now()).count();
      if (left <= 0) return false;
      z3::params p(ctx_);
      p.set("timeout", static_cast<unsigned>(left));
      solver_->set(p);
    }
    switch (solver_->check()) {
      case z3::sat:
        emit_("sat\n");
        if (evidence_) emit_(evidence(solver_->get_model()));
        return true;
      case z3::unsat:
        emit_("unsat\n");
        return true;
      case z3::unknown: {
        std::string why = solver_->reason_unknown();
        if (deadline_ && (why.find("timeout") != std::string::npos ||
                          why.find("canceled") != std::string::npos)) {
          return false;
        }
        emit_("unknown\n");
        return true;
      }
    }
    return true;
  }

  // ---- evidence ------------------------------------------------------------

  std::string evidence(const z3::model& m) {
    std::string out;
    uvalues_.clear();
    for (const Symbol* s : declared_) {
      const Type& t = *s->type;
      const Val& sv = values_.at(s);
      const z3::expr c = sv.f ? fun_term(sv.f) : *sv.e;
      if (t.is_fun()) {
        fun_lines(m, *s, {}, t, c, out);
      } else if (t.kind == Type::Kind::Record && has_fun_field(t)) {
        const RecordInfo& info = record(t);
        for (unsigned i = 0; i < t.fields.size(); ++i) {
          if (t.fields[i].second->is_fun()) continue;
          out += "(= (select " + s->name + " " + t.fields[i].first + ") " +
                 value_text(m, *t.fields[i].second, m.eval(info.fields[i](c), true)) + ")\n";
        }
      } else {
        out += "(= " + s->name + " " + value_text(m, t, m.eval(c, true)) + ")\n";
      }
    }
    return out;
  }

  static bool has_fun_field(const Type& t) {
    for (const auto& f : t.fields) {
      if (f.second->is_fun()) return true;
    }
    return false;
  }

  // One line "(= (f a1 .. an) v)" per point of the function term `fn`;
  // the arguments of outer applications of a curried function come first.
  // Over a finite domain (or one of uninterpreted values) every point is
  // shown; over the integers or reals, the points where the query reads the
  // function and those the model lists.
  void fun_lines(const z3::model& m, const Symbol& sym, const std::vector<std::string>& outer,
                 const Type& t, const z3::expr& fn, std::string& out) {
    std::vector<std::vector<z3::expr>> points;
    if (auto pts = model_points(m, t.doms)) {
      points = std::move(*pts);
    } else {
      size_t depth = outer.size(), arity = t.doms.size();
      if (auto it = read_at_.find(&sym); it != read_at_.end()) {
        for (const auto& full : it->second) {
          if (full.size() < depth + arity) continue;
          bool same = true;
          for (size_t i = 0; i < depth && same; ++i) {
            same = value_text(m, *doms_at(*sym.type, i), m.eval(full[i], true)) == outer[i];
          }
          if (!same) continue;
          std::vector<z3::expr> p;
          for (size_t i = 0; i < arity; ++i) p.push_back(m.eval(full[depth + i], true));
          points.push_back(std::move(p));
        }
      }
      for (auto& p : listed_points(m, m.eval(fn, true), arity)) points.push_back(std::move(p));
    }
    std::set<std::vector<std::string>> shown;
    for (const auto& p : points) {
      std::vector<std::string> args = outer;
      for (size_t i = 0; i < p.size(); ++i) args.push_back(value_text(m, *t.doms[i], p[i]));
      if (!shown.insert(args).second) continue;
      z3::expr at = select(t, fn, p);
      if (t.range->is_fun()) {
        fun_lines(m, sym, args, *t.range, at, out);
        continue;
      }
      if (t.range->kind == Type::Kind::Record && has_fun_field(*t.range)) continue;
      out += "(= (" + sym.name;
      for (const auto& a : args) out += " " + a;
      out += ") " + value_text(m, *t.range, m.eval(at, true)) + ")\n";
    }
  }

  // The type of the argument at place i of the flattened arguments of a
  // curried function type.
  static const Type* doms_at(const Type& t, size_t i) {
    const Type* cur = &t;
    while (i >= cur->doms.size()) {
      i -= cur->doms.size();
      cur = cur->range.get();
    }
    return cur->doms[i].get();
  }

  // Every point of a domain made of finite types and uninterpreted types
  // (whose values the model lists), or nothing.
  std::optional<std::vector<std::vector<z3::expr>>> model_points(const z3::model& m,
                                                                 const std::vector<TypeP>& doms) {
    std::vector<std::vector<z3::expr>> parts;
    uint64_t total = 1;
    for (const auto& d : doms) {
      std::vector<z3::expr> vs;
      if (d->kind == Type::Kind::Uninterpreted) {
        vs = universe(m, *d);
      } else if (auto f = values_of(*d)) {
        vs = std::move(*f);
      } else {
        return std::nullopt;
      }
      if (!vs.empty() && total > kPointLimit / vs.size()) return std::nullopt;
      total *= vs.size();
      parts.push_back(std::move(vs));
    }
    std::vector<std::vector<z3::expr>> out;
    for_each_point(parts, [&](const std::vector<z3::expr>& p) { out.push_back(p); });
    return out;
  }

  // The points at which a model value of array sort is listed explicitly.
  std::vector<std::vector<z3::expr>> listed_points(const z3::model& m, const z3::expr& v,
                                                   size_t arity) {
    std::vector<std::vector<z3::expr>> out;
    auto add = [&](std::vector<z3::expr> p) {
      // keep the first listing of a point (the outermost store wins)
      for (const auto& q : out) {
        bool same = true;
        for (size_t i = 0; i < p.size() && same; ++i) same = z3::eq(p[i], q[i]);
        if (same) return;
      }
      out.push_back(std::move(p));
    };
    z3::expr cur = v;
    for (int guard = 0; guard < 100000; ++guard) {
      if (!cur.is_app()) break;
      if (Z3_is_as_array(ctx_, cur)) {
        z3::func_decl fd(ctx_, Z3_get_as_array_func_decl(ctx_, cur));
        Z3_func_interp fi = Z3_model_get_func_interp(ctx_, m, fd);
        if (!fi) break;
        z3::func_interp interp(ctx_, fi);
        for (unsigned i = 0; i < interp.num_entries(); ++i) {
          z3::func_entry en = interp.entry(i);
          std::vector<z3::expr> p;
          for (unsigned k = 0; k < en.num_args(); ++k) p.push_back(en.arg(k));
          if (p.size() == arity) add(std::move(p));
        }
        break;
      }
      if (cur.decl().decl_kind() == Z3_OP_STORE && cur.num_args() == arity + 2) {
        std::vector<z3::expr> p;
        for (unsigned k = 1; k <= arity; ++k) p.push_back(cur.arg(k));
        add(std::move(p));
        cur = cur.arg(0);
        continue;
      }
      break;
    }
    return out;
  }

  std::vector<z3::expr> universe(const z3::model& m, const Type& t) {
    z3::sort s = sort_of(t);
    for (unsigned i = 0; i < Z3_model_get_num_sorts(ctx_, m); ++i) {
      if (z3::eq(z3::sort(ctx_, Z3_model_get_sort(ctx_, m, i)), s)) {
        z3::expr_vector u(ctx_, Z3_model_get_sort_universe(ctx_, m, s));
        std::vector<z3::expr> out;
        for (unsigned k = 0; k < u.size(); ++k) out.push_back(u[k]);
        return out;
      }
    }
    return {};
  }

  // The text of a model value: a number, true or false, a scalar element,
  // the number (from 1) of a value of an uninterpreted type, or a record.
  std::string value_text(const z3::model& m, const Type& t, const z3::expr& v) {
    switch (t.kind) {
      case Type::Kind::Bool:
        return v.is_true() ? "true" : v.is_false() ? "false" : "false";
      case Type::Kind::Int:
      case Type::Kind::Subrange:
      case Type::Kind::Real:
        if (v.is_numeral()) return Z3_get_numeral_string(ctx_, v);
        return "0";
      case Type::Kind::Scalar: {
        const auto& es = elements(t);
        for (size_t i = 0; i < es.size(); ++i) {
          if (z3::eq(es[i], v)) return t.elems[i];
        }
        return t.elems.empty() ? "?" : t.elems[0];
      }
      case Type::Kind::Uninterpreted: {
        auto& known = uvalues_[t.id];
        if (known.empty()) known = universe(m, t);
        for (size_t i = 0; i < known.size(); ++i) {
          if (z3::eq(known[i], v)) return std::to_string(i + 1);
        }
        known.push_back(v);
        return std::to_string(known.size());
      }
      case Type::Kind::Record: {
        const RecordInfo& info = record(t);
        std::string s = "(mk-record";
        for (unsigned i = 0; i < t.fields.size(); ++i) {
          s += " " + t.fields[i].first +
               "::" + value_text(m, *t.fields[i].second, m.eval(info.fields[i](v), true));
        }
        return s + ")";
      }
      case Type::Kind::Fun:
        return "?";
    }
    return "?";
  }

  // ---- expressions ---------------------------------------------------------

  Val lookup(const Expr& e, const Env& env) {
    if (e.slot >= 0) {
      for (const EnvNode* n = env.get(); n; n = n->next.get()) {
        if (n->slot == e.slot) return n->v;
      }
      throw z3::exception("unbound variable");
    }
    const Symbol& s = *e.sym;
    if (s.kind == Symbol::Kind::Element) return Val{elements(*s.type)[s.elem_index], nullptr};
    return values_.at(&s);
  }

  std::vector<z3::expr> arith_args(const Expr& e, const Env& env) {
    std::vector<z3::expr> xs;
    bool real = e.type->kind == Type::Kind::Real;
    for (const auto& a : e.args) {
      z3::expr x = *tr(*a, env).e;
      xs.push_back(real ? fit(x, ctx_.real_sort()) : x);
    }
    return xs;
  }

  // The arguments of e, where an argument with the operator of e stands for
  // its own arguments, and so on down; from left to right.
  static std::vector<const Expr*> same_op_leaves(const Expr& e) {
    std::vector<const Expr*> out, todo;
    for (auto it = e.args.rbegin(); it != e.args.rend(); ++it) todo.push_back(it->get());
    while (!todo.empty()) {
      const Expr* a = todo.back();
      todo.pop_back();
      if (a->op != e.op) {
        out.push_back(a);
        continue;
      }
      for (auto it = a->args.rbegin(); it != a->args.rend(); ++it) todo.push_back(it->get());
    }
    return out;
  }

  Val tr(const Expr& e, const Env& env) {
    if (depth_ >= kTranslationGuard) {
      throw InputError(e.pos, "expressions nested too deeply (more than " +
                                  std::to_string(kMaxTranslationDepth) +
                                  " levels, counting the definitions they apply)");
    }
    ++depth_;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{depth_};
    return tr_node(e, env);
  }

  Val tr_node(const Expr& e, const Env& env) {
    switch (e.op) {
      case Op::True:
        return Val{ctx_.bool_val(true), nullptr};
      case Op::False:
        return Val{ctx_.bool_val(false), nullptr};
      case Op::Number:
        if (e.type->kind == Type::Kind::Real) return Val{ctx_.real_val(e.text.c_str()), nullptr};
        return Val{ctx_.int_val(e.text.c_str()), nullptr};
      case Op::Name:
        return lookup(e, env);
      case Op::App: {
        Val f = tr(*e.args[0], env);
        size_t i = 1;
        while (i < e.args.size()) {
          size_t n = f.f->type->doms.size();
          std::vector<Val> args;
          for (size_t k = 0; k < n; ++k) args.push_back(tr(*e.args[i + k], env));
          f = apply(f.f, args);
          i += n;
        }
        return f;
      }
      case Op::Lambda: {
        auto f = std::make_shared<FunValue>();
        f->kind = FunValue::Kind::Closure;
        f->type = e.type.get();
        f->lambda = &e;
        f->env = env;
        return Val{std::nullopt, f};
      }
      case Op::Update: {
        Val base = tr(*e.args[0], env);
        const Type& t = *e.args[0]->type;
        auto f = std::make_shared<FunValue>();
        f->kind = FunValue::Kind::Update;
        f->type = &t;
        for (size_t k = 1; k + 1 < e.args.size(); ++k) {
          f->point.push_back(
              fit(term(tr(*e.args[k], env), *t.doms[k - 1]), sort_of(*t.doms[k - 1])));
        }
        f->a = base;
        f->b = tr(*e.args.back(), env);
        if (f->b.e) f->b.e = fit(*f->b.e, sort_of(*t.range));
        return Val{std::nullopt, f};
      }
      case Op::If: {
        z3::expr c = *tr(*e.args[0], env).e;
        if (e.args.size() == 2) return Val{z3::implies(c, *tr(*e.args[1], env).e), nullptr};
        Val a = tr(*e.args[1], env);
        Val b = tr(*e.args[2], env);
        return choose(*e.type, c, a, b);
      }
      case Op::And:
      case Op::Or: {
        // Nested conjunctions (disjunctions) become one: the solver is slow
        // on long chains of two-argument ones, which the writers produce.
        z3::expr_vector xs(ctx_);
        for (const Expr* a : same_op_leaves(e)) xs.push_back(*tr(*a, env).e);
        return Val{e.op == Op::And ? z3::mk_and(xs) : z3::mk_or(xs), nullptr};
      }
      case Op::Not:
        return Val{!*tr(*e.args[0], env).e, nullptr};
      case Op::Implies:
        return Val{z3::implies(*tr(*e.args[0], env).e, *tr(*e.args[1], env).e), nullptr};
      case Op::Eq:
      case Op::Neq: {
        Val a = tr(*e.args[0], env);
        Val b = tr(*e.args[1], env);
        z3::expr r = equal(*e.args[0]->type, a, b);
        return Val{e.op == Op::Eq ? r : !r, nullptr};
      }
      case Op::Lt:
      case Op::Le:
      case Op::Gt:
      case Op::Ge: {
        z3::expr x = *tr(*e.args[0], env).e, y = *tr(*e.args[1], env).e;
        join_arith(x, y);
        switch (e.op) {
          case Op::Lt:
            return Val{x < y, nullptr};
          case Op::Le:
            return Val{x <= y, nullptr};
          case Op::Gt:
            return Val{x > y, nullptr};
          default:
            return Val{x >= y, nullptr};
        }
      }
      case Op::Add:
      case Op::Sub:
      case Op::Mul: {
        std::vector<z3::expr> xs = arith_args(e, env);
        if (e.op == Op::Sub && xs.size() == 1) return Val{-xs[0], nullptr};
        if (xs.size() == 1) return Val{xs[0], nullptr};
        if (e.op == Op::Mul) {
          size_t unknowns = 0;
          for (const auto& x : xs) unknowns += x.is_numeral() ? 0 : 1;
          nonlinear_ = nonlinear_ || unknowns > 1;
        }
        // One term of all the arguments: folding them in one at a time
        // copies the growing sum at every step.
        std::vector<Z3_ast> raw(xs.begin(), xs.end());
        auto n = static_cast<unsigned>(raw.size());
        Z3_ast r = e.op == Op::Add   ? Z3_mk_add(ctx_, n, raw.data())
                   : e.op == Op::Sub ? Z3_mk_sub(ctx_, n, raw.data())
                                     : Z3_mk_mul(ctx_, n, raw.data());
        ctx_.check_error();
        return Val{z3::expr(ctx_, r), nullptr};
      }
      case Op::Div: {
        z3::expr x = fit(*tr(*e.args[0], env).e, ctx_.real_sort());
        z3::expr y = fit(*tr(*e.args[1], env).e, ctx_.real_sort());
        nonlinear_ = nonlinear_ || !y.is_numeral();
        return Val{x / y, nullptr};
      }
      case Op::IntDiv:
      case Op::Mod: {
        z3::expr x = *tr(*e.args[0], env).e;
        z3::expr y = tr(*e.args[1], env).e->simplify();
        nonlinear_ = nonlinear_ || !y.is_numeral();
        return Val{e.op == Op::IntDiv ? x / y : z3::mod(x, y), nullptr};
      }
      case Op::MkRecord: {
        const RecordInfo& info = record(*e.type);
        z3::expr_vector xs(ctx_);
        for (size_t i = 0; i < e.args.size(); ++i)
          xs.push_back(term(tr(*e.args[i], env), *e.args[i]->type));
        return Val{info.make(xs), nullptr};
      }
      case Op::Select: {
        const Type& rt = *e.args[0]->type;
        const RecordInfo& info = record(rt);
        z3::expr r = *tr(*e.args[0], env).e;
        for (unsigned i = 0; i < rt.fields.size(); ++i) {
          if (rt.fields[i].first == e.text) return wrap(*rt.fields[i].second, info.fields[i](r));
        }
        throw z3::exception("no such field");
      }
      case Op::Let: {
        Env inner = env;
        for (size_t i = 0; i < e.binders.size(); ++i) {
          Val v = tr(*e.args[i], env);
          if (v.e) v.e = fit(*v.e, sort_of(*e.binders[i].checked));
          inner = std::make_shared<const EnvNode>(EnvNode{e.binders[i].slot, v, inner});
        }
        return tr(*e.args.back(), inner);
      }
    }
    throw z3::exception("bad expression");
  }

  const Program& prog_;
  const std::function<void(const std::string&)>& emit_;
  z3::context ctx_;
  z3::expr_vector pending_;  // assertions not yet handed to the solver
  std::optional<z3::solver> solver_;
  bool nonlinear_ = false;
  bool evidence_;
  std::optional<Clock::time_point> deadline_;
  std::unordered_map<std::string, z3::sort> sorts_;
  std::unordered_map<int, std::vector<z3::expr>> elements_;
  std::unordered_map<std::string, RecordInfo> records_;
  std::unordered_map<const Symbol*, Val> values_;
  std::vector<const Symbol*> declared_;
  std::unordered_map<int, std::vector<z3::expr>> uvalues_;
  std::unordered_map<std::vector<uintptr_t>, MemoEntry, KeyHash> memo_;
  int fresh_ = 0;
  int depth_ = 0;  // of the calls of tr
  bool recording_ = true;
  std::unordered_map<const Symbol*, std::vector<std::vector<z3::expr>>> read_at_;
  struct ReadPoints {
    std::vector<std::vector<z3::expr>> points;
    std::set<std::vector<uintptr_t>> seen;
  };
  std::unordered_map<std::string, ReadPoints> reads_;  // by read_key
  // The read_key of each function type read, nothing for an infinite domain.
  std::unordered_map<const Type*, std::optional<std::string>> read_keys_;
  std::vector<FunEquality> fun_equalities_;
  size_t read_instances_ = 0;
};

}  // namespace

Outcome solve_program(const Program& prog, const SolveOptions& opt,
                      const std::function<void(const std::string&)>& emit) {
  Translator t(prog, opt, emit);
  return t.run();
}

}  // namespace vorn::yices

/*
 * Checks the commands of a query in file order, resolves the written types and stores what it
 * learns in the tree itself: a type on each expression visited, a slot or a symbol on each name,
 * and a symbol for each definition. Control runs from check_program through run and command to the
 * mutual recursion of resolve and expr, since subrange bounds are expressions and lambda
 * parameters carry types. A name can be used only after the command that introduces it. The first
 * problem throws InputError and ends the whole check, so a Program comes back only if every
 * command passed.
 */
#include "yices/checker.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace vorn::yices {

namespace {

std::string quoted(const std::string& s) {
  return "`" + s + "'";
}
std::string quoted(const Type& t) {
  return quoted(type_to_str(t));
}

// Same values, subrange bounds included: a declaration may be repeated only
// with exactly the same type.
bool same_type(const Type& a, const Type& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Type::Kind::Subrange) return a.lo == b.lo && a.hi == b.hi;
  if (a.kind == Type::Kind::Fun) {
    if (a.doms.size() != b.doms.size() || !same_type(*a.range, *b.range)) return false;
    for (size_t i = 0; i < a.doms.size(); ++i) {
      if (!same_type(*a.doms[i], *b.doms[i])) return false;
    }
    return true;
  }
  if (a.kind == Type::Kind::Record) {
    if (a.fields.size() != b.fields.size()) return false;
    for (size_t i = 0; i < a.fields.size(); ++i) {
      if (a.fields[i].first != b.fields[i].first ||
          !same_type(*a.fields[i].second, *b.fields[i].second)) {
        return false;
      }
    }
    return true;
  }
  // The kinds with bounds or parts have returned above. They recurse with same_type and not
  // same_shape, so a difference in bounds deep inside counts: a function from 0..3 to int is not
  // the same type as one from 0..5 to int.
  return same_shape(a, b);
}

// Holds the state of one pass over a program. An InputError leaves depth_ raised and bound names
// in scope, and nothing here restores them, so a Checker must not be used again after a throw.
class Checker {
 public:
  // The built-in names are ordinary entries of types_, so a type definition that reuses one of
  // them is refused as already defined. The type nat is a subrange from 0 to the largest int64_t,
  // and same_type finds it equal to a subrange written with those bounds.
  explicit Checker(Program& prog) : prog_(prog) {
    types_["bool"] = bool_type();
    types_["int"] = int_type();
    types_["real"] = real_type();
    Type nat;
    nat.kind = Type::Kind::Subrange;
    nat.name = "nat";
    nat.lo = 0;
    nat.hi = std::numeric_limits<int64_t>::max();
    types_["nat"] = make_type(std::move(nat));
  }

  void run() {
    for (auto& c : prog_.commands) command(c);
  }

 private:
  void command(Command& c) {
    switch (c.kind) {
      case Command::Kind::DefineType: {
        if (types_.count(c.name))
          throw InputError(c.name_pos, "type " + quoted(c.name) + " is already defined");
        TypeP t;
        if (c.type) {
          // The name is entered in types_ only after its body is resolved, so a type cannot
          // mention itself. The resolved type is copied before it is renamed, because the original
          // may be shared: naming int differently must not rename int elsewhere. The copy keeps
          // the id, so a named scalar type still carries the id of the type its elements were
          // given.
          t = resolve(*c.type);
          Type named = *t;
          named.name = c.name;
          t = make_type(std::move(named));
        } else {
          Type u;
          u.kind = Type::Kind::Uninterpreted;
          u.name = c.name;
          // A fresh id tells this type from the other uninterpreted types; it has no structure to
          // compare.
          u.id = ++type_ids_;
          t = make_type(std::move(u));
        }
        types_[c.name] = t;
        return;
      }
      case Command::Kind::Define: {
        // The type is resolved before the name is looked up, and resolving has effects: a scalar
        // type written here enters its elements as global names. Repeating a declaration with such
        // an inline scalar type therefore fails on the elements, before the test for a repeat
        // below.
        TypeP t = resolve(*c.type);
        auto old = terms_.find(c.name);
        if (old != terms_.end()) {
          const Symbol& s = *old->second;
          // Only a declaration without a value may be repeated, and only by another one without a
          // value. The command then points to the first symbol and no second one is made.
          if (s.kind == Symbol::Kind::Declared && !c.body && same_type(*s.type, *t)) {
            c.sym = &s;
            c.repeated = true;
            return;
          }
          throw InputError(c.name_pos, quoted(c.name) + " is already defined (line " +
                                           std::to_string(s.pos.line) + ")");
        }
        // The address of this symbol is kept in terms_, in the command and in the names that refer
        // to it, so prog_.symbols must not move its elements when it grows.
        Symbol& s = prog_.symbols.emplace_back();
        s.name = c.name;
        s.pos = c.name_pos;
        s.type = t;
        if (c.body) {
          // The name is not yet in terms_ while its value is checked, so a definition that
          // mentions itself is reported as an undefined name and recursion cannot arise.
          TypeP bt = translated(*c.body);
          if (!assignable(*t, *bt)) {
            throw InputError(c.body->pos, quoted(c.name) + " is declared " + quoted(*t) +
                                              " but its value has type " + quoted(*bt));
          }
          s.kind = Symbol::Kind::Defined;
          s.body = c.body.get();
          // This must be read before another call of translated resets reach_. It already includes
          // the depth of the defined functions used in the body, so chains of definitions add up.
          s.depth = reach_;
          // Keeps the value for later subrange bounds: with n defined as 5, a bound written as n
          // minus 1 evaluates to 4. It stays empty when the value is not constant.
          if (t->is_intlike()) s.const_value = eval_const(*c.body);
        }
        terms_[c.name] = &s;
        c.sym = &s;
        return;
      }
      case Command::Kind::Assert: {
        TypeP t = translated(*c.body);
        if (t->kind != Type::Kind::Bool) {
          throw InputError(c.body->pos, "an assertion must be a formula, found type " + quoted(*t));
        }
        return;
      }
      case Command::Kind::Check:
      case Command::Kind::SetEvidence:
        return;
    }
  }

  TypeP resolve(const TypeExpr& te) {
    switch (te.kind) {
      case TypeExpr::Kind::Name: {
        auto it = types_.find(te.name);
        if (it == types_.end()) throw InputError(te.pos, "unknown type " + quoted(te.name));
        return it->second;
      }
      case TypeExpr::Kind::Fun: {
        Type t;
        t.kind = Type::Kind::Fun;
        // The last part is the range, so the loop stops one short of it.
        for (size_t i = 0; i + 1 < te.parts.size(); ++i) t.doms.push_back(resolve(te.parts[i]));
        t.range = resolve(te.parts.back());
        return make_type(std::move(t));
      }
      case TypeExpr::Kind::Scalar: {
        Type t;
        t.kind = Type::Kind::Scalar;
        t.id = ++type_ids_;
        std::unordered_set<std::string> seen;
        // Duplicates within the list are found first, while the element names are collected,
        // because the type must be complete before the symbols below can share it.
        for (const auto& [n, p] : te.labels) {
          if (!seen.insert(n).second)
            throw InputError(p, "element " + quoted(n) + " appears twice in the scalar type");
          t.elems.push_back(n);
        }
        TypeP tp = make_type(std::move(t));
        for (size_t i = 0; i < te.labels.size(); ++i) {
          const auto& [n, p] = te.labels[i];
          // Elements share one global table with constants and functions, even when the scalar
          // type is written inside a lambda, so an element name can be introduced only once in a
          // program.
          if (auto old = terms_.find(n); old != terms_.end()) {
            throw InputError(p, quoted(n) + " is already defined (line " +
                                    std::to_string(old->second->pos.line) + ")");
          }
          Symbol& s = prog_.symbols.emplace_back();
          s.kind = Symbol::Kind::Element;
          s.name = n;
          s.pos = p;
          s.type = tp;
          s.elem_index = static_cast<int>(i);
          terms_[n] = &s;
        }
        return tp;
      }
      case TypeExpr::Kind::Subrange: {
        Type t;
        t.kind = Type::Kind::Subrange;
        t.lo = bound(*te.lo);
        t.hi = bound(*te.hi);
        return make_type(std::move(t));
      }
      case TypeExpr::Kind::Record: {
        Type t;
        t.kind = Type::Kind::Record;
        std::unordered_set<std::string> seen;
        for (size_t i = 0; i < te.parts.size(); ++i) {
          const auto& [n, p] = te.labels[i];
          if (!seen.insert(n).second)
            throw InputError(p, "field " + quoted(n) + " appears twice in the record type");
          t.fields.emplace_back(n, resolve(te.parts[i]));
        }
        return make_type(std::move(t));
      }
    }
    throw InputError(te.pos, "bad type");
  }

  int64_t bound(Expr& e) {
    // The expression is checked first because eval_const relies on the symbols that expr stores in
    // names. A lambda or let variable gets a slot but no symbol, so a bound that uses one is
    // refused as not constant.
    TypeP t = expr(e);
    if (!t->is_intlike())
      throw InputError(e.pos, "a subrange bound must be an integer, found type " + quoted(*t));
    auto v = eval_const(e);
    if (!v) throw InputError(e.pos, "a subrange bound must be a constant integer");
    return *v;
  }

  // The value of a constant integer expression, if it is one and fits.
  std::optional<int64_t> eval_const(const Expr& e) {
    switch (e.op) {
      case Op::Number: {
        // A literal with a point or a slash is never taken as an integer, not even 4/2.
        if (e.text.find_first_of("./") != std::string::npos) return std::nullopt;
        int64_t v = 0;
        bool neg = e.text[0] == '-';
        for (size_t i = neg ? 1 : 0; i < e.text.size(); ++i) {
          if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, e.text[i] - '0', &v)) {
            return std::nullopt;
          }
        }
        return neg ? -v : v;
      }
      case Op::Name:
        if (e.sym && e.sym->kind == Symbol::Kind::Defined) return e.sym->const_value;
        return std::nullopt;
      case Op::Add:
      case Op::Sub:
      case Op::Mul: {
        std::optional<int64_t> acc;
        for (const auto& a : e.args) {
          auto v = eval_const(*a);
          if (!v) return std::nullopt;
          // The first operand starts the accumulator and the rest are applied from the left: 10
          // minus 3 minus 2 goes from 10 to 7 to 5.
          if (!acc) {
            acc = *v;
            continue;
          }
          int64_t r;
          bool over = e.op == Op::Add   ? __builtin_add_overflow(*acc, *v, &r)
                      : e.op == Op::Sub ? __builtin_sub_overflow(*acc, *v, &r)
                                        : __builtin_mul_overflow(*acc, *v, &r);
          if (over) return std::nullopt;
          acc = r;
        }
        if (e.op == Op::Sub && e.args.size() == 1) {
          // A subtraction with one operand is a negation, and the smallest int64_t has no positive
          // counterpart.
          if (*acc == std::numeric_limits<int64_t>::min()) return std::nullopt;
          acc = -*acc;
        }
        return acc;
      }
      default:
        // Other operators are not folded, so an integer division or a conditional over constants
        // is refused as a subrange bound.
        return std::nullopt;
    }
  }

  TypeP expr(Expr& e) {
    // A root expression is at depth 1 and its direct operands at depth 2. The deepest level met
    // stays in reach_ after depth_ has gone down again.
    ++depth_;
    reach_ = std::max(reach_, depth_);
    e.type = expr_type(e);
    --depth_;
    return e.type;
  }

  // The type of an expression that will be translated as a whole (an
  // assertion or the value of a definition); its translation depth is then
  // in reach_. The limit is checked here, at the top, so that the
  // translation itself never meets it.
  TypeP translated(Expr& e) {
    reach_ = 0;
    TypeP t = expr(e);
    if (reach_ > kMaxTranslationDepth) {
      throw InputError(e.pos, "expressions nested too deeply (more than " +
                                  std::to_string(kMaxTranslationDepth) +
                                  " levels, counting the definitions they apply)");
    }
    return t;
  }

  // Checking the operand also stores its type in the tree, as do the two helpers below, so callers
  // can read the type from the operand afterwards.
  void need(Expr& e, Type::Kind k, const char* what) {
    TypeP t = expr(e);
    if (t->kind != k)
      throw InputError(e.pos, std::string("expected ") + what + ", found type " + quoted(*t));
  }

  void need_arith(Expr& e, const std::string& op) {
    TypeP t = expr(e);
    if (!t->is_arith())
      throw InputError(e.pos, quoted(op) + " needs a number, found type " + quoted(*t));
  }

  void need_assignable(Expr& e, const Type& want, const std::string& where) {
    TypeP t = expr(e);
    if (!assignable(want, *t)) {
      throw InputError(e.pos, where + ": expected type " + quoted(want) + ", found " + quoted(*t));
    }
  }

  TypeP expr_type(Expr& e) {
    switch (e.op) {
      case Op::True:
      case Op::False:
        return bool_type();
      case Op::Number: {
        size_t slash = e.text.find('/');
        // A denominator of zeros only, as in 3/00, has no other digit after the slash.
        if (slash != std::string::npos &&
            e.text.find_first_not_of('0', slash + 1) == std::string::npos) {
          throw InputError(e.pos, "division by zero in the number " + quoted(e.text));
        }
        return e.text.find_first_of("./") != std::string::npos ? real_type() : int_type();
      }
      case Op::Name: {
        // Bound names hide global ones, and the innermost binding wins. The test for an empty list
        // is needed because unbind_to leaves the entry of a name behind once its bindings are
        // gone.
        if (auto b = bound_.find(e.text); b != bound_.end() && !b->second.empty()) {
          e.slot = b->second.back()->slot;
          return b->second.back()->checked;
        }
        auto g = terms_.find(e.text);
        if (g == terms_.end()) throw InputError(e.pos, "undefined name " + quoted(e.text));
        e.sym = g->second;
        // The value of a defined function is translated where it is
        // applied; other values once, where they are defined.
        if (e.sym->kind == Symbol::Kind::Defined && e.sym->type->is_fun()) {
          // Suppose the body of f reaches depth 3 and f is applied at the root of an assertion.
          // The application is at depth 1 and the name f at depth 2, so reach_ becomes 5.
          reach_ = std::max(reach_, depth_ + e.sym->depth);
        }
        return g->second->type;
      }
      case Op::App: {
        TypeP t = expr(*e.args[0]);
        if (!t->is_fun()) {
          throw InputError(e.args[0]->pos,
                           sexpr_name(*e.args[0]) + " is not a function (type " + quoted(*t) + ")");
        }
        size_t i = 1;
        // Each round consumes the arguments of one function type and goes on with its range, so a
        // function that returns a function can take both groups at once. Arguments may end only
        // between groups; the result is then the remaining function type.
        while (i < e.args.size()) {
          if (!t->is_fun())
            throw InputError(e.args[i]->pos, "too many arguments in this application");
          size_t n = t->doms.size();
          if (e.args.size() - i < n) {
            throw InputError(e.pos, "too few arguments: the function takes " + std::to_string(n) +
                                        ", found " + std::to_string(e.args.size() - i));
          }
          for (size_t k = 0; k < n; ++k) {
            need_assignable(*e.args[i + k], *t->doms[k], "argument " + std::to_string(k + 1));
          }
          i += n;
          t = t->range;
        }
        return t;
      }
      case Op::Lambda: {
        Type t;
        t.kind = Type::Kind::Fun;
        size_t depth = scope_.size();
        // All parameter types are resolved before any parameter is bound, so a type cannot refer
        // to a parameter of the same lambda. If a name is repeated, the last one is found in the
        // body.
        for (auto& b : e.binders) {
          b.checked = resolve(*b.type);
          b.slot = next_slot_++;
          t.doms.push_back(b.checked);
        }
        for (auto& b : e.binders) bind(b);
        t.range = expr(*e.args[0]);
        unbind_to(depth);
        return make_type(std::move(t));
      }
      case Op::Update: {
        TypeP f = expr(*e.args[0]);
        if (!f->is_fun())
          throw InputError(e.args[0]->pos, "`update' needs a function, found type " + quoted(*f));
        // The function and the new value are not part of the point: four arguments leave a point
        // of two. At least two arguments must be present, since the subtraction is unsigned.
        size_t n = e.args.size() - 2;
        if (n != f->doms.size()) {
          throw InputError(e.pos, "`update' of a function of " + std::to_string(f->doms.size()) +
                                      " arguments at a point of " + std::to_string(n));
        }
        for (size_t k = 0; k < n; ++k)
          need_assignable(*e.args[k + 1], *f->doms[k], "point of the update");
        need_assignable(*e.args.back(), *f->range, "value of the update");
        return f;
      }
      case Op::If: {
        need(*e.args[0], Type::Kind::Bool, "a condition");
        if (e.args.size() == 2) {
          need(*e.args[1], Type::Kind::Bool, "a formula");
          return bool_type();
        }
        TypeP a = expr(*e.args[1]);
        TypeP b = expr(*e.args[2]);
        if (a->is_arith() && b->is_arith()) {
          if (a->kind == Type::Kind::Real || b->kind == Type::Kind::Real) return real_type();
          // A subrange is kept only if both branches have the same bounds; 0..3 and 0..5 give int.
          return same_type(*a, *b) ? a : int_type();
        }
        if (!same_shape(*a, *b)) {
          throw InputError(
              e.pos, "the branches have different types " + quoted(*a) + " and " + quoted(*b));
        }
        return a;
      }
      case Op::And:
      case Op::Or:
      case Op::Not:
      case Op::Implies:
        for (auto& a : e.args) need(*a, Type::Kind::Bool, "a formula");
        return bool_type();
      case Op::Eq:
      case Op::Neq: {
        TypeP a = expr(*e.args[0]);
        TypeP b = expr(*e.args[1]);
        if (!(a->is_arith() && b->is_arith()) && !same_shape(*a, *b)) {
          throw InputError(e.pos, "cannot compare type " + quoted(*a) + " with type " + quoted(*b));
        }
        return bool_type();
      }
      case Op::Lt:
      case Op::Le:
      case Op::Gt:
      case Op::Ge:
        for (auto& a : e.args) need_arith(*a, e.text);
        return bool_type();
      case Op::Add:
      case Op::Sub:
      case Op::Mul: {
        bool real = false;
        for (auto& a : e.args) {
          need_arith(*a, e.text);
          real = real || a->type->kind == Type::Kind::Real;
        }
        // Subranges are not carried through arithmetic, since a sum may leave the range of its
        // operands: without a real operand the result is plain int.
        return real ? real_type() : int_type();
      }
      case Op::Div:
        for (auto& a : e.args) need_arith(*a, e.text);
        return real_type();
      case Op::IntDiv:
      case Op::Mod:
        for (auto& a : e.args) {
          TypeP t = expr(*a);
          if (!t->is_intlike()) {
            throw InputError(a->pos,
                             quoted(e.text) + " needs an integer, found type " + quoted(*t));
          }
        }
        return int_type();
      case Op::MkRecord: {
        Type t;
        t.kind = Type::Kind::Record;
        std::unordered_set<std::string> seen;
        // Fields keep the order in which they are written, and same_type compares them in that
        // order.
        for (size_t i = 0; i < e.binders.size(); ++i) {
          if (!seen.insert(e.binders[i].name).second) {
            throw InputError(e.binders[i].pos,
                             "field " + quoted(e.binders[i].name) + " appears twice");
          }
          t.fields.emplace_back(e.binders[i].name, expr(*e.args[i]));
        }
        return make_type(std::move(t));
      }
      case Op::Select: {
        TypeP r = expr(*e.args[0]);
        if (r->kind != Type::Kind::Record)
          throw InputError(e.args[0]->pos, "`select' needs a record, found type " + quoted(*r));
        for (const auto& [n, ft] : r->fields) {
          if (n == e.text) return ft;
        }
        throw InputError(e.pos, "type " + quoted(*r) + " has no field " + quoted(e.text));
      }
      case Op::Let: {
        size_t n = e.binders.size();
        for (size_t i = 0; i < n; ++i) {
          Binder& b = e.binders[i];
          // No name of this let is bound until all the values are checked, so a value that
          // mentions a sibling finds an outer or global name instead.
          TypeP vt = expr(*e.args[i]);
          if (b.type) {
            b.checked = resolve(*b.type);
            if (!assignable(*b.checked, *vt)) {
              throw InputError(e.args[i]->pos, quoted(b.name) + " is declared " +
                                                   quoted(*b.checked) + " but its value has type " +
                                                   quoted(*vt));
            }
          } else {
            // Without a declared type the variable takes the type of its value, bounds included.
            // With one, the body sees the declared type.
            b.checked = vt;
          }
          b.slot = next_slot_++;
        }
        size_t depth = scope_.size();
        for (auto& b : e.binders) bind(b);
        TypeP t = expr(*e.args.back());
        unbind_to(depth);
        return t;
      }
    }
    throw InputError(e.pos, "bad expression");
  }

  static std::string sexpr_name(const Expr& e) {
    if (e.op == Op::Name || e.op == Op::Number) return quoted(e.text);
    if (e.op == Op::True) return quoted("true");
    if (e.op == Op::False) return quoted("false");
    return "this expression";
  }

  Program& prog_;
  std::unordered_map<std::string, TypeP> types_;
  // Types and terms have separate tables, so a type and a constant may have the same name.
  std::unordered_map<std::string, const Symbol*> terms_;
  void bind(const Binder& b) {
    // Keeps a pointer into the binder list of the expression, so that list must not change while
    // its body is checked.
    scope_.push_back(&b);
    bound_[b.name].push_back(&b);
  }
  void unbind_to(size_t depth) {
    // The two structures are pushed together, so the last binder of scope_ is also the last entry
    // under its name. Undoing them in reverse order uncovers the outer binding of a hidden name.
    while (scope_.size() > depth) {
      bound_[scope_.back()->name].pop_back();
      scope_.pop_back();
    }
  }

  int depth_ = 0;                     // of the expression being checked
  int reach_ = 0;                     // deepest translation met since `translated` began
  std::vector<const Binder*> scope_;  // the bound names in scope, innermost last
  std::unordered_map<std::string, std::vector<const Binder*>> bound_;  // by name, innermost last
  // Scalar and uninterpreted types draw from the same counter, so no two of them get the same id.
  int type_ids_ = 0;
  // Never reset, so slots stay unique over the whole program and not just within one command.
  int next_slot_ = 0;
};

}  // namespace

Program check_program(std::vector<Command> commands) {
  Program p;
  // The commands are moved in before the check because symbols keep plain pointers to definition
  // bodies, which the commands own. The two must stay together in one Program.
  p.commands = std::move(commands);
  Checker(p).run();
  return p;
}

}  // namespace vorn::yices

// From s-expressions to commands, expressions and type expressions.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "yices/ast.hpp"

namespace vorn::yices {

namespace {

using Kind = SExpr::Kind;

// The position of `at` becomes the line and column of the printed error, so callers pass the
// narrowest s-expression that shows the fault. Being noreturn, it may end a function that has a
// value to return.
[[noreturn]] void fail(const SExpr& at, const std::string& what) {
  throw InputError(at.pos, what);
}

// The result refers into `e` and lives as long as it does. The test is on the kind alone, so an
// operator word such as `and' passes as a name here.
const std::string& need_name(const SExpr& e, const char* what) {
  if (e.kind != Kind::Symbol)
    fail(e, std::string("expected ") + what + ", found `" + sexpr_to_str(e) + "'");
  return e.text;
}

// `if' and `ite' share one Op; parse_expr tells them apart by the word to set their argument
// counts. One static map serves all calls, so iterators from separate calls can be compared.
const std::unordered_map<std::string, Op>& operators() {
  static const std::unordered_map<std::string, Op> ops = {
      {"and", Op::And},       {"or", Op::Or},         {"not", Op::Not},
      {"=>", Op::Implies},    {"=", Op::Eq},          {"/=", Op::Neq},
      {"<", Op::Lt},          {"<=", Op::Le},         {">", Op::Gt},
      {">=", Op::Ge},         {"+", Op::Add},         {"-", Op::Sub},
      {"*", Op::Mul},         {"/", Op::Div},         {"div", Op::IntDiv},
      {"mod", Op::Mod},       {"if", Op::If},         {"ite", Op::If},
      {"lambda", Op::Lambda}, {"update", Op::Update}, {"mk-record", Op::MkRecord},
      {"select", Op::Select}, {"let", Op::Let},
  };
  return ops;
}

// Declared ahead because the two call each other: a subrange type holds expressions, and lambda or
// let binders hold types.
TypeExpr parse_type(const SExpr& s);
ExprP parse_expr(const SExpr& s);

// Reads "name :: TYPE" groups from items[from..to) into names and types.
template <class F>
void parse_typed_groups(const SExpr& list, size_t from, const char* what, const char* after,
                        F&& each) {
  const auto& it = list.items;
  // A group is three items, name, `::' and value, so (x::int y::bool) read from 0 has groups at 0
  // and 3 and ends at 6. `each` runs as soon as its group is read, before later groups are
  // checked. An empty range calls nothing, so callers that need a group test for it first.
  size_t i = from;
  while (i < it.size()) {
    const SExpr& n = it[i];
    need_name(n, what);
    if (i + 1 >= it.size() || it[i + 1].kind != Kind::Colons) {
      fail(n, std::string("expected `::' after `") + n.text + "'");
    }
    // A second `::' counts as a missing value, so `each` is not handed a bare `::'.
    if (i + 2 >= it.size() || it[i + 2].kind == Kind::Colons) {
      fail(it[i + 1], std::string("missing ") + after + " after `" + n.text + "::'");
    }
    each(n, it[i + 2]);
    i += 3;
  }
}

// Builds the syntax tree of a type and looks no name up: a lone symbol, known or not, becomes a
// Name for the checker to resolve.
TypeExpr parse_type(const SExpr& s) {
  TypeExpr t;
  t.pos = s.pos;
  if (s.kind == Kind::Symbol) {
    t.kind = TypeExpr::Kind::Name;
    t.name = s.text;
    return t;
  }
  if (s.kind != Kind::List || s.items.empty())
    fail(s, "expected a type, found `" + sexpr_to_str(s) + "'");
  const SExpr& head = s.items[0];
  if (head.is_symbol("->")) {
    if (s.items.size() < 3) fail(s, "a function type needs a domain and a range");
    t.kind = TypeExpr::Kind::Fun;
    // Domains and range share one list with the range last: (-> int bool int) gives three parts,
    // the third being the range.
    for (size_t i = 1; i < s.items.size(); ++i) t.parts.push_back(parse_type(s.items[i]));
    return t;
  }
  if (head.is_symbol("scalar")) {
    if (s.items.size() < 2) fail(s, "a scalar type needs at least one element");
    t.kind = TypeExpr::Kind::Scalar;
    for (size_t i = 1; i < s.items.size(); ++i) {
      t.labels.emplace_back(need_name(s.items[i], "a scalar element name"), s.items[i].pos);
    }
    return t;
  }
  if (head.is_symbol("subrange")) {
    if (s.items.size() != 3) fail(s, "a subrange type needs two bounds");
    t.kind = TypeExpr::Kind::Subrange;
    // The bounds stay expressions here; that they are constant is for check_program to establish.
    t.lo = parse_expr(s.items[1]);
    t.hi = parse_expr(s.items[2]);
    return t;
  }
  if (head.is_symbol("record")) {
    if (s.items.size() < 2) fail(s, "a record type needs at least one field");
    t.kind = TypeExpr::Kind::Record;
    // Labels and parts grow in step, so labels[i] is the field whose type is parts[i]. Repeated
    // field names pass.
    parse_typed_groups(s, 1, "a field name", "type", [&](const SExpr& n, const SExpr& ty) {
      t.labels.emplace_back(n.text, n.pos);
      t.parts.push_back(parse_type(ty));
    });
    return t;
  }
  fail(s, "expected a type, found `" + sexpr_to_str(s) + "'");
}

ExprP make(Op op, const SExpr& s) {
  auto e = std::make_unique<Expr>();
  e->op = op;
  e->pos = s.pos;
  return e;
}

// Item 0 is the operator word and is not counted, so the list must not be empty or the subtraction
// wraps. SIZE_MAX as `hi` means no upper limit. (if c) has n = 1 against 2 and 3 and reports
// "takes 2 or 3 arguments, found 1".
void need_args(const SExpr& s, size_t lo, size_t hi, const std::string& word) {
  size_t n = s.items.size() - 1;
  if (n < lo || n > hi) {
    std::string want = lo == hi         ? std::to_string(lo)
                       : hi == SIZE_MAX ? "at least " + std::to_string(lo)
                                        : std::to_string(lo) + " or " + std::to_string(hi);
    fail(s, "`" + word + "' takes " + want + " argument" + (lo == 1 && hi == 1 ? "" : "s") +
                ", found " + std::to_string(n));
  }
}

// Atoms return from the first switch; a list goes on to be read by its head, as an operator or
// else as an application. Names are not resolved and types not checked here.
ExprP parse_expr(const SExpr& s) {
  switch (s.kind) {
    case Kind::Number: {
      auto e = make(Op::Number, s);
      e->text = s.text;
      return e;
    }
    case Kind::Colons:
      fail(s, "unexpected `::'");
    case Kind::Symbol: {
      if (s.text == "true") return make(Op::True, s);
      if (s.text == "false") return make(Op::False, s);
      // A program variable may be called `div' or `mod': alone, these two
      // words are names; at the head of a list, the operators.
      bool name_too = s.text == "div" || s.text == "mod";
      if (operators().count(s.text) && !name_too) fail(s, "`" + s.text + "' cannot stand alone");
      auto e = make(Op::Name, s);
      e->text = s.text;
      return e;
    }
    case Kind::List:
      break;
  }
  if (s.items.empty()) fail(s, "empty expression `()'");
  // mk-record alone has `::' directly among its items. Lambda parameters and let bindings keep
  // theirs in inner lists, which this loop does not enter.
  for (const auto& it : s.items) {
    if (it.kind == Kind::Colons && !(s.items[0].is_symbol("mk-record")))
      fail(it, "unexpected `::'");
  }
  const SExpr& head = s.items[0];
  // A head that is itself a list, as in ((f a) b), takes the end iterator and so becomes an
  // application.
  auto found = head.kind == Kind::Symbol ? operators().find(head.text) : operators().end();
  if (found == operators().end()) {
    auto e = make(Op::App, s);
    if (s.items.size() < 2) fail(s, "`" + sexpr_to_str(s) + "' applies a function to no argument");
    // The function is args[0], so (f a b) has three args.
    for (const auto& it : s.items) e->args.push_back(parse_expr(it));
    return e;
  }
  Op op = found->second;
  auto e = make(op, s);
  e->text = head.text;
  switch (op) {
    case Op::Lambda: {
      need_args(s, 2, 2, head.text);
      const SExpr& params = s.items[1];
      if (params.kind != Kind::List || params.items.empty())
        fail(params, "expected the parameters of the lambda");
      for (const auto& it : params.items) {
        if (it.kind == Kind::List) fail(it, "expected a parameter `name::type'");
      }
      parse_typed_groups(params, 0, "a parameter name", "type",
                         [&](const SExpr& n, const SExpr& ty) {
                           Binder b;
                           b.name = n.text;
                           b.pos = n.pos;
                           b.type = parse_type(ty);
                           e->binders.push_back(std::move(b));
                         });
      e->args.push_back(parse_expr(s.items[2]));
      return e;
    }
    case Op::Update: {
      need_args(s, 3, 3, head.text);
      const SExpr& point = s.items[2];
      if (point.kind != Kind::List || point.items.empty())
        fail(point, "expected the point of the update in parentheses");
      // The order is function, point, new value: (update f (1 2) 5) gives f, 1, 2, 5, so the point
      // is what lies between the first and the last.
      e->args.push_back(parse_expr(s.items[1]));
      for (const auto& it : point.items) e->args.push_back(parse_expr(it));
      e->args.push_back(parse_expr(s.items[3]));
      return e;
    }
    case Op::MkRecord: {
      if (s.items.size() < 2) fail(s, "`mk-record' needs at least one field");
      // binders[i] names the field whose value is args[i]; the binder's type is left unset.
      parse_typed_groups(s, 1, "a field name", "value", [&](const SExpr& n, const SExpr& v) {
        Binder b;
        b.name = n.text;
        b.pos = n.pos;
        e->binders.push_back(std::move(b));
        e->args.push_back(parse_expr(v));
      });
      return e;
    }
    case Op::Select: {
      need_args(s, 2, 2, head.text);
      e->args.push_back(parse_expr(s.items[1]));
      // The field name replaces the word `select' in text, leaving the record as the sole
      // argument.
      e->text = need_name(s.items[2], "a field name");
      return e;
    }
    case Op::Let: {
      need_args(s, 2, 2, head.text);
      const SExpr& binds = s.items[1];
      if (binds.kind != Kind::List || binds.items.empty())
        fail(binds, "expected the bindings of the let");
      // The `::' is an item of its own, hence two items without a type and four with one.
      for (const auto& b : binds.items) {
        // (x e) or (x::T e)
        if (b.kind != Kind::List || (b.items.size() != 2 && b.items.size() != 4)) {
          fail(b, "expected a binding `(name value)' or `(name::type value)'");
        }
        Binder bd;
        bd.name = need_name(b.items[0], "a name");
        bd.pos = b.items[0].pos;
        if (b.items.size() == 4) {
          if (b.items[1].kind != Kind::Colons) fail(b.items[1], "expected `::'");
          bd.type = parse_type(b.items[2]);
        } else if (b.items[1].kind == Kind::Colons) {
          fail(b.items[1], "unexpected `::'");
        }
        e->args.push_back(parse_expr(b.items.back()));
        e->binders.push_back(std::move(bd));
      }
      // The body comes after the values, so a let has one more argument than binders, and args[i]
      // belongs to binders[i] before that.
      e->args.push_back(parse_expr(s.items[2]));
      return e;
    }
    case Op::If:
      // `if' may leave out its else branch and then has two args; `ite' must have three.
      need_args(s, head.text == "ite" ? 3 : 2, 3, head.text);
      break;
    case Op::Not:
      need_args(s, 1, 1, head.text);
      break;
    case Op::Implies:
    case Op::Eq:
    case Op::Neq:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
    case Op::Div:
    case Op::IntDiv:
    case Op::Mod:
      need_args(s, 2, 2, head.text);
      break;
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
      // One argument is enough, so (- x) is accepted.
      need_args(s, 1, SIZE_MAX, head.text);
      break;
    default:  // and, or: any number of arguments
      break;
  }
  // Reached by the operators that broke out of the switch. The head is skipped because op already
  // holds it; (and) ends with no args.
  for (size_t i = 1; i < s.items.size(); ++i) e->args.push_back(parse_expr(s.items[i]));
  return e;
}

Command parse_command(const SExpr& s) {
  Command c;
  c.pos = s.pos;
  // Must come first: the lines below read items[0] and its text.
  if (s.kind != Kind::List || s.items.empty() || s.items[0].kind != Kind::Symbol) {
    fail(s, "expected a command, found `" + sexpr_to_str(s) + "'");
  }
  const std::string& word = s.items[0].text;
  size_t n = s.items.size();
  if (word == "define-type") {
    c.kind = Command::Kind::DefineType;
    if (n != 2 && n != 3) fail(s, "`define-type' takes a name and optionally a type");
    c.name = need_name(s.items[1], "a type name");
    c.name_pos = s.items[1].pos;
    // For (define-type T) the type stays unset.
    if (n == 3) c.type = parse_type(s.items[2]);
    return c;
  }
  if (word == "define") {
    c.kind = Command::Kind::Define;
    if (n < 2) fail(s, "`define' needs a name and a type");
    c.name = need_name(s.items[1], "a name");
    c.name_pos = s.items[1].pos;
    // (define x::int 5) is five items: the word, x, `::', int and 5. Without the body it is four,
    // so fewer means that the type is missing.
    if (n < 4 || s.items[2].kind != Kind::Colons) {
      fail(n > 2 ? s.items[2] : s.items[1], "expected `" + c.name + "::type'");
    }
    if (n > 5) fail(s.items[5], "`define' takes one body, found more");
    c.type = parse_type(s.items[3]);
    if (n == 5) c.body = parse_expr(s.items[4]);
    return c;
  }
  // Both words give the same command; the difference survives in the error text alone.
  if (word == "assert" || word == "assert+") {
    c.kind = Command::Kind::Assert;
    if (n != 2) fail(s, "`" + word + "' takes one formula");
    c.body = parse_expr(s.items[1]);
    return c;
  }
  if (word == "check") {
    c.kind = Command::Kind::Check;
    if (n != 1) fail(s, "`check' takes no argument");
    return c;
  }
  if (word == "set-evidence!") {
    c.kind = Command::Kind::SetEvidence;
    if (n != 2 || !(s.items[1].is_symbol("true") || s.items[1].is_symbol("false"))) {
      fail(s, "`set-evidence!' takes true or false");
    }
    c.flag = s.items[1].text == "true";
    return c;
  }
  fail(s.items[0], "unknown command `" + word + "'");
}

}  // namespace

// Keeps the order of the input, which check_program relies on for definition before use. The first
// malformed command throws, so no partial list is returned; empty input gives an empty list.
std::vector<Command> parse_commands(const std::vector<SExpr>& sexprs) {
  std::vector<Command> out;
  out.reserve(sexprs.size());
  for (const auto& s : sexprs) out.push_back(parse_command(s));
  return out;
}

}  // namespace vorn::yices

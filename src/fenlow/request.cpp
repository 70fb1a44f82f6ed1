/*
 * Turns the text of a request into a Request. The whole text is first split into tokens; a
 * recursive-descent reader then walks them once, taking the two header lines before the formula.
 * Variables get their indices in order of first appearance, which is why the headers come first.
 * Terms are evaluated while they are read, into linear expressions with exact rational numbers,
 * and each comparison is stored with everything moved to one side of zero. The first error ends
 * the work with a Request_error.
 */
#include "fenlow/request.hpp"

#include "support/input_limits.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace Fenlow {

// The text of what() carries the line only when it is positive; file, line and bare message are
// also kept apart for callers.
Request_error::Request_error(const std::string& file, int line, const std::string& message)
    : std::runtime_error(line > 0 ? file + ":" + std::to_string(line) + ": " + message
                                  : file + ": " + message),
      file_(file),
      line_(line),
      message_(message) {}

namespace {

// Deepest nesting of parentheses a term may have.
constexpr int kMaxDepth = 100;

enum class Tok {
  Name,
  Number,
  // Line ends are tokens because a header's list stops at one; inside the formula the reader skips
  // them.
  Newline,
  Comma,
  And,
  Or,
  Not,
  Implies,
  Iff,
  Eq,
  Neq,
  Le,
  Ge,
  Lt,
  Gt,
  Plus,
  Minus,
  Times,
  Div,
  LParen,
  RParen,
  End
};

struct Token {
  Tok kind;
  std::string text;
  int line;
};

// The cast matters: isalpha and isalnum are undefined for negative values, which a plain char
// above 127 can have.
bool is_name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Text of a character for a message: itself when printable, else its code.
std::string char_text(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u > 32 && u < 127) return std::string("`") + c + "'";
  char buf[16];
  std::snprintf(buf, sizeof buf, "byte 0x%02x", u);
  return buf;
}

// Splits TEXT into tokens that remember their line, closed by one End token. Blanks are dropped.
std::vector<Token> lex(const std::string& text, const std::string& file) {
  // Symbols, longer ones before their prefixes.
  static const std::pair<const char*, Tok> kSymbols[] = {
      {"<->", Tok::Iff}, {"->", Tok::Implies}, {"/\\", Tok::And},  {"\\/", Tok::Or},
      {"<=", Tok::Le},   {">=", Tok::Ge},      {"==", Tok::Eq},    {"!=", Tok::Neq},
      {"&", Tok::And},   {"~", Tok::Not},      {"=", Tok::Eq},     {"<", Tok::Lt},
      {">", Tok::Gt},    {"+", Tok::Plus},     {"-", Tok::Minus},  {"*", Tok::Times},
      {"/", Tok::Div},   {"(", Tok::LParen},   {")", Tok::RParen}, {",", Tok::Comma},
  };
  std::vector<Token> toks;
  int line = 1;
  // Parentheses open here: nesting past the limit is refused while the text
  // is split, before a token is kept for every parenthesis.
  int open = 0;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
    } else if (c == '\n') {
      toks.push_back({Tok::Newline, "\n", line});
      ++line;
      ++i;
    } else if (is_name_start(c)) {
      size_t j = i + 1;
      while (j < n && is_name_char(text[j])) ++j;
      // One prime may close a name and nothing may follow it: x'' gives the name x' and then an
      // error at the second quote. The prime counts towards the length limit.
      if (j < n && text[j] == '\'') ++j;
      if (j - i > static_cast<size_t>(InputLimits::max_generated_name_length)) {
        throw Request_error(file, line,
                            "a name of " + std::to_string(j - i) +
                                " characters is longer than the limit of " +
                                std::to_string(InputLimits::max_generated_name_length));
      }
      toks.push_back({Tok::Name, text.substr(i, j - i), line});
      i = j;
    } else if (is_digit(c)) {
      size_t j = i;
      while (j < n && is_digit(text[j])) ++j;
      std::string digits = text.substr(i, j - i);
      // Leading zeros go first, so that the length test below counts significant digits: 007
      // becomes 7, and 000 becomes 0.
      size_t first = digits.find_first_not_of('0');
      std::string value = first == std::string::npos ? "0" : digits.substr(first);
      // kMaxNumber has ten digits itself, so anything longer is refused by length alone, before
      // stol has to convert it.
      if (value.size() > 10 || std::stol(value) > kMaxNumber) {
        if (digits.size() > 24) digits = digits.substr(0, 20) + "...";
        throw Request_error(file, line,
                            "the number " + digits + " is too large (the largest is " +
                                std::to_string(kMaxNumber) + ")");
      }
      toks.push_back({Tok::Number, value, line});
      i = j;
    } else {
      bool found = false;
      for (const auto& [sym, kind] : kSymbols) {
        size_t len = std::strlen(sym);
        // The first match wins, so the table's order decides: x<-1 fails on <-> and <= and gives
        // <, then -, then 1. Near the end of the text compare sees only what is left, so a cut-off
        // symbol does not match.
        if (text.compare(i, len, sym) == 0) {
          if (kind == Tok::LParen && ++open > kMaxDepth)
            throw Request_error(file, line, "parentheses nested too deeply");
          // A stray closing parenthesis leaves the count at zero; the reader reports it.
          if (kind == Tok::RParen && open > 0) --open;
          toks.push_back({kind, sym, line});
          i += len;
          found = true;
          break;
        }
      }
      if (!found) throw Request_error(file, line, "unexpected character " + char_text(c));
    }
  }
  toks.push_back({Tok::End, "", line});
  return toks;
}

// Adds sign * f to e. Coefficients that cancel are erased, since is_constant() relies on no zero
// being stored: x + y minus x leaves only y. The two must be different objects, because erasing
// would disturb the loop over f.
void add_to(Linexp& e, const Linexp& f, int sign) {
  for (const auto& [v, q] : f.coeffs) {
    mpq_class& slot = e.coeffs[v];
    slot += sign * q;
    if (slot == 0) e.coeffs.erase(v);
  }
  e.constant += sign * f.constant;
}

Linexp scaled(Linexp e, const mpq_class& q) {
  // Multiplying by zero would leave zero coefficients in the map, so the empty expression is
  // returned instead.
  if (q == 0) return Linexp{};
  for (auto& [v, c] : e.coeffs) c *= q;
  e.constant *= q;
  return e;
}

Linexp difference(const Linexp& a, const Linexp& b) {
  Linexp d = a;
  add_to(d, b, -1);
  return d;
}

// The opposite constraint, again with zero on the right. For example x - 3 <= 0 becomes -x + 3 <
// 0, that is x > 3.
Constraint negated(const Constraint& c) {
  switch (c.rel) {
    case Relation::Eq:
      return {c.expr, Relation::Neq};
    case Relation::Neq:
      return {c.expr, Relation::Eq};
    case Relation::Leq:
      return {scaled(c.expr, -1), Relation::Less};  // not e <= 0: -e < 0
    case Relation::Less:
      return {scaled(c.expr, -1), Relation::Leq};  // not e < 0: -e <= 0
  }
  return c;
}

// Reads one token list into one Request. From formula() down, each method handles one level of
// precedence and calls the next tighter one: literal, sum, product, unary, primary.
class Reader {
 public:
  Reader(std::vector<Token> toks, std::string file)
      : toks_(std::move(toks)), file_(std::move(file)) {}

  // Good for one call, as the result is moved out. The flag is set only after the headers, which
  // need to see their line ends.
  Request read() {
    header_line("vars", false);
    header_line("exists", true);
    in_formula_ = true;
    formula();
    return std::move(req_);
  }

 private:
  // Inside the formula this moves pos_ past line ends, so it is not a pure look. The reference
  // stays valid after take(), because toks_ does not change once the reader is built.
  const Token& peek() {
    if (in_formula_)
      while (toks_[pos_].kind == Tok::Newline) ++pos_;
    return toks_[pos_];
  }

  Token take() {
    const Token& t = peek();
    // End is not consumed, so pos_ stays within the list however often it is asked for.
    if (t.kind != Tok::End) ++pos_;
    return t;
  }

  bool at(Tok kind) { return peek().kind == kind; }

  [[noreturn]] void fail(int line, const std::string& message) {
    throw Request_error(file_, line, message);
  }

  [[noreturn]] void unexpected(const std::string& expected) {
    const Token& t = peek();
    // These connectives are split off as tokens just so that they can get this clearer message.
    if (t.kind == Tok::Or || t.kind == Tok::Implies || t.kind == Tok::Iff)
      fail(t.line, "only a conjunction of linear constraints can be projected; `" + t.text +
                       "' is not allowed");
    std::string found;
    switch (t.kind) {
      case Tok::End:
        found = "the end of the file";
        break;
      case Tok::Newline:
        found = "the end of the line";
        break;
      default:
        found = "`" + t.text + "'";
    }
    fail(t.line, "expected " + expected + ", found " + found);
  }

  // The index of NAME, handing out the next free one on first sight. names and eliminated grow
  // together, and a new variable starts as kept, which covers formula names in neither list.
  int variable(const std::string& name) {
    auto [it, added] = index_.try_emplace(name, static_cast<int>(req_.names.size()));
    if (added) {
      req_.names.push_back(name);
      req_.eliminated.push_back(false);
    }
    return it->second;
  }

  // A listed name, and its primed form when it is unprimed.
  void list_name(const std::string& name, bool eliminate) {
    int v = variable(name);
    // The mark is only ever set, so a name in both lists is eliminated.
    if (eliminate) req_.eliminated[v] = true;
    if (name.back() != '\'') {
      int p = variable(name + "'");
      if (eliminate) req_.eliminated[p] = true;
    }
  }

  // KEYWORD followed by names separated by commas, up to the end of the line.
  void header_line(const char* keyword, bool eliminate) {
    while (at(Tok::Newline)) take();
    if (!(at(Tok::Name) && peek().text == keyword))
      unexpected(std::string("the `") + keyword + "' line");
    take();
    // An empty list is allowed, but a trailing comma is not: after a comma the loop insists on a
    // name.
    if (at(Tok::Newline) || at(Tok::End)) return;
    while (true) {
      if (!at(Tok::Name)) unexpected("a variable name");
      list_name(take().text, eliminate);
      if (at(Tok::Newline) || at(Tok::End)) return;
      if (!at(Tok::Comma)) unexpected("`,' or the end of the line");
      take();
    }
  }

  void formula() {
    // An empty formula is refused; one without constraints can be written as true.
    if (at(Tok::End)) unexpected("a formula");
    literal();
    while (at(Tok::And)) {
      take();
      literal();
    }
    if (!at(Tok::End)) unexpected("`&' or the end of the file");
  }

  // A negation covers one literal, and parentheses group terms only, not comparisons. Pairs of ~
  // cancel.
  void literal() {
    bool negate = false;
    while (at(Tok::Not)) {
      take();
      negate = !negate;
    }
    if (at(Tok::Name) && (peek().text == "true" || peek().text == "false")) {
      // Only a false outcome is stored: ~true gives true != true, hence false, and adds 1 = 0,
      // while ~false adds nothing.
      bool value = (take().text == "true") != negate;
      if (!value) req_.constraints.push_back({Linexp{{}, 1}, Relation::Eq});
      return;
    }
    Linexp lhs = sum();
    Tok op = peek().kind;
    if (op != Tok::Eq && op != Tok::Neq && op != Tok::Le && op != Tok::Ge && op != Tok::Lt &&
        op != Tok::Gt)
      unexpected("a comparison (=, !=, <, <=, >, >=)");
    take();
    Linexp rhs = sum();
    Constraint c;
    // Swapping the sides for >= and > leaves only <= and < to represent: x >= 3 becomes 3 - x <=
    // 0.
    switch (op) {
      case Tok::Eq:
        c = {difference(lhs, rhs), Relation::Eq};
        break;
      case Tok::Neq:
        c = {difference(lhs, rhs), Relation::Neq};
        break;
      case Tok::Le:
        c = {difference(lhs, rhs), Relation::Leq};
        break;
      case Tok::Ge:
        c = {difference(rhs, lhs), Relation::Leq};
        break;
      case Tok::Lt:
        c = {difference(lhs, rhs), Relation::Less};
        break;
      // Only > is left here, as the test above let no other token through.
      default:
        c = {difference(rhs, lhs), Relation::Less};
        break;
    }
    req_.constraints.push_back(negate ? negated(c) : c);
  }

  Linexp sum() {
    Linexp e = product();
    while (at(Tok::Plus) || at(Tok::Minus)) {
      int sign = take().kind == Tok::Plus ? 1 : -1;
      add_to(e, product(), sign);
    }
    return e;
  }

  // Works from left to right, so 6 / 2 * x is 3x. One side of each * must be constant by value,
  // not by form: (x - x + 2) * y passes as 2y.
  Linexp product() {
    Linexp e = unary();
    while (at(Tok::Times) || at(Tok::Div)) {
      Token op = take();
      Linexp f = unary();
      if (op.kind == Tok::Times) {
        if (e.is_constant())
          e = scaled(f, e.constant);
        else if (f.is_constant())
          e = scaled(e, f.constant);
        else
          fail(op.line, "non-linear term: a product of two variable terms");
      } else {
        if (!f.is_constant()) fail(op.line, "non-linear term: a division by a variable term");
        if (f.constant == 0) fail(op.line, "division by zero");
        // The quotient is an exact rational: x / 3 has the coefficient 1/3.
        e = scaled(e, 1 / f.constant);
      }
    }
    return e;
  }

  // The sign binds tighter than * and /, and is accepted after them, as in 2 * -x. A run of signs
  // is a loop, not recursion.
  Linexp unary() {
    bool negate = false;
    while (at(Tok::Minus)) {
      take();
      negate = !negate;
    }
    Linexp e = primary();
    return negate ? scaled(e, -1) : e;
  }

  Linexp primary() {
    const Token& t = peek();
    if (t.kind == Tok::Number) return Linexp{{}, mpq_class(take().text, 10)};
    // true and false are not variables inside a term.
    if (t.kind == Tok::Name && t.text != "true" && t.text != "false") {
      Linexp e;
      e.coeffs[variable(take().text)] = 1;
      return e;
    }
    if (t.kind == Tok::LParen) {
      // Bounds the recursion through sum(). The count is not restored on failure, since a throw
      // ends the reading.
      if (++depth_ > kMaxDepth) fail(t.line, "parentheses nested too deeply");
      take();
      Linexp e = sum();
      if (!at(Tok::RParen)) unexpected("`)'");
      take();
      --depth_;
      return e;
    }
    unexpected("a term");
  }

  std::vector<Token> toks_;
  std::string file_;
  size_t pos_ = 0;
  bool in_formula_ = false;
  int depth_ = 0;
  Request req_;
  // Maps each name to its position in req_.names.
  std::map<std::string, int> index_;
};

}  // namespace

// The text is split completely before reading starts, so a bad character on the last line is
// reported ahead of a syntax error on the first.
Request read_request(const std::string& text, const std::string& file) {
  return Reader(lex(text, file), file).read();
}

Request read_request_file(const std::string& path) {
  // The deleter closes the file on every way out, exceptions included, and is not called when
  // opening failed.
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f)
    throw Request_error(path, 0, std::string("cannot open the file: ") + std::strerror(errno));
  std::string text;
  char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, got);
  if (std::ferror(f.get()))
    throw Request_error(path, 0, std::string("cannot read the file: ") + std::strerror(errno));
  return read_request(text, path);
}

}  // namespace Fenlow

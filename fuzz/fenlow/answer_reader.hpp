/*
 * Text is cut into tokens, a recursive-descent parser turns them into literals, and the literals
 * are compared one by one with the constraints of a projection. Each comparison is kept in a
 * single normal form, left side minus right side with exact rational coefficients, so two
 * spellings of one constraint can be matched by looking for a common factor. Failures travel as
 * text: the parser's methods return false and leave a message, which ends up in the error of the
 * result and then in the string the final check returns.
 */
#pragma once

// An independent reader of the answer language the invariant generator uses
// to read fenlow's output back: tokens, precedences and variable forms as
// that reader has them. The tests and the fuzzer check with it that what
// fenlow prints reads back, and means what the projection computed.

#include <gmpxx.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "fenlow/answer.hpp"
#include "fenlow/projection.hpp"

namespace Answer_reader {

// sum of coefficient * variable + constant, variables by their full text.
struct Expr {
  // No entry is zero in what the parser builds, so an empty map means the expression is a
  // constant. The product rule and the proportionality test both count on this.
  std::map<std::string, mpq_class> coeffs;
  mpq_class constant;
};

struct Literal {
  // Has no default value: whoever makes a literal must set it before it is read.
  enum Kind { True, False, Eq, Le, Ge } kind;
  Expr lhs_minus_rhs;  // for Eq, Le, Ge
};

struct Result {
  std::string error;  // empty when the text was read
  std::vector<Literal> literals;
};

namespace detail {

enum class T {
  Answer,
  True,
  False,
  Loc,
  Invariant,
  And,
  Plus,
  Minus,
  Mult,
  Div,
  Eq,
  Le,
  Ge,
  Open,
  Close,
  Under,
  Double_under,
  Prime,
  Number,
  Ident,
  End,
  Bad
};

struct Tok {
  T kind;
  std::string text;
};

// The list ends in exactly one End or Bad token. The parser never steps over either, which keeps
// its index inside the list without bounds checks.
inline std::vector<Tok> lex(const std::string& s) {
  std::vector<Tok> out;
  size_t i = 0;
  // The marker token runs from the first character to the last "ANSWER:";
  // "ANSWER:" at the very start is not one.
  size_t last = s.rfind("ANSWER:");
  // Without a marker, lexing starts at the first character and no Answer token is made, so the
  // parser refuses the text at its first step.
  if (last != std::string::npos && last >= 1) {
    out.push_back({T::Answer, "ANSWER"});
    i = last + 7;
  }
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      ++i;
      continue;
    }
    // Pairs are tried before single characters, or "__" would come out as two Under tokens. A lone
    // "=" or "<" matches nothing below and becomes Bad.
    auto two = s.substr(i, 2);
    if (two == "==") {
      out.push_back({T::Eq, two});
      i += 2;
      continue;
    }
    if (two == "<=") {
      out.push_back({T::Le, two});
      i += 2;
      continue;
    }
    if (two == ">=") {
      out.push_back({T::Ge, two});
      i += 2;
      continue;
    }
    if (two == "__") {
      out.push_back({T::Double_under, two});
      i += 2;
      continue;
    }
    switch (c) {
      case '&':
        out.push_back({T::And, "&"});
        ++i;
        continue;
      case '+':
        out.push_back({T::Plus, "+"});
        ++i;
        continue;
      case '-':
        out.push_back({T::Minus, "-"});
        ++i;
        continue;
      case '*':
        out.push_back({T::Mult, "*"});
        ++i;
        continue;
      case '/':
        out.push_back({T::Div, "/"});
        ++i;
        continue;
      case '(':
        out.push_back({T::Open, "("});
        ++i;
        continue;
      case ')':
        out.push_back({T::Close, ")"});
        ++i;
        continue;
      case '_':
        out.push_back({T::Under, "_"});
        ++i;
        continue;
      case '\'':
        out.push_back({T::Prime, "'"});
        ++i;
        continue;
      default:
        break;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      out.push_back({T::Number, s.substr(i, j - i)});
      i = j;
      continue;
    }
    // A name may contain "/", so "x/2" is one identifier while "x / 2" is a division. "_" is not
    // part of a name here: "x_main__1" gives five tokens that the parser joins again.
    if (std::isalpha(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < s.size() &&
             (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '/' || s[j] == '@'))
        ++j;
      std::string w = s.substr(i, j - i);
      // These words never come out as Ident, so a variable with one of these names is refused as a
      // term.
      T k = w == "Invariant" ? T::Invariant
            : w == "loc"     ? T::Loc
            : w == "TRUE"    ? T::True
            : w == "FALSE"   ? T::False
                             : T::Ident;
      out.push_back({k, w});
      i = j;
      continue;
    }
    out.push_back({T::Bad, std::string(1, c)});
    return out;
  }
  out.push_back({T::End, ""});
  return out;
}

class Parser {
 public:
  explicit Parser(std::vector<Tok> t) : t_(std::move(t)) {}

  Result run() {
    Result r;
    if (!take(T::Answer) || !take(T::Open)) return fail("no answer marker and parenthesis");
    while (true) {
      Literal l;
      if (take(T::True)) {
        l.kind = Literal::True;
      } else if (take(T::False)) {
        l.kind = Literal::False;
      } else {
        Expr a;
        if (!sum(a)) return fail(error_);
        T op = t_[p_].kind;
        if (op != T::Eq && op != T::Le && op != T::Ge) return fail("comparison expected");
        ++p_;
        Expr b;
        if (!sum(b)) return fail(error_);
        // Moves everything to the left: "x + 1 <= 3" is stored as x with coefficient 1 and
        // constant -2, compared with 0.
        add(a, b, -1);
        l.kind = op == T::Eq ? Literal::Eq : op == T::Le ? Literal::Le : Literal::Ge;
        l.lhs_minus_rhs = a;
      }
      r.literals.push_back(l);
      if (take(T::And)) continue;
      if (take(T::Close)) return r;  // nothing after ")" is read
      return fail("`&' or `)' expected");
    }
  }

 private:
  // Drops the literals read so far and makes sure the message is not empty, since an empty error
  // means success.
  Result fail(const std::string& e) { return Result{e.empty() ? "syntax error" : e, {}}; }

  bool take(T k) {
    if (t_[p_].kind != k) return false;
    ++p_;
    return true;
  }

  static void add(Expr& a, const Expr& b, int sign) {
    for (const auto& [v, q] : b.coeffs) {
      a.coeffs[v] += sign * q;
      // Cancelled variables are removed, so "x - x" counts as a constant.
      if (a.coeffs[v] == 0) a.coeffs.erase(v);
    }
    a.constant += sign * b.constant;
  }
  static void scale(Expr& a, const mpq_class& q) {
    for (auto& [v, c] : a.coeffs) c *= q;
    std::erase_if(a.coeffs, [](const auto& e) { return e.second == 0; });
    a.constant *= q;
  }

  // This and the methods below write into an expression that must come in fresh: a primary sets
  // its own part and clears nothing.
  bool sum(Expr& e) {
    if (!prod(e)) return false;
    while (t_[p_].kind == T::Plus || t_[p_].kind == T::Minus) {
      int sign = t_[p_++].kind == T::Plus ? 1 : -1;
      Expr f;
      if (!prod(f)) return false;
      add(e, f, sign);
    }
    return true;
  }

  bool prod(Expr& e) {
    if (!unary(e)) return false;
    while (t_[p_].kind == T::Mult || t_[p_].kind == T::Div) {
      bool mult = t_[p_++].kind == T::Mult;
      Expr f;
      if (!unary(f)) return false;
      // A factor with variables is allowed only when multiplying a constant: "2 * x" passes, "x *
      // y" and "2 / x" do not. Operators apply left to right, so "6 / 2 * x" is 3x.
      if (!f.coeffs.empty() && (!mult || !e.coeffs.empty())) {
        error_ = "non-linear";
        return false;
      }
      if (mult && f.coeffs.empty()) {
        scale(e, f.constant);
      } else if (mult) {
        scale(f, e.constant);
        e = f;
      } else {
        if (f.constant == 0) {
          error_ = "division by zero";
          return false;
        }
        scale(e, 1 / f.constant);
      }
    }
    return true;
  }

  // The unary minus applies to the term right after it.
  bool unary(Expr& e) {
    if (take(T::Minus)) {
      if (!unary(e)) return false;
      scale(e, -1);
      return true;
    }
    return primary(e);
  }

  bool primary(Expr& e) {
    const Tok& t = t_[p_];
    if (t.kind == T::Number) {
      ++p_;
      // The length is tested first, so the conversion sees at most ten digits. Leading zeros count
      // towards that length.
      if (t.text.size() > 10 || std::stol(t.text) > Fenlow::kMaxNumber) {
        error_ = "number too large";
        return false;
      }
      // Base 10 is given explicitly so that "010" reads as ten, not as octal.
      e.constant = mpq_class(t.text, 10);
      return true;
    }
    if (t.kind != T::Ident) {
      error_ = "term expected, found `" + t.text + "'";
      return false;
    }
    ++p_;
    std::string name = t.text;
    if (take(T::Under)) {
      if (t_[p_].kind != T::Ident) {
        error_ = "name expected after `_'";
        return false;
      }
      name += "_" + t_[p_++].text;
    }
    if (take(T::Double_under)) {
      const Tok& th = t_[p_];
      if (th.kind == T::Number) {
        // Going through an integer drops leading zeros: "x__007" and "x__7" are the same variable.
        name += "__" + mpz_class(th.text, 10).get_str();
      } else if (th.kind == T::Ident) {
        name += "__" + th.text;
      } else {
        error_ = "thread expected after `__'";
        return false;
      }
      ++p_;
    }
    // The prime comes last, after the optional name and thread parts, so the full key looks like
    // "x_main__1'".
    if (take(T::Prime)) name += "'";
    e.coeffs[name] = 1;
    return true;
  }

  std::vector<Tok> t_;
  size_t p_ = 0;
  std::string error_;
};

// e and f describe the same constraint: f is e times a positive number, or
// any non-zero number for an equality.
inline bool proportional(const Expr& e, const Expr& f, bool any_sign) {
  if (e.coeffs.size() != f.coeffs.size() || e.coeffs.empty()) return false;
  // The factor comes from the first variable of each map; the loop then checks it on every
  // variable, and a differing name fails there. With x - y + 2 and 2x - 2y + 4 it is 2. The first
  // coefficient of e must not be zero.
  const mpq_class k = f.coeffs.begin()->second / e.coeffs.begin()->second;
  if (!any_sign && k < 0) return false;
  for (const auto& [v, q] : e.coeffs) {
    auto it = f.coeffs.find(v);
    if (it == f.coeffs.end() || it->second != k * q) return false;
  }
  return f.constant == k * e.constant;
}

}  // namespace detail

// Reads a whole output of fenlow as the invariant generator does.
inline Result read_projection(const std::string& output) {
  return detail::Parser(detail::lex(output)).run();
}

// Empty when OUTPUT reads back as exactly the constraints of P that an
// answer can hold, in order; else what differs.
inline std::string check_answer(const std::string& output, const Fenlow::Projection& p,
                                const std::vector<std::string>& names) {
  Result r = read_projection(output);
  if (!r.error.empty()) return "the answer does not read back: " + r.error;
  if (p.unsatisfiable)
    return r.literals.size() == 1 && r.literals[0].kind == Literal::False ? "" : "FALSE expected";
  std::vector<const Fenlow::Int_constraint*> written;
  for (const Fenlow::Int_constraint& c : p.constraints) {
    // Constraints with a number above the limit or a name the answer language cannot hold are left
    // out here, so the output must leave them out too.
    bool ok = abs(c.constant) <= Fenlow::kMaxNumber;
    for (const auto& [v, a] : c.terms)
      ok = ok && abs(a) <= Fenlow::kMaxNumber && Fenlow::is_answer_name(names[v]);
    if (ok) written.push_back(&c);
  }
  // With nothing left to write, the answer must be the single literal TRUE, not an empty list.
  if (written.empty())
    return r.literals.size() == 1 && r.literals[0].kind == Literal::True ? "" : "TRUE expected";
  if (r.literals.size() != written.size()) return "the answer has another number of literals";
  for (size_t i = 0; i < written.size(); ++i) {
    const Literal& l = r.literals[i];
    const Fenlow::Int_constraint& c = *written[i];
    Expr want;  // sum + constant, >= 0 or = 0
    for (const auto& [v, a] : c.terms) want.coeffs[names[v]] = mpq_class(a);
    want.constant = mpq_class(c.constant);
    Expr got = l.lhs_minus_rhs;  // lhs - rhs
    // Turns "<= 0" into ">= 0" by negating: "x <= 3" is held as x - 3 and becomes -x + 3, the form
    // of the wanted sum.
    if (l.kind == Literal::Le) {
      for (auto& [v, q] : got.coeffs) q = -q;
      got.constant = -got.constant;
    }
    // An equality may come back with both sides swapped, so any sign of the factor will do. For an
    // inequality a negative factor would reverse its meaning.
    bool same = c.equality ? l.kind == Literal::Eq && detail::proportional(want, got, true)
                           : l.kind != Literal::Eq && l.kind != Literal::True &&
                                 l.kind != Literal::False && detail::proportional(want, got, false);
    if (!same) return "literal " + std::to_string(i + 1) + " means something else";
  }
  return "";
}

}  // namespace Answer_reader

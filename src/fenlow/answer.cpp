/*
 * Turns the result of a projection into the text of an answer, and decides which variables and
 * constraints that text can carry. answer_request drives it: it marks variables with unreadable
 * names as eliminated, projects, and passes the rows to answer_of, which renders each with
 * constraint_to_str and keeps those that unwritable has no objection to. Variables are indices
 * into the names vector throughout, so rows and names must come from the same request.
 */
#include "fenlow/answer.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

namespace Fenlow {

namespace {

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A name of the answer reader that is not one of its keywords.
bool is_plain_name(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return s != "loc" && s != "TRUE" && s != "FALSE" && s != "Invariant";
}

// A thread number the reader takes back unchanged.
bool is_thread_number(const std::string& s) {
  // The length test must stay ahead of std::stol, which throws on a value beyond long; all_digits
  // has already ruled out the empty string, so s[0] exists. "0" passes, "07" does not.
  return all_digits(s) && (s == "0" || s[0] != '0') && s.size() <= 10 && std::stol(s) <= kMaxNumber;
}

// One side of a constraint: positive terms and a non-negative constant.
struct Side {
  std::vector<std::pair<int, mpz_class>> terms;
  mpz_class constant;

  // A zero constant is not printed beside terms, so it adds no length: x + 3 counts 2, x alone
  // counts 1.
  size_t size() const { return terms.size() + (constant != 0 ? 1 : 0); }
};

std::string side_to_str(const Side& s, const std::vector<std::string>& names) {
  std::string out;
  for (const auto& [v, a] : s.terms) {
    if (!out.empty()) out += " + ";
    if (a != 1) out += a.get_str() + " * ";
    out += names[v];
  }
  if (s.constant != 0 || out.empty()) {
    if (!out.empty()) out += " + ";
    out += s.constant.get_str();
  }
  return out;
}

// Why the answer cannot hold C, or nothing when it can.
std::string unwritable(const Int_constraint& c, const std::vector<std::string>& names) {
  const mpz_class limit(kMaxNumber);
  bool too_large = abs(c.constant) > limit;
  for (const auto& [v, a] : c.terms) {
    // A bad name returns at once, so it is the reason given even when a number is too large as
    // well.
    if (!is_answer_name(names[v])) return "the variable `" + names[v] + "' cannot be read back";
    if (abs(a) > limit) too_large = true;
  }
  if (too_large) return "a number is larger than " + std::to_string(kMaxNumber);
  return "";
}

}  // namespace

bool is_answer_name(const std::string& name) {
  std::string s = name;
  if (!s.empty() && s.back() == '\'') s.pop_back();
  // The thread part is cut off before the owner is looked for, since "__" would otherwise match as
  // the owner's "_". For p_x__2' the steps give thread 2, owner p and name x; a_b_c fails because
  // b_c is not plain.
  size_t sep = s.find("__");
  std::string base = s.substr(0, sep);
  if (sep != std::string::npos) {
    std::string thread = s.substr(sep + 2);
    if (!is_thread_number(thread) && !is_plain_name(thread)) return false;
  }
  size_t owner = base.find('_');
  if (owner == std::string::npos) return is_plain_name(base);
  return is_plain_name(base.substr(0, owner)) && is_plain_name(base.substr(owner + 1));
}

std::string constraint_to_str(const Int_constraint& c, const std::vector<std::string>& names) {
  // The constraint reads pos - neg >= 0 (or = 0), that is pos >= neg.
  Side pos, neg;
  for (const auto& [v, a] : c.terms) {
    if (a > 0)
      pos.terms.emplace_back(v, a);
    else
      neg.terms.emplace_back(v, -a);
  }
  if (c.constant > 0) pos.constant = c.constant;
  if (c.constant < 0) neg.constant = -c.constant;
  // Variables on the left; else the shorter side; else the side of the first
  // variable, primed variables coming first (x' >= x, x >= y).
  auto first = [&](const Side& s) {
    // false sorts before true, so a primed variable wins over an unprimed one, then the lower
    // index. Names must be non-empty for back().
    std::pair<bool, int> best{true, std::numeric_limits<int>::max()};
    for (const auto& [v, a] : s.terms) best = std::min(best, {names[v].back() != '\'', v});
    return best;
  };
  bool swap;
  if (pos.terms.empty() || neg.terms.empty())
    swap = pos.terms.empty();
  else if (pos.size() != neg.size())
    swap = neg.size() < pos.size();
  else
    swap = first(neg) < first(pos);
  const Side& left = swap ? neg : pos;
  const Side& right = swap ? pos : neg;
  // Exchanging the sides mirrors the relation: -x + 5 >= 0 has pos = 5 and neg = x, so it prints
  // as x <= 5.
  const char* op = c.equality ? " == " : swap ? " <= " : " >= ";
  return side_to_str(left, names) + op + side_to_str(right, names);
}

Answer answer_of(const Projection& p, const std::vector<std::string>& names) {
  if (p.unsatisfiable) return {"(FALSE)", {}};
  Answer a;
  std::string body;
  for (const Int_constraint& c : p.constraints) {
    std::string text = constraint_to_str(c, names);
    std::string why = unwritable(c, names);
    if (!why.empty()) {
      a.warnings.push_back("the constraint `" + text + "' is left out of the answer: " + why);
      continue;
    }
    if (!body.empty()) body += " & ";
    body += text;
  }
  // Also reads (TRUE) when every constraint was left out.
  a.conjunction = "(" + (body.empty() ? std::string("TRUE") : body) + ")";
  return a;
}

Answer answer_request(Request request) {
  std::vector<bool> occurs(request.names.size(), false);
  for (const Constraint& c : request.constraints)
    for (const auto& [v, q] : c.expr.coeffs) occurs[v] = true;
  std::vector<std::string> notes;
  for (size_t v = 0; v < request.names.size(); ++v) {
    // Eliminating before the projection keeps what follows from the variable: x <= a_b_c and a_b_c
    // <= 3 still yield x <= 3, whereas answer_of would drop both rows.
    if (occurs[v] && !request.eliminated[v] && !is_answer_name(request.names[v])) {
      request.eliminated[v] = true;
      notes.push_back("the variable `" + request.names[v] +
                      "' cannot be read back from an answer; it is eliminated as well");
    }
  }
  Answer a = answer_of(project(request), request.names);
  a.warnings.insert(a.warnings.begin(), notes.begin(), notes.end());
  return a;
}

std::string output_to_str(const std::string& file, const Answer& answer) {
  return "Projection of " + file + "\nANSWER:\n" + answer.conjunction + "\n";
}

}  // namespace Fenlow

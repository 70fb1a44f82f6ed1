/*
 * Checks how request text becomes indexed variables and linear constraints, and how faulty text is
 * reported. A request is a vars line, an exists line and a formula, and each comparison in it ends
 * up as one expression compared with zero. constraint_text renders such a constraint as a string,
 * so the tables can state expectations as plain text. Faults arrive as Request_error, whose file,
 * line and message are checked separately and then as joined by what().
 */
#include "fenlow/request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenlow/test_label.hpp"

namespace {

using Fenlow::read_request;
using Fenlow::Request;
using Fenlow::Request_error;

// "Leq: -x + 2/3*y + 5": the relation, then every term in index order, then the constant.
std::string constraint_text(const Request& r, const Fenlow::Constraint& c) {
  // Indexed by the numeric value of the relation, so the order must follow the enumeration. A
  // relation added there needs an entry here, or the lookup runs past the end.
  static const char* const kRel[] = {"Eq", "Leq", "Less", "Neq"};
  std::string s = std::string(kRel[static_cast<int>(c.rel)]) + ":";
  for (const auto& [v, q] : c.expr.coeffs) {
    s += " ";
    // Coefficients 1 and -1 shrink to nothing and to a bare minus sign; others are written out, as
    // in 2/3*a.
    if (q == -1)
      s += "-";
    else if (q != 1)
      s += q.get_str() + "*";
    s += r.names[v];
  }
  // The constant is printed even when it is zero, and parts are joined by spaces without plus
  // signs: a - b = 0 gives "Eq: a -b 0".
  s += " " + c.expr.constant.get_str();
  return s;
}

// Lists a, b and c in advance, which fixes their index order, so terms print in that order
// whatever order the formula uses.
std::vector<std::string> constraints_of(const std::string& formula) {
  Request r = read_request("vars a, b, c\nexists\n\n" + formula + "\n", "req");
  std::vector<std::string> out;
  for (const auto& c : r.constraints) out.push_back(constraint_text(r, c));
  return out;
}

TEST(FenlowRequest, ListsNameVariablesAndTheirPrimedForms) {
  Request r = read_request("vars x, y\nexists z\n\nx + y >= z' & w = 1\n", "req");
  // A listed name takes two indices, plain then primed. w occurs only in the formula: it is
  // appended when met, without a primed copy, and is kept.
  EXPECT_EQ(r.names, (std::vector<std::string>{"x", "x'", "y", "y'", "z", "z'", "w"}));
  EXPECT_EQ(r.eliminated, (std::vector<bool>{false, false, false, false, true, true, false}));
  ASSERT_EQ(r.constraints.size(), 2u);
  // A >= is stored as <= by moving the left side over: x + y >= z' becomes z' - x - y <= 0.
  EXPECT_EQ(constraint_text(r, r.constraints[0]), "Leq: -x -y z' 0");
  EXPECT_EQ(constraint_text(r, r.constraints[1]), "Eq: w -1");
}

TEST(FenlowRequest, TheExistsLineDecides) {
  // A name in both lines is eliminated; a primed name listed alone covers only itself.
  Request r = read_request("vars a, b\nexists a, b'\n\na + b + b' >= 0\n", "req");
  EXPECT_EQ(r.names, (std::vector<std::string>{"a", "a'", "b", "b'"}));
  // The flags run parallel to names. a' goes together with a, while listing b' alone leaves b in
  // place.
  EXPECT_EQ(r.eliminated, (std::vector<bool>{true, true, false, true}));
}

// The formula may spread over several lines and need not end with a newline. x and y are not
// listed, so they bring no primed copies and there are two names, not four.
TEST(FenlowRequest, EmptyListsAndBlankLines) {
  Request r = read_request("\nvars\nexists \n\n\nx >= 0\n&\ny >= 0", "req");
  EXPECT_EQ(r.names, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(r.constraints.size(), 2u);
}

struct TermCase {
  const char* formula;
  std::vector<std::string> constraints;
};

void PrintTo(const TermCase& c, std::ostream* os) {
  print_label(c.formula, os);
}

class FenlowRequestTerms : public ::testing::TestWithParam<TermCase> {};

TEST_P(FenlowRequestTerms, ReadsAsLinearConstraints) {
  EXPECT_EQ(constraints_of(GetParam().formula), GetParam().constraints);
}

// A negation is absorbed into the relation: ~ a <= b is a > b, stored as -a + b < 0. Division
// groups to the left, so a / 2 / 2 is 1/4*a. A true literal leaves no constraint, while false
// becomes the impossible 1 = 0, printed "Eq: 1". Likewise 0 * a >= 1 is not dropped but kept as 1
// <= 0.
INSTANTIATE_TEST_SUITE_P(
    All, FenlowRequestTerms,
    ::testing::Values(
        TermCase{"a - b - c = 0", {"Eq: a -b -c 0"}}, TermCase{"a - (b - c) = 0", {"Eq: a -b c 0"}},
        TermCase{"- a * 2 + 3 >= 0", {"Leq: 2*a -3"}}, TermCase{"a - -3 >= 0", {"Leq: -a -3"}},
        TermCase{"2 / 3 * a <= 1", {"Leq: 2/3*a -1"}},
        TermCase{"a / 2 / 2 <= b", {"Leq: 1/4*a -b 0"}}, TermCase{"a * 3 = 2 * 3", {"Eq: 3*a -6"}},
        TermCase{"a + b - a = c", {"Eq: b -c 0"}}, TermCase{"0 * a >= 1", {"Leq: 1"}},
        TermCase{"a == b", {"Eq: a -b 0"}}, TermCase{"a != b", {"Neq: a -b 0"}},
        TermCase{"a < b", {"Less: a -b 0"}}, TermCase{"a > b", {"Less: -a b 0"}},
        TermCase{"~ a <= b", {"Less: -a b 0"}}, TermCase{"~ a < b", {"Leq: -a b 0"}},
        TermCase{"~ a = b", {"Neq: a -b 0"}}, TermCase{"~ ~ a = b", {"Eq: a -b 0"}},
        TermCase{"007 >= a", {"Leq: a -7"}}, TermCase{"a >= 1073741823", {"Leq: -a 1073741823"}},
        TermCase{"true", {}}, TermCase{"~ false", {}}, TermCase{"false", {"Eq: 1"}},
        TermCase{"~ true & a >= 0", {"Eq: 1", "Leq: -a 0"}},
        TermCase{"a >= 0 /\\ b >= 0 & true & c >= 0", {"Leq: -a 0", "Leq: -b 0", "Leq: -c 0"}}));

struct ErrorCase {
  const char* text;
  // Counted from 1 over the whole text, the vars and exists lines included.
  int line;
  const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  print_label(c.message, os);
}

class FenlowRequestErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FenlowRequestErrors, NameTheLineAndTheFault) {
  try {
    read_request(GetParam().text, "req.in");
    // Reached only when nothing was thrown; without it, a faulty request that reads without error
    // would pass the test.
    FAIL() << "read without error";
  } catch (const Request_error& e) {
    EXPECT_EQ(e.file(), "req.in");
    EXPECT_EQ(e.line(), GetParam().line);
    EXPECT_EQ(e.message(), GetParam().message);
    EXPECT_EQ(std::string(e.what()),
              "req.in:" + std::to_string(GetParam().line) + ": " + GetParam().message);
  }
}

#define HEAD "vars x, y\nexists t\n\n"

INSTANTIATE_TEST_SUITE_P(
    All, FenlowRequestErrors,
    ::testing::Values(
        ErrorCase{"", 1, "expected the `vars' line, found the end of the file"},
        ErrorCase{"exists t\n", 1, "expected the `vars' line, found `exists'"},
        ErrorCase{"vars x\n", 2, "expected the `exists' line, found the end of the file"},
        ErrorCase{"vars x y\nexists\n\nx >= 0\n", 1,
                  "expected `,' or the end of the line, found `y'"},
        ErrorCase{"vars x,\nexists\n\nx >= 0\n", 1,
                  "expected a variable name, found the end of the line"},
        ErrorCase{HEAD, 4, "expected a formula, found the end of the file"},
        ErrorCase{HEAD "x * y >= 0", 4, "non-linear term: a product of two variable terms"},
        ErrorCase{HEAD "x / y >= 0", 4, "non-linear term: a division by a variable term"},
        ErrorCase{HEAD "x / (y - y) >= 0", 4, "division by zero"},
        ErrorCase{HEAD "x >= 1073741824", 4,
                  "the number 1073741824 is too large (the largest is 1073741823)"},
        ErrorCase{HEAD "x >= 123456789012345678901234567890", 4,
                  "the number 12345678901234567890... is too large (the largest is 1073741823)"},
        ErrorCase{HEAD "x >= 0 \\/ y >= 0", 4,
                  "only a conjunction of linear constraints can be projected; `\\/' is not "
                  "allowed"},
        ErrorCase{HEAD "x >= 0 -> y >= 0", 4,
                  "only a conjunction of linear constraints can be projected; `->' is not "
                  "allowed"},
        ErrorCase{HEAD "x <-> y", 4,
                  "only a conjunction of linear constraints can be projected; `<->' is not "
                  "allowed"},
        ErrorCase{HEAD "x >= 0 & y", 4,
                  "expected a comparison (=, !=, <, <=, >, >=), found the end of the file"},
        ErrorCase{HEAD "x >= y >= 0", 4, "expected `&' or the end of the file, found `>='"},
        ErrorCase{HEAD "x >= true", 4, "expected a term, found `true'"},
        ErrorCase{HEAD "x >= (y", 4, "expected `)', found the end of the file"},
        ErrorCase{HEAD "x >= 0 ; y", 4, "unexpected character `;'"},
        ErrorCase{HEAD "x >= \x01", 4, "unexpected character byte 0x01"},
        ErrorCase{HEAD "x >= 0 &\n\ny >= 0 &\n", 7, "expected a term, found the end of the file"},
        ErrorCase{HEAD "x >= 0\n& y\n>= z *\nx", 6,
                  "non-linear term: a product of two variable terms"}));

// 100 nested parentheses must be read and 200 must be refused; the exact limit between them is
// left open.
TEST(FenlowRequest, DeepNestingIsAnErrorNotACrash) {
  std::string deep = HEAD + std::string(200, '(') + "x" + std::string(200, ')') + " >= 0";
  EXPECT_THROW(read_request(deep, "req"), Request_error);
  std::string ok = HEAD + std::string(100, '(') + "x" + std::string(100, ')') + " >= 0";
  EXPECT_EQ(read_request(ok, "req").constraints.size(), 1u);
}

// The 100000 minus signs are even in number and cancel, leaving 3. The 100001 negations are odd,
// so one remains and x >= 3 turns into x < 3. Neither chain may count against the nesting limit
// for parentheses.
TEST(FenlowRequest, LongChainsOfSignsAndNegations) {
  std::string minus;
  for (int i = 0; i < 100000; ++i) minus += "- ";
  std::string nots;
  for (int i = 0; i < 100001; ++i) nots += "~ ";
  Request r = read_request(HEAD + nots + "x >= " + minus + "3", "req");
  ASSERT_EQ(r.constraints.size(), 1u);
  EXPECT_EQ(constraint_text(r, r.constraints[0]), "Less: x -3");  // not (3 - x <= 0)
}

TEST(FenlowRequest, AFileThatCannotBeOpened) {
  try {
    Fenlow::read_request_file("/nonexistent/dir/req.in");
    FAIL() << "read without error";
  } catch (const Request_error& e) {
    EXPECT_EQ(e.line(), 0);
    // The last part is the system's own text for a missing path, so this expectation depends on
    // the platform's wording.
    EXPECT_EQ(std::string(e.what()),
              "/nonexistent/dir/req.in: cannot open the file: No such file or directory");
  }
}

}  // namespace

// The reader and the checker of the `yices` stand-in, called directly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "yices/ast.hpp"
#include "yices/checker.hpp"
#include "yices/sexpr.hpp"

namespace vorn::yices {
namespace {

using ::testing::HasSubstr;

TEST(Reader, SplitsNamesFromTypesAtDoubleColons) {
  // The first list splits into four items: define, pc', the double colon and the type. The quote
  // mark stays part of the name.
  auto es = read_sexprs("(define pc'::(-> thid loc))\n  (lambda (e::int  a::address) -5)");
  ASSERT_EQ(es.size(), 2u);
  const SExpr& d = es[0];
  ASSERT_EQ(d.items.size(), 4u);
  EXPECT_EQ(d.items[1].text, "pc'");
  EXPECT_EQ(d.items[2].kind, SExpr::Kind::Colons);
  EXPECT_EQ(sexpr_to_str(d), "(define pc'::(-> thid loc))");
  const SExpr& l = es[1];
  // Places count from 1, so the two blanks before the lambda put it at column 3.
  EXPECT_EQ(l.pos.line, 2);
  EXPECT_EQ(l.pos.col, 3);
  // Each of the two parameters gives three items, name, colons and type, which makes six.
  EXPECT_EQ(l.items[1].items.size(), 6u);
  EXPECT_EQ(l.items[2].kind, SExpr::Kind::Number);
  EXPECT_EQ(l.items[2].text, "-5");
}

TEST(Reader, NumbersAndSymbols) {
  // A minus sign starts a number only when digits follow: "-3" is a number, while "-" and "-x" are
  // symbols, and so is "3a". The 7 lies in the comment and gives no ninth item.
  auto es = read_sexprs("12 -3 1/2 0.5 - -x 3a x!1 ; comment 7\n");
  ASSERT_EQ(es.size(), 8u);
  const SExpr::Kind N = SExpr::Kind::Number, S = SExpr::Kind::Symbol;
  SExpr::Kind want[] = {N, N, N, N, S, S, S, S};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(es[i].kind, want[i]) << es[i].text;
}

TEST(Reader, ErrorsCarryTheirPlace) {
  try {
    // The inner list is closed and the outer one is not; the error points at the parenthesis left
    // open, at 1:1, not at the end of the text.
    read_sexprs("(a\n  (b c)");
    FAIL();
  } catch (const InputError& e) {
    EXPECT_EQ(e.pos().line, 1);
    EXPECT_EQ(e.pos().col, 1);
  }
  EXPECT_THROW(read_sexprs(std::string(kMaxDepth + 1, '(')), InputError);
  // Exactly kMaxDepth levels are still accepted. They are closed here so that depth is the only
  // thing under test.
  EXPECT_NO_THROW(read_sexprs(std::string(kMaxDepth, '(') + std::string(kMaxDepth, ')')));
}

Program check(const std::string& text) {
  return check_program(parse_commands(read_sexprs(text)));
}

// Gives "LINE:COL: message" for a refused text and an empty string for an accepted one, so one
// comparison covers both outcomes.
std::string error_of(const std::string& text) {
  try {
    check(text);
  } catch (const InputError& e) {
    return std::to_string(e.pos().line) + ":" + std::to_string(e.pos().col) + ": " + e.what();
  }
  return "";
}

TEST(Checker, TypesOfDefinitions) {
  // Commands keep the order of the text, so the indices below are set 0, loc 1, singleton 2, pc 3
  // and y 4. The bound (+ 1 2) is worked out during checking and arrives as 3.
  Program p = check(
      "(define-type set (-> int bool))\n(define-type loc (subrange 1 (+ 1 2)))\n"
      "(define singleton::(-> int set) (lambda (a::int) (lambda (b::int) (= a b))))\n"
      "(define pc::(-> int loc))\n(define y::real (+ 1 (/ 1 2)))\n");
  const Command& s = p.commands[2];
  ASSERT_NE(s.sym, nullptr);
  EXPECT_EQ(type_to_str(*s.sym->type), "(-> int set)");
  EXPECT_EQ(type_to_str(*s.sym->type->range), "set");
  const Type& pc = *p.commands[3].sym->type;
  EXPECT_EQ(pc.range->kind, Type::Kind::Subrange);
  EXPECT_EQ(pc.range->lo, 1);
  EXPECT_EQ(pc.range->hi, 3);
  EXPECT_EQ(p.commands[4].body->type->kind, Type::Kind::Real);
}

TEST(Checker, Faults) {
  EXPECT_THAT(error_of("(define-type t)\n(define-type t)"),
              HasSubstr("2:14: type `t' is already defined"));
  EXPECT_THAT(error_of("(define-type a (scalar x y x))"), HasSubstr("appears twice"));
  EXPECT_THAT(error_of("(define-type a (scalar x))\n(define x::int)"),
              HasSubstr("`x' is already defined (line 1)"));
  EXPECT_THAT(error_of("(define f::(-> int int) (lambda (b::bool) 1))"),
              HasSubstr("its value has type `(-> bool int)'"));
  EXPECT_THAT(error_of("(define f::(-> int int))\n(assert (= (update f (true) 1) f))"),
              HasSubstr("point of the update"));
  EXPECT_THAT(error_of("(assert (= (lambda (x::int) x) 1))"), HasSubstr("cannot compare"));
  EXPECT_THAT(error_of("(define x::int)\n(define x::int 1)"), HasSubstr("already defined"));
  // Repeating a declaration with the same type is allowed; the line above shows that a repetition
  // which adds a value is not.
  EXPECT_EQ(error_of("(define x::int)\n(define x::int)"), "");
}

}  // namespace
}  // namespace vorn::yices

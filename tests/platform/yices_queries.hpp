#pragma once

// Builders of the numeric query texts the Yices back end sends, written out
// here independently of the query writers so that the stand-in is tested on
// exactly these texts.

#include <string>
#include <vector>

namespace vorn::testing {

// The query with program positions: threads (the thread vocabulary), the
// integer global variables, the integer local variables (procedure prefix
// included, e.g. "main_y"), the count k of auxiliary constants, the number n
// of program positions, and the formula text.
struct LinesQuery {
  std::vector<std::string> threads;
  std::vector<std::string> globals;
  std::vector<std::string> locals;
  int k = 1;
  int n = 3;
  std::vector<std::string> set_globals;  // global variables of sort set
  std::string formula = " true ";
};

inline std::string lines_query_text(const LinesQuery& q) {
  std::string o;
  o += "(define-type thid)\n";
  o += "(define-type set (-> int bool))\n";
  o += "(define-type loc (subrange 1 " + std::to_string(q.n) + "))\n";
  for (const auto& t : q.threads) o += "(define " + t + "::thid)\n";
  for (const auto& g : q.globals) o += "(define " + g + "::int)\n";
  for (const auto& s : q.set_globals) o += "(define " + s + "::set)\n";
  for (const auto& l : q.locals) o += "(define " + l + "::(-> thid int))\n";
  std::vector<std::string> terms;
  for (const auto& g : q.globals) terms.push_back(" " + g);
  for (const auto& t : q.threads) {
    for (const auto& l : q.locals) terms.push_back(" (" + l + " " + t + ")");
  }
  for (int i = 1; i <= q.k; ++i) terms.push_back(" ai_" + std::to_string(i));
  o += "(define undefined_int::int)\n";
  o += "(define is_legal::(-> int bool)\n  (lambda (e::int) (/= e undefined_int)))\n";
  for (int i = 1; i <= q.k; ++i) o += "(define ai_" + std::to_string(i) + "::int)\n";
  o += "(define emp::set\n  (lambda (a::int) false))\n";
  o += "(define singleton::(-> int set)\n    (lambda (a::int)\n        (lambda (b::int)\n          "
       "  (= a b))))\n";
  o += "(define union::(-> set set set)\n    (lambda (s::set r::set)\n        (lambda (a::int)\n   "
       "         (or (s a) (r a)))))\n";
  o += "(define setdiff::(-> set set set)\n    (lambda (s::set r::set)\n        (lambda (a::int)\n "
       "           (and (s a) (not (r a))))))\n";
  o += "(define intersection::(-> set set set)\n   (lambda (s::set r::set)\n       (lambda "
       "(a::int)\n           (and (s a) (r a)))))\n";
  o += "(define subseteq::(-> set set bool)\n  (lambda (s1::set s2::set)\n    (and";
  for (const auto& x : terms) o += "\n         (if (s1 " + x + ") (s2 " + x + "))";
  o += ")))\n";
  o += "(define is_min::(-> int set bool)\n  (lambda (int_v::int set_v::set)\n    (and";
  for (const auto& x : terms) o += "\n         (if (set_v " + x + ") (<= int_v " + x + ") true)";
  o += ")))\n";
  o += "(define is_max::(-> int set bool)\n  (lambda (int_v::int set_v::set)\n    (and";
  for (const auto& x : terms) o += "\n         (if (set_v " + x + ") (>= int_v " + x + ") true)";
  o += ")))\n";
  o += "(define is_in::(-> int set bool)\n   (lambda (int_v::int set_v::set)\n       (set_v "
       "int_v)))\n";
  for (const char* which : {"min", "max"}) {
    std::string choice = "undefined_int";
    for (const auto& x : terms) {
      choice = "\n        (if (and (is_in " + x + " set_v) (is_" + which + " " + x + " set_v)) " +
               x + " " + choice + ")";
    }
    o += std::string("(define set") + which + "::(-> set int)\n   (lambda (set_v::set)\n" + choice +
         "))\n";
  }
  o += "(define pc::(-> thid loc))\n";
  o += "(define pc'::(-> thid loc))\n";
  for (const auto& g : q.globals) o += "(assert+ (is_legal  " + g + "))";
  for (const auto& l : q.locals) {
    for (const auto& t : q.threads) o += "(assert+ (is_legal  (" + l + " " + t + ")))\n";
  }
  o += "(assert+ " + q.formula + ")\n(check)\n";
  return o;
}

// The plain query over integer global variables.
inline std::string plain_query_text(const std::vector<std::string>& vars,
                                    const std::string& formula) {
  std::string o;
  for (const auto& v : vars) o += "(define " + v + "::int)\n";
  return o + "(assert+ " + formula + ")\n(check)\n";
}

// The widening query: does formula b imply literal l?
inline std::string widening_query_text(const std::vector<std::string>& vars, const std::string& b,
                                       const std::string& l) {
  std::string o;
  for (const auto& v : vars) o += "(define " + v + "::int)\n";
  return o + "\n(assert+ (not (=> " + b + " " + l + ")))\n(check)\n";
}

// The integer quotient the numeric writer writes for "x / y" (x and y are
// the texts of the terms, each with its leading blank), rounded toward
// zero: with a constant divisor (its decimal text in `constant`) or with
// any divisor.
inline std::string quotient_by_constant_text(const std::string& x, long long constant) {
  std::string m = std::to_string(constant < 0 ? -constant : constant);
  if (constant > 0)
    return " (let ((n! " + x + ")) (if (< n! 0) (- (div (- n!) " + m + ")) (div n! " + m + ")))";
  return " (let ((n! " + x + ")) (if (< n! 0) (div (- n!) " + m + ") (- (div n! " + m + "))))";
}

inline std::string quotient_text(const std::string& x, const std::string& y) {
  return " (let ((n! " + x + ") (d! " + y +
         ")) (let ((q! (div (if (< n! 0) (- n!) n!) (if (< d! 0) (- d!) d!))))"
         " (if (= (< n! 0) (< d! 0)) q! (- q!))))";
}

}  // namespace vorn::testing

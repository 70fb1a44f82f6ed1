/*
 * Translates integer formulas into Yices input text. Declaration functions return their text and
 * also enter the name and sort in one shared sort map, while Printer turns formulas, literals and
 * terms into expressions. A complete query empties the map, declares types and names, then asserts
 * the formula and ends with a check. Declarations and expressions come from separate functions, so
 * both must build a variable's name the same way. The map has to be fetched with get_sort_map
 * before the next complete query replaces its contents.
 */
#include "solvers/yices_num_query.hpp"

#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "smp/smp_num.hpp"
#include "support/module_state.hpp"
#include "support/strprintf.hpp"

namespace YicesNumQuery {

namespace E = Expression;
namespace N = NumExpression;
namespace GM = GenericModel;

namespace {

// The fixed texts further down spell out undefined_int, int, thid, set and bool themselves, so
// changing one of these constants means changing those texts as well.
constexpr const char* kPc = "pc";
constexpr const char* kPcPrimed = "pc'";
constexpr const char* kAuxPrefix = "ai_";
constexpr const char* kUndefinedInt = "undefined_int";
constexpr const char* kInt = "int";
constexpr const char* kThid = "thid";
constexpr const char* kSet = "set";
constexpr const char* kBool = "bool";
constexpr const char* kLoc = "loc";

// The sort map of the last query: this writer's state, back to start-up
// with the rest of the module state.
GM::sort_map& sm() {
  static GM::sort_map map = GM::new_sort_map();
  return map;
}

// The callback reaches the map through sm(), so it does not depend on whether the map exists yet
// when the registration is made.
const ModuleState::Registration registered{[] { GM::clear_sort_map(sm()); }};

const char* sort_text(N::int_sort s) {
  switch (s) {
    case N::int_sort::Int:
      return kInt;
    case N::int_sort::SetInt:
      return kSet;
    case N::int_sort::Thid:
      return kThid;
  }
  // Reached only for a value outside the listed sorts; the switch has no default, which lets a
  // compiler warn when a new sort is not handled.
  return kInt;
}

// A null procedure and an empty one both mean a global name. With procedure main the result is
// "main_", so x becomes main_x.
std::string proc_prefix(const N::int_variable& v) {
  if (v.proc && !v.proc->empty()) return *v.proc + "_";
  return "";
}

// Identifier with its procedure prefix and, when primed, "'".
std::string base_name(const N::int_variable& v) {
  // The thread parameter is left out on purpose: invocation passes it as an argument to the
  // function of this name.
  std::string s = proc_prefix(v) + v.id;
  if (v.primed) s += "'";
  return s;
}

// The undefined_int and ai_ constants are declared through here too, so they appear in the sort
// map beside the variables of the formula.
std::string int_const_decl(const std::string& name) {
  GM::sm_decl_const(sm(), name, kInt);
  return strprintf("(define %s::%s)\n", name.c_str(), kInt);
}

std::string int_thread_fun_decl(const std::string& name) {
  GM::sm_decl_fun(sm(), name, {kThid}, {kInt});
  return strprintf("(define %s::(-> %s %s))\n", name.c_str(), kThid, kInt);
}

// The expression printers, all appending to one buffer. Formulas can be as
// deep as they are long (a sum of a million terms is a chain of a million
// nodes), so the printer keeps the pieces still to be written on a stack of
// its own instead of recursing: each node writes its leading text and
// schedules its parts and closing texts, and the time is linear in the
// length of the text.
class Printer {
 public:
  // The buffer is held by reference and only appended to, so it must outlive the printer and may
  // already contain text.
  explicit Printer(std::string& out) : out_(out) {}

  void formula(const N::int_formula& f) { print(&f); }
  void literal(const N::int_literal& l) { print(&l); }

 private:
  // A fixed text, a computed text, or a node to print (a thread identifier
  // prints its thread text).
  using Piece = std::variant<const char*, std::string, const N::int_formula*, const N::int_literal*,
                             const N::int_atom*, const N::int_integer*, const N::int_set*,
                             const N::int_term*, const N::funterm*, const E::tid*>;

  template <class T>
  void print(const T* root) {
    todo_.push_back(root);
    while (!todo_.empty()) {
      // The piece is moved out and popped before it is visited, because write pushes onto the same
      // vector; a reference to its last element could be left dangling when the vector grows.
      Piece p = std::move(todo_.back());
      todo_.pop_back();
      std::visit(overloaded{
                     [&](const char* text) { out_ += text; },
                     [&](const std::string& text) { out_ += text; },
                     [&](const auto* node) { write(*node); },
                 },
                 p);
    }
  }

  static Piece piece(const char* text) { return text; }
  static Piece piece(std::string text) { return text; }
  template <class T>
  static Piece piece(const Box<T>& b) {
    // Only the address of the node is scheduled, so the printed formula must stay alive and
    // unchanged until print returns.
    return &*b;
  }

  // Writes the parts in their order, after what is already scheduled first.
  template <class... Parts>
  void then(const Parts&... parts) {
    // The stack is last in, first out, so the parts are pushed in reverse. For "(not ", a, ")" the
    // closing text goes in first and "(not " last; whatever a schedules in turn lands above ")"
    // and is written before it.
    Piece pieces[] = {piece(parts)...};
    for (std::size_t i = sizeof...(parts); i-- > 0;) todo_.push_back(std::move(pieces[i]));
  }

  // Operands follow each other without a separator, which works because formula, integer and set
  // texts all begin with a blank or an opening parenthesis. A new case must keep to that, or two
  // neighbouring words would run together.
  void write(const N::int_formula& f) {
    std::visit(overloaded{
                   [&](const N::True&) { out_ += " true "; },
                   [&](const N::False&) { out_ += " false "; },
                   [&](const N::Literal& x) { then(x.l); },
                   [&](const N::And& x) { then(" (and ", x.x, x.y, ")"); },
                   [&](const N::Or& x) { then(" (or ", x.x, x.y, ")"); },
                   [&](const N::Not& x) { then(" (not ", x.f, ")"); },
                   [&](const N::Implies& x) { then(" (=> ", x.x, x.y, ")"); },
                   [&](const N::Iff& x) { then(" (= ", x.x, x.y, ")"); },
               },
               f.v);
  }

  void write(const N::int_literal& l) {
    std::visit(overloaded{
                   [&](const N::Atom& x) { then(x.a); },
                   [&](const N::NegAtom& x) { then("(not ", x.a, ")"); },
               },
               l.v);
  }

  // Sets are functions from int to bool, so membership is written as applying the set to the
  // value. Function terms and the thread texts in tids have no leading blank, which is why their
  // comparisons put one between the operands.
  void write(const N::int_atom& a) {
    std::visit(
        overloaded{
            [&](const N::Less& x) { then(" (< ", x.x, x.y, ")"); },
            [&](const N::Greater& x) { then(" (> ", x.x, x.y, ")"); },
            [&](const N::LessEq& x) { then(" (<= ", x.x, x.y, ")"); },
            [&](const N::GreaterEq& x) { then(" (>= ", x.x, x.y, ")"); },
            [&](const N::LessTid&) { out_ += " (tid order support for yices not added yet )"; },
            [&](const N::InInt& x) { then(" (", x.s, " ", x.i, ")"); },
            [&](const N::SubsetEqInt& x) { then(" (subseteq ", x.x, " ", x.y, ")"); },
            [&](const N::Eq& x) { then(" (= ", x.x, x.y, ")"); },
            [&](const N::InEq& x) { then(" (/= ", x.x, x.y, ")"); },
            [&](const N::TidEq& x) { tids(" (= ", *x.x, *x.y); },
            [&](const N::TidInEq& x) { tids(" (/= ", *x.x, *x.y); },
            [&](const N::FunEq& x) { then(" (= ", x.x, " ", x.y, ")"); },
            [&](const N::FunInEq& x) { then(" (/= ", x.x, " ", x.y, ")"); },
            [&](const N::PC& x) {
              const std::string th = x.th ? thread_text(*x.th) : "";
              out_ += " ";
              // For thread i at position 4 this gives (= (pc i) 4), or (= (pc' i) 4) when primed.
              out_ += strprintf("(= (%s %s) %i)", x.primed ? kPcPrimed : kPc, th.c_str(), x.pos);
              out_ += " ";
            },
            [&](const N::PCUpdate& x) {
              out_ += " ";
              // Equates whole functions: for thread i and position 4 it is (= pc' (update pc (i)
              // 4)), which also fixes that every other thread keeps its position.
              out_ += strprintf("(= %s (update %s (%s) %i))", kPcPrimed, kPc,
                                thread_text(*x.th).c_str(), x.pos);
              out_ += " ";
            },
            [&](const N::PCRange& x) {
              const std::string th = x.th ? thread_text(*x.th) : "";
              const char* pc = x.primed ? kPcPrimed : kPc;
              out_ += " ";
              // Both bounds are inclusive: lo 2 and hi 5 for thread i give (and (<= 2 (pc i)) (<=
              // (pc i) 5)).
              out_ += strprintf("(and (<= %i (%s %s)) (<= (%s %s) %i))", x.lo, pc, th.c_str(), pc,
                                th.c_str(), x.hi);
              out_ += " ";
            },
        },
        a.v);
  }

  void write(const N::int_integer& i) {
    std::visit(
        overloaded{
            [&](const N::IntVal& x) { out_ += strprintf(" %i", x.n); },
            [&](const N::VarInt& x) { out_ += invocation(*x.v); },
            [&](const N::IntNeg& x) {
              // Only a negated constant is translated; any other operand raises
              // NotSupportedInYices with the operand's text.
              const auto* c = std::get_if<N::IntVal>(&x.i->v);
              if (!c) throw NotSupportedInYices(N::int_integer_to_string(*x.i));
              // The negation of a negative constant is its absolute value.
              const long long n = -static_cast<long long>(c->n);
              out_ += strprintf(" %lld", n);
            },
            [&](const N::IntAdd& x) { then(" (+ ", x.x, x.y, ")"); },
            [&](const N::IntSub& x) { then(" (- ", x.x, x.y, ")"); },
            [&](const N::IntMul& x) { then(" (* ", x.x, x.y, ")"); },
            [&](const N::IntDiv& x) { quotient(x); },
            [&](const N::IntArrayRd&) { throw NotSupportedInYices(N::int_integer_to_string(i)); },
            [&](const N::IntSetMin& x) { then(" (setmin ", x.s, ")"); },
            [&](const N::IntSetMax& x) { then(" (setmax ", x.s, ")"); },
        },
        i.v);
  }

  // The quotient of integers rounded toward zero (7 / 2 = 3, -7 / 2 = -3),
  // as in C. The solver's "/" divides exactly; its "div" rounds so that
  // the remainder is not negative, which is rounding toward zero only for a
  // dividend that is not negative and a positive divisor. So the text
  // divides the magnitudes and gives the quotient its sign.
  // Dividend and divisor are named by a let so that each is written once.
  // The names hold a "!", which no variable name holds. A division by zero
  // has some value that nothing in the query fixes.
  void quotient(const N::IntDiv& x) {
    // A known nonzero divisor gets a shorter text with its magnitude as a literal. For -7 / 2 the
    // test n! < 0 holds and the result is -(7 div 2) = -3; for -7 / -2 the negative-divisor branch
    // gives 7 div 2 = 3. A constant zero falls through to the general text.
    const std::optional<long long> c = constant_of(*x.y);
    if (c && *c != 0) {
      const std::string m = std::to_string(*c < 0 ? -*c : *c);
      if (*c > 0) {
        then(" (let ((n! ", x.x, ")) (if (< n! 0) (- (div (- n!) " + m + ")) (div n! " + m + ")))");
      } else {
        then(" (let ((n! ", x.x, ")) (if (< n! 0) (div (- n!) " + m + ") (- (div n! " + m + "))))");
      }
      return;
    }
    // q! has an inner let of its own because it uses n! and d!. For -7 / 2 it is 7 div 2 = 3; the
    // signs differ, so the result is -3. For -7 / -2 the signs agree and it stays 3.
    then(" (let ((n! ", x.x, ") (d! ", x.y,
         ")) (let ((q! (div (if (< n! 0) (- n!) n!) (if (< d! 0) (- d!) d!))))"
         " (if (= (< n! 0) (< d! 0)) q! (- q!))))");
  }

  // The value of a constant or of the negation of one.
  static std::optional<long long> constant_of(const N::int_integer& i) {
    // Looks through one negation at most: 2 and the negation of 2 are recognised, a sum of
    // constants is not. Going through long long keeps the later negation in quotient within range.
    if (const auto* c = std::get_if<N::IntVal>(&i.v)) return c->n;
    if (const auto* n = std::get_if<N::IntNeg>(&i.v)) {
      if (const auto* c = std::get_if<N::IntVal>(&n->i->v)) return -static_cast<long long>(c->n);
    }
    return std::nullopt;
  }

  // The set operators named here are defined in the preamble of int_formula_with_lines_to_str, so
  // their spelling and argument order must match there.
  void write(const N::int_set& s) {
    std::visit(overloaded{
                   [&](const N::EmptySetInt&) { out_ += " emp"; },
                   [&](const N::VarSetInt& x) { out_ += invocation(*x.v); },
                   [&](const N::SinglInt& x) { then("(singleton ", x.i, ")"); },
                   [&](const N::UnionInt& x) { then("(union ", x.x, " ", x.y, ")"); },
                   [&](const N::IntrInt& x) { then("(intersection ", x.x, " ", x.y, ")"); },
                   [&](const N::SetDiffInt& x) { then("(setdiff ", x.x, " ", x.y, ")"); },
               },
               s.v);
  }

  void write(const N::int_term& t) {
    std::visit(overloaded{
                   [&](const N::IntT& x) { then(x.i); },
                   [&](const N::SetIntT& x) { then(x.s); },
               },
               t.v);
  }

  void write(const N::funterm& f) {
    std::visit(overloaded{
                   [&](const N::VarArray& x) {
                     // Without a parameter the bare name stands for the whole function. With one,
                     // the parameter is cleared before naming and passed as an argument, giving
                     // (main_x i); otherwise it would end up in the name as main_x_i.
                     const N::int_variable& v = *x.v;
                     if (!v.th) {
                       out_ += declared_name(v);
                       return;
                     }
                     out_ += "(";
                     out_ += declared_name(N::var_clear_param_info(v));
                     out_ += " ";
                     out_ += thread_text(*v.th);
                     out_ += ")";
                   },
                   [&](const N::ArrayUp& x) { then("(update ", x.f, " (", x.t, ") ", x.e, ")"); },
               },
               f.v);
  }

  void write(const E::tid& t) { out_ += thread_text(t); }

  // Writes at once instead of scheduling, which is correct because nothing scheduled has to come
  // before it. The head already contains the opening parenthesis that the last line closes.
  void tids(const char* head, const E::tid& a, const E::tid& b) {
    out_ += head;
    out_ += thread_text(a);
    out_ += " ";
    out_ += thread_text(b);
    out_ += ")";
  }

  std::string& out_;
  // The next piece to write is at the back. The stack is empty again whenever print returns
  // normally.
  std::vector<Piece> todo_;
};

// int_varlist_to_str into a buffer.
void write_varlist(std::string& out, const std::vector<N::int_variable>& vs) {
  // The sets remove duplicates: main's x at thread i and at thread j become one variable once the
  // parameter is cleared, so main_x is declared once while i and j are each declared as threads.
  E::ThreadSet threads;
  N::IntVarSet vars;
  for (const auto& v : vs) {
    if (v.th) threads.insert(*v.th);
    vars.insert(N::var_clear_param_info(v));
  }
  if (!threads.empty()) {
    out += "(define-type thid)\n";
    for (const auto& t : threads) out += thid_variable_to_str(t);
  }
  for (const auto& v : vars) out += int_var_to_str(v);
}

void write_formula(std::string& out, const N::int_formula& f) {
  Printer(out).formula(f);
}

bool is_int(const N::int_variable& v) {
  return v.sort == N::int_sort::Int;
}

// The nested choice of setmin or setmax: the last value term is the
// outermost test.
std::string nested_choice(const std::vector<std::string>& terms, const char* test) {
  // Each pass opens one "if" and leaves it open, so as many parentheses as there are terms close
  // the whole. For terms a and b, b is tested first, then a, then undefined_int is the answer;
  // with no terms only undefined_int remains. Two terms that both pass the test are equal in
  // value, so the order of tests does not affect the result.
  std::string choice;
  for (auto x = terms.rbegin(); x != terms.rend(); ++x) {
    const char* c = x->c_str();
    choice += strprintf("\n        (if (and (is_in %s set_v) (%s %s set_v)) %s ", c, test, c, c);
  }
  choice += kUndefinedInt;
  choice.append(terms.size(), ')');
  return choice;
}

}  // namespace

// ---- Names --------------------------------------------------------------------

std::string thread_text(const E::tid& t) {
  // A thread variable is renamed through declared_name, which calls back here for a parameter of
  // its own, so procedure prefix and prime are treated as for integer variables. Thread
  // expressions other than a variable or NoThid raise NotSupportedInYices.
  return std::visit(
      overloaded{
          [](const E::NoThid&) -> std::string { return "NoThid"; },
          [](const E::VarTh& x) -> std::string {
            return declared_name(N::variable_to_int_variable(*x.v));
          },
          [&](const auto&) -> std::string { throw NotSupportedInYices(E::tid_to_str(t)); },
      },
      t.v);
}

std::string declared_name(const N::int_variable& v) {
  // The parameter becomes part of the name here, whereas invocation turns it into an argument; the
  // two agree only for a variable without a parameter.
  std::string s = proc_prefix(v) + v.id;
  if (v.th) s += "_" + thread_text(*v.th);
  if (v.primed) s += "'";
  return s;
}

std::string invocation(const N::int_variable& v) {
  if (!v.th) return " " + base_name(v);
  return " (" + base_name(v) + " " + thread_text(*v.th) + ")";
}

// ---- Declarations ----------------------------------------------------------------

std::string int_var_to_str(const N::int_variable& v) {
  // The procedure alone decides between function and constant, so it does not matter that
  // write_varlist has already cleared the parameter. The variable's sort is not looked at.
  if (v.proc && !v.proc->empty()) return int_thread_fun_decl(*v.proc + "_" + v.id);
  return int_const_decl(v.id);
}

std::string var_to_str(const N::int_variable& v) {
  const std::string name = declared_name(v);
  GM::sm_decl_const(sm(), name, sort_text(v.sort));
  return strprintf("(define %s::%s)\n", name.c_str(), sort_text(v.sort));
}

std::string local_var_to_str(const N::int_variable& v) {
  // Pass the variable without its parameter if the name is to match what invocation applies:
  // main's x is then declared as main_x, but with parameter i it would be main_x_i.
  const std::string name = declared_name(v);
  GM::sm_decl_fun(sm(), name, {kThid}, {sort_text(v.sort)});
  return strprintf("(define %s::(-> %s %s))\n", name.c_str(), kThid, sort_text(v.sort));
}

std::string thid_variable_to_str(const E::tid& t) {
  const std::string name = thread_text(t);
  GM::sm_decl_const(sm(), name, kThid);
  return strprintf("(define %s::%s)\n", name.c_str(), kThid);
}

// ---- The numeric translator --------------------------------------------------------

std::string int_varlist_to_str(const std::vector<N::int_variable>& vs) {
  // Does not empty the sort map, so its declarations are added to those already recorded.
  std::string out;
  write_varlist(out, vs);
  return out;
}

std::string yices_string_of_formula(const N::int_formula& f) {
  std::string out;
  write_formula(out, f);
  return out;
}

std::string yices_string_of_literal(const N::int_literal& l) {
  std::string out;
  Printer(out).literal(l);
  return out;
}

std::string int_formula_to_str(const N::int_formula& f) {
  // Emptied before any declaration is written, as each of them records itself. If the formula then
  // proves untranslatable, the exception discards the text but the map keeps the names declared so
  // far.
  GM::clear_sort_map(sm());
  std::string out;
  out.reserve(1024);
  write_varlist(out, N::all_vars(f));
  out += "(assert+ ";
  write_formula(out, f);
  out += ")\n(check)\n";
  return out;
}

std::string int_formula_with_lines_to_str(const N::int_formula& f, int lines) {
  GM::clear_sort_map(sm());
  std::string out;
  out.reserve(1024);

  const E::ThreadSet voc = N::voc_from_int_formula(f);
  // The number of auxiliary constants ai_1 to ai_k, which join the variables as value terms; at
  // zero none are declared.
  const int k = SmpNum::cut_off(f);
  const std::vector<N::int_variable> globals = N::all_global_vars(f);
  // Taken without parameters so that each local is declared once, as a function of the thread, and
  // applied to the individual threads below.
  const std::vector<N::int_variable> locals = N::all_local_vars_without_param(f);

  // Types.
  out += "(define-type thid)\n";
  // A set is its membership test, a function from int to bool.
  out += strprintf("(define-type %s (-> %s %s))\n", kSet, kInt, kBool);
  // With 5 lines the positions are 1 to 5, and this type is the range of both pc and pc'.
  out += strprintf("(define-type %s (subrange 1 %i))\n", kLoc, lines);

  // Threads and variables.
  for (const auto& t : voc) out += thid_variable_to_str(t);
  for (const auto& v : globals) out += var_to_str(v);
  for (const auto& v : locals) out += local_var_to_str(v);

  // The value terms: integer globals, integer locals at every thread
  // (threads outside), the auxiliary constants.
  std::vector<std::string> terms;
  // The definitions of subseteq, is_min and is_max check only the values collected here, not all
  // integers. For a global g, a local main_x, threads i and j and k = 1, the terms are g, (main_x
  // i), (main_x j) and ai_1.
  for (const auto& v : globals)
    if (is_int(v)) terms.push_back(invocation(v));
  for (const auto& t : voc)
    for (const auto& v : locals)
      if (is_int(v)) terms.push_back(invocation(N::param_var(v, t)));
  for (int i = 1; i <= k; ++i) terms.push_back(strprintf(" %s%i", kAuxPrefix, i));

  // The preamble.
  out += int_const_decl(kUndefinedInt);
  out += "(define is_legal::(-> int bool)\n  (lambda (e::int) (/= e undefined_int)))\n";
  for (int i = 1; i <= k; ++i) out += int_const_decl(strprintf("%s%i", kAuxPrefix, i));
  out += "(define emp::set\n  (lambda (a::int) false))\n";
  out +=
      "(define singleton::(-> int set)\n    (lambda (a::int)\n        (lambda (b::int)\n"
      "            (= a b))))\n";
  out +=
      "(define union::(-> set set set)\n    (lambda (s::set r::set)\n        (lambda (a::int)\n"
      "            (or (s a) (r a)))))\n";
  out +=
      "(define setdiff::(-> set set set)\n    (lambda (s::set r::set)\n        (lambda (a::int)\n"
      "            (and (s a) (not (r a))))))\n";
  out +=
      "(define intersection::(-> set set set)\n   (lambda (s::set r::set)\n       (lambda "
      "(a::int)\n           (and (s a) (r a)))))\n";
  // Inclusion is tested term by term: a listed value that is in s1 must also be in s2.
  out += "(define subseteq::(-> set set bool)\n  (lambda (s1::set s2::set)\n    (and";
  for (const auto& x : terms) out += "\n         (if (s1 " + x + ") (s2 " + x + "))";
  out += ")))\n";
  // Says only that int_v is at most every listed value in the set, not that it belongs to the set;
  // nested_choice adds is_in for that.
  out += "(define is_min::(-> int set bool)\n  (lambda (int_v::int set_v::set)\n    (and";
  for (const auto& x : terms)
    out += strprintf("\n         (if (set_v %s) (<= int_v %s) true)", x.c_str(), x.c_str());
  out += ")))\n";
  out += "(define is_max::(-> int set bool)\n  (lambda (int_v::int set_v::set)\n    (and";
  for (const auto& x : terms)
    out += strprintf("\n         (if (set_v %s) (>= int_v %s) true)", x.c_str(), x.c_str());
  out += ")))\n";
  out +=
      "(define is_in::(-> int set bool)\n   (lambda (int_v::int set_v::set)\n       (set_v "
      "int_v)))\n";
  // Comes after is_in and is_min because its body uses both. A set that holds none of the listed
  // values yields undefined_int.
  out += "(define setmin::(-> set int)\n   (lambda (set_v::set)\n";
  out += nested_choice(terms, "is_min");
  out += "))\n";
  out += "(define setmax::(-> set int)\n   (lambda (set_v::set)\n";
  out += nested_choice(terms, "is_max");
  out += "))\n";
  // Both position functions are declared and recorded for every query, whether or not the formula
  // mentions them.
  for (const char* pc : {kPc, kPcPrimed}) {
    GM::sm_decl_fun(sm(), pc, {kThid}, {kLoc});
    out += strprintf("(define %s::(-> %s %s))\n", pc, kThid, kLoc);
  }

  // Legal values: globals on one line, locals (locals outside) one a line.
  for (const auto& v : globals)
    if (is_int(v)) out += "(assert+ (is_legal " + invocation(v) + "))";
  for (const auto& v : locals)
    for (const auto& t : voc)
      if (is_int(v)) out += "(assert+ (is_legal " + invocation(N::param_var(v, t)) + "))\n";

  out += "(assert+ ";
  write_formula(out, f);
  out += ")\n(check)\n";
  return out;
}

std::string standard_widening(const std::vector<N::int_variable>& vs, const N::int_formula& b,
                              const N::int_literal& l) {
  // Asserts the negated implication, so a satisfying assignment is a case where b holds and l does
  // not. Declarations come from vs alone, which must therefore cover the variables of both b and
  // l. The sort map is not emptied first.
  std::string out;
  write_varlist(out, vs);
  out += "\n(assert+ (not (=> ";
  write_formula(out, b);
  out += " ";
  Printer(out).literal(l);
  out += ")))\n(check)\n";
  return out;
}

// ---- The rest of the interface -----------------------------------------------------

GM::sort_map get_sort_map() {
  // Hands out a copy, so a later query that empties the map leaves the caller's untouched.
  return GM::copy_sort_map(sm());
}

std::string tid_decl_to_str(const std::vector<E::tid>& ts) {
  // Lists the threads as the values of an enumerated type: i and j give (define-type thid (scalar
  // i j)). Variables appear by bare identifier, without procedure prefix, and nothing is recorded
  // in the sort map.
  std::string names;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    if (i > 0) names += " ";
    names += std::visit(
        overloaded{
            [](const E::NoThid&) -> std::string { return "NoThread"; },
            [](const E::VarTh& x) -> std::string { return x.v->id; },
            [](const auto&) -> std::string { throw Not_implemented("sort type in tid_decl"); },
        },
        ts[i].v);
  }
  return strprintf("(define-type thid (scalar %s))\n", names.c_str());
}

std::string int_locVarlist_to_str(const N::IntVarSet& vs) {
  std::string out;
  for (const auto& v : vs) out += local_var_to_str(v);
  return out;
}

}  // namespace YicesNumQuery

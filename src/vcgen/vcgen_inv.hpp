#pragma once

// Verification conditions that a formula is an invariant of a program:
// initiation (the initial condition implies it) and consecution (every step
// of every thread keeps it), as implications. The thread variables of an
// invariant stand for arbitrary threads; a fresh thread stands for every
// thread the invariant does not name. Invariants and supporting invariants
// can also be named by tags declared in the module's tag table.
//
// Every generator does its work on the large job stack
// (JobRun::with_large_stack), so formulas as deep as the formula reader
// takes are handled whatever the caller's stack.

#include "formula/expression.hpp"
#include "program/system.hpp"
#include "program/tag.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace Vcgen {

// Whether t is a variable the program stores, not a thread a formula ranges
// over: a local of a procedure (it carries its procedure or its thread) or,
// when a system is given, one of its globals of sort tid. Without a system
// a global cannot be told from a thread variable.
bool is_program_tid(const Expression::tid& t, const System::system* s);

// The thread identifiers of f in set order, and those of them that are
// thread variables, leaving out the program's own tid variables (see
// is_program_tid).
std::vector<Expression::tid> voc_of(const Expression::formula& f,
                                    const System::system* s = nullptr);
std::vector<Expression::tid> thread_vars(const Expression::formula& f,
                                         const System::system* s = nullptr);

// Each formula's vocabulary (voc_of) renamed to fresh thread variables
// avoiding `avoid` and each other: the conjunction of the renamed formulas
// (the last one's first) and every fresh variable used (the later formulas'
// first).
std::pair<Expression::formula, std::vector<Expression::tid>> freshen(
    const std::vector<Expression::formula>& fs, const std::vector<Expression::tid>& avoid,
    const System::system* s = nullptr);
// S and S under every substitution of some of its thread variables
// (thread_vars) by members of T.
Expression::formula instances(const Expression::formula& S, const std::vector<Expression::tid>& T,
                              const System::system* s = nullptr);

// The invariant instantiated over the numbered threads of a closed system.
std::vector<Expression::formula> binv(bool no_frame, bool count_abs, const System::system& s,
                                      const Expression::formula& inv,
                                      const std::vector<int>& positions);
// A parametrized invariant, for the threads it names and one fresh thread.
std::vector<Expression::formula> pinv(bool no_frame, bool count_abs, const System::system& s,
                                      const Expression::formula& inv,
                                      const std::vector<int>& positions);
// As pinv, the steps assuming every instance of the invariant and of the
// supporting formulas over the threads involved. Prints the combined
// supporting formula.
std::vector<Expression::formula> spinv(bool no_frame, bool count_abs, const System::system& s,
                                       const std::vector<Expression::formula>& supports,
                                       const Expression::formula& inv,
                                       const std::vector<int>& positions);
std::vector<Expression::formula> pinv_plus(bool no_frame, bool count_abs, const System::system& s,
                                           const Expression::formula& inv,
                                           const std::vector<int>& positions);

// A -> C strengthened with every instance of the supporting formulas (and
// of A -> C itself when include_self is set) over its thread variables.
Expression::formula support(const std::vector<Expression::formula>& supports,
                            const Expression::formula& A, const Expression::formula& C,
                            bool include_self);

// Tags. Declaring no tag does nothing; declaring a tag twice raises
// Tag::Duplicated_tag and keeps the first binding.
void decl_tag(const std::optional<Tag::tag>& t, const Expression::formula& f);
std::optional<Expression::formula> read_tag(const Tag::tag& t);
int tags_num();

// The generators with tags in place of formulas; an undeclared tag raises
// Tag::Undefined_tag before anything is generated.
std::vector<Expression::formula> tag_binv(bool no_frame, bool count_abs, const System::system& s,
                                          const Tag::tag& inv, const std::vector<int>& positions);
std::vector<Expression::formula> tag_pinv(bool no_frame, bool count_abs, const System::system& s,
                                          const Tag::tag& inv, const std::vector<int>& positions);
std::vector<Expression::formula> tag_pinv_plus(bool no_frame, bool count_abs,
                                               const System::system& s, const Tag::tag& inv,
                                               const std::vector<int>& positions);
std::vector<Expression::formula> tag_spinv(bool no_frame, bool count_abs, const System::system& s,
                                           const std::vector<Tag::tag>& supports,
                                           const Tag::tag& inv, const std::vector<int>& positions);
Expression::formula tag_support(const std::vector<Tag::tag>& supports, const Expression::formula& A,
                                const Expression::formula& C, bool include_self);

}  // namespace Vcgen

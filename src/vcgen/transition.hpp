#pragma once

// Transition relations and initial conditions of a loaded program. For one
// thread and one program position the relation of the statement stored
// there is a list of formulas, one per way (branch) the statement can run;
// the initial condition puts every thread at the first position of "main"
// with the initial values of the variables and the program's assumption.
// The counting abstraction adds one integer counter per position, "N"
// followed by the position, holding how many threads stand there.

#include "formula/expression.hpp"
#include "program/bridge.hpp"
#include "program/system.hpp"
#include "support/vorn_error.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace Vcgen {

VORN_EXCEPTION(Invalid_argument, "Vcgen.Invalid_argument");

// A closed system of n threads in which the numbered thread t moves: locals
// are variables with a thread parameter, the next position and the other
// threads' positions are entries of the integer array "pc".
struct ClosedMode {
  Expression::tid t;
  int n = 0;
  VORN_ORDERED(ClosedMode);
};
// Any number of threads, t moving: locals are thread-indexed arrays and the
// program counter changes through the pc-update atom. The other threads are
// carried along for the callers; no relation builder reads them.
struct OpenArrayMode {
  Expression::tid t;
  std::vector<Expression::tid> others;
  VORN_ORDERED(OpenArrayMode);
};
struct rhoMode {
  std::variant<ClosedMode, OpenArrayMode> v;
  VORN_ORDERED(rhoMode);
};

// What the program-counter builders need of a mode.
struct SysClosed {
  VORN_ORDERED(SysClosed);
};
struct SysOpenArray {
  Expression::tid t;
  std::vector<Expression::tid> others;
  VORN_ORDERED(SysOpenArray);
};
struct sysMode {
  std::variant<SysClosed, SysOpenArray> v;
  VORN_ORDERED(sysMode);
};

sysMode rhoMode_to_sysMode(const rhoMode& m);
const Expression::tid& mode_thread(const rhoMode& m);

rhoMode new_open_thid_array_mode(const Expression::tid& t,
                                 const std::vector<Expression::tid>& others);
rhoMode new_open_array_mode(const std::string& name, const std::vector<std::string>& others);
// The numbered thread i of the system's threads; outside 1..n prints its box
// and raises Invalid_argument.
rhoMode new_closed_mode(const System::system& s, int i);

// The program-counter array "pc" (unprimed or primed).
Expression::arrays pc_array(bool primed);

// pc(t) = p.
Expression::formula build_curr_pc(const Expression::tid& t, int p);
// The next position of t is one of the targets (not empty); with several,
// the disjunction nests with each later target's equation on the left.
Expression::formula build_next_pc(const sysMode& m, const Expression::tid& t,
                                  const std::vector<int>& targets);
// The other threads keep their positions (closed systems only).
std::vector<Expression::formula> build_pres_pc(const sysMode& m,
                                               const std::vector<Expression::tid>& others);
// [current; next; other threads' positions...].
std::vector<Expression::formula> build_pc(const rhoMode& m, int p, const std::vector<int>& targets);
// build_pc, with the two counter formulas in front under the counting
// abstraction.
std::vector<Expression::formula> make_pos_change(const rhoMode& m, bool count_abs, int p,
                                                 const std::vector<int>& targets);

// The frame: globals G, the moving thread's locals L, the locals of the
// other procedures (and in closed systems of the other threads), and the
// thread identifiers V keep their values.
std::vector<Expression::formula> gen_pres(
    const std::string& proc, const Expression::TermSet& G, const Expression::TermSet& L,
    const std::vector<std::pair<std::string, Expression::TermSet>>& others,
    const Expression::TermSet& V, const rhoMode& m);

// The pieces of one statement: what is left of the three sets after what
// the statement changes, and its branches.
struct pieces {
  Expression::TermSet G, L, V;
  std::vector<std::vector<Expression::formula>> branches;
};
// What every statement of one relation shares: the mode, the counting
// switch, the assignment context and whether the system has a heap.
struct rho_context {
  rhoMode mode;
  bool count_abs = false;
  Bridge::fresh_context ctx;
  bool has_heap = false;
};
pieces aux_rho_for_st(const rho_context& c, const Statement::statement& st,
                      const Expression::TermSet& G, const Expression::TermSet& L,
                      const Expression::TermSet& V);

// One formula per branch of the statement at position p for the mode's
// thread. With no_frame false every branch states what stays unchanged;
// vocabulary lists the thread identifiers whose values must be kept.
std::vector<Expression::formula> rho_for_st(const System::system& s, const rhoMode& m,
                                            bool no_frame, bool count_abs,
                                            const std::vector<Expression::tid>& vocabulary, int p);
// The relation without frames, but each branch also keeps the variables
// that another branch of the statement changes: every branch then changes
// the same variables, so the disjunction of the branches is one step that
// changes those and leaves the rest alone.
std::vector<Expression::formula> rho_for_st_alike(const System::system& s, const rhoMode& m,
                                                  bool count_abs,
                                                  const std::vector<Expression::tid>& vocabulary,
                                                  int p);
std::vector<Expression::formula> gen_rho(const rhoMode& m, bool no_frame, bool count_abs,
                                         const System::system& s,
                                         const std::vector<Expression::tid>& vocabulary, int p);

std::vector<std::pair<int, std::vector<Expression::formula>>> gen_all_transitions(
    const System::system& s);
std::string all_transitions_to_str(const System::system& s);

// The initial values of the globals and the procedure's locals; with
// threads, the local ones once per thread.
Expression::formula gen_init_cond(const System::system& s, const std::string& proc,
                                  const std::vector<Expression::tid>& threads);
// Every thread at the first position of "main", the assumption and the
// initial values; without a list, the numbered threads 1..n.
Expression::formula gen_theta(const std::optional<std::vector<Expression::tid>>& threads,
                              const System::system& s);
// gen_theta with every counter at 0 but the one of the first position of
// "main", which holds all threads (N).
Expression::formula gen_theta_with_count_abs(
    const std::optional<std::vector<Expression::tid>>& threads, const System::system& s);

std::vector<std::tuple<int, int, std::vector<Expression::formula>>> vcgen_closed(
    bool no_frame, bool count_abs, const System::system& s);
std::vector<std::tuple<int, int, std::vector<Expression::formula>>> vcgen_open_inv(
    bool no_frame, bool count_abs, const System::system& s);

// The counters of positions 1..L+1 added to the globals, in place.
System::system include_count_abs(const System::system& s);

}  // namespace Vcgen

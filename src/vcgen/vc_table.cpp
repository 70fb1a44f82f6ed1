#include "vcgen/vc_table.hpp"

#include "formula/debug.hpp"
#include "formula/traversal.hpp"
#include "solvers/backend_solvers.hpp"
#include "support/job_run.hpp"
#include "support/std_errors.hpp"
#include "support/strprintf.hpp"
#include "support/vorn_debug.hpp"
#include "theories/num_expression.hpp"
#include "vcgen/possolver.hpp"
#include "vcgen/tllinterface.hpp"
#include "vcgen/tllsolver.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

namespace Vcgen {

namespace E = Expression;

solver_info new_solver_info(int prog_lines, bool use_tll, bool use_z3, int cutoff,
                            const std::string& out_file, const std::vector<int>& lines,
                            bool no_frame, bool count_abs) {
  return solver_info{prog_lines, use_tll, use_z3, cutoff, out_file, lines, no_frame, count_abs};
}

SmpTll::cutoff_strategy tll_strategy(int cutoff) {
  if (cutoff < 1) return SmpTll::cutoff_strategy::DNF;
  if (cutoff == 1) return SmpTll::cutoff_strategy::Union;
  return SmpTll::cutoff_strategy::Pruning;
}

std::string valid_to_str(vc_status s) {
  switch (s) {
    case vc_status::NotAnalyzed:
      return "[   ?   ]";
    case vc_status::Unverified:
      return "[   X   ]";
    case vc_status::VerifiedByLocations:
      return "[ OK(L) ]";
    case vc_status::VerifiedByDp:
      return "[  CHK  ]";
  }
  return "[   ?   ]";
}

vc_entry new_vc_entry(const E::formula& f) {
  return JobRun::with_large_stack([&] {
    auto [pos, preds] = PosExpression::keep_locations(f);
    return vc_entry{f, std::move(pos), std::move(preds), vc_status::NotAnalyzed};
  });
}

vc_table formula_list_to_table(const std::vector<E::formula>& vcs) {
  return JobRun::with_large_stack([&] {
    vc_table t;
    int n = 0;
    for (const E::formula& f : vcs) t.emplace(++n, new_vc_entry(f));
    return t;
  });
}

// ---------------------------------------------------------------------------
// Cleaning

namespace {

bool is_mem_equality(const E::literal& l) {
  const auto* a = std::get_if<E::Atom>(&l.v);
  if (a == nullptr) return false;
  const auto* eq = std::get_if<E::Eq>(&a->a->v);
  return eq != nullptr && E::term_sort(eq->e->left) == E::sort::Mem &&
         E::term_sort(eq->e->right) == E::sort::Mem;
}

E::formula without_mem_equalities(const E::formula& f) {
  return std::visit(
      overloaded{
          [&](const E::Literal& x) { return is_mem_equality(*x.l) ? E::formula{E::True{}} : f; },
          [&](const E::And& x) {
            E::formula l = without_mem_equalities(*x.x);
            return E::formula{E::And{std::move(l), without_mem_equalities(*x.y)}};
          },
          [&](const E::Or& x) {
            E::formula l = without_mem_equalities(*x.x);
            return E::formula{E::Or{std::move(l), without_mem_equalities(*x.y)}};
          },
          [&](const E::Not& x) { return E::formula{E::Not{without_mem_equalities(*x.f)}}; },
          [&](const E::Implies& x) {
            E::formula l = without_mem_equalities(*x.x);
            return E::formula{E::Implies{std::move(l), without_mem_equalities(*x.y)}};
          },
          [&](const E::Iff& x) {
            E::formula l = without_mem_equalities(*x.x);
            return E::formula{E::Iff{std::move(l), without_mem_equalities(*x.y)}};
          },
          [&](const E::True&) { return f; },
          [&](const E::False&) { return f; },
      },
      f.v);
}

}  // namespace

E::formula clean_formula(bool use_tll, const E::formula& f) {
  return JobRun::with_large_stack([&] { return use_tll ? f : without_mem_equalities(f); });
}

std::vector<E::formula> post_process(bool use_tll, const std::vector<E::formula>& fs) {
  return JobRun::with_large_stack([&] {
    std::vector<E::formula> out;
    out.reserve(fs.size());
    for (const E::formula& f : fs) out.push_back(clean_formula(use_tll, f));
    return out;
  });
}

// ---------------------------------------------------------------------------
// Positions

namespace {

struct HighestPosition : traversal::Walk<HighestPosition> {
  int high = 0;

  using traversal::Walk<HighestPosition>::operator();
  void operator()(const E::variable&) {}
  void index(const E::tid& t) { (*this)(t); }

  void on(const E::PC& x) { high = std::max(high, x.pos); }
  void on(const E::PCUpdate& x) { high = std::max(high, x.pos); }
  void on(const E::PCRange& x) { high = std::max(high, x.hi); }
};

}  // namespace

int highest_position(const E::formula& f) {
  return JobRun::with_large_stack([&] {
    HighestPosition w;
    w(f);
    return w.high;
  });
}

int covered_lines(const vc_table& table, const solver_info& info) {
  return JobRun::with_large_stack([&] {
    int lines = info.prog_lines;
    for (const auto& [n, e] : table) lines = std::max(lines, highest_position(e.formula));
    return lines;
  });
}

// ---------------------------------------------------------------------------
// Stages

namespace {

void print_line(const std::string& s) {
  std::fputs(s.c_str(), stdout);
  std::fputc('\n', stdout);
}

bool awaits_procedure(vc_status s) {
  return s == vc_status::NotAnalyzed || s == vc_status::Unverified;
}

// The entries whose status the stage takes, in table order.
std::vector<vc_entry*> entries_taken(vc_table& table, bool (*takes)(vc_status)) {
  std::vector<vc_entry*> es;
  for (auto& [n, e] : table)
    if (takes(e.status)) es.push_back(&e);
  return es;
}

// Whether a stage decides its entries as one batch whose solver runs go on
// side by side. While a debug switch is on the entries follow one another,
// so that the traces of making each query, of its run and of its verdict
// stay together, entry by entry.
bool side_by_side() {
  return !(Debug::debug || Debug::show_smt || Debug::show_file_info ||
           VornDebug::is_debug_enabled());
}

// Hands `answer` the verdict of query(0) ... query(n - 1) (whether it may
// be satisfiable), in order. Side by side, through the back end's batch
// form: the queries are still made one after another on this thread (the
// conversions and writers keep module state, the writers' sort maps and
// position counts, that every query shares), only the solver runs go on at
// once, up to SolverRun::parallel_runs(), and the verdicts, the run
// counter, the current model, the messages and the first failure in order
// are those of the runs one after another.
void decide_each(const BackendSolvers::backend_solver& b, std::size_t n,
                 const std::function<std::string(std::size_t)>& query,
                 const std::function<void(std::size_t, bool)>& answer) {
  if (side_by_side()) {
    b.sat_each(n, query, answer);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) answer(i, b.sat(query(i)));
}

// The runs of entry i of n, read from the back end's counter, which is set
// to 0 before each entry's query (before the first by the caller): once
// all have ended it counts the runs of the last one alone.
int runs_of_entry(const BackendSolvers::backend_solver& b, std::size_t i, std::size_t n) {
  const int runs = b.calls_count();
  if (i + 1 < n) b.reset_calls();
  return runs;
}

}  // namespace

std::pair<int, int> use_pos_dp(vc_table& table, const solver_info& info) {
  return JobRun::with_large_stack([&] {
    print_line("Checking validity using locations ...");
    const int lines = covered_lines(table, info);
    const std::vector<vc_entry*> es =
        entries_taken(table, [](vc_status s) { return s == vc_status::NotAnalyzed; });
    const BackendSolvers::backend_solver& b = Possolver::backend(info.use_z3);
    int proved = 0, calls = 0;
    decide_each(
        b, es.size(),
        [&](std::size_t i) {
          const PosExpression::expression negated{PosExpression::Not{es[i]->pos_formula}};
          return Possolver::sat_query(lines, b, negated);
        },
        [&](std::size_t i, bool sat) {
          ++calls;
          if (!sat) {
            es[i]->status = vc_status::VerifiedByLocations;
            ++proved;
          } else {
            es[i]->status = vc_status::Unverified;
          }
        });
    return std::pair<int, int>{proved, calls};
  });
}

std::pair<int, int> use_num_dp(vc_table& table, const solver_info& info) {
  return JobRun::with_large_stack([&] {
    print_line("Checking validity using numeric dp ...");
    const int lines = covered_lines(table, info);
    const std::vector<vc_entry*> es = entries_taken(table, awaits_procedure);
    const BackendSolvers::backend_solver& b = BackendSolvers::Yices();
    const BackendSolvers::num_translator& t = BackendSolvers::num_of(b);
    int proved = 0, calls = 0;
    if (!es.empty()) b.reset_calls();
    decide_each(
        b, es.size(),
        [&](std::size_t i) {
          const NumExpression::int_formula f =
              NumExpression::formula_to_int_formula(es[i]->formula);
          return t.int_formula_with_lines_to_str(NumExpression::int_formula{NumExpression::Not{f}},
                                                 lines);
        },
        [&](std::size_t i, bool sat) {
          calls += runs_of_entry(b, i, es.size());
          if (!sat) {
            es[i]->status = vc_status::VerifiedByDp;
            ++proved;
          } else {
            es[i]->status = vc_status::Unverified;
          }
        });
    return std::pair<int, int>{proved, calls};
  });
}

std::pair<int, int> use_tll_dp(vc_table& table, const solver_info& info) {
  return JobRun::with_large_stack([&] {
    print_line("Checking validity using tll3 dp ...");
    const SmpTll::cutoff_strategy strategy = tll_strategy(info.cutoff);
    const int lines = covered_lines(table, info);
    const std::vector<vc_entry*> es = entries_taken(table, awaits_procedure);
    const BackendSolvers::backend_solver& b = Tllsolver::backend(info.use_z3);
    int proved = 0, calls = 0;
    if (!es.empty()) b.reset_calls();
    decide_each(
        b, es.size(),
        [&](std::size_t i) {
          const TllExpression::formula f = Tllinterface::formula_to_tll_formula(es[i]->formula);
          return Tllsolver::sat_query(lines, b, strategy,
                                      TllExpression::formula{TllExpression::Not{f}});
        },
        [&](std::size_t i, bool sat) {
          calls += runs_of_entry(b, i, es.size());
          if (!sat) {
            std::fputs("VALID\n", stdout);
            es[i]->status = vc_status::VerifiedByDp;
            ++proved;
          } else {
            std::fputs("*****  NOT VALID  *****\n", stdout);
            es[i]->status = vc_status::Unverified;
          }
        });
    return std::pair<int, int>{proved, calls};
  });
}

// ---------------------------------------------------------------------------
// Report

namespace {

// Appends the text to the file, created with 0666 less the umask when it is
// missing. A symbolic link in its place is refused, not followed: appending
// through it would write to (or create) whatever file it names.
void append_to_file(const std::string& file, const std::string& text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    if (err == ELOOP && ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      throw Sys::Error(file +
                       ": is a symbolic link; the results file is not written through a link");
    Sys::throw_errno(file, err);
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      Sys::throw_errno(file, err);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) Sys::throw_errno(file, errno);
}

}  // namespace

void show_verification_report(const vc_table& table, int total, int analyzed, int pos_proved,
                              int pos_calls, int dp_proved, int dp_calls, const std::string& file,
                              const std::string& header) {
  JobRun::with_large_stack([&] {
    if (!file.empty()) {
      std::string text = header;
      for (const auto& [n, e] : table)
        text += strprintf("--- %i ---\n%s: %s\n", n, valid_to_str(e.status).c_str(),
                          E::formula_to_str(e.formula).c_str());
      append_to_file(file, text);
      print_line(strprintf("Results output to: %s", file.c_str()));
    }
    print_line(strprintf("Total generated VCs          : %i", total));
    print_line(strprintf("Total analyzed VCs           : %i", analyzed));
    print_line(strprintf("Using locations, we verified : %i", pos_proved));
    print_line(strprintf("For locations, solver called : %i times", pos_calls));
    print_line(strprintf("Using DP, we verified        : %i", dp_proved));
    print_line(strprintf("For DP, solver called        : %i times", dp_calls));
  });
}

int unverified_count(const vc_table& table) {
  int n = 0;
  for (const auto& [k, e] : table)
    if (e.status != vc_status::VerifiedByLocations && e.status != vc_status::VerifiedByDp) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Full drivers

namespace {

using procedure_stage = std::pair<int, int> (*)(vc_table&, const solver_info&);

// What remains is counted from the statuses at the end, not by subtracting
// the proved from the analyzed: entries that an earlier driver left
// unverified reach the procedure again without counting as analyzed.
bool use_full_dp(vc_table& table, const solver_info& info, const std::string& header,
                 procedure_stage procedure) {
  const int total = static_cast<int>(table.size());
  int analyzed = 0;
  for (const auto& [n, e] : table)
    if (e.status == vc_status::NotAnalyzed) ++analyzed;
  print_line(strprintf("Generated VCs: %i", total));
  const auto [pos_proved, pos_calls] = use_pos_dp(table, info);
  const auto [dp_proved, dp_calls] = procedure(table, info);
  show_verification_report(table, total, analyzed, pos_proved, pos_calls, dp_proved, dp_calls,
                           info.out_file, header);
  const int remaining = unverified_count(table);
  print_line(strprintf("Remains unverified           : %i", remaining));
  std::fflush(stdout);
  return remaining == 0;
}

}  // namespace

bool use_full_num_dp(vc_table& table, const solver_info& info, const std::string& header) {
  return JobRun::with_large_stack([&] {
    for (auto& [n, e] : table) e.formula = clean_formula(false, e.formula);
    return use_full_dp(table, info, header, use_num_dp);
  });
}

bool use_full_tll_dp(vc_table& table, const solver_info& info, const std::string& header) {
  return JobRun::with_large_stack([&] { return use_full_dp(table, info, header, use_tll_dp); });
}

}  // namespace Vcgen

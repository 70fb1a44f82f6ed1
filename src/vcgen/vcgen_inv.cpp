/*
 * Builds the proof obligations for a candidate invariant: one kind says that the initial condition
 * implies it, the other that program steps preserve it. The open schemes reason about the
 * invariant's own thread variables plus one fresh thread standing for the others, while the closed
 * scheme enumerates the concrete threads of a system of fixed size. Supporting formulas are first
 * renamed apart, then instantiated at the threads in play and added to the antecedents. The tag
 * functions fetch formulas from the shared module tag table and pass them to these generators, so
 * a tag must be declared before it is used there.
 */
#include "vcgen/vcgen_inv.hpp"

#include "formula/vorn_lib.hpp"
#include "program/statement.hpp"
#include "support/job_run.hpp"
#include "support/strprintf.hpp"
#include "vcgen/transition.hpp"

#include <cstdio>

namespace Vcgen {

namespace E = Expression;

// A variable with th or proc set is a program local and needs no system to be recognized. A bare
// one counts as the program's only when s is given and its global table holds the name, so a null
// s leaves globals looking like thread variables. Identifiers that are not variables give false.
bool is_program_tid(const E::tid& t, const System::system* s) {
  const auto* x = std::get_if<E::VarTh>(&t.v);
  if (x == nullptr) return false;
  if (x->v->th || x->v->proc) return true;
  return s != nullptr && System::mem_var(System::get_global(*s), x->v->id);
}

// Keeps non-variable identifiers such as numeric thread constants too; thread_vars narrows this
// further to the variables that may be instantiated.
std::vector<E::tid> voc_of(const E::formula& f, const System::system* s) {
  return JobRun::with_large_stack([&] {
    std::vector<E::tid> r;
    for (const E::tid& t : E::voc(f))
      if (!is_program_tid(t, s)) r.push_back(t);
    return r;
  });
}

std::vector<E::tid> thread_vars(const E::formula& f, const System::system* s) {
  return JobRun::with_large_stack([&] {
    std::vector<E::tid> r;
    for (const E::tid& t : voc_of(f, s))
      if (E::is_tid_var(t)) r.push_back(t);
    return r;
  });
}

namespace {

std::vector<E::tid> concat(std::vector<E::tid> a, const std::vector<E::tid>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An empty selection stands for the whole program: with three statements it yields 1, 2, 3.
// Positions count from 1, and a nonempty selection is returned unchanged, neither sorted nor
// checked against the program.
std::vector<int> all_positions(const System::system& s, const std::vector<int>& positions) {
  if (!positions.empty()) return positions;
  std::vector<int> r;
  const int n = static_cast<int>(System::get_statements(s).size());
  for (int p = 1; p <= n; ++p) r.push_back(p);
  return r;
}

E::formula implies(const E::formula& a, const E::formula& b) {
  return E::formula{E::Implies{a, b}};
}

E::formula and2(const E::formula& a, const E::formula& b) {
  return E::formula{E::And{a, b}};
}

E::formula prime_all(const E::formula& f) {
  return E::priming_formula(true, nullptr, f);
}

// What a step must establish: with frames, the fully primed X*; without,
// X primed exactly where the antecedent changes variables.
E::formula consequent(bool no_frame, const E::formula& A, const E::formula& X,
                      const E::formula& Xstar) {
  if (!no_frame) return Xstar;
  // The primed variables come from the whole antecedent, so A must already contain the transition.
  // If A primes x but not y, an X over both is required of x' and y: with no frame equation for y,
  // a y' here would be unconstrained and the condition could fail for no reason.
  return E::prime_only(E::construct_var_set(E::primed_vars(A)), X);
}

// Transition formulas speak of the acting thread as me_tid; this puts u in its place.
E::formula as_thread(const E::tid& u, const E::formula& r) {
  return E::subst_tid(E::new_tid_subst({{System::me_tid, u}}), r);
}

// The initial condition for the invariant's threads. An invariant without
// thread variables takes it for the fresh thread j instead: over no thread
// at all, the locals' initial values would be stated of the whole
// thread-indexed arrays, which no procedure can decide, and the extra facts
// about j say nothing of the globals the invariant reads.
E::formula theta_for(bool count_abs, const std::vector<E::tid>& K, const E::tid& j,
                     const System::system& s) {
  const std::vector<E::tid> ts = K.empty() ? std::vector<E::tid>{j} : K;
  return count_abs ? gen_theta_with_count_abs(ts, s) : gen_theta(ts, s);
}

}  // namespace

// Renames each formula's threads to ones distinct from avoid and from those given to earlier
// formulas, so that conjoining them does not tie their threads together. With avoid {i}, P(i) and
// Q(i) become P(a) and Q(b); the result is Q(b) and P(a), with used as b, a. Program identifiers
// keep their names.
std::pair<E::formula, std::vector<E::tid>> freshen(const std::vector<E::formula>& fs,
                                                   const std::vector<E::tid>& avoid,
                                                   const System::system* s) {
  return JobRun::with_large_stack([&] {
    std::vector<E::formula> renamed;  // the last formula's first
    std::vector<E::tid> used;
    for (const E::formula& f : fs) {
      const std::vector<E::tid> W = voc_of(f, s);
      const std::vector<E::tid> fresh =
          E::gen_fresh_thread_list(concat(avoid, used), static_cast<int>(W.size()));
      std::vector<std::pair<E::tid, E::tid>> pairs;
      // Pairs by index, which relies on the fresh list having exactly as many threads as W.
      for (std::size_t i = 0; i < W.size(); ++i) pairs.emplace_back(W[i], fresh[i]);
      renamed.insert(renamed.begin(), E::subst_tid(E::new_tid_subst(pairs), f));
      used = concat(fresh, used);
    }
    return std::pair<E::formula, std::vector<E::tid>>{E::conj_list(renamed), used};
  });
}

E::formula instances(const E::formula& S, const std::vector<E::tid>& T, const System::system* s) {
  return JobRun::with_large_stack([&] {
    // S itself goes in first, so the conjunction keeps it whatever substitutions T gives rise to.
    std::vector<E::formula> fs{S};
    for (const E::tid_subst& sub : E::new_comb_subst(thread_vars(S, s), T))
      fs.push_back(E::subst_tid(sub, S));
    return E::conj_list(fs);
  });
}

std::vector<E::formula> pinv(bool no_frame, bool count_abs, const System::system& s,
                             const E::formula& I, const std::vector<int>& positions) {
  return JobRun::with_large_stack([&] {
    const std::vector<E::tid> V = voc_of(I, &s);
    const std::vector<E::tid> K = thread_vars(I, &s);
    const E::formula Ip = prime_all(I);
    const E::tid j = E::gen_fresh_thread(K);
    std::vector<E::formula> diff;
    for (const E::tid& k : K) diff.push_back(E::ineq_tid(j, k));
    // States that j differs from every thread of I. Steps by those threads have their own
    // conditions, so without D the fresh thread's case would overlap them.
    const E::formula D = E::conj_list(diff);

    std::vector<E::formula> vcs{implies(theta_for(count_abs, K, j, s), I)};
    for (int p : all_positions(s, positions)) {
      for (const E::tid& k : K) {
        // A position may yield several transition formulas; each becomes a separate condition.
        for (const E::formula& r :
             rho_for_st(s, new_open_thid_array_mode(k, K), no_frame, count_abs, V, p)) {
          const E::formula A = and2(I, as_thread(k, r));
          vcs.push_back(implies(A, consequent(no_frame, A, I, Ip)));
        }
      }
      for (const E::formula& r :
           rho_for_st(s, new_open_thid_array_mode(j, K), no_frame, count_abs, V, p)) {
        const E::formula A = and2(D, and2(I, as_thread(j, r)));
        vcs.push_back(implies(A, consequent(no_frame, A, I, Ip)));
      }
    }
    return vcs;
  });
}

std::vector<E::formula> spinv(bool no_frame, bool count_abs, const System::system& s,
                              const std::vector<E::formula>& supports, const E::formula& I,
                              const std::vector<int>& positions) {
  return JobRun::with_large_stack([&] {
    const std::vector<E::tid> K = thread_vars(I, &s);
    // The invariant is put among its own supports, so the antecedents below assume it through the
    // instances of S rather than by a separate conjunct.
    std::vector<E::formula> all{I};
    all.insert(all.end(), supports.begin(), supports.end());
    // Renaming away from K keeps the threads of S apart from those of I, which lets instances map
    // the former onto the latter.
    const auto [S, U] = freshen(all, K, &s);
    std::printf("\nGenerated Supporting Invariant:\n%s\n\n", E::formula_to_str(S).c_str());

    const std::vector<E::tid> K2 = thread_vars(S, &s);
    const E::formula Sp = prime_all(S);
    const std::vector<E::tid> VV = concat(K, K2);
    // The fresh thread must differ from every thread variable in play, the
    // invariant's own included: were it one of K, D would hold k != k and
    // every step of the fresh thread would be proved vacuously.
    std::vector<E::tid> taken = concat(U, K);
    for (const E::formula& f : supports) taken = concat(taken, thread_vars(f, &s));
    const E::tid j = E::gen_fresh_thread(taken);
    std::vector<E::formula> diff;
    for (const E::tid& k : K) diff.push_back(E::ineq_tid(j, k));
    const E::formula D = E::conj_list(diff);

    std::vector<E::formula> vcs{implies(theta_for(count_abs, K, j, s), I)};
    const E::formula Inst1 = instances(S, K, &s);
    // The fresh thread's steps also need the supports stated about j itself; Inst1, used for steps
    // by threads of K, does not instantiate them there.
    const E::formula Inst2 = instances(S, concat({j}, K), &s);
    for (int p : all_positions(s, positions)) {
      for (const E::tid& k : K) {
        for (const E::formula& r :
             rho_for_st(s, new_open_thid_array_mode(k, K), no_frame, count_abs, VV, p)) {
          const E::formula A = E::conj_list({Inst1, as_thread(k, r)});
          vcs.push_back(implies(A, consequent(no_frame, A, I, Sp)));
        }
      }
      for (const E::formula& r :
           rho_for_st(s, new_open_thid_array_mode(j, U), no_frame, count_abs, VV, p)) {
        const E::formula A = E::conj_list({Inst2, D, as_thread(j, r)});
        vcs.push_back(implies(A, consequent(no_frame, A, I, Sp)));
      }
    }
    return vcs;
  });
}

std::vector<E::formula> pinv_plus(bool no_frame, bool count_abs, const System::system& s,
                                  const E::formula& I, const std::vector<int>& positions) {
  return spinv(no_frame, count_abs, s, {}, I, positions);
}

std::vector<E::formula> binv(bool no_frame, bool count_abs, const System::system& s,
                             const E::formula& I, const std::vector<int>& positions) {
  return JobRun::with_large_stack([&] {
    const std::vector<E::tid> W = voc_of(I, &s);
    const std::vector<E::tid> K = thread_vars(I, &s);
    const int n = System::get_threads(s);
    const std::vector<E::tid> T = E::gen_thread_list(1, n);

    std::vector<std::pair<E::formula, E::formula>> insts;
    if (K.empty()) {
      insts.emplace_back(I, prime_all(I));
    } else {
      for (const std::vector<E::tid>& c : VornLib::comb(T, static_cast<int>(K.size()))) {
        std::vector<std::pair<E::tid, E::tid>> pairs;
        for (std::size_t i = 0; i < K.size(); ++i) pairs.emplace_back(K[i], c[i]);
        // Substitution comes before priming, so both halves of the pair speak of the same concrete
        // threads.
        const E::formula J = E::subst_tid(E::new_tid_subst(pairs), I);
        insts.emplace_back(J, prime_all(J));
      }
    }

    // No thread list is passed: the initial condition is taken for the system as a whole, not for
    // the threads of one instance.
    const E::formula theta =
        count_abs ? gen_theta_with_count_abs(std::nullopt, s) : gen_theta(std::nullopt, s);
    std::vector<E::formula> vcs;
    for (const auto& inst : insts) vcs.push_back(implies(theta, inst.first));
    // The initial conditions of the instances all precede the steps. Two instances, three
    // positions and two threads, with one formula per transition, give 2 + 2 * 3 * 2 = 14
    // conditions. Threads are concrete numbers here, so no fresh thread or inequality is needed.
    for (const auto& [J, Jp] : insts) {
      for (int p : all_positions(s, positions)) {
        for (int u = 1; u <= n; ++u) {
          for (const E::formula& r : rho_for_st(s, rhoMode{ClosedMode{E::build_num_tid(u), n}},
                                                no_frame, count_abs, W, p)) {
            const E::formula A = and2(J, r);
            vcs.push_back(implies(A, consequent(no_frame, A, J, Jp)));
          }
        }
      }
    }
    return vcs;
  });
}

// Strengthens A with the supports, renamed apart from K and instantiated at the threads of A and
// C, and leaves C as it is. With include_self the implication from A to C joins the supports.
E::formula support(const std::vector<E::formula>& supports, const E::formula& A,
                   const E::formula& C, bool include_self) {
  return JobRun::with_large_stack([&] {
    const E::formula V0 = implies(A, C);
    std::vector<E::formula> F;
    if (include_self) F.push_back(V0);
    F.insert(F.end(), supports.begin(), supports.end());
    // No system here: the program's globals of sort tid cannot be told from
    // thread variables, its locals can.
    std::vector<E::tid> K;
    for (const E::tid& t : E::unprimed_voc(V0))
      if (E::is_tid_var(t) && !is_program_tid(t, nullptr)) K.push_back(t);
    const E::formula S = freshen(F, K).first;
    return implies(and2(instances(S, K), A), C);
  });
}

// ---------------------------------------------------------------------------
// Tags

void decl_tag(const std::optional<Tag::tag>& t, const E::formula& f) {
  // A formula without a tag is not recorded. A tag already present throws before the table is
  // touched, so its first formula is never overwritten.
  if (!t) return;
  if (Tag::tag_table_mem(Tag::module_tag_table, *t)) throw Tag::Duplicated_tag(*t);
  Tag::tag_table_add(Tag::module_tag_table, *t, f, std::nullopt);
}

// Tests membership first, so an undeclared tag gives nullopt rather than reaching the lookup.
std::optional<E::formula> read_tag(const Tag::tag& t) {
  if (!Tag::tag_table_mem(Tag::module_tag_table, t)) return std::nullopt;
  return Tag::tag_table_get_formula(Tag::module_tag_table, t);
}

int tags_num() {
  return Tag::tag_table_size(Tag::module_tag_table);
}

namespace {

// Expects a declared tag: neither this nor tagged_list makes the membership test that read_tag
// does.
E::formula tagged(const Tag::tag& t) {
  return Tag::tag_table_find(Tag::module_tag_table, t).first;
}

// Keeps the order of the tags, and a tag listed twice contributes its formula twice.
std::vector<E::formula> tagged_list(const std::vector<Tag::tag>& ts) {
  std::vector<E::formula> r;
  for (const Tag::tag& t : ts) r.push_back(Tag::tag_table_get_formula(Tag::module_tag_table, t));
  return r;
}

}  // namespace

std::vector<E::formula> tag_binv(bool no_frame, bool count_abs, const System::system& s,
                                 const Tag::tag& inv, const std::vector<int>& positions) {
  return binv(no_frame, count_abs, s, tagged(inv), positions);
}

std::vector<E::formula> tag_pinv(bool no_frame, bool count_abs, const System::system& s,
                                 const Tag::tag& inv, const std::vector<int>& positions) {
  return pinv(no_frame, count_abs, s, tagged(inv), positions);
}

std::vector<E::formula> tag_pinv_plus(bool no_frame, bool count_abs, const System::system& s,
                                      const Tag::tag& inv, const std::vector<int>& positions) {
  return pinv_plus(no_frame, count_abs, s, tagged(inv), positions);
}

std::vector<E::formula> tag_spinv(bool no_frame, bool count_abs, const System::system& s,
                                  const std::vector<Tag::tag>& supports, const Tag::tag& inv,
                                  const std::vector<int>& positions) {
  // Supports are looked up before the invariant, so a failed lookup among them surfaces first.
  const std::vector<E::formula> sup = tagged_list(supports);
  return spinv(no_frame, count_abs, s, sup, tagged(inv), positions);
}

// Only the supports are named by tag; A and C are given as formulas.
E::formula tag_support(const std::vector<Tag::tag>& supports, const E::formula& A,
                       const E::formula& C, bool include_self) {
  return support(tagged_list(supports), A, C, include_self);
}

}  // namespace Vcgen

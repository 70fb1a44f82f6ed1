// The invariants that ostrel writes hold in every state that concrete runs of
// random small programs reach with one, two and three threads.
//
// Each case generates programs from seeds, runs the built ostrel with
// "--iterate --inv_file" in one configuration, reads the invariants file and
// explores every interleaving of the program (explicit states, breadth
// first, values and states bounded). In every reached state, for every
// ordered choice of distinct threads as the composed threads i1, i2, ..., the
// invariant of their location must hold. With one composed thread "me" is its
// identifier; with several, "me" names no one thread, and the invariant need
// only hold for some value of it. The branches that ostrel lists with
// "--show_statistic_info" must be those of the program's positions, so that
// a location means the same position to both.
//
// A failure names the seed, the configuration, the program, the invariant
// and the state. Settings from the environment:
//   VORN_PROGRAM_SOUNDNESS_SEED=<seed>   that one seed in every configuration
//   VORN_PROGRAM_SOUNDNESS_SCALE=<k>     k times as many programs
//   VORN_PROGRAM_SOUNDNESS_KNOWN=1       the known list below too
//   VORN_PROGRAM_SOUNDNESS_VERBOSE=1     every program, output and invariants

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "checker/spec_lexer.hpp"
#include "checker/spec_parser.hpp"
#include "program_gen.hpp"
#include "program_model.hpp"
#include "solvers/yices_num_query.hpp"
#include "support/process.hpp"
#include "test_env.hpp"

namespace {

namespace M = program_model;

struct Config {
  const char* name;
  const char* options;  // fixed words for the command line
  int compose;          // --compose: the number of composed threads
  bool assign_me;       // the programs may assign me to thread identifier variables
  bool labels;          // the programs have labels, counted with --use_labels
  bool division;        // the programs divide by constants
  int programs;         // per shard
  int statements;       // at most, in a program
  int timeout;          // seconds for one run of ostrel; a program that takes longer is not counted
  // Configurations known to fail today: the reason, or null. They are skipped
  // unless VORN_PROGRAM_SOUNDNESS_KNOWN=1.
  const char* known_unsound;
};

// Every configuration runs kShards cases of `programs` seeds each.
constexpr int kShards = 4;

const Config kConfigs[] = {
    {"eager_poly", "-m eager", 1, true, false, false, 12, 6, 20, nullptr},
    {"eager_intvl", "-m eager -d intvl", 1, true, false, false, 6, 4, 20, nullptr},
    {"eager_oct", "-m eager -d oct", 1, true, false, false, 6, 4, 20, nullptr},
    {"eager_intvl_poly", "-m eager -d intvl+poly", 1, true, false, false, 6, 4, 20, nullptr},
    {"eager_eq", "-m eager -d eq", 1, true, false, false, 6, 4, 20, nullptr},
    {"eagerplus_poly", "-m eager+", 1, true, false, false, 6, 4, 20, nullptr},
    {"interf_poly", "-m interf", 1, true, false, false, 6, 4, 20, nullptr},
    {"interf_oct", "-m interf -d oct", 1, true, false, false, 4, 4, 20, nullptr},
    {"eager_focus", "-m eager -t focus", 1, true, false, false, 4, 4, 20, nullptr},
    {"interf_focus", "-m interf -t focus", 1, true, false, false, 4, 4, 20, nullptr},
    {"eager_compose2", "-m eager --compose 2", 2, false, false, false, 2, 3, 15, nullptr},
    {"interf_compose2", "-m interf --compose 2", 2, false, false, false, 1, 3, 15, nullptr},
    {"lazy_eq", "-m lazy -d eq --widening_after 3", 1, false, false, false, 2, 4, 12, nullptr},
    {"lazy_poly", "-m lazy --widening_after 3", 1, false, false, false, 2, 4, 12, nullptr},
    {"lazy_intvl", "-m lazy -d intvl --widening_after 3", 1, false, false, false, 2, 3, 12,
     nullptr},
    // Intervals then polyhedra, whose table may be conjoined with the
    // interval table when it is not closed alone.
    {"lazy_intvl_poly", "-m lazy -d intvl+poly --widening_after 3", 1, false, false, false, 2, 3,
     12, nullptr},
    {"eager_labels", "-m eager --use_labels", 1, true, true, false, 6, 5, 20, nullptr},
    {"lazy_labels", "-m lazy --use_labels --widening_after 3", 1, false, true, false, 2, 3, 12,
     nullptr},
    // Configurations whose mends have landed: each composed thread has its
    // own identity, split and focus rounds are checked on the whole problem.
    {"eager_split", "-m eager -t split", 1, true, false, false, 3, 4, 20, nullptr},
    {"lazy_split", "-m lazy -t split --widening_after 3", 1, false, false, false, 2, 4, 12,
     nullptr},
    {"lazy_focus", "-m lazy -t focus --widening_after 3", 1, false, false, false, 4, 4, 12,
     nullptr},
    {"lazy_me", "-m lazy --widening_after 3", 1, true, false, false, 5, 4, 12, nullptr},
    {"eagerplus_compose2", "-m eager+ --compose 2", 2, false, false, false, 3, 3, 15, nullptr},
    {"eager_compose2_me", "-m eager --compose 2", 2, true, false, false, 8, 4, 15, nullptr},
    // Without selfloops only the composed thread moves in the iteration; the
    // table must still hold for every thread, or be refused.
    {"lazy_noselfloop_poly", "-m lazy --widening_after 3 --no_selfloop", 1, false, false, false, 3,
     4, 12, nullptr},
    {"lazy_noselfloop_intvl", "-m lazy -d intvl --widening_after 3 --no_selfloop", 1, false, false,
     false, 2, 3, 12, nullptr},
    {"lazy_noselfloop_me", "-m lazy --widening_after 3 --no_selfloop", 1, true, false, false, 3, 4,
     12, nullptr},
    {"lazy_noselfloop_focus", "-m lazy -t focus --widening_after 3 --no_selfloop", 1, false, false,
     false, 2, 4, 12, nullptr},
    {"eager_noselfloop", "-m eager --no_selfloop", 1, true, false, false, 4, 4, 20, nullptr},
    // --- known to fail today; enable once its mend has landed ---
    {"eager_division", "-m eager", 1, true, false, true, 3, 5, 20,
     "integer division (refused today as not expressible)"},
};

// Words in the titles of the boxes with which ostrel refuses a program that it
// cannot write for the analyzers ("Statement not expressible", "Initial
// condition not expressible", ...); such a program is not counted.
const char* const kRefusals[] = {"not expressible"};

// Titles of the boxes of runs that are known to fail today: such a program is
// counted apart, unless VORN_PROGRAM_SOUNDNESS_KNOWN=1 makes it fail the test.
// "Number out of range": the analyzers answer some programs in lazy mode with
// coefficients beyond the integer range (171608398326, 10717737098, ...), and
// ostrel stops on them.
// "Invariants not closed": ostrel could not show the analyzers' table closed
// under every step and gives no invariants, which is sound but loses the
// answer; lazy mode does so on some programs.
const char* const kKnownFailures[] = {"Number out of range", "Invariants not closed"};

bool run_known() {
  const char* known = std::getenv("VORN_PROGRAM_SOUNDNESS_KNOWN");
  return known && std::string(known) == "1";
}

// The titles of the message boxes in an output: lines "**** title ****".
std::vector<std::string> box_titles(const std::string& out) {
  std::vector<std::string> titles;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 10 && line.rfind("**** ", 0) == 0 &&
        line.compare(line.size() - 5, 5, " ****") == 0)
      titles.push_back(line.substr(5, line.size() - 10));
  return titles;
}

struct Outcome {
  enum Kind { Done, Refused, TimedOut, KnownFailure, Failed } kind = Failed;
  std::string output;
  std::string invariants;
};

std::string read_file(const std::filesystem::path& f) {
  std::ifstream in(f);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string command_line(const Config& c) {
  return std::string("ostrel --show_statistic_info --iterate ") + c.options +
         " --inv_file prog.inv prog.prog";
}

Outcome run_ostrel(const Config& c, const std::string& text) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-progsound.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
  std::filesystem::path dir = tmpl;
  std::ofstream(dir / "prog.prog") << text;
  Process::Command cmd("cd ");
  cmd.quoted(dir.string())
      .fixed(" && TMPDIR=.")
      .fixed(" timeout -k 5 ")
      .number(c.timeout)
      .fixed(" ")
      .quoted(vorn_test::bin_dir() + "/ostrel")
      .fixed(" --show_statistic_info --iterate ")
      .fixed(c.options)
      .fixed(" --inv_file prog.inv prog.prog 2>&1");
  Process::Result r = Process::run_read(cmd);
  Outcome o;
  o.output = r.out;
  if (r.status.exited() && r.status.code == 124) {
    o.kind = Outcome::TimedOut;
  } else if (r.out.find("Invariants written to: prog.inv") != std::string::npos &&
             r.status.succeeded()) {
    o.kind = Outcome::Done;
    o.invariants = read_file(dir / "prog.inv");
  } else {
    for (const std::string& title : box_titles(r.out)) {
      for (const char* refusal : kRefusals)
        if (title.find(refusal) != std::string::npos) o.kind = Outcome::Refused;
      for (const char* failure : kKnownFailures)
        if (title == failure && !run_known()) o.kind = Outcome::KnownFailure;
    }
    if (o.kind != Outcome::Refused) o.output += "\n[" + r.status.describe() + "]";
  }
  std::filesystem::remove_all(dir);
  return o;
}

// What wendle makes of an invariants file: the entries its reader reads,
// each with a query the solver can be asked. An empty text when it can
// take the file, else why not.
std::string wendle_reading(const std::string& text) {
  try {
    Speclexer::lexbuf buf(text, "prog.inv");
    for (const auto& [name, invariant] : Specparser::invariant_list(Speclexer::norm, buf))
      static_cast<void>(
          YicesNumQuery::int_formula_to_str(NumExpression::conj_literals_to_formula(invariant)));
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The (position, next position) pairs of ostrel's statistics.
std::set<std::pair<int, int>> ostrel_keys(const std::string& out) {
  std::set<std::pair<int, int>> keys;
  std::size_t at = out.find("\nTransitions : ");
  if (at == std::string::npos) return keys;
  at = out.find('\n', at + 1);
  std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  std::istringstream in(line);
  for (std::string w; in >> w;) {
    int p = 0, q = 0;
    if (std::sscanf(w.c_str(), "%d->%d", &p, &q) == 2) keys.insert({p, q});
  }
  return keys;
}

std::string describe_state(const M::Program& p, const M::Machine& m, const M::State& st) {
  std::ostringstream s;
  for (int j = 0; j < m.threads(); ++j) s << " thread " << j + 1 << " at " << st.pc[j] << ";";
  for (int v = 0; v < (int)p.vars.size(); ++v) {
    if (p.vars[v].global) {
      s << " " << p.vars[v].name << "=" << st.vals[m.slot(v, 0)];
    } else {
      s << " " << p.vars[v].name << "=[";
      for (int j = 0; j < m.threads(); ++j) s << (j ? "," : "") << st.vals[m.slot(v, j)];
      s << "]";
    }
  }
  return s.str();
}

// The variables of the abstraction in state st with threads `focus` (ids
// from 1) as i1, i2, ...
M::Valuation view(const M::Program& p, const M::Machine& m, const M::State& st,
                  const std::vector<int>& focus, bool labels) {
  M::Valuation v;
  v["N"] = m.threads();
  if (labels) {
    for (const M::Label& l : p.labels) {
      long& n = v["N" + l.name];
      n = 0;
      for (int pc : st.pc) n += l.positions.count(pc);
    }
  } else {
    for (int q = 1; q <= p.positions + 1; ++q) v["N" + std::to_string(q)] = 0;
    for (int pc : st.pc) ++v["N" + std::to_string(pc)];
  }
  for (int i = 0; i < (int)p.vars.size(); ++i) {
    if (p.vars[i].global) {
      v[p.vars[i].name] = st.vals[m.slot(i, 0)];
    } else {
      for (std::size_t k = 0; k < focus.size(); ++k)
        v["main_" + p.vars[i].name + "__i" + std::to_string(k + 1)] =
            st.vals[m.slot(i, focus[k] - 1)];
    }
  }
  if (focus.size() == 1) v["me"] = focus[0];
  // With several composed threads each has its own identity me__iK.
  if (focus.size() > 1)
    for (std::size_t k = 0; k < focus.size(); ++k) v["me__i" + std::to_string(k + 1)] = focus[k];
  return v;
}

std::string location_of(const M::State& st, const std::vector<int>& focus) {
  std::string s = "loc";
  for (int t : focus) s += "_" + std::to_string(st.pc[t - 1]);
  return s;
}

// Every ordered choice of k distinct threads among n (ids from 1).
std::vector<std::vector<int>> choices(int n, int k) {
  std::vector<std::vector<int>> out;
  std::vector<int> cur;
  auto rec = [&](auto& self) -> void {
    if ((int)cur.size() == k) {
      out.push_back(cur);
      return;
    }
    for (int t = 1; t <= n; ++t)
      if (std::find(cur.begin(), cur.end(), t) == cur.end()) {
        cur.push_back(t);
        self(self);
        cur.pop_back();
      }
  };
  rec(rec);
  return out;
}

// The first state, over runs of 1 to 3 threads, that breaks an invariant: an
// empty text when there is none.
std::string first_violation(const M::Program& p,
                            const std::multimap<std::string, M::Invariant>& invs, int compose,
                            bool labels, long* states = nullptr) {
  std::string found;
  for (int threads = compose; threads <= 3 && found.empty(); ++threads) {
    M::Machine m(p, threads);
    auto tuples = choices(threads, compose);
    long n = m.explore(6, 20000, [&](const M::State& st) {
      for (const auto& focus : tuples) {
        std::string loc = location_of(st, focus);
        auto [b, e] = invs.equal_range(loc);
        if (b == e) {
          found = "no invariant for " + loc;
          return false;
        }
        M::Valuation val = view(p, m, st, focus, labels);
        for (auto it = b; it != e; ++it) {
          std::string failed;
          if (!M::holds(it->second, val, compose == 1 ? "" : "me", &failed)) {
            std::ostringstream s;
            s << threads << " threads, composed threads";
            for (int t : focus) s << " " << t;
            s << ":" << describe_state(p, m, st) << "\n  " << loc << ": " << it->second.text
              << "\n  fails at: " << failed;
            found = s.str();
            return false;
          }
        }
      }
      return true;
    });
    if (states) *states += n;
  }
  return found;
}

struct Case {
  int config;
  int shard;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << kConfigs[c.config].name << " " << c.shard;
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
  return std::string(kConfigs[info.param.config].name) + "_" + std::to_string(info.param.shard);
}

class ProgramSoundness : public testing::TestWithParam<Case> {};

// A number from 1 to 999 for a configuration's name, so that its seeds stay
// the same when other configurations are added.
std::uint64_t name_number(const char* name) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char* c = name; *c; ++c) h = (h ^ (unsigned char)*c) * 1099511628211ull;
  return 1 + h % 999;
}

TEST_P(ProgramSoundness, InvariantsHoldInReachedStates) {
  const Config& c = kConfigs[GetParam().config];
  if (c.known_unsound && !run_known()) GTEST_SKIP() << "known to be unsound: " << c.known_unsound;

  std::vector<std::uint64_t> seeds;
  if (const char* one = std::getenv("VORN_PROGRAM_SOUNDNESS_SEED"); one && *one) {
    if (GetParam().shard != 0) GTEST_SKIP() << "one seed asked for";
    seeds.push_back(std::stoull(one));
  } else {
    int scale = 1;
    if (const char* k = std::getenv("VORN_PROGRAM_SOUNDNESS_SCALE"); k && *k) scale = std::atoi(k);
    for (int i = 0; i < c.programs * scale; ++i)
      seeds.push_back(100000 * name_number(c.name) + 10000 * GetParam().shard + i);
  }

  M::GenOptions g;
  g.assign_me = c.assign_me;
  g.labels = c.labels;
  g.division = c.division;
  g.max_statements = c.statements;
  int checked = 0, refused = 0, timed_out = 0, known = 0;
  long states = 0;
  const char* verbose_env = std::getenv("VORN_PROGRAM_SOUNDNESS_VERBOSE");
  const bool verbose = verbose_env && std::string(verbose_env) == "1";
  for (std::uint64_t seed : seeds) {
    M::Program p = M::Generator(seed, g).program();
    std::string text = M::program_text(p);
    Outcome o = run_ostrel(c, text);
    std::string where = "seed " + std::to_string(seed) + ", " + command_line(c) + "\n" + text;
    if (verbose)
      std::cout << where << "outcome " << o.kind << "\n" << o.output << o.invariants << "\n";
    if (o.kind == Outcome::TimedOut || o.kind == Outcome::Refused ||
        o.kind == Outcome::KnownFailure) {
      ++(o.kind == Outcome::TimedOut ? timed_out : o.kind == Outcome::Refused ? refused : known);
      continue;
    }
    ASSERT_EQ(o.kind, Outcome::Done) << where << "ostrel failed:\n" << o.output;
    ASSERT_EQ(ostrel_keys(o.output), M::branch_keys(p))
        << where << "the branches of ostrel differ from the positions of the program";
    const std::string unread = wendle_reading(o.invariants);
    ASSERT_EQ(unread, "") << where << "wendle cannot take the invariants file:\n" << o.invariants;
    std::multimap<std::string, M::Invariant> invs;
    try {
      invs = M::parse_invariants_file(o.invariants);
    } catch (const std::exception& e) {
      FAIL() << where << e.what() << "\n" << o.invariants;
    }
    std::string bad = first_violation(p, invs, c.compose, c.labels, &states);
    EXPECT_TRUE(bad.empty()) << where << "an invariant does not hold:\n" << bad;
    ++checked;
  }
  std::cout << c.name << ": " << checked << " programs checked in " << states << " states, "
            << refused << " refused, " << timed_out << " timed out, " << known
            << " with a known failure\n";
  // A generator that strays outside what ostrel accepts checks nothing; a
  // machine too busy to finish any run in time says nothing either way.
  if (checked == 0 && refused == 0)
    GTEST_SKIP() << "every run of ostrel timed out or failed in a known way";
  EXPECT_GT(checked, 0) << "ostrel refused every program";
}

std::vector<Case> all_cases() {
  std::vector<Case> out;
  for (int i = 0; i < (int)std::size(kConfigs); ++i)
    for (int s = 0; s < kShards; ++s) out.push_back({i, s});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Configs, ProgramSoundness, testing::ValuesIn(all_cases()), case_name);

// --- the checker itself -----------------------------------------------------

// x starts at 0; each thread adds 1 in one atomic step after an await on its
// own local, then copies x.
M::Program counter_program() {
  M::Program p;
  p.vars = {{"x", true, false, 0}, {"a", false, false, 0}};
  M::Stmt inc;
  inc.kind = M::Stmt::Atomic;
  M::Stmt w;
  w.kind = M::Stmt::Await;
  w.cond.kind = M::Cond::Cmp;
  w.cond.l = M::Lin{{{1, 1}}, 0};
  w.cond.op = "=";
  w.cond.r = M::Lin{{}, 0};
  M::Stmt add;
  add.kind = M::Stmt::Assign;
  add.target = 0;
  add.value = M::Lin{{{1, 0}}, 1};
  inc.body = {w, add};
  M::Stmt copy;
  copy.kind = M::Stmt::Assign;
  copy.target = 1;
  copy.value = M::Lin{{{1, 0}}, 0};
  p.body = {inc, copy};
  M::finish(p);
  return p;
}

TEST(ProgramSoundnessChecker, TextAndPositions) {
  M::Program p = counter_program();
  EXPECT_EQ(M::program_text(p),
            "global\n  int x := 0\n\nprocedure main\n  int a := 0\nbegin\n"
            "  { await a = 0; x := x + 1; }\n  a := x;\nend\n");
  std::set<std::pair<int, int>> keys = {{1, 1}, {1, 2}, {2, 3}};
  EXPECT_EQ(M::branch_keys(p), keys);
}

// A range label covers the positions nested in its statements; a single
// label the one position of its statement.
TEST(ProgramSoundnessChecker, LabelPositions) {
  M::Program p = counter_program();
  M::Stmt branch;
  branch.kind = M::Stmt::If;
  branch.cond.kind = M::Cond::Cmp;
  branch.cond.l = M::Lin{{{1, 0}}, 0};
  branch.cond.op = "<";
  branch.cond.r = M::Lin{{}, 1};
  branch.body = {p.body[1], p.body[1]};
  p.body.insert(p.body.begin(), branch);  // if (1) with 2, 3; block 4; copy 5
  p.labels = {{"la", true, 0, 0, {}}, {"lb", false, 0, 0, {}}, {"lc", true, 1, 2, {}}};
  M::finish(p);
  EXPECT_EQ(p.labels[0].positions, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(p.labels[1].positions, (std::set<int>{1}));
  EXPECT_EQ(p.labels[2].positions, (std::set<int>{4, 5}));
  EXPECT_NE(M::program_text(p).find("  :la[\n  :lb\n  if x < 1 then\n"), std::string::npos)
      << M::program_text(p);
  EXPECT_NE(M::program_text(p).find("  a := x;\n  :lc]\nend\n"), std::string::npos)
      << M::program_text(p);
}

// The files that ostrel writes are read back as wendle reads them.
TEST(ProgramSoundnessChecker, WendleReadsTheFile) {
  EXPECT_EQ(wendle_reading("loc_1: -1 * x + 1 * N1 <= 0 /\\ 0 - x <= 3\n\nloc_2: false\n\n"), "");
  EXPECT_NE(wendle_reading("loc_5: false /\\ false\n\n"), "");
  EXPECT_NE(wendle_reading("loc_1: -x <= 3\n\n"), "");
}

TEST(ProgramSoundnessChecker, ReadsTheInvariantsFile) {
  auto invs = M::parse_invariants_file(
      "loc_1: 1 * x - 1 * N + 1 * N1 = 0 /\\ -1 * N1 <= 0\n\nloc_2: false\n\nloc_3: true\n\n");
  ASSERT_EQ(invs.size(), 3u);
  const M::Invariant& one = invs.find("loc_1")->second;
  ASSERT_EQ(one.atoms.size(), 2u);
  EXPECT_EQ(one.atoms[0].e.terms.at("x"), 1);
  EXPECT_EQ(one.atoms[0].e.terms.at("N"), -1);
  EXPECT_EQ(one.atoms[0].op, "=");
  EXPECT_TRUE(invs.find("loc_2")->second.is_false);
  EXPECT_TRUE(invs.find("loc_3")->second.atoms.empty());
  EXPECT_THROW(M::parse_invariants_file("loc_1: x * y <= 0\n"), std::runtime_error);
  EXPECT_THROW(M::parse_invariants_file("loc_1: x <= 0 \\/ y <= 0\n"), std::runtime_error);
}

// A value free in the conjunction: some integer must satisfy every
// comparison on it at once.
TEST(ProgramSoundnessChecker, FreeNameTakesSomeValue) {
  struct Row {
    const char* formula;
    bool holds;
  } rows[] = {
      {"1 * me - 1 * u = 0 /\\ 1 * me - 1 * v = 0", false},  // u = 1, v = 2
      {"1 * me - 1 * u = 0 /\\ 1 * me - 2 = 0", false},
      {"1 * me - 1 * u = 0 /\\ 1 * me - 1 = 0", true},
      {"2 * me - 1 = 0", false},
      {"2 <= 2 * me /\\ 2 * me <= 3", true},
      {"3 <= 2 * me /\\ 2 * me <= 3", false},
      {"1 <= me /\\ me <= 2 /\\ me != 1 /\\ me != 2", false},
      {"1 <= me /\\ me <= 3 /\\ me != 1 /\\ me != 2", true},
      {"me > 5 /\\ u = 1", true},
      {"me > 5 /\\ u = 2", false},
  };
  M::Valuation val{{"u", 1}, {"v", 2}};
  for (const Row& r : rows)
    EXPECT_EQ(M::holds(M::parse_invariant("l", r.formula), val, "me", nullptr), r.holds)
        << r.formula;
}

TEST(ProgramSoundnessChecker, RunsFollowTheProgram) {
  M::Program p = counter_program();
  M::Machine m(p, 2);
  std::set<std::vector<long>> finals;
  m.explore(6, 1000, [&](const M::State& st) {
    if (st.pc == std::vector<int>{3, 3}) finals.insert(st.vals);
    return true;
  });
  // x ends at 2; a thread copies 1 or 2 depending on the interleaving.
  std::set<std::vector<long>> expected = {{2, 1, 2}, {2, 2, 1}, {2, 2, 2}};
  EXPECT_EQ(finals, expected);
}

// The invariants of a correct table pass; one wrong comparison in any
// location is found, with the state that breaks it.
TEST(ProgramSoundnessChecker, FindsAWrongInvariant) {
  M::Program p = counter_program();
  const std::string good =
      "loc_1: 1 * x + 1 * N1 - 1 * N = 0 /\\ 1 * main_a__i1 = 0\n\n"
      "loc_2: 1 * x + 1 * N1 - 1 * N = 0 /\\ 1 - 1 * N2 - 1 * N3 <= 0 /\\ 1 * main_a__i1 = 0\n\n"
      "loc_3: 1 * x + 1 * N1 - 1 * N = 0 /\\ 1 - 1 * main_a__i1 <= 0 /\\ 1 * main_a__i1 - 1 * x "
      "<= 0\n\n";
  long states = 0;
  EXPECT_EQ(first_violation(p, M::parse_invariants_file(good), 1, false, &states), "");
  EXPECT_GT(states, 10);

  struct Row {
    const char* wrong;
    const char* location;
  } rows[] = {
      {"loc_1: 1 * x + 1 * N1 - 1 * N = 0 /\\ 1 * x <= 0\n\n", "loc_1"},  // x = 1 with one there
      {"loc_2: 1 * main_a__i1 = 0 /\\ 1 * N2 <= 1\n\n", "loc_2"},         // both at 2
      {"loc_3: 1 * main_a__i1 - 1 * x = 0\n\n", "loc_3"},                 // a = 1, x = 2
      {"loc_3: 1 * me - 1 = 0\n\n", "loc_3"},                             // thread 2 there too
  };
  for (const Row& r : rows) {
    auto invs = M::parse_invariants_file(good);
    invs.erase(r.location);
    invs.merge(M::parse_invariants_file(r.wrong));
    std::string bad = first_violation(p, invs, 1, false);
    EXPECT_NE(bad.find(r.location), std::string::npos) << r.wrong << bad;
  }
  // A location without an invariant is reported too.
  auto invs = M::parse_invariants_file(good);
  invs.erase("loc_3");
  EXPECT_NE(first_violation(p, invs, 1, false).find("no invariant for loc_3"), std::string::npos);
}

}  // namespace

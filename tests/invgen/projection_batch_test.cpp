// A round's projections in two steps: the fenlow runs go on in the
// background while the caller works, and finish() gives what the calls one
// after another give, failures included.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "invgen/numprog.hpp"
#include "invgen/trs_connect.hpp"
#include "solvers/solver_run.hpp"
#include "support/reset_state.hpp"
#include "test_env.hpp"

namespace {

namespace E = Expression;
namespace N = Numprog;

E::integer global(const char* id) {
  return E::integer{E::VarInt{
      E::build_var(id, E::sort::Int, false, std::nullopt, std::nullopt, E::kind::Normal)}};
}

// A local of `main` as the thread `th` sees it.
E::integer local(const char* id, const E::tid& th) {
  return E::integer{
      E::VarInt{E::build_var(id, E::sort::Int, false, th, std::string("main"), E::kind::Normal)}};
}

E::formula leq(E::integer a, E::integer b) {
  return E::formula{
      E::Literal{E::literal{E::Atom{E::atom{E::LessEq{std::move(a), std::move(b)}}}}}};
}

E::formula conj(E::formula a, E::formula b) {
  return E::formula{E::And{std::move(a), std::move(b)}};
}

// A folder with a stand-in fenlow: it waits (at most a few seconds) for the
// file "go" in its folder, fails with status 3 on a request that names
// `first` and with 4 on one that names `second`, and hands the others to the
// real one.
class StandIn {
 public:
  StandIn(const std::string& first, const std::string& second) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-projbatch.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    dir_ = tmpl;
    const std::string script = dir_ + "/fenlow";
    std::ofstream(script) << "#!/bin/sh\n"
                             "here=$(dirname \"$0\")\n"
                             "i=0\n"
                             "while [ ! -e \"$here/go\" ]; do\n"
                             "  i=$((i + 1)); [ $i -gt 100 ] && { echo 'no go' >&2; exit 7; }\n"
                             "  sleep 0.05\n"
                             "done\n"
                             "if grep -q '"
                          << first
                          << "' \"$1\"; then exit 3; fi\n"
                             "if grep -q '"
                          << second
                          << "' \"$1\"; then exit 4; fi\n"
                             "exec '"
                          << vorn_test::bin_dir() << "/fenlow' \"$1\"\n";
    chmod(script.c_str(), 0755);
  }
  ~StandIn() { std::filesystem::remove_all(dir_); }
  const std::string& dir() const { return dir_; }
  void go() const { std::ofstream(dir_ + "/go") << ""; }

 private:
  std::string dir_;
};

class ProjectionBatch : public testing::Test {
 protected:
  void TearDown() override { vorn_test::reset_all_state(); }

  const E::tid mine = E::build_var_tid("i1");
  const E::tid other = E::build_var_tid("k");
  // x <= y(k) <= n: each needs a run, which leaves x <= n.
  std::vector<E::formula> inputs() const {
    std::vector<E::formula> fs;
    for (const char* n : {"alpha", "beta", "gamma", "delta", "epsilon"})
      fs.push_back(conj(leq(global("x"), local("y", other)), leq(local("y", other), global(n))));
    return fs;
  }
  // What call_fenlow gives for each, one after another, with the real fenlow.
  std::vector<E::formula> one_by_one(const std::vector<E::formula>& fs) const {
    TrsConnect::settings().tool_dir = vorn_test::bin_dir();
    std::vector<E::formula> out;
    for (const E::formula& f : fs) out.push_back(N::call_fenlow(f, {mine}));
    return out;
  }
};

TEST_F(ProjectionBatch, RunsGoOnWhileTheCallerWorks) {
  const std::vector<E::formula> fs = inputs();
  const std::vector<E::formula> expected = one_by_one(fs);
  for (const E::formula& f : expected)
    EXPECT_EQ(E::formula_to_str(f).find("y"), std::string::npos) << E::formula_to_str(f);
  StandIn stand_in("no such name", "no such name");
  TrsConnect::settings().tool_dir = stand_in.dir();
  SolverRun::testing::set_parallel_runs(3);
  N::projection_batch batch(fs, {mine}, 3);
  // The runs wait for "go": a batch that ran them before returning would
  // have seen them fail.
  EXPECT_TRUE(batch.under_way());
  stand_in.go();
  EXPECT_EQ(batch.finish(), expected);
}

TEST_F(ProjectionBatch, WithoutWorkBesideTheRunsEndBeforeFinish) {
  // One run at a time, or nothing beside: the batch is taken at once.
  const std::vector<E::formula> fs = inputs();
  const std::vector<E::formula> expected = one_by_one(fs);
  for (int width : {1, 4}) {
    SolverRun::testing::set_parallel_runs(width);
    N::projection_batch batch(fs, {mine}, width == 1 ? 4 : 0);
    EXPECT_FALSE(batch.under_way()) << width;
    EXPECT_EQ(batch.finish(), expected) << width;
  }
}

TEST_F(ProjectionBatch, TheFirstFailureInOrderIsRaised) {
  // The third input fails, and so does the fifth; the third's failure is
  // the one raised, as one call after another would raise it.
  std::vector<E::formula> fs = inputs();
  StandIn stand_in("gamma", "epsilon");
  TrsConnect::settings().tool_dir = stand_in.dir();
  stand_in.go();
  for (int beside : {0, 3}) {
    SolverRun::testing::set_parallel_runs(3);
    N::projection_batch batch(fs, {mine}, beside);
    testing::internal::CaptureStderr();
    EXPECT_THROW(batch.finish(), TrsConnect::Child_failed) << beside;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("fenlow exited with status 3."), std::string::npos) << err;
    EXPECT_EQ(err.find("status 4"), std::string::npos) << err;
    EXPECT_EQ(err.find("Child process failed"), err.rfind("Child process failed")) << err;
  }
}

}  // namespace

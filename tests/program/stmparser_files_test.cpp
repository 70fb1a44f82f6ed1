// Whole program description files: every program under tests/program/data
// (and the example programs) is read, and the description of the outcome
// (program_report.hpp) must equal the file beside it with the suffix
// ".expected". With VORN_UPDATE_EXPECTED set in the environment the
// expected files are written instead, for review.

#include "program_report.hpp"

#include "formula/interface.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::set<fs::path> programs_in(const fs::path& dir) {
  std::set<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".prg") out.insert(e.path());
  }
  return out;
}

void check_programs(const fs::path& dir, const fs::path& expected_dir) {
  const std::set<fs::path> progs = programs_in(dir);
  ASSERT_FALSE(progs.empty()) << dir;
  const bool update = std::getenv("VORN_UPDATE_EXPECTED") != nullptr;
  for (const fs::path& p : progs) {
    const std::string got = program_report::run(p.string());
    const fs::path want = expected_dir / p.filename().replace_extension(".expected");
    if (update) {
      Interface::writeFile(want.string(), got);
      continue;
    }
    ASSERT_TRUE(fs::exists(want)) << want;
    EXPECT_EQ(got, Interface::readFile(want.string())) << p;
  }
}

const fs::path data = fs::path(vorn_test::source_dir()) / "tests" / "program" / "data";

}  // namespace

TEST(StmparserFiles, Programs) {
  check_programs(data, data);
}

TEST(StmparserFiles, ProgramsWithErrors) {
  check_programs(data / "errors", data / "errors");
}

TEST(StmparserFiles, Examples) {
  check_programs(fs::path(vorn_test::source_dir()) / "examples" / "program", data / "examples");
}

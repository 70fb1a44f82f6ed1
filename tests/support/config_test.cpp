/*
 * Checks how a path is cut to its directory and how the program's own directory is found from the
 * environment variable "_" or, failing that, from the running executable. The expected directory
 * is read from /proc/self/exe, so the tests do not depend on where the test binary lies. A forked
 * child still runs the same binary, so a value worked out in the parent holds for the child too.
 */
#include "support/config.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/child_run.hpp"

namespace {

using test_child::ScratchDir;

std::string self_dir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// get_exec_path keeps its first answer, so every case runs in a fresh child;
// the answer comes back on standard output.
std::string exec_path_in_child(const std::function<void()>& setup) {
  const auto o = test_child::run([&] {
    setup();
    std::fputs(Config::get_exec_path().c_str(), stdout);
    return 0;
  });
  return o.out;
}

TEST(ConfigDirPart, PosixDirectoryPart) {
  // Trailing and doubled slashes do not count as parts: "a/b//" loses "b" and gives "a", while the
  // root stays "/".
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/x/bin/prog", "/opt/x/bin"},
      {"prog", "."},
      {"/prog", "/"},
      {"./prog", "."},
      {"a/b/", "a"},
      {"a//b", "a"},
      {"a/b//", "a"},
      {"/", "/"},
      {"//x", "/"},
      {"", "."},
  };
  for (auto [path, dir] : cases) EXPECT_EQ(Config::dir_part(path), dir) << path;
}

TEST(ConfigExecPath, ALinkToTheProgramGivesTheDirectoryOfItsRealFile) {
  // Started through a link in another folder, the program still finds what
  // was installed beside it.
  ScratchDir dir;
  const std::string link = dir / "prog";
  std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), link);
  EXPECT_EQ(exec_path_in_child([&] { setenv("_", link.c_str(), 1); }), self_dir());
  EXPECT_EQ(exec_path_in_child([&] {
              // The helper returns only the output, so a failed chdir shows up as an empty string,
              // which matches no expected directory.
              if (chdir(dir.path().c_str()) != 0) _exit(9);
              setenv("_", "prog", 1);
            }),
            self_dir());
}

TEST(ConfigExecPath, TheLaunchersSpellingOfTheProgramsOwnDirectoryIsKept) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string name = std::filesystem::path(self).filename().string();
  // The "/." stays in the answer: the directory is the text before the last slash, not a
  // normalised path.
  EXPECT_EQ(exec_path_in_child([&] { setenv("_", (self_dir() + "/./" + name).c_str(), 1); }),
            self_dir() + "/.");
  EXPECT_EQ(exec_path_in_child([&] {
              if (chdir(self_dir().c_str()) != 0) _exit(9);
              setenv("_", name.c_str(), 1);
            }),
            ".");
}

TEST(ConfigExecPath, OtherProgramOrUnsetFallsBackToTheRunningExecutable) {
  // A path to some other program, an empty value and an unset variable all lead to the same
  // answer.
  EXPECT_EQ(exec_path_in_child([] { setenv("_", "/opt/x/bin/prog", 1); }), self_dir());
  EXPECT_EQ(exec_path_in_child([] { setenv("_", "/usr/bin/env", 1); }), self_dir());
  EXPECT_EQ(exec_path_in_child([] { setenv("_", "", 1); }), self_dir());
  EXPECT_EQ(exec_path_in_child([] { unsetenv("_"); }), self_dir());
}

TEST(ConfigExecPath, FirstAnswerIsKept) {
  ScratchDir dir;
  const std::string link = dir / "prog";
  std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), link);
  const auto o = test_child::run([&] {
    setenv("_", link.c_str(), 1);
    const std::string first = Config::get_exec_path();
    unsetenv("_");
    const std::string second = Config::get_exec_path();
    std::printf("%s|%s", first.c_str(), second.c_str());
    return 0;
  });
  EXPECT_EQ(o.out, self_dir() + "|" + self_dir());
}

}  // namespace

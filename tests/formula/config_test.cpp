/*
 * Checks how the program finds its own directory: by splitting path text, and by taking the `_`
 * environment variable when it names this very program, else the running executable. The split is
 * pure and is tested in place. The lookup keeps state for the whole process, so its cases set up
 * the environment in a child and compare the text that the child prints.
 */
#include "formula/config.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "formula/child_run.hpp"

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
  // Trailing slashes are dropped before the last component is, and slashes then left at the end go
  // too: "a/b//" becomes "a/b", then "a". A path with no directory gives ".", and the root stays
  // "/".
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

TEST(ConfigExecPath, PathNamingTheProgramGivesItsDirectory) {
  // A link to this very program: the link's directory is the answer, not
  // the directory of the file it points to.
  ScratchDir dir;
  const std::string link = dir / "prog";
  std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), link);
  EXPECT_EQ(exec_path_in_child([&] { setenv("_", link.c_str(), 1); }), dir.path());
}

TEST(ConfigExecPath, BareNameNamingTheProgramGivesDot) {
  ScratchDir dir;
  std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), dir / "prog");
  EXPECT_EQ(exec_path_in_child([&] {
              // A failed chdir ends the child with nothing printed, so the comparison fails
              // instead of testing the wrong directory.
              if (chdir(dir.path().c_str()) != 0) _exit(9);
              setenv("_", "prog", 1);
            }),
            ".");
}

TEST(ConfigExecPath, OtherProgramOrUnsetFallsBackToTheRunningExecutable) {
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
    // Without the kept answer, this second call would fall back to the directory of the running
    // executable.
    unsetenv("_");
    const std::string second = Config::get_exec_path();
    std::printf("%s|%s", first.c_str(), second.c_str());
    return 0;
  });
  EXPECT_EQ(o.out, dir.path() + "|" + dir.path());
}

}  // namespace

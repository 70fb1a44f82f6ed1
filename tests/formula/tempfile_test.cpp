/*
 * Checks the directory TempFile chooses, the names it builds and the files it creates. Tests that
 * create files declare a ScratchDir first and a TmpDirScope second; destruction runs in reverse,
 * so TMPDIR is put back before the directory object goes. The tests for taken names hand
 * detail::make_with their own source of six characters, which fixes the sequence of names tried;
 * the others go through TempFile::make.
 */
#include "formula/tempfile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <set>
#include <string>

#include "formula/child_run.hpp"
#include "formula/interface.hpp"
#include "formula/std_errors.hpp"

namespace {

using test_child::ScratchDir;

// Sets TMPDIR for one test and restores it.
class TmpDirScope {
 public:
  explicit TmpDirScope(const char* value) {
    // The old value is copied before setenv, because the pointer from getenv may not survive a
    // change of the environment.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    if (value)
      setenv("TMPDIR", value, 1);
    else
      unsetenv("TMPDIR");
  }
  ~TmpDirScope() {
    // An empty old_ means TMPDIR was unset, which is kept apart from a TMPDIR set to "".
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

TEST(TempFile, DirectoryFromTmpdirElseTmp) {
  {
    TmpDirScope s(nullptr);
    EXPECT_EQ(TempFile::temp_dir(), "/tmp");
  }
  {
    TmpDirScope s("");
    EXPECT_EQ(TempFile::temp_dir(), "/tmp");
  }
  {
    TmpDirScope s("/var/x");
    EXPECT_EQ(TempFile::temp_dir(), "/var/x");
  }
}

TEST(TempFile, NameModeAndContent) {
  ScratchDir dir;
  TmpDirScope s(dir.path().c_str());
  // Under mask 022 a file asked for with 0666 would come out as 0644, so the 0600 expected below
  // has to come from the mode make asks for. The mask is restored before the first ASSERT can
  // leave the test.
  const mode_t old = umask(022);
  const std::string name = TempFile::make("vorn_", ".ys");
  umask(old);
  const std::string head = dir / "vorn_";
  ASSERT_EQ(name.size(), head.size() + 6 + 3) << name;
  EXPECT_EQ(name.substr(0, head.size()), head);
  // The first character outside the hex digits must be the suffix's dot, so exactly six digits
  // follow the prefix.
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", head.size()), head.size() + 6) << name;
  EXPECT_EQ(name.substr(head.size() + 6), ".ys");
  struct stat st {};
  ASSERT_EQ(lstat(name.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  // Writing it later keeps the mode.
  Interface::writeFile(name, "query");
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TempFile, TrailingSlashOfTheDirectoryIsNotDoubled) {
  ScratchDir dir;
  TmpDirScope s((dir.path() + "/").c_str());
  const std::string name = TempFile::make("p", "");
  EXPECT_EQ(name.rfind(dir.path() + "/p", 0), 0u) << name;
  EXPECT_EQ(name.size(), dir.path().size() + 1 + 1 + 6);
}

TEST(TempFile, TakenNamesAreSkippedNeverReused) {
  ScratchDir dir;
  TmpDirScope s(dir.path().c_str());
  Interface::writeFile(dir / "q_000000.in", "precious");
  Interface::writeFile(dir / "q_000001.in", "precious too");
  int calls = 0;
  const std::string name = TempFile::detail::make_with("q_", ".in", [&] {
    ++calls;
    // Calls 1 and 2 repeat a taken name, call 3 gives the other taken one and call 4 a free one,
    // hence 4 calls.
    return calls <= 2 ? std::string("000000") : calls == 3 ? "000001" : "000002";
  });
  EXPECT_EQ(name, dir / "q_000002.in");
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(Interface::readFile(dir / "q_000000.in"), "precious");
  EXPECT_EQ(Interface::readFile(dir / "q_000001.in"), "precious too");
}

TEST(TempFile, ALinkIsNotFollowed) {
  ScratchDir dir;
  TmpDirScope s(dir.path().c_str());
  // The link dangles, yet its name counts as taken, so the second one is used.
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "q_000000.in").c_str()), 0);
  int calls = 0;
  const std::string name =
      TempFile::detail::make_with("q_", ".in", [&] { return ++calls == 1 ? "000000" : "000003"; });
  EXPECT_EQ(name, dir / "q_000003.in");
  struct stat st {};
  EXPECT_NE(stat((dir / "target").c_str(), &st), 0);  // nothing made behind the link
}

TEST(TempFile, GivesUpAfterAThousandTries) {
  ScratchDir dir;
  TmpDirScope s(dir.path().c_str());
  Interface::writeFile(dir / "q_abcdef.in", "");
  int calls = 0;
  EXPECT_THROW(TempFile::detail::make_with("q_", ".in",
                                           [&] {
                                             ++calls;
                                             return "abcdef";
                                           }),
               Sys::Error);
  EXPECT_EQ(calls, 1000);
}

TEST(TempFile, MissingDirectoryFailsAtOnce) {
  ScratchDir dir;
  TmpDirScope s((dir / "gone").c_str());
  try {
    TempFile::make("vorn_", ".ys");
    FAIL();
  } catch (const Sys::Error& e) {
    // The digits after the prefix vary, so the message is searched for the part of the path before
    // them.
    EXPECT_NE(e.arg().find(dir / "gone/vorn_"), std::string::npos) << e.arg();
    EXPECT_NE(e.arg().find("No such file or directory"), std::string::npos) << e.arg();
  }
}

TEST(TempFile, NamesDifferBetweenProcesses) {
  ScratchDir dir;
  TmpDirScope s(dir.path().c_str());
  auto first_name = [] {
    return test_child::run([] {
             std::fputs(TempFile::make("r_", "").c_str(), stdout);
             return 0;
           })
        .out;
  };
  const std::string a = first_name(), b = first_name();
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  std::set<std::string> names;
  // A set drops duplicates, so 200 entries mean 200 different names.
  for (int i = 0; i < 200; ++i) names.insert(TempFile::make("r_", ""));
  EXPECT_EQ(names.size(), 200u);
}

}  // namespace

/*
 * Checks temporary files against the real file system: how a name is built and claimed, how a
 * run's private directory is made, kept or removed, and how a file is replaced whole. Where files
 * are made through TMPDIR, a ScratchDir is made first and TmpDirScope points TMPDIR at it or at a
 * folder inside it, so that directory listings show just what the test made. Steps that end a
 * process or change its user or working directory run in a child through test_child::run. The
 * run's directory is state of the process, so a test that makes one here calls end_run before it
 * finishes.
 */
#include "support/tempfile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formula/interface.hpp"
#include "support/child_run.hpp"
#include "support/reset_state.hpp"
#include "support/std_errors.hpp"

namespace {

using test_child::ScratchDir;

// Sets TMPDIR for one test and restores it.
class TmpDirScope {
 public:
  // A null value unsets the variable, which is a different case from an empty string. The old
  // value is copied into a std::string because a later setenv may overwrite what getenv returned.
  explicit TmpDirScope(const char* value) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    if (value)
      setenv("TMPDIR", value, 1);
    else
      unsetenv("TMPDIR");
  }
  // Runs also when a failed ASSERT leaves the test early, so the next test finds TMPDIR as it was.
  ~TmpDirScope() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  // Empty when TMPDIR was not set, which is kept apart from a TMPDIR set to the empty string.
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
  // With a umask of 022 a file created as 0666 would end up 0644, so the 0600 expected below has
  // to come from make itself.
  const mode_t old = umask(022);
  const std::string name = TempFile::make("vorn_", ".ys");
  umask(old);
  const std::string head = dir / "vorn_";
  // Six digits, then 3 characters for ".ys". An ASSERT, because taking the suffix with substr
  // below throws when the name is shorter than the suffix's start.
  ASSERT_EQ(name.size(), head.size() + 6 + 3) << name;
  EXPECT_EQ(name.substr(0, head.size()), head);
  // The first character after the prefix that is no lower-case hexadecimal digit has to be the dot
  // of the suffix, six places on.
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
  // rfind from position 0 can match only at the start, which makes it a test for a prefix.
  EXPECT_EQ(name.rfind(dir.path() + "/p", 0), 0u) << name;
  EXPECT_EQ(name.size(), dir.path().size() + 1 + 1 + 6);
}

TEST(TempFile, TakenNamesAreSkippedNeverReused) {
  ScratchDir dir;
  TmpDirScope s(dir.path().c_str());
  Interface::writeFile(dir / "q_000000.in", "precious");
  Interface::writeFile(dir / "q_000001.in", "precious too");
  int calls = 0;
  // make_with takes the source of the random part, here a fixed series: 000000 twice and 000001,
  // which are taken, then 000002. A repeated value just costs one more try, hence 4 calls.
  const std::string name = TempFile::detail::make_with("q_", ".in", [&] {
    ++calls;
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
  // The target does not exist: creating the file without O_EXCL could follow the link and make the
  // target.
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
  // The source offers the same taken name each time, so only the limit on tries ends the search.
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
    // FAIL records the failure and returns; it does not pass through the handler below.
    FAIL();
  } catch (const Sys::Error& e) {
    EXPECT_NE(e.arg().find(dir / "gone/vorn_"), std::string::npos) << e.arg();
    EXPECT_NE(e.arg().find("No such file or directory"), std::string::npos) << e.arg();
  }
}

TEST(TempFile, NamesDifferBetweenProcesses) {
  ScratchDir dir;
  TmpDirScope s(dir.path().c_str());
  auto first_name = [] {
    // The name comes back through the child's standard output, since the parent cannot see the
    // child's memory.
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
  for (int i = 0; i < 200; ++i) names.insert(TempFile::make("r_", ""));
  EXPECT_EQ(names.size(), 200u);
}

// The entries of a directory, by name.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out.push_back(e.path().filename().string());
  // directory_iterator gives no fixed order, so the names are sorted to be compared with an exact
  // vector.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(TempFileRun, FilesGoToOnePrivateDirectoryRemovedAtTheEnd) {
  ScratchDir dir;
  TmpDirScope s(dir.path().c_str());
  const std::string a = TempFile::write_new("vorn_", ".ys", "(check)\n");
  const std::string b = TempFile::write_new("tavikr_", ".in", "problem");
  // Gives the directory that the two files already lie in, as the checks of a and b against it
  // show.
  const std::string run = TempFile::run_dir();
  EXPECT_EQ(run.rfind(dir / "vorn_", 0), 0u) << run;
  EXPECT_EQ(entries(dir.path()).size(), 1u);  // only the run's directory
  struct stat st {};
  ASSERT_EQ(lstat(run.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The names inside keep their form.
  EXPECT_EQ(a.rfind(run + "/vorn_", 0), 0u) << a;
  // One slash, 5 characters for vorn_, 6 digits and 3 for .ys.
  EXPECT_EQ(a.size(), run.size() + 1 + 5 + 6 + 3) << a;
  EXPECT_EQ(b.rfind(run + "/tavikr_", 0), 0u) << b;
  ASSERT_EQ(lstat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Interface::readFile(a), "(check)\n");
  EXPECT_EQ(Interface::readFile(b), "problem");
  TempFile::end_run();
  EXPECT_TRUE(entries(dir.path()).empty());
  // A later file makes a new directory.
  const std::string c = TempFile::write_new("vorn_", ".sat", "");
  EXPECT_NE(TempFile::run_dir(), run);
  TempFile::end_run();
  EXPECT_TRUE(entries(dir.path()).empty()) << c;
}

TEST(TempFileRun, AKeptDirectoryStaysAndIsReported) {
  ScratchDir dir;
  TmpDirScope s(dir.path().c_str());
  TempFile::keep_run_dir(true);
  const std::string a = TempFile::write_new("vorn_", ".ys", "q");
  const std::string run = TempFile::run_dir();
  testing::internal::CaptureStderr();
  TempFile::end_run();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Temporary files kept in " + run + "\n");
  // Clears the keep setting, which would otherwise hold for later tests in this process. The file
  // is read afterwards, so the reset has to leave the kept directory alone.
  vorn_test::reset_all_state();
  EXPECT_EQ(Interface::readFile(a), "q");
}

TEST(TempFileRun, TheDirectoryGoesWhenTheProgramEnds) {
  ScratchDir dir;
  TmpDirScope s(dir.path().c_str());
  // The child inherits TMPDIR, so its directory is made inside dir, where the parent can look once
  // the child has gone.
  const auto o = test_child::run([] {
    TempFile::write_new("vorn_", ".ys", "q");
    std::fflush(nullptr);
    std::exit(0);  // the exit handlers run
    return 0;
  });
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(TempFileRun, ASignalRemovesTheDirectoryUnlessItIsKept) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    ScratchDir dir;
    TmpDirScope s(dir.path().c_str());
    const auto o = test_child::run([&] {
      TempFile::keep_run_dir(keep);
      for (int i = 0; i < 300; ++i) TempFile::write_new("vorn_", ".ys", "q");
      // No signal is sent: this is a plain call, after which the child goes on and returns 0.
      TempFile::remove_run_dir_on_signal();
      return 0;
    });
    EXPECT_EQ(o.exit_code, 0) << o.err;
    const auto left = entries(dir.path());
    ASSERT_EQ(left.size(), keep ? 1u : 0u);
    if (keep) {
      EXPECT_EQ(entries(dir / left[0]).size(), 300u);
    }
  }
}

// Another user who may rename entries of a folder on the path of TMPDIR
// could swap the run's directory for a folder of their own between two steps
// of a run: such a TMPDIR is refused before any file is made.
TEST(TempFileRun, AFolderOfTemporaryFilesThatAnotherUserCouldChangeIsRefused) {
  ScratchDir dir;
  // chmod follows as a step of its own because the umask cuts the mode that create_directories
  // gives, and would take write bits from 0777.
  auto folder = [&](const std::string& name, mode_t mode) {
    const std::string path = dir / name;
    std::filesystem::create_directories(path);
    chmod(path.c_str(), mode);
    return path;
  };
  const std::string open_all = folder("open", 0777);
  const std::string open_group = folder("group", 0770);
  const std::string sticky = folder("sticky", 01777);
  // Private itself, but whoever may write its parent can rename it, so the refusal has to name the
  // parent.
  const std::string under_open = folder("open/inner", 0700);
  const std::string link = dir / "link";
  ASSERT_EQ(symlink(sticky.c_str(), link.c_str()), 0);
  struct {
    std::string tmpdir;
    std::string unsafe;  // the folder named in the refusal; empty when accepted
    const char* why;
  } cases[] = {
      {open_all, open_all, "may be written by other users and has no sticky bit"},
      {open_group, open_group, "may be written by other users and has no sticky bit"},
      {under_open, open_all, "may be written by other users and has no sticky bit"},
      {open_all + "/", open_all, "may be written by other users and has no sticky bit"},
      {sticky, "", ""},
      {link, "", ""},  // reached through its link, made under the folder itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tmpdir);
    TmpDirScope s(c.tmpdir.c_str());
    if (c.unsafe.empty()) {
      const std::string run = TempFile::write_new("vorn_", ".ys", "q");
      EXPECT_EQ(run.rfind(sticky + "/vorn_", 0), 0u) << run;
      TempFile::end_run();
      continue;
    }
    try {
      TempFile::write_new("vorn_", ".ys", "q");
      ADD_FAILURE() << "accepted";
      // Ends the wrongly accepted run, so that its directory is not carried into the next case.
      TempFile::end_run();
    } catch (const Sys::Error& e) {
      // The message gives TMPDIR as it was set and then the folder at fault: for "open/" the first
      // keeps its slash and the second has none.
      EXPECT_EQ(std::string(e.what()),
                "System_error(\"unsafe folder for temporary files " + c.tmpdir + ": " + c.unsafe +
                    " " + c.why +
                    ", so another user could put a folder of their own in place of the run's "
                    "private folder; set TMPDIR to a folder that only you and root can change\")");
    }
  }
  // Nothing was made in the refused folders.
  EXPECT_EQ(entries(under_open), std::vector<std::string>{});
  EXPECT_EQ(entries(open_group), std::vector<std::string>{});
  EXPECT_EQ(entries(open_all), std::vector<std::string>{"inner"});
}

// As root, a second user (the unprivileged uid 65534) tries the swap: a
// folder of theirs on the path is refused, and in a sticky folder they can
// neither move the run's directory nor add a file to it.
TEST(TempFileRun, ASecondUserCannotSwapTheRunsDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  constexpr uid_t kOther = 65534;
  ScratchDir dir;
  // The second user must be able to pass through the scratch directory, or the renames below would
  // fail for that reason alone and prove nothing about the sticky folder.
  chmod(dir.path().c_str(), 0755);
  const std::string theirs = dir / "theirs";
  std::filesystem::create_directories(theirs);
  ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
  {
    TmpDirScope s(theirs.c_str());
    EXPECT_THROW(TempFile::run_dir(), Sys::Error);
    EXPECT_TRUE(entries(theirs).empty());
  }
  const std::string shared = dir / "shared";
  std::filesystem::create_directories(shared);
  chmod(shared.c_str(), 01777);
  TmpDirScope s(shared.c_str());
  const std::string file = TempFile::write_new("vorn_", ".ys", "q");
  const std::string run = TempFile::run_dir();
  const auto o = test_child::run([&] {
    // The group is changed first, because after setuid the process has lost the right to change
    // it. The return values tell which step went wrong; 0 means that the three attempts were
    // refused.
    if (setgid(kOther) != 0 || setuid(kOther) != 0) return 9;
    // In a sticky folder an entry can be renamed only by its owner, the folder's owner or root,
    // although the folder is writable by everyone.
    if (rename(run.c_str(), (shared + "/moved").c_str()) == 0) return 1;
    if (rename(file.c_str(), (shared + "/moved").c_str()) == 0) return 2;
    if (mkdir((run + "/x").c_str(), 0777) == 0) return 3;
    return 0;
  });
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(Interface::readFile(file), "q");
  TempFile::end_run();
  EXPECT_TRUE(entries(shared).empty());
}

TEST(TempFileReplace, TheWholeFileIsReplacedInOneStep) {
  ScratchDir dir;
  const std::string file = dir / "p.invs";
  Interface::writeFile(file, "old entries\n");
  // Fixes the expected mode: 0666 without the bits of 022 is 0644, whatever umask the tests were
  // started with.
  const mode_t old = umask(022);
  TempFile::replace_file(file, "new entries\n");
  umask(old);
  EXPECT_EQ(Interface::readFile(file), "new entries\n");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"p.invs"});  // nothing left beside it
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // A file made new, by a relative name.
  const auto o = test_child::run([&] {
    // Changes the child's working directory and leaves that of the test process alone.
    if (chdir(dir.path().c_str()) != 0) return 9;
    TempFile::replace_file("fresh", "text");
    return 0;
  });
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(Interface::readFile(dir / "fresh"), "text");
}

TEST(TempFileReplace, AFailureLeavesTheOldFileAsItWas) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "sub");
  try {
    // A file cannot take the place of a directory. The listing below shows that no temporary file
    // stays behind either.
    TempFile::replace_file(dir / "sub", "text");
    FAIL() << "no error";
  } catch (const Sys::Error& e) {
    EXPECT_NE(e.arg().find(dir / "sub"), std::string::npos) << e.arg();
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "sub"));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"sub"});
  EXPECT_THROW(TempFile::replace_file(dir / "missing/p.invs", "text"), Sys::Error);
}

}  // namespace

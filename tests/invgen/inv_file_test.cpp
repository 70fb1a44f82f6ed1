// The invariants file replaces only a regular file that may be written,
// keeping its mode; everything else is refused by name and left as it was.

#include "invgen/inv_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_run.hpp"
#include "support/std_errors.hpp"

namespace {

std::string read(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, so it is flushed and closed when the statement ends. The text is
// therefore on disk before the caller's next step, such as a chmod.
void write_text(const std::string& name, const std::string& text) {
  std::ofstream(name) << text;
}

// Uses lstat, so a symbolic link is reported as itself and not as its target. The result holds the
// file type as well as the permission bits; callers mask it with 07777 or test the type.
mode_t mode_of(const std::string& name) {
  struct stat st {};
  EXPECT_EQ(::lstat(name.c_str(), &st), 0) << name;
  return st.st_mode;
}

// The names in a directory, "." and ".." left out, in order.
std::string listing(const std::string& dir) {
  std::string out;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  // A directory iterator gives names in no set order, so they are sorted to make two listings
  // comparable. Each name is followed by a blank, the last one too.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) out += n + " ";
  return out;
}

TEST(InvFile, ReplacesARegularFileKeepingItsMode) {
  test_child::ScratchDir d;
  write_text(d / "private.inv", "old\n");
  ::chmod((d / "private.inv").c_str(), 0600);
  InvFile::write(d / "private.inv", "loc_1: true\n\n");
  EXPECT_EQ(read(d / "private.inv"), "loc_1: true\n\n");
  EXPECT_EQ(mode_of(d / "private.inv") & 07777, 0600u);
  InvFile::write(d / "new.inv", "loc_1: false\n\n");
  EXPECT_EQ(read(d / "new.inv"), "loc_1: false\n\n");
  // Just the two written names may be there: a temporary file left beside them would show up here.
  EXPECT_EQ(listing(d.path()), "new.inv private.inv ");
}

TEST(InvFile, RefusesEverythingButAWritableRegularFile) {
  test_child::ScratchDir d;
  write_text(d / "target", "old\n");
  write_text(d / "readonly.inv", "kept\n");
  ::chmod((d / "readonly.inv").c_str(), 0444);
  // The link text is relative and resolves inside the scratch folder, to the writable file
  // "target". The link itself is thus the one reason to refuse it.
  ASSERT_EQ(::symlink("target", (d / "link.inv").c_str()), 0);
  ASSERT_EQ(::symlink("missing", (d / "dangling.inv").c_str()), 0);
  ASSERT_EQ(::mkfifo((d / "fifo.inv").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir((d / "dir.inv").c_str(), 0755), 0);
  // Taken once every entry is in place, so the comparison after the loop shows names added or
  // removed by the refused calls.
  const std::string before = listing(d.path());
  const struct {
    std::string name;
    const char* why;
  } cases[] = {
      {d / "link.inv", "is a symbolic link"},
      {d / "dangling.inv", "is a symbolic link"},
      {d / "readonly.inv", "is read-only"},
      {d / "fifo.inv", "is a FIFO"},
      {d / "dir.inv", "is a directory"},
      {"/dev/null", "is a device"},
      {"", "no file name"},
  };
  for (const auto& c : cases) {
    // Both entry points must refuse with the same text. The check runs first, then the write
    // itself.
    for (const bool writing : {false, true}) {
      try {
        if (writing)
          InvFile::write(c.name, "loc_1: true\n\n");
        else
          InvFile::check_replaceable(c.name);
        ADD_FAILURE() << c.name << " accepted";
      } catch (const Sys::Error& e) {
        // An empty name is shown as a pair of quotes, so that message begins with "": no file
        // name.
        const std::string named = (c.name.empty() ? "\"\"" : c.name) + ": " + c.why +
                                  "; only a regular file that may be written is replaced";
        EXPECT_EQ(e.arg(), named);
      }
    }
  }
  EXPECT_EQ(listing(d.path()), before);
  EXPECT_EQ(read(d / "target"), "old\n");
  EXPECT_EQ(read(d / "readonly.inv"), "kept\n");
  // Still a character device, so the refused write did not put a regular file in its place.
  EXPECT_TRUE(S_ISCHR(mode_of("/dev/null")));
}

TEST(InvFile, AMissingFolderIsNamed) {
  test_child::ScratchDir d;
  try {
    InvFile::write(d / "none/out.inv", "loc_1: true\n\n");
    ADD_FAILURE() << "written";
  } catch (const Sys::Error& e) {
    // The message names the whole path asked for, not just the folder "none" that does not exist.
    EXPECT_EQ(e.arg(), d / "none/out.inv" + ": No such file or directory");
  }
}

}  // namespace

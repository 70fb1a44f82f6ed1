/*
 * Checks how the external analyzers are called and how their answers are taken in: the command
 * text, the option names, the exit of the child process and the cutting of its output. The command
 * tests only compare strings, the domain test runs the built serrow and pallix on two small
 * problems, and the failure test runs plain shell commands through the same functions. The tool
 * directory is a global setting, so the tests that need it set it first and clear it at the end.
 */
#include "invgen/trs_connect.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "invgen/numprog.hpp"
#include "support/tempfile.hpp"
#include "test_env.hpp"

namespace {

TEST(TrsConnect, CommandLinesQuoteEveryName) {
  TrsConnect::settings().tool_dir = "/opt/my tools";
  // The tool path and the file name stand in single quotes, with an apostrophe inside written as
  // '\''. The empty second argument leaves its blanks behind, hence the two before -w.
  EXPECT_EQ(TrsConnect::serrow_command("-poly", "", 2, "/tmp/a b'c.in").text(),
            "'/opt/my tools/serrow' -poly  -w 2 '/tmp/a b'\\''c.in'");
  EXPECT_EQ(TrsConnect::serrow_command("-oct", "-eager+", 3, "f.in").text(),
            "'/opt/my tools/serrow' -oct -eager+ -w 3 'f.in'");
  // Within single quotes the shell does not expand $(x), so it stays part of the file name.
  EXPECT_EQ(TrsConnect::pallix_command("-intvl", 2, "$(x).in").text(),
            "'/opt/my tools/pallix' -intvl -w 2 '$(x).in'");
  EXPECT_EQ(TrsConnect::fenlow_command("p.in").text(), "'/opt/my tools/fenlow' 'p.in'");
  TrsConnect::settings().tool_dir.clear();
}

TEST(TrsConnect, Flags) {
  using N = Numprog::abs_domain;
  EXPECT_EQ(Numprog::domain_to_str(N::IntvlPolyDom), "-intvl+poly");
  EXPECT_EQ(Numprog::domain_to_str(N::EqDom), "-eq");
  EXPECT_EQ(Numprog::absIntMode_to_str(Numprog::abs_int_mode::Interf), "-interf-only");
  // Eager adds no option, which is why the command above may be given an empty mode.
  EXPECT_EQ(Numprog::absIntMode_to_str(Numprog::abs_int_mode::Eager), "");
}

// The domain options that an analyzer's help lists: every option but the
// others it has.
std::set<std::string> domain_options_in_help(const std::string& program) {
  // An option in the help that is not a domain has to be listed here; otherwise it counts as a
  // domain and the comparison of the sets fails.
  const std::set<std::string> others{"-v",      "-w",    "-lazy", "-interf-only",
                                     "-eager+", "-help", "--help"};
  Process::Command cmd;
  cmd.program_next().quoted(TrsConnect::tool_path(program)).fixed(" -help");
  std::istringstream help(TrsConnect::run_child(cmd, program));
  std::set<std::string> options;
  std::string line;
  std::getline(help, line);  // the usage line
  while (std::getline(help, line)) {
    std::istringstream words(line);
    std::string option;
    // The option is the first word of its help line; blank lines yield no word and are skipped.
    if (words >> option && !others.count(option)) options.insert(option);
  }
  return options;
}

// The invariant generator's table of domains and the analyzers' table of
// analyses agree: both analyzers take the option of every domain and give
// an invariant with it, and offer no domain option that has no domain.
TEST(TrsConnect, TheAnalyzersTakeTheOptionOfEveryDomain) {
  TrsConnect::settings().tool_dir = vorn_test::bin_dir();
  // Two forms of one counting loop: serrow gets the problem with shared and local variables,
  // pallix the one with plain variables.
  const std::string shared =
      TempFile::write_new("domains_", ".in",
                          "problem p\nshared g\nlocal l\nloc A [ init g = 0 & l = 0 ]\n"
                          "trs t [ A, A, g <= 9, g' = g + 1, preserve { l } ]\nend\n");
  const std::string plain = TempFile::write_new("domains_", ".in",
                                                "problem p\nvar i\nloc A [ init i = 0 ]\n"
                                                "trs t [ A, A, i <= 9, i' = i + 1 ]\nend\n");
  std::set<std::string> options;
  for (const Numprog::domain_row& d : Numprog::kDomains) {
    options.insert(d.option);
    EXPECT_EQ(Numprog::domain_to_str(d.domain), d.option);
    EXPECT_NE(TrsConnect::serrow(d.option, "", 2, shared).find("@A ("), std::string::npos)
        << d.word;
    EXPECT_NE(TrsConnect::pallix(d.option, 2, plain).find("@A ("), std::string::npos) << d.word;
  }
  // Comparing whole sets catches both directions: a domain missing from the help and an option in
  // the help without a domain.
  EXPECT_EQ(domain_options_in_help("serrow"), options);
  EXPECT_EQ(domain_options_in_help("pallix"), options);
  TrsConnect::settings().tool_dir.clear();
}

TEST(TrsConnect, FailedChildrenAreReportedNotRead) {
  testing::internal::CaptureStderr();
  // The child prints a well-formed block before it fails, so the exit status alone must cause the
  // rejection.
  EXPECT_THROW(
      TrsConnect::run_trs(Process::Command("echo 'Invariant @loc_1 ( TRUE )'; exit 3"), "serrow"),
      TrsConnect::Child_failed);
  // The shell replaces $$ with its own process number and so kills itself, which tests an end by
  // signal.
  EXPECT_THROW(TrsConnect::run_child(Process::Command("kill -9 $$"), "fenlow"),
               TrsConnect::Child_failed);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("serrow exited with status 3."), std::string::npos);
  EXPECT_NE(err.find("fenlow killed by signal 9"), std::string::npos);
}

TEST(TrsConnect, AnswerWithoutBlocks) {
  testing::internal::CaptureStderr();
  EXPECT_THROW(TrsConnect::extract_trs_info("\t Nothing more to do -- bye! \n"),
               TrsConnect::No_answer);
  // The only closing parenthesis comes before the @, so no block lies between them.
  EXPECT_THROW(TrsConnect::extract_trs_info(") @"), TrsConnect::No_answer);
  testing::internal::GetCapturedStderr();
  // The cut runs from the @ to the last closing parenthesis without matching pairs, so the extra
  // one stays and only the t goes. The word Invariant is put in front.
  EXPECT_EQ(TrsConnect::extract_trs_info("x ( @loc_1 ( a ) ) t"), "Invariant @loc_1 ( a ) )");
}

}  // namespace

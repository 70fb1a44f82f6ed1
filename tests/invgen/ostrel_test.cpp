#include "invgen/ostrel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace E = Expression;

class OstrelArgs : public testing::Test {
 protected:
  void SetUp() override { Ostrel::reset_settings(); }
  void TearDown() override { Ostrel::reset_settings(); }
  std::optional<int> parse(std::vector<std::string> words) {
    words.insert(words.begin(), "ostrel");
    return Ostrel::parse_args(words);
  }
};

TEST_F(OstrelArgs, ComposeAndDomains) {
  EXPECT_EQ(parse({"--compose", "3", "-d", "intvl+poly", "-m", "lazy", "p.prog", "-t", "focus"}),
            std::nullopt);
  EXPECT_EQ(Ostrel::threads, (std::vector<E::tid>{E::build_var_tid("i1"), E::build_var_tid("i2"),
                                                  E::build_var_tid("i3")}));
  EXPECT_EQ(Ostrel::domain, Numprog::abs_domain::IntvlPolyDom);
  EXPECT_EQ(Ostrel::mode, Numprog::abs_int_mode::Lazy);
  EXPECT_EQ(Ostrel::tactic, std::optional<Numprog::round_tactic>(Numprog::round_tactic::Focus));
  EXPECT_EQ(Ostrel::input_file, "p.prog");
  EXPECT_EQ(parse({"--compose", "0"}), std::nullopt);
  EXPECT_TRUE(Ostrel::threads.empty());
}

TEST_F(OstrelArgs, WideningValues) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(parse({"--widening_after", "1", "--unknown"}), std::optional<int>(1));
  EXPECT_EQ(parse({"--trs_widening", "0"}), std::optional<int>(1));
  EXPECT_EQ(parse({"--widening_after", "x"}), std::optional<int>(2));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(parse({"--widening_after", "2", "--trs_widening", "1"}), std::nullopt);
  EXPECT_EQ(Numprog::widening_after, 2);
  EXPECT_EQ(Numprog::trs_widening, 1);
}

TEST_F(OstrelArgs, SecondInputFile) {
  EXPECT_THROW(parse({"a.prog", "b.prog"}), Ostrel::MoreThanOneInputFile);
}

TEST(Ostrel, ProblemName) {
  EXPECT_EQ(Ostrel::problem_name("some/dir/prog.a.txt"), "prog");
  EXPECT_EQ(Ostrel::problem_name("d.x/.hidden.x"), "hidden");
  EXPECT_EQ(Ostrel::problem_name("plain"), "plain");
}

TEST(Ostrel, UsageLines) {
  std::string u = Ostrel::usage_text();
  EXPECT_EQ(u.rfind("Generates a transition system for numeric program.\n", 0), 0u);
  EXPECT_NE(u.find("\n  -d {poly|intvl|oct|intvl+poly|eq}sets the abst-int domain\n"), std::string::npos);
  EXPECT_NE(u.find("\n  --debug debug level\n  -help  Display this list of options\n"
                   "  --help  Display this list of options\n"),
            std::string::npos);
}

}  // namespace

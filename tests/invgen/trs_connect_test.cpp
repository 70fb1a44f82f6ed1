#include "invgen/trs_connect.hpp"

#include <gtest/gtest.h>

#include <string>

#include "invgen/numprog.hpp"

namespace {

TEST(TrsConnect, CommandLinesQuoteEveryName) {
  TrsConnect::settings().tool_dir = "/opt/my tools";
  EXPECT_EQ(TrsConnect::serrow_command("-poly", "", 2, "/tmp/a b'c.in").text(),
            "'/opt/my tools/serrow' -poly  -w 2 '/tmp/a b'\\''c.in'");
  EXPECT_EQ(TrsConnect::serrow_command("-oct", "-eager+", 3, "f.in").text(),
            "'/opt/my tools/serrow' -oct -eager+ -w 3 'f.in'");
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
  EXPECT_EQ(Numprog::absIntMode_to_str(Numprog::abs_int_mode::Eager), "");
}

TEST(TrsConnect, FailedChildrenAreReportedNotRead) {
  testing::internal::CaptureStderr();
  EXPECT_THROW(
      TrsConnect::run_trs(Process::Command("echo 'Invariant @loc_1 ( TRUE )'; exit 3"), "serrow"),
      TrsConnect::Child_failed);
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
  EXPECT_THROW(TrsConnect::extract_trs_info(") @"), TrsConnect::No_answer);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(TrsConnect::extract_trs_info("x ( @loc_1 ( a ) ) t"), "Invariant @loc_1 ( a ) )");
}

}  // namespace

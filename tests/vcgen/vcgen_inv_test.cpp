// Invariance verification conditions: their numbers and order per
// generator, the fresh thread, the supporting formulas and the tag table.

#include "vcgen/vcgen_inv.hpp"

#include "support/reset_state.hpp"
#include "vcgen/vcgen_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace E = Expression;
using namespace vf;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Positions: 1 while (2 branches), 2 noncritical, 3 atomic, 4 await (2
// branches), 5 critical, 6 assignment.
const char* ticket = R"(
global
  int ticket := 0
  int serving := 0
procedure main
  int my := 0
begin
  while true do
    noncritical;
    { my := ticket; ticket := ticket + 1; }
    await my = serving;
    critical;
    serving := serving + 1;
  endwhile
end)";
const int ticket_branches = 8;

E::integer my(const E::tid& t) {
  return E::integer{
      E::VarInt{E::build_var("my", E::sort::Int, false, t, std::string("main"), E::kind::Normal)}};
}

// pc(a) = 5 -> my(a) = serving: a thread in its critical section holds the
// ticket being served.
E::formula served(const E::tid& a) {
  return implies(pc(5, a), E::eq_int(my(a), gint("serving")));
}

int count_containing(const std::vector<E::formula>& vcs, const std::string& part) {
  int n = 0;
  for (const std::string& t : texts(vcs)) n += t.find(part) != std::string::npos;
  return n;
}

}  // namespace

TEST(VcgenInv, NumbersOfConditionsPerGenerator) {
  const System::system s = load(ticket, 2);
  const E::formula noth = E::greatereq_form(gint("ticket"), gint("serving"));
  CaptureStdout();
  const struct {
    const char* name;
    std::vector<E::formula> vcs;
    std::size_t count;
  } cases[] = {
      // Initiation, then the fresh thread's steps.
      {"pinv, no thread", Vcgen::pinv(false, false, s, noth, {}), 1 + ticket_branches},
      // Initiation, then thread i's and the fresh thread's steps.
      {"pinv, i", Vcgen::pinv(false, false, s, served(tv("i")), {}), 1 + 2 * ticket_branches},
      {"pinv, i, positions 4 and 1", Vcgen::pinv(true, false, s, served(tv("i")), {4, 1}), 1 + 8},
      {"pinv_plus, i", Vcgen::pinv_plus(false, false, s, served(tv("i")), {}),
       1 + 2 * ticket_branches},
      {"spinv, i and j", Vcgen::spinv(false, false, s, {noth}, served(tv("i")), {}),
       1 + 2 * ticket_branches},
      // One instance: one initiation; each step of each of two threads.
      {"binv, no thread", Vcgen::binv(false, false, s, noth, {}), 1 + 2 * ticket_branches},
      // Four instances over threads 1 and 2, then the first instance's steps.
      {"binv, i and j",
       Vcgen::binv(false, false, s, E::formula{E::And{served(tv("i")), served(tv("j"))}}, {}),
       4 + 4 * 2 * ticket_branches},
  };
  GetCapturedStdout();
  for (const auto& c : cases) EXPECT_EQ(c.vcs.size(), c.count) << c.name;
}

TEST(VcgenInv, PinvOrderAndTheFreshThread) {
  const System::system s = load(ticket, 2);
  const std::vector<std::string> vcs = texts(Vcgen::pinv(true, false, s, served(tv("i")), {4, 1}));
  ASSERT_EQ(vcs.size(), 9u);
  EXPECT_EQ(vcs[0].rfind("pc(i)=1 /\\ ticket = 0", 0), std::string::npos);
  EXPECT_NE(vcs[0].find("pc(i)=1"), std::string::npos) << vcs[0];
  // Position 4 first: thread i's two branches, then the fresh thread's.
  EXPECT_NE(vcs[1].find("pc(i)=4 /\\ pc' = pc{i<-5}"), std::string::npos) << vcs[1];
  EXPECT_NE(vcs[3].find("k_0 != i"), std::string::npos) << vcs[3];
  EXPECT_NE(vcs[3].find("pc(k_0)=4 /\\ pc' = pc{k_0<-5}"), std::string::npos) << vcs[3];
  EXPECT_NE(vcs[5].find("pc(i)=1"), std::string::npos) << vcs[5];
  // Without frames the consequent is primed only where the step changes.
  EXPECT_NE(vcs[1].find("-> pc'(i)=5 -> main::my(i) = serving"), std::string::npos) << vcs[1];
}

TEST(VcgenInv, WithoutThreadVariablesTheFreshThreadStartsTheRun) {
  // Initiation states the initial values of the fresh thread's locals, not
  // of the whole thread-indexed arrays; every step is the fresh thread's.
  const System::system s = load(ticket, 2);
  const std::vector<std::string> vcs =
      texts(Vcgen::pinv(false, false, s, E::greatereq_form(gint("serving"), num(0)), {6}));
  ASSERT_EQ(vcs.size(), 2u);
  EXPECT_EQ(vcs[0],
            "pc(k_0)=1 /\\ serving = 0 /\\ ticket = 0 /\\ main::my(k_0) = 0 -> serving >= 0");
  EXPECT_EQ(vcs[1].rfind("true /\\ serving >= 0 /\\ pc(k_0)=6", 0), 0u) << vcs[1];
}

TEST(VcgenInv, CombinedFormulaAndFreshThreadOfPinvPlus) {
  const System::system s = load(ticket, 2);
  CaptureStdout();
  const std::vector<std::string> vcs =
      texts(Vcgen::pinv_plus(false, false, s, served(tv("i")), {2}));
  EXPECT_EQ(GetCapturedStdout(),
            "\nGenerated Supporting Invariant:\npc(k_0)=5 -> main::my(k_0) = serving\n\n");
  ASSERT_EQ(vcs.size(), 3u);
  EXPECT_NE(vcs[2].find("k_1 != i"), std::string::npos) << vcs[2];
  EXPECT_NE(vcs[2].find("pc(k_1)=2"), std::string::npos) << vcs[2];
}

TEST(VcgenInv, FreshThreadAvoidsTheInvariantsOwnVariables) {
  // The invariant's thread is named like the first fresh variable; the
  // step of "another" thread must be of a thread that differs from it.
  const System::system s = load(ticket, 2);
  CaptureStdout();
  const std::vector<E::formula> vcs =
      Vcgen::spinv(false, false, s, {served(tv("k_1"))}, served(tv("k_0")), {5});
  const std::string printed = GetCapturedStdout();
  EXPECT_EQ(count_containing(vcs, "k_0 != k_0"), 0);
  ASSERT_EQ(vcs.size(), 3u);
  const std::string fresh = E::formula_to_str(vcs[2]);
  for (const char* used : {"pc(k_0)=5 /\\ pc'", "pc(k_1)=5 /\\ pc'", "pc(k_2)=5 /\\ pc'"})
    EXPECT_EQ(fresh.find(used), std::string::npos) << used << " in " << fresh;
  EXPECT_NE(fresh.find("pc(k_3)=5 /\\ pc' = pc{k_3<-6}"), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("k_3 != k_0"), std::string::npos) << fresh;
  EXPECT_NE(printed.find("Generated Supporting Invariant"), std::string::npos);
}

TEST(VcgenInv, BinvInstancesOverTheNumberedThreads) {
  const System::system s = load(ticket, 2);
  const std::vector<std::string> vcs =
      texts(Vcgen::binv(true, false, s, E::formula{E::And{served(tv("i")), served(tv("j"))}}, {5}));
  ASSERT_EQ(vcs.size(), 4u + 4u * 2u);
  auto at = [](int t) {
    return "pc[" + std::to_string(t) + "]=5 -> main::my[" + std::to_string(t) + "] = serving";
  };
  const std::string instances[] = {at(1) + " /\\ " + at(1), at(1) + " /\\ " + at(2),
                                   at(2) + " /\\ " + at(1), at(2) + " /\\ " + at(2)};
  for (int c = 0; c < 4; ++c) {
    EXPECT_TRUE(vcs[c].ends_with("-> " + instances[c])) << vcs[c];
    // The initial condition over both threads, no thread variable left.
    EXPECT_NE(vcs[c].find("pc[1]=1 /\\ pc[2]=1"), std::string::npos) << vcs[c];
  }
  EXPECT_NE(vcs[4].find("pc[1]=5 /\\ pc'[1] = 6 /\\ pc[2] = pc'[2]"), std::string::npos) << vcs[4];
  EXPECT_NE(vcs[5].find("pc[2]=5 /\\ pc'[2] = 6 /\\ pc[1] = pc'[1]"), std::string::npos) << vcs[5];
}

TEST(VcgenInv, SupportStrengthensTheAntecedent) {
  const E::formula A = pc(4, tv("i"));
  const E::formula C = E::eq_int(my(tv("i")), gint("serving"));
  const E::formula r = Vcgen::support({served(tv("j"))}, A, C, false);
  // The support freshened to k_0, itself and its instance at i, then A.
  EXPECT_EQ(E::formula_to_str(r),
            "pc(k_0)=5 -> main::my(k_0) = serving /\\ pc(i)=5 -> main::my(i) = serving /\\ "
            "pc(i)=4 -> main::my(i) = serving");
  const E::formula self = Vcgen::support({}, A, C, true);
  EXPECT_EQ(E::formula_to_str(self),
            "pc(k_0)=4 -> main::my(k_0) = serving /\\ pc(i)=4 -> main::my(i) = serving /\\ "
            "pc(i)=4 -> main::my(i) = serving");
}

TEST(VcgenInv, Tags) {
  vorn_test::reset_all_state();
  const System::system s = load(ticket, 2);
  Vcgen::decl_tag(std::nullopt, served(tv("i")));
  EXPECT_EQ(Vcgen::tags_num(), 0);
  Vcgen::decl_tag(std::string("mutex"), served(tv("i")));
  EXPECT_THROW(Vcgen::decl_tag(std::string("mutex"), E::formula{E::True{}}), Tag::Duplicated_tag);
  EXPECT_EQ(Vcgen::tags_num(), 1);
  EXPECT_EQ(Vcgen::read_tag("mutex"), served(tv("i")));
  EXPECT_FALSE(Vcgen::read_tag("other").has_value());
  EXPECT_EQ(Vcgen::tag_pinv(true, false, s, "mutex", {}),
            Vcgen::pinv(true, false, s, served(tv("i")), {}));
  EXPECT_THROW(Vcgen::tag_pinv(true, false, s, "other", {}), Tag::Undefined_tag);
  CaptureStdout();
  EXPECT_THROW(Vcgen::tag_spinv(true, false, s, {"other"}, "mutex", {}), Tag::Undefined_tag);
  EXPECT_EQ(GetCapturedStdout(), "");
  vorn_test::reset_all_state();
}

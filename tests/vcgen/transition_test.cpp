// Transition relations per statement kind and thread mode, initial
// conditions and the counting abstraction.

#include "vcgen/transition.hpp"

#include "vcgen/vcgen_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace E = Expression;
using namespace vf;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// One position per statement kind (the if's branches and the choice's
// alternatives have positions of their own).
const char* kinds = R"(
global
  int x := 0
  addr a
  ghost int g := 0
procedure main
  int l := 0
begin
  l := x + 1;
  if l > 2 then x := 1; else assert x = 0; endif
  choice x := 1; _or_ x := 2; _or_ skip; endchoice
  a->lock;
  a->unlock;
  await x > 0 $ if x > 1 then g := 1; else g := 2; endif $
  { l := 2; x := l; }
  noncritical;
  critical;
end)";

std::vector<std::string> open_rho(const System::system& s, int p, bool no_frame = true,
                                  bool count_abs = false) {
  return texts(
      Vcgen::rho_for_st(s, Vcgen::new_open_array_mode("i", {}), no_frame, count_abs, {}, p));
}

}  // namespace

TEST(VcgenRho, EachStatementKindWithoutFrames) {
  const System::system s = load(kinds, 2);
  const struct {
    int pos;
    std::vector<std::string> branches;
  } cases[] = {
      // An assignment that leaves the heap alone states nothing about it.
      {1, {"pc(i)=1 /\\ pc' = pc{i<-2} /\\ main::l' = main::l{i<-x + 1}"}},
      {2,
       {"pc(i)=2 /\\ pc' = pc{i<-3} /\\ main::l(i) > 2",
        "pc(i)=2 /\\ pc' = pc{i<-4} /\\ ~ main::l(i) > 2"}},
      {3, {"pc(i)=3 /\\ pc' = pc{i<-5} /\\ x' = 1"}},
      // An assertion moves on like a skip.
      {4, {"pc(i)=4 /\\ pc' = pc{i<-5}"}},
      // Three alternatives: the third one's target on the left.
      {5, {"pc(i)=5 /\\ pc' = pc{i<-8} \\/ pc' = pc{i<-7} \\/ pc' = pc{i<-6}"}},
      {8, {"pc(i)=8 /\\ pc' = pc{i<-9}"}},
      {9,
       {"pc(i)=9 /\\ pc' = pc{i<-10} /\\ rd(heap,a).lockid = # /\\ heap' = "
        "upd(heap,a,mkcell(rd(heap,a).data,rd(heap,a).next,i))"}},
      {10,
       {"pc(i)=10 /\\ pc' = pc{i<-11} /\\ rd(heap,a).lockid = i /\\ heap' = "
        "upd(heap,a,mkcell(rd(heap,a).data,rd(heap,a).next,#))"}},
      {13, {"pc(i)=13 /\\ pc' = pc{i<-14}"}},
      {14, {"pc(i)=14 /\\ pc' = pc{i<-15}"}},
  };
  for (const auto& c : cases) EXPECT_EQ(open_rho(s, c.pos), c.branches) << "position " << c.pos;
}

TEST(VcgenRho, GhostCodeRunsWithTheStepThatPassesTheAwait) {
  const System::system s = load(kinds, 2);
  // The ghost if gives two ways of passing, the last one first; a thread
  // that waits runs no ghost code.
  EXPECT_EQ(open_rho(s, 11), (std::vector<std::string>{
                                 "pc(i)=11 /\\ pc' = pc{i<-12} /\\ x > 0 /\\ ~ x > 1 /\\ g' = 2",
                                 "pc(i)=11 /\\ pc' = pc{i<-12} /\\ x > 0 /\\ x > 1 /\\ g' = 1",
                                 "pc(i)=11 /\\ pc' = pc{i<-11} /\\ ~ x > 0"}));
  // With frames each branch keeps what it leaves: the waiting thread the
  // counter too.
  const std::vector<std::string> framed = open_rho(s, 11, false);
  ASSERT_EQ(framed.size(), 3u);
  for (const std::string& b : framed) EXPECT_NE(b.find("x' = x"), std::string::npos) << b;
  EXPECT_EQ(framed[0].find("g' = g"), std::string::npos) << framed[0];
  EXPECT_NE(framed[2].find("g' = g"), std::string::npos) << framed[2];
}

TEST(VcgenRho, GhostCodeJoinsTheStepOfItsStatement) {
  const System::system s = load(R"(
global
  int x := 0
  ghost int g := 0
  ghost int h := 0
procedure main
begin
  x := x + 1 $ g := g + 1; h := x; $
end)");
  // One step: the statement's and the ghost code's assignments together,
  // values read before the step; the frame keeps the rest.
  EXPECT_EQ(open_rho(s, 1),
            std::vector<std::string>{"pc(i)=1 /\\ pc' = pc{i<-2} /\\ h' = x /\\ g' = "
                                     "g + 1 /\\ x' = x + 1"});
  EXPECT_EQ(
      open_rho(s, 1, false),
      std::vector<std::string>{"pc(i)=1 /\\ pc' = pc{i<-2} /\\ h' = x /\\ g' = g + 1 /\\ x' = x + "
                               "1 /\\ heap' = heap"});
}

TEST(VcgenRho, FramesKeepWhatTheStatementLeaves) {
  const System::system s = load(kinds, 2);
  EXPECT_EQ(open_rho(s, 3, false),
            std::vector<std::string>{"pc(i)=3 /\\ pc' = pc{i<-5} /\\ x' = 1 /\\ g' = g /\\ heap' = "
                                     "heap /\\ a' = a /\\ main::l' = main::l"});
  // The atomic block updates the array of l; the frame must not keep it.
  const std::vector<std::string> atomic = open_rho(s, 12, false);
  ASSERT_EQ(atomic.size(), 1u);
  EXPECT_NE(atomic[0].find("main::l' = main::l{i<-2}"), std::string::npos) << atomic[0];
  EXPECT_EQ(atomic[0].find("main::l' = main::l /\\"), std::string::npos) << atomic[0];
  EXPECT_EQ(atomic[0].find("main::l' = main::l\n"), std::string::npos) << atomic[0];
  EXPECT_NE(atomic[0].find("g' = g"), std::string::npos) << atomic[0];
}

TEST(VcgenRho, VocabularyThreadsAreKept) {
  const System::system s = load(kinds, 2);
  const std::vector<std::string> r = texts(Vcgen::rho_for_st(s, Vcgen::new_open_array_mode("i", {}),
                                                             false, false, {tv("i"), tv("j")}, 13));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NE(r[0].find("j' = j /\\ i' = i"), std::string::npos) << r[0];
}

TEST(VcgenRho, ClosedModeThreadsAndCounters) {
  const System::system s2 = load(kinds, 2);
  EXPECT_EQ(texts(Vcgen::rho_for_st(s2, Vcgen::new_closed_mode(s2, 1), false, true, {}, 1)),
            std::vector<std::string>{
                "N1 >= 1 /\\ N1' = N1 - 1 /\\ N2' = N2 + 1 /\\ pc[1]=1 /\\ pc'[1] = 2 /\\ pc[2] = "
                "pc'[2] /\\ main::l[1]' = x + 1 /\\ x' = x /\\ g' = g /\\ heap' = heap /\\ a' = a "
                "/\\ main::l[2]' = main::l[2]"});
  // One thread: no other position to keep, only thread 1's locals.
  const System::system s1 = load(kinds, 1);
  EXPECT_EQ(texts(Vcgen::rho_for_st(s1, Vcgen::new_closed_mode(s1, 1), false, false, {}, 14)),
            std::vector<std::string>{"pc[1]=14 /\\ pc'[1] = 15 /\\ x' = x /\\ g' = g /\\ heap' = "
                                     "heap /\\ a' = a /\\ main::l[1]' = main::l[1]"});
}

TEST(VcgenRho, ClosedModeOutsideTheThreads) {
  const System::system s = load(kinds, 2);
  for (int i : {0, 3}) {
    CaptureStderr();
    EXPECT_THROW(Vcgen::new_closed_mode(s, i), Vcgen::Invalid_argument);
    EXPECT_EQ(GetCapturedStderr(),
              "\n**** Out of bounds parameter ****\n\nThread identifier \"" + std::to_string(i) +
                  "\" is out of the limits for the a closed system, since a system with only 2 "
                  "threads was declared.\n\n");
  }
}

TEST(VcgenRho, RelationListsAndTheirText) {
  const System::system s = load(kinds, 2);
  const auto closed = Vcgen::vcgen_closed(true, false, s);
  ASSERT_EQ(closed.size(), 2u * 14u);
  EXPECT_EQ(std::get<0>(closed[14]), 2);
  EXPECT_EQ(std::get<1>(closed[14]), 1);
  const auto open = Vcgen::vcgen_open_inv(true, false, s);
  ASSERT_EQ(open.size(), 14u);
  EXPECT_EQ(
      texts(std::get<2>(open[0])),
      std::vector<std::string>{"pc(k)=1 /\\ pc' = pc{k<-2} /\\ main::l' = main::l{k<-x + 1}"});
  const std::string all = Vcgen::all_transitions_to_str(s);
  EXPECT_EQ(all.rfind("line 1\npc(i)=1 /\\ pc' = pc{i<-2} /\\ ", 0), 0u) << all;
  EXPECT_NE(all.find("\n------\nline 14\npc(i)=14"), std::string::npos) << all;
}

TEST(VcgenTheta, InitialConditions) {
  const System::system s = load(R"(
global
  int t := 0
assume t >= 0
procedure main
  int my := 1
begin
  skip;
  skip;
end)",
                                2);
  EXPECT_EQ(E::formula_to_str(Vcgen::gen_theta(std::nullopt, s)),
            "pc[1]=1 /\\ pc[2]=1 /\\ t >= 0 /\\ t = 0 /\\ main::my[1] = 1 /\\ main::my[2] = 1");
  EXPECT_EQ(E::formula_to_str(Vcgen::gen_theta(std::vector<E::tid>{}, s)),
            "true /\\ t >= 0 /\\ t = 0 /\\ main::my = 1");
  EXPECT_EQ(E::formula_to_str(Vcgen::gen_theta(std::vector<E::tid>{tv("i")}, s)),
            "pc(i)=1 /\\ t >= 0 /\\ t = 0 /\\ main::my(i) = 1");
  // Two positions, three counters; the first position holds all threads.
  EXPECT_EQ(E::formula_to_str(Vcgen::gen_theta_with_count_abs(std::vector<E::tid>{tv("i")}, s)),
            "N3 = 0 /\\ N2 = 0 /\\ N1 = N /\\ pc(i)=1 /\\ t >= 0 /\\ t = 0 /\\ main::my(i) = 1");
}

TEST(VcgenTheta, CountersJoinTheGlobals) {
  System::system s = load("global int N2 := 7 procedure main begin skip; skip; end");
  s = Vcgen::include_count_abs(s);
  const System::var_table& g = System::get_global(s);
  for (const char* n : {"N1", "N2", "N3"}) {
    ASSERT_TRUE(System::mem_var(g, n)) << n;
    EXPECT_EQ(System::find_var_type(g, n), E::sort::Int);
  }
  // The counter replaces a global of the same name.
  EXPECT_FALSE(System::find_var_expr(g, "N2").has_value());
  EXPECT_FALSE(System::mem_var(g, "N4"));
}

TEST(VcgenRho, FramesLeaveTheMovedCountersFree) {
  // With the counters among the globals, the frame keeps every counter but
  // the two a step moves a thread between; keeping those would contradict
  // the move.
  System::system s = load(kinds, 2);
  s = Vcgen::include_count_abs(s);
  for (int p : {13, 12}) {  // a plain statement and an atomic block
    const std::vector<std::string> r = open_rho(s, p, false, true);
    ASSERT_EQ(r.size(), 1u);
    const std::string from = "N" + std::to_string(p), to = "N" + std::to_string(p + 1);
    EXPECT_NE(r[0].find(from + "' = " + from + " - 1 /\\ " + to + "' = " + to + " + 1"),
              std::string::npos)
        << r[0];
    EXPECT_EQ(r[0].find(from + "' = " + from + " /\\"), std::string::npos) << r[0];
    EXPECT_EQ(r[0].find(to + "' = " + to + " /\\"), std::string::npos) << r[0];
    EXPECT_NE(r[0].find("N15' = N15"), std::string::npos) << r[0];
    EXPECT_NE(r[0].find("N1' = N1"), std::string::npos) << r[0];
  }
}

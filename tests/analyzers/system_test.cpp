/*
 * Checks the shared System tables of variables, locations and transitions: numbering, lookup, the
 * dropping of self-loops, linking, printing and reset. The fixture's helpers construct a location
 * or transition, hand it to System and return its identifier. Variables have to be declared before
 * a transition is made, because its dimensions come from the current variable count, and the
 * locations' incoming and outgoing lists are filled only by fill_up_missing_fields. The last test
 * stands outside the fixture: it changes the state of several analyzer modules and requires one
 * reset call to restore it.
 */
#include "analyzers/system.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzers/analysis.hpp"
#include "analyzers/brask_main.hpp"
#include "analyzers/ppl_abstract_domain.hpp"
#include "analyzers/trs_lexer.hpp"
#include "support/reset_state.hpp"

namespace {

using Cpoly::cpoly;

// State is reset before each test but not after it, so what a test registers stays in the tables
// until the next reset.
class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vorn_test::reset_all_state();
    System::set_dialect(System::Dialect::SharedLocal);
  }

  static int location(const std::string& name) {
    Locs::location l = Locs::construct(name, Cpoly::empty_poly(System::num_variables()),
                                       std::nullopt, std::nullopt);
    // The identifier is read before the move, since l must not be relied on afterwards.
    const int id = l.id;
    System::add_location(std::move(l));
    return id;
  }

  // A transition preserving the listed variables, registered unless dropped.
  static int transition(const std::string& name, int pre, int post,
                        Glbdefs::IntSet preserved = {}) {
    // The guard ranges over the n current values, the update over 2n dimensions, current and
    // primed. Both are universal, so a self-loop made here is dropped or kept by its preserved set
    // alone.
    const int n = System::num_variables();
    Trs::transition t = Trs::construct_trs(n, name, pre, post, Cpoly::universal_poly(n),
                                           Cpoly::universal_poly(2 * n), std::move(preserved));
    // Returned even if System drops the transition, so that a test can ask whether this identifier
    // exists.
    const int id = t.id;
    System::add_transition_relation(std::move(t));
    return id;
  }

  // Keeps the order of the list, so comparing the result checks the order as well as the members.
  static std::vector<int> ids(const System::transition_list& l) {
    std::vector<int> out;
    for (const Trs::transition& t : l) out.push_back(t.id);
    return out;
  }
};

TEST_F(SystemTest, VariablesAreNumberedInDeclarationOrder) {
  System::declare_global_variable("g");
  System::declare_local_variable("l");
  // v takes the next number, 2, but the sets below show that it counts neither as a global nor as
  // a local.
  System::add_global_var("v");
  EXPECT_EQ(System::num_variables(), 3);
  EXPECT_EQ(System::get_variable_name_list(), (std::vector<std::string>{"g", "l", "v"}));
  EXPECT_EQ(System::get_variable_id("l"), 1);
  EXPECT_EQ(System::get_variable_name(2), "v");
  EXPECT_EQ(System::getGlobals(), Glbdefs::IntSet{0});
  EXPECT_EQ(System::getLocals(), Glbdefs::IntSet{1});
}

TEST_F(SystemTest, ADuplicateNameMakesANewVariable) {
  System::declare_global_variable("x");
  System::declare_local_variable("x");
  EXPECT_EQ(System::num_variables(), 2);
  // The name leads to the later declaration; the earlier variable can still be reached by its
  // identifier, 0.
  EXPECT_EQ(System::get_variable_id("x"), 1);
  EXPECT_EQ(System::get_variable_name(0), "x");
}

TEST_F(SystemTest, LookupFailures) {
  System::declare_global_variable("x");
  try {
    System::get_variable_id("y");
    // FAIL leaves the test at once, so a lookup that wrongly succeeds does not go on to the checks
    // below.
    FAIL();
  } catch (const Glbdefs::Failure& f) {
    EXPECT_EQ(f.msg(), "Cannot find  variable:y");
  }
  // An unknown identifier raises Not_found, unlike an unknown name, which raises Failure. With one
  // variable, 1 is the first unused identifier.
  EXPECT_THROW(System::get_variable_name(1), Glbdefs::Not_found);
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] { System::getLocationIDFromName("B"); }, "Fatal: location B not found."},
      {[] { System::getLocationByName(7); }, "Fatal: Location 7 not found."},
      {[] { System::getTransitionByName(3); }, "Fatal: Transition 3 not found."},
  };
  for (const auto& [call, msg] : cases) {
    try {
      call();
      // ADD_FAILURE does not return, so the remaining cases still run.
      ADD_FAILURE() << msg;
    } catch (const Glbdefs::Failure& f) {
      EXPECT_EQ(f.msg(), msg);
    }
  }
}

TEST_F(SystemTest, LocationsByNameFindTheLowestIdentifier) {
  EXPECT_EQ(location("A"), 0);
  EXPECT_EQ(location("B"), 1);
  EXPECT_EQ(location("A"), 2);
  // Identifiers 0 and 2 share the name A. The lowest wins, the opposite of variables, where the
  // latest declaration is found.
  EXPECT_EQ(System::getLocationIDFromName("A"), 0);
  EXPECT_EQ(System::getLocationIDFromName("B"), 1);
  EXPECT_TRUE(System::locationExists(2));
  EXPECT_FALSE(System::locationExists(3));
  EXPECT_EQ(System::getLocationByName(2).name, "A");
  std::vector<int> seen;
  System::forEachLocation([&](Locs::location& l) { seen.push_back(l.id); });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST_F(SystemTest, GuardOnlySelfLoopsAreDropped) {
  System::declare_global_variable("x");
  System::declare_local_variable("y");
  location("A");
  location("B");
  testing::internal::CaptureStdout();
  // A dropped transition still uses up its identifier: the next one made gets 1, not 0.
  EXPECT_EQ(transition("loop", 0, 0, {0, 1}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " << Transition loop is a guard only self-loop. We can discard it for invariant "
            "generation purposes. >> \n");
  EXPECT_FALSE(System::transitionExists(0));
  EXPECT_EQ(transition("almost", 0, 0, {0}), 1);   // all but one preserved
  EXPECT_EQ(transition("step", 0, 1, {0, 1}), 2);  // not a self-loop
  EXPECT_TRUE(System::transitionExists(1));
  EXPECT_TRUE(System::transitionExists(2));

  // The Var dialect drops the same kind of loop but prints no notice.
  System::set_dialect(System::Dialect::Var);
  testing::internal::CaptureStdout();
  EXPECT_EQ(transition("quiet", 1, 1, {0, 1}), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(System::transitionExists(3));
}

TEST_F(SystemTest, WithoutVariablesEverySelfLoopIsDropped) {
  location("A");
  testing::internal::CaptureStdout();
  // The preserved set is empty, yet with no variables it covers them all, so the loop counts as
  // guard-only.
  transition("t", 0, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(System::transitionExists(0));
}

TEST_F(SystemTest, LinkingPutsEachTransitionOnceInDescendingOrder) {
  System::declare_global_variable("x");
  location("A");
  location("B");
  for (const char* name : {"t0", "t1", "t2"}) transition(name, 0, 1);
  System::fill_up_missing_fields();
  EXPECT_EQ(System::getLocationByName(0).outgoing, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(System::getLocationByName(1).incoming, (std::vector<int>{2, 1, 0}));
  EXPECT_TRUE(System::getLocationByName(0).incoming.empty());
  // Linking again must not enter a transition twice.
  System::fill_up_missing_fields();  // a second file read
  EXPECT_EQ(System::getLocationByName(0).outgoing, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(System::getLocationByName(1).incoming, (std::vector<int>{2, 1, 0}));
  // A transition added after linking appears in the lists at the next call, and those already
  // linked are not repeated.
  transition("t3", 1, 0);
  System::fill_up_missing_fields();
  EXPECT_EQ(System::getLocationByName(0).incoming, (std::vector<int>{3}));
  EXPECT_EQ(System::getLocationByName(1).outgoing, (std::vector<int>{3}));
  EXPECT_EQ(ids(System::getIncomingTransitions(System::getLocationByName(1))),
            (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(ids(System::getOutgoingTransitions(System::getLocationByName(1))),
            (std::vector<int>{3}));
  EXPECT_EQ(System::getPreLocation(System::getTransitionByName(3)).name, "B");
  EXPECT_EQ(System::getPostLocation(System::getTransitionByName(3)).name, "A");
  std::vector<int> seen;
  // This walk goes by ascending identifier, while the lists of a location are descending.
  System::forEachTransition([&](const Trs::transition& t) { seen.push_back(t.id); });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(SystemTest, LinkingATransitionToAMissingLocationFails) {
  System::declare_global_variable("x");
  location("A");
  // Registering accepts the unknown location 5; the failure comes only when the system is linked.
  transition("t", 0, 5);
  try {
    System::fill_up_missing_fields();
    FAIL();
  } catch (const Glbdefs::Failure& f) {
    EXPECT_EQ(f.msg(), "Fatal: Location 5 not found.");
  }
  // Location 0 does exist, but the failed link must not leave the transition half entered in its
  // outgoing list.
  EXPECT_TRUE(System::getLocationByName(0).outgoing.empty());
}

TEST_F(SystemTest, LocalVariableArrays) {
  System::declare_global_variable("a");
  System::declare_local_variable("b");
  System::declare_global_variable("c");
  System::declare_local_variable("d");
  // The array is built by fill_up_missing_fields, not by the declarations.
  EXPECT_TRUE(System::getLocalVarArray().empty());
  System::fill_up_missing_fields();
  EXPECT_EQ(System::getLocalVarArray(), (std::vector<int>{3, 1}));
  // A primed copy lies four dimensions higher here: 3 and 1 are followed by 3 + 4 = 7 and 1 + 4 =
  // 5.
  EXPECT_EQ(System::getLocalVarArrayWithPrimed(), (std::vector<int>{3, 1, 7, 5}));
}

TEST_F(SystemTest, PrettyPrint) {
  EXPECT_EQ(System::pretty_print_text(), "vars  ; \n");
  location("A");
  // The helper gives an empty initial polyhedron, printed as FALSE; the absent invariant and
  // assertion print as TRUE.
  EXPECT_EQ(
      System::pretty_print_text(),
      "vars  ; \nLocation A [\n init: (FALSE) \n inv: (TRUE) \n assert: (TRUE) \n incoming: () "
      "\n outgoing: () \n  ]\n ;; \n");
}

TEST_F(SystemTest, ResetStartsAFreshRun) {
  System::declare_global_variable("x");
  location("A");
  // x is not preserved, so this self-loop is kept, and its absence below is due to the reset.
  transition("t", 0, 0);
  System::reset();
  EXPECT_EQ(System::num_variables(), 0);
  EXPECT_FALSE(System::locationExists(0));
  EXPECT_FALSE(System::transitionExists(0));
  // Numbering starts again at 0, and the old name A is forgotten.
  EXPECT_EQ(location("B"), 0);
  EXPECT_EQ(System::getLocationIDFromName("B"), 0);
  EXPECT_THROW(System::getLocationIDFromName("A"), Glbdefs::Failure);
}

}  // namespace

namespace {

// One call puts every record of the analyzers back: the settings, the flags
// and what was read, the shared system, its dialect and its numbering, the
// lexer's line and the domain instances.
TEST(ModuleState, ResetAllStateRestoresEveryRecord) {
  // Starting from a reset makes the identifiers noted below the first of a fresh numbering.
  vorn_test::reset_all_state();
  Analysis::settings().wideningDelay = 9;
  Analysis::settings().lazyMode = true;
  Analysis::settings().analyzer = Analysis::Analyzer::Pallix;
  BraskMain::state().asked.fill(true);
  BraskMain::state().anyFileParsed = true;
  System::set_dialect(System::Dialect::Var);
  System::declare_global_variable("g");
  // Constructing a location takes a number even without registering it, so this moves the counter
  // that the reset has to put back.
  const int first = Locs::construct("a", Cpoly::empty_poly(1), std::nullopt, std::nullopt).id;
  const int first_transition = Trs::construct_trs(1, "t", first, first, Cpoly::universal_poly(1),
                                                  Cpoly::universal_poly(2), {})
                                   .id;
  Trs_lexer::state().line_number = 12;
  for (PplAbstractDomain::AD* d :
       {&PplAbstractDomain::polyhedra(), &PplAbstractDomain::intervals(),
        &PplAbstractDomain::octagons(), &PplAbstractDomain::equalities()})
    d->domain_init(3);

  vorn_test::reset_all_state();
  EXPECT_EQ(System::dialect(), System::Dialect::SharedLocal);
  // This has to be the first transition constructed after the reset; an earlier one would take the
  // number that is compared.
  EXPECT_EQ(
      Trs::construct_trs(0, "t", 0, 0, Cpoly::universal_poly(0), Cpoly::universal_poly(0), {}).id,
      first_transition);
  EXPECT_EQ(Trs_lexer::state().line_number, 1);
  // -1 is the dimension count of an instance that is not initialised; each was set to 3 above.
  for (PplAbstractDomain::AD* d :
       {&PplAbstractDomain::polyhedra(), &PplAbstractDomain::intervals(),
        &PplAbstractDomain::octagons(), &PplAbstractDomain::equalities()})
    EXPECT_EQ(d->num_dimensions(), -1) << static_cast<int>(d->kind());
  EXPECT_EQ(Analysis::settings().wideningDelay, 2);
  EXPECT_FALSE(Analysis::settings().lazyMode);
  EXPECT_EQ(Analysis::settings().analyzer, Analysis::Analyzer::Serrow);
  EXPECT_EQ(BraskMain::state().asked, PplAbstractDomain::analyses_asked{});
  EXPECT_FALSE(BraskMain::state().anyFileParsed);
  EXPECT_EQ(System::num_variables(), 0);
  EXPECT_EQ(Locs::construct("a", Cpoly::empty_poly(0), std::nullopt, std::nullopt).id, first);
}

}  // namespace

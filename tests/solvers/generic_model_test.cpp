/*
 * Checks how a model binds constants and function applications to identifiers, and identifiers to
 * values, mostly by comparing the printed text with an exact string. Declaring a name gives its
 * identifier a value, while unifying two terms puts both under one identifier, so a value given
 * later to either shows for both. The order of calls therefore matters: what was known before a
 * unification decides which value survives it. The later tests do the same for the sort map, which
 * groups names by declaration, and for the identifier map, where names are listed class by class.
 */
#include "solvers/generic_model.hpp"

#include <gtest/gtest.h>

namespace GM = GenericModel;

namespace {

GM::value single(const std::string& s) {
  return GM::value{GM::Single{s}};
}
GM::model_term cterm(const std::string& n) {
  return GM::model_term{GM::ConstTerm{n}};
}
GM::model_term fterm(const std::string& n, GM::params args) {
  return GM::model_term{GM::FunTerm{n, std::move(args)}};
}

// Clearing drops the entries and also puts the counter back, so the next identifier is 1 and not
// 4.
TEST(GenericModelTest, IdentifiersStartAtOneAndAgainAfterClear) {
  GM::model m = GM::new_model();
  EXPECT_EQ(GM::gen_fresh_id(m), 1);
  EXPECT_EQ(GM::gen_fresh_id(m), 2);
  GM::decl_const(m, "x", single("3"));
  GM::clear_model(m);
  EXPECT_EQ(GM::model_to_str(m), "");
  EXPECT_EQ(GM::gen_fresh_id(m), 1);
}

TEST(GenericModelTest, RedeclaredConstantShowsOnlyTheNewerValue) {
  GM::model m = GM::new_model();
  GM::decl_const(m, "x", single("1"));
  GM::decl_const(m, "x", single("2"));
  EXPECT_EQ(GM::model_to_str(m), "x = 2\n");
  EXPECT_EQ(GM::get_const(m, "x"), single("2"));
  // The counter holds the identifier handed out last. It is still 1 after two declarations, so the
  // second one replaced the value under x's identifier and took no new one.
  EXPECT_EQ(m.fresh_id, 1);
}

TEST(GenericModelTest, UnifiedUnknownConstantsShareALaterValue) {
  GM::model m = GM::new_model();
  GM::unify(m, cterm("a"), cterm("b"));
  // Unified constants are printed even without a value, as undef. The value declared for b below
  // then reaches a through their common identifier.
  EXPECT_EQ(GM::model_to_str(m), "a = undef\nb = undef\n");
  GM::decl_const(m, "b", single("7"));
  EXPECT_EQ(GM::model_to_str(m), "a = 7\nb = 7\n");
}

TEST(GenericModelTest, UnifyWithAKnownConstantTakesItsValue) {
  GM::model m = GM::new_model();
  GM::decl_const(m, "y", single("4"));
  GM::unify(m, cterm("x"), cterm("y"));
  EXPECT_EQ(GM::get_const(m, "x"), single("4"));
}

TEST(GenericModelTest, UnifyOfTwoKnownConstantsKeepsTheFirstValue) {
  GM::model m = GM::new_model();
  GM::decl_const(m, "x", single("1"));
  GM::decl_const(m, "y", single("2"));
  // The order of the arguments decides: x comes first, so its 1 stays and the 2 of y is dropped.
  GM::unify(m, cterm("x"), cterm("y"));
  EXPECT_EQ(GM::model_to_str(m), "x = 1\ny = 1\n");
  // A later value given to either name shows for both.
  GM::decl_const(m, "y", single("5"));
  EXPECT_EQ(GM::model_to_str(m), "x = 5\ny = 5\n");
}

TEST(GenericModelTest, UnifyMovesFunctionEntriesToo) {
  GM::model m = GM::new_model();
  GM::decl_fun(m, "f", {"1"}, single("9"));
  GM::decl_const(m, "c", single("0"));
  // f(1) is known: c joins its class and shows its value.
  GM::unify(m, fterm("f", {"1"}), cterm("c"));
  EXPECT_EQ(GM::get_const(m, "c"), single("9"));
  // An application of an unknown function gets an entry of its own.
  GM::unify(m, fterm("g", {"2"}), cterm("d"));
  // d shares its identifier with g(2), so the 3 declared for d is also the value printed for g(2).
  GM::decl_const(m, "d", single("3"));
  EXPECT_EQ(GM::fun_to_str(m, "g"), "g(2) = 3\n");
}

TEST(GenericModelTest, WildcardArgumentsPrintAsUnderscore) {
  GM::model m = GM::new_model();
  // An argument of std::nullopt is the wildcard. It makes an entry of its own beside f(3), and
  // neither replaces the other.
  GM::decl_fun(m, "f", {std::nullopt}, single("0"));
  GM::decl_fun(m, "f", {"3"}, single("7"));
  GM::decl_fun(m, "g", {"1", std::nullopt}, single("true"));
  // The printers differ in form: the whole model puts a space before the parenthesis, fun_to_str
  // leaves it out, and id_to_str uses square brackets. An unknown function prints as empty text.
  EXPECT_EQ(GM::model_to_str(m), "f (_) = 0\nf (3) = 7\ng (1,_) = true\n");
  EXPECT_EQ(GM::fun_to_str(m, "f"), "f(_) = 0\nf(3) = 7\n");
  EXPECT_EQ(GM::fun_to_str(m, "h"), "");
  EXPECT_EQ(GM::id_to_str(m, "g"), "g[1,_] = true\n");
}

TEST(GenericModelTest, RecordValuesPrintTheirFieldsInBraces) {
  const GM::value r{GM::Record{"mk-record", {{"data", "ee_1"}, {"next", "aa_2"}}}};
  EXPECT_EQ(GM::value_to_str(r), "mk-record {data::ee_1; next::aa_2}");
  EXPECT_EQ(GM::value_to_str(GM::value{GM::Record{"r", {}}}), "r {}");
}

// Each lookup reports an unknown name in its own way: get_fun with an empty table, get_const with
// an exception that carries the name, get_fun_def with std::nullopt.
TEST(GenericModelTest, LookupsOfUnknownNames) {
  GM::model m = GM::new_model();
  EXPECT_TRUE(GM::get_fun(m, "f").empty());
  EXPECT_THROW(GM::get_const(m, "x"), GM::Undefined);
  // The check above already fails if nothing is thrown, so this block only has to read the name
  // out of the exception.
  try {
    GM::get_const(m, "x");
  } catch (const GM::Undefined& e) {
    EXPECT_EQ(e.arg(), "x");
  }
  EXPECT_EQ(GM::get_fun_def(m, "x"), std::nullopt);
  // A constant that was only unified has no value.
  GM::unify(m, cterm("a"), cterm("b"));
  EXPECT_THROW(GM::get_const(m, "a"), GM::Undefined);
  // The printers for one name give empty text for a constant without value, whereas model_to_str
  // prints it as undef.
  EXPECT_EQ(GM::const_to_str(m, "a"), "");
  EXPECT_EQ(GM::id_to_str(m, "a"), "");
}

TEST(GenericModelTest, GetFunLeavesOutEntriesWithoutValue) {
  GM::model m = GM::new_model();
  GM::decl_fun(m, "f", {"1"}, single("2"));
  GM::unify(m, fterm("f", {"5"}), cterm("u"));  // f(5) known to no value
  const auto table = GM::get_fun(m, "f");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at({"1"}), single("2"));
  // The two members of the class print differently: u appears as undef, while the application f(5)
  // is not listed.
  EXPECT_EQ(GM::model_to_str(m), "u = undef\nf (1) = 2\n");
}

TEST(GenericModelTest, CopiesAreIndependentAndNeverReuseAnIdentifier) {
  GM::model m = GM::new_model();
  GM::decl_const(m, "x", single("1"));
  GM::model c = GM::copy_model(m);
  GM::decl_const(c, "y", single("2"));
  GM::decl_const(m, "x", single("5"));
  EXPECT_EQ(GM::model_to_str(m), "x = 5\n");
  EXPECT_EQ(GM::model_to_str(c), "x = 1\ny = 2\n");
  // The copy carries the counter along. Here x holds identifier 1, so y gets 2; if the copy
  // counted from the start again, y would get 1 and overwrite the value of x.
  EXPECT_EQ(c.consts.bindings().at("y"), 2);
}

TEST(GenericModelTest, IdListConcatenatesConstantsAndFunctions) {
  GM::model m = GM::new_model();
  GM::decl_const(m, "x", single("1"));
  GM::decl_fun(m, "f", {"tt_1"}, single("2"));
  // The text follows the order of the requested list, not the order of declaration, and an unknown
  // name adds nothing.
  EXPECT_EQ(GM::id_list_to_str(m, {"f", "nothing", "x"}), "f[tt_1] = 2\nx = 1\n");
}

// Declaring with "thid" stores "Thid", so a lookup has to use the form with the capital letter.
// The empty name is accepted and stays empty.
TEST(SortMapTest, SortNamesAreNormalised) {
  EXPECT_EQ(GM::normalize_sort("thid"), "Thid");
  EXPECT_EQ(GM::normalize_sort(""), "");
  GM::sort_map sm = GM::new_sort_map();
  GM::sm_decl_const(sm, "t", "thid");
  GM::sm_decl_fun(sm, "pc", {"thid"}, {"loc"});
  EXPECT_EQ(sm.find_dom(GM::typedecl{GM::Const{"Thid"}}), std::vector<std::string>{"t"});
  const GM::typedecl pc{GM::Fun{{"Thid"}, {"Loc"}}};
  EXPECT_EQ(GM::sm_dom_of_type(sm, pc), std::vector<std::string>{"pc"});
  EXPECT_EQ(GM::typedecl_to_str(pc), "Thid -> Loc");
  EXPECT_EQ(GM::typedecl_to_str(GM::typedecl{GM::Fun{{"Int", "Int"}, {"Bool", "Int"}}}),
            "Int x Int -> Bool x Int");
}

TEST(SortMapTest, DeclarationsGroupNamesMostRecentFirst) {
  GM::sort_map sm = GM::new_sort_map();
  GM::sm_decl_const(sm, "a", "int");
  GM::sm_decl_const(sm, "b", "int");
  GM::sm_decl_const(sm, "c", "bool");
  const GM::typedecl i{GM::Const{"Int"}};
  EXPECT_EQ(GM::sm_dom_of_type(sm, i), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(GM::sm_dom_of_type(sm, GM::typedecl{GM::Const{"Loc"}}).empty());
  // A redeclared name moves; its old declaration stays, possibly empty.
  GM::sm_decl_const(sm, "c", "int");
  EXPECT_EQ(GM::sm_dom_of_type(sm, i), (std::vector<std::string>{"c", "b", "a"}));
  // Int and Bool both count, although Bool has lost its only name, c.
  EXPECT_EQ(GM::sm_codom(sm).size(), 2u);
  EXPECT_TRUE(GM::sm_dom_of_type(sm, GM::typedecl{GM::Const{"Bool"}}).empty());
  // The domain comes out in alphabetical order, unlike the group above, which lists the newest
  // name first.
  EXPECT_EQ(GM::sm_dom(sm), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(SortMapTest, CopyAndClear) {
  GM::sort_map sm = GM::new_sort_map();
  GM::sm_decl_const(sm, "a", "int");
  // The copy has to be taken before the clearing, since it is what must keep the name a.
  GM::sort_map c = GM::copy_sort_map(sm);
  GM::clear_sort_map(sm);
  EXPECT_TRUE(GM::sm_dom(sm).empty());
  EXPECT_TRUE(GM::sm_codom(sm).empty());
  EXPECT_EQ(GM::sm_dom(c), std::vector<std::string>{"a"});
}

TEST(SortMapTest, ModelWithSortsGroupsByDeclaration) {
  GM::sort_map sm = GM::new_sort_map();
  GM::sm_decl_const(sm, "x", "int");
  GM::sm_decl_fun(sm, "f", {"thid"}, {"int"});
  GM::model m = GM::new_model();
  GM::decl_const(m, "x", single("3"));
  GM::decl_fun(m, "f", {"tt_1"}, single("4"));
  // Each group opens with two newlines and its declaration, followed by the values of its names.
  // Applications appear in the form of fun_to_str, without a space.
  EXPECT_EQ(GM::model_with_sorts_to_str(m, sm), "\n\nInt\nx = 3\n\n\nThid -> Int\nf(tt_1) = 4\n");
}

// conv_sort accepts this enum although it is declared only here, so it must be generic over the
// enum type and rely on the enumerator names.
enum class ListSort { Set, Elem, Thid, Addr, Cell, SetTh, SetElem, Path, Mem, Unknown };

TEST(SortMapTest, ListSortsMapToModelSortNames) {
  // Most names carry over as they are, but Addr becomes Address, Mem becomes Heap and SetTh
  // becomes Setth.
  const std::pair<ListSort, const char*> cases[] = {
      {ListSort::Set, "Set"},         {ListSort::Elem, "Elem"}, {ListSort::Thid, "Thid"},
      {ListSort::Addr, "Address"},    {ListSort::Cell, "Cell"}, {ListSort::SetTh, "Setth"},
      {ListSort::SetElem, "SetElem"}, {ListSort::Path, "Path"}, {ListSort::Mem, "Heap"},
      {ListSort::Unknown, "Unknown"},
  };
  for (const auto& [s, text] : cases) EXPECT_EQ(GM::conv_sort(s), text);
}

TEST(IdMapTest, AddUnifyAndEmptyClasses) {
  GM::IdMap<std::string, int> m;
  m.add("a", 1);
  m.add("b", 1);
  m.add("c", 2);
  m.add("a", 1);  // moves to the front of its own class
  EXPECT_EQ(m.find_dom(1), (std::vector<std::string>{"a", "b"}));
  m.add("c", 1);  // class 2 stays listed, empty
  EXPECT_TRUE(m.has_id(2));
  EXPECT_TRUE(m.find_dom(2).empty());
  m.add("d", 3);
  m.add("e", 3);
  // Class 3 is e, d and class 1 is c, a, b. The names move over one at a time, each to the front:
  // first e, then d, which gives d, e, c, a, b.
  m.unify_id(3, 1);
  EXPECT_EQ(m.find_dom(1), (std::vector<std::string>{"d", "e", "c", "a", "b"}));
  EXPECT_FALSE(m.has_id(3));
  EXPECT_EQ(*m.find_id("e"), 1);
  // Unifying a class with itself, or an identifier that is not listed, must lose no name: all five
  // are still there.
  m.unify_id(1, 1);
  m.unify_id(9, 1);
  EXPECT_EQ(m.dom_size(), 5u);
}

}  // namespace

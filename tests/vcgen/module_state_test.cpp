// What one reset_all_state() call puts back in the verification layer and the
// library under it: the loaded program, the formula reader's parameters and
// box count, the tag table, the term numbering, the debug switch and the
// run's folder of temporary files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formula/expression.hpp"
#include "program/tag.hpp"
#include "support/reset_state.hpp"
#include "support/tempfile.hpp"
#include "support/vorn_debug.hpp"
#include "vcgen/exprparser.hpp"
#include "vcgen/exprsymtable.hpp"
#include "vcgen/vcgen_fixtures.hpp"

namespace {

TEST(ModuleState, ResetAllStateRestoresTheLayersRecords) {
  namespace E = Expression;
  vorn_test::reset_all_state();
  Exprsymtable::load_system(vf::load("global int x\nprocedure main begin\n skip;\nend\n"));
  ASSERT_TRUE(System::mem_var(System::get_global(Exprsymtable::system()), "x"));
  Exprparser::decl_inv_var("k", E::sort::Int, std::nullopt);
  Exprparser::state().boxes = 3;
  Tag::tag_table_add(Tag::module_tag_table, Tag::new_tag("t"), E::formula{E::True{}}, std::nullopt);
  E::tag(E::TermPool, E::term{E::TidT{E::tid{E::NoThid{}}}});
  VornDebug::enable_debug();
  TempFile::keep_run_dir(true);
  const std::string file = TempFile::write_new("vorn_", ".ys", "q");

  vorn_test::reset_all_state();
  EXPECT_FALSE(System::mem_var(System::get_global(Exprsymtable::system()), "x"));
  EXPECT_EQ(System::num_of_vars(Exprparser::param_table()), 0);
  EXPECT_EQ(Exprparser::state().boxes, 0);
  EXPECT_EQ(Tag::tag_table_size(Tag::module_tag_table), 0);
  EXPECT_EQ(E::TermPool.size(), 0u);
  EXPECT_FALSE(VornDebug::is_debug_enabled());
  // The folder is no longer kept, so it went with its files.
  EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

}  // namespace

// Systems: variable tables, labels, procedures, statements by position,
// variable views, removals, the numeric check and the printers.

#include "program/system.hpp"

#include "program_fixtures.hpp"
#include "system_fixtures.hpp"

#include "support/std_errors.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace pf;

namespace {

const E::kind N = E::kind::Normal;

// Runs f with standard error captured and returns what it printed; an
// exception of f passes on once the capture has ended.
template <class F>
std::string stderr_of(F f) {
  // Google Test allows one capture of standard error at a time. If f threw and the capture stayed
  // open, the next call would abort the program, so it is ended on both paths; on the path of the
  // exception the text is dropped.
  testing::internal::CaptureStderr();
  try {
    f();
  } catch (...) {
    testing::internal::GetCapturedStderr();
    throw;
  }
  return testing::internal::GetCapturedStderr();
}

// Variables keep the order of the list, which the tests on name lists depend on. None has an
// initial value or an owning thread, and the kind is normal throughout.
Y::var_table table_of(const std::vector<std::pair<std::string, E::sort>>& vars) {
  Y::var_table t(Y::initial_var_table_size);
  for (const auto& [name, s] : vars) Y::add_var(t, name, s, std::nullopt, std::nullopt, N);
  return t;
}

// A system of the given globals and procedures (name, parameters, locals,
// first line), without statements.
Y::system system_of(
    const Y::var_table& globals,
    const std::vector<std::tuple<std::string, Y::var_table, Y::var_table, int>>& ps) {
  // Each procedure is put at the front, so the table is filled newest first, as the parser does
  // it. Callers write procedures in the order of the text.
  std::vector<std::pair<std::string, Y::proc_info>> infos;
  for (const auto& [name, in, loc, first] : ps)
    infos.emplace(infos.begin(), name, Y::new_proc_info(in, loc, first, first, std::nullopt));
  // The procedures have no body, and their last line equals their first; the tables for
  // transitions, statements and labels stay empty.
  return Y::new_system(globals, std::nullopt, Y::new_proc_table_from_list(infos), Y::trans_table(1),
                       {}, Y::statement_table(1), Y::label_table(1));
}

// Takes its argument by value, so the caller's list keeps its order. For comparisons where only
// the contents matter.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Printing

TEST(SystemText, ListingOfEveryStatementKindGhostCodeAndAtomicBlock) {
  // One listing covers the layout as a whole. Numbers are the positions; the statements within the
  // atomic block have none. Ghost code stands between two rulers after the statement it belongs
  // to, or after the heading in the case of a conditional.
  const ExampleSystem ex = example_system();
  EXPECT_EQ(Y::system_to_str(ex.sys),
            "Global\n"
            "\tint x := 0\n"
            "\tghost int g\n"
            "\tint z > 0\n"
            "\tmem heap\n"
            "\n"
            "assume\n"
            "\tx = 0\n"
            "\n"
            "Procedure main () \n"
            "\tint y := 0\n"
            "\taddr c\n"
            "\tbool b \n"
            "begin \n"
            "1:\tx := 1\n"
            "\t+-------\n"
            "\tg := 2\n"
            "\t+-------\n"
            "2:\tawait (x > 0)\n"
            "3:\tif (x < 5) then\n"
            "\t+-------\n"
            "\tg := 3\n"
            "\t+-------\n"
            "4:\t\tskip\n"
            "\telse\n"
            "5:\t\ty := x + 1\n"
            "\tend if\n"
            "6:\twhile (y < 10)\n"
            "7:\t\ty := y + 1\n"
            "\tend while\n"
            "8:\tchoose\n"
            "9:\t\tnoncritical\n"
            "\tor\n"
            "10:\t\tcritical\n"
            "\tend choose\n"
            "11:\t{\n"
            "\t\tx := 2\n"
            "\t\tawait (x = 2)\n"
            "\t\tif (b) then\n"
            "\t\t\tx := 3\n"
            "\t\tend if\n"
            "\t}\n"
            "\t+-------\n"
            "\tg := 4\n"
            "\t+-------\n"
            "12:\tc->lock\n"
            "13:\tc->unlock\n"
            "14:\tassert (x = 0)\n"
            "end\n"
            "\n"
            "Procedure aux (a:int) \n"
            " \n"
            "begin \n"
            "15:\tskip\n"
            "end\n"
            "\n");
}

TEST(SystemText, EmptyPartsAndDeclarationForms) {
  // Without globals, assumption or procedures the heading and the blank lines that separate the
  // parts are still printed.
  EXPECT_EQ(Y::system_to_str(system_of(Y::var_table(1), {})), "Global\n\n\n\n\n");
  // A procedure without a body prints as "begin" directly followed by "end"; the missing statement
  // list is no error.
  const Y::system bare = system_of(Y::var_table(1), {{"p", Y::var_table(1), Y::var_table(1), 0}});
  EXPECT_EQ(Y::procedure_to_str(bare, "p"), "Procedure p () \n \nbegin \nend");

  Y::var_table t(1);
  const E::variable g =
      E::build_var("g", E::sort::Int, false, std::nullopt, std::nullopt, E::kind::Ghost);
  // The initial value is a formula, so it prints as it stands, "g < 3", without ":=". The term
  // given to p further down is the other form.
  Y::add_var(t, "g", E::sort::Int,
             E::expr{E::Formula{E::less_form(E::integer{E::VarInt{g}}, E::integer{E::IntVal{3}})}},
             std::nullopt, E::kind::Ghost);
  Y::add_var(t, "s", E::sort::Set, std::nullopt, std::nullopt, N);
  Y::add_var(t, "p", E::sort::SetTh,
             E::expr{E::Term{E::term{E::SetThT{E::setth{E::EmptySetTh{}}}}}}, std::nullopt,
             E::kind::Ghost);
  EXPECT_EQ(Y::var_table_to_str(t), "\tghost int g < 3\n\tset s\n\tghost setTh p := EmptySetTh");
  EXPECT_EQ(Y::var_table_to_str(Y::var_table(1)), "");
}

TEST(SystemText, ProcedureVariablesAndTransitions) {
  const Y::system s =
      system_of(Y::var_table(1),
                {{"p", table_of({{"a", E::sort::Int}}), table_of({{"x", E::sort::Int}}), 1},
                 {"q", Y::var_table(1), table_of({{"y", E::sort::Thid}, {"z", E::sort::Int}}), 2}});
  // One line for each procedure in the order of the text, parameters before locals, each name
  // qualified by its procedure. The empty parameter list of q leaves no stray comma.
  EXPECT_EQ(Y::proc_table_vars_to_str(Y::get_procs(s)), "p::a, p::x\nq::y, q::z\n");

  Y::trans_table t(Y::initial_trans_table_size);
  const E::formula tr{E::True{}}, fa{E::False{}};
  // Position 2 is added first but printed last; within a position the formulas keep their order.
  Y::add_trans(t, 2, {tr, fa});
  Y::add_trans(t, 5, {fa});
  EXPECT_EQ(Y::tran_table_to_str(t), "Line 5:\nfalse\nLine 2:\ntrue\nfalse\n");
  EXPECT_EQ(Y::get_tran(t, 5), std::vector<E::formula>{fa});
  // A position without an entry gives an empty list and does not throw.
  EXPECT_TRUE(Y::get_tran(t, 3).empty());
  // A second call for the same position replaces the formulas: afterwards 5 holds only true and no
  // longer false.
  Y::add_trans(t, 5, {tr});
  EXPECT_EQ(Y::get_tran(t, 5), std::vector<E::formula>{tr});
}

// ---------------------------------------------------------------------------
// Variable tables

TEST(SystemVarTables, DeclareFindAndRefuseDuplicates) {
  Y::var_table t(Y::initial_var_table_size);
  const E::tid k{E::VarTh{Y::me_var}};
  // Sort, initial value, owning thread and kind are given together and read back one by one below.
  // They differ from the defaults, so a dropped field would show.
  Y::add_var(t, "x", E::sort::Int, E::expr{E::Term{fint(1)}}, k, E::kind::Ghost);
  EXPECT_TRUE(Y::mem_var(t, "x"));
  EXPECT_EQ(Y::find_var_type(t, "x"), E::sort::Int);
  EXPECT_EQ(Y::find_var_expr(t, "x"), (E::expr{E::Term{fint(1)}}));
  EXPECT_EQ(Y::find_var_tid(t, "x"), k);
  EXPECT_EQ(Y::find_var_kind(t, "x"), E::kind::Ghost);
  // The finders throw for an unknown name, so callers that are not sure must ask mem_var first.
  EXPECT_THROW(Y::find_var_type(t, "nope"), Y::Not_found);

  // The exception is caught inside the captured function because its fields are to be examined. If
  // it left the function, stderr_of would pass it on and the printed text would be lost.
  const std::string err = stderr_of([&] {
    try {
      Y::add_var(t, "x", E::sort::Addr, std::nullopt, std::nullopt, N);
      ADD_FAILURE();
    } catch (const Y::Duplicated_var& e) {
      EXPECT_EQ(e.name(), "x");
      EXPECT_EQ(e.new_sort(), E::sort::Addr);
      EXPECT_EQ(e.old_sort(), E::sort::Int);
    }
  });
  EXPECT_EQ(err,
            "\n**** Variable already defined ****\n\nVariable \"x\" of sort addr has already been "
            "defined previously with sort int.\n\n");
  EXPECT_EQ(Y::find_var_type(t, "x"), E::sort::Int);  // the first entry stays
  EXPECT_EQ(Y::num_of_vars(t), 1);
}

TEST(SystemVarTables, CopiesJoinsAndFilters) {
  Y::var_table a = table_of({{"x", E::sort::Int}, {"y", E::sort::Int}});
  const Y::var_table b = table_of({{"y", E::sort::Addr}, {"z", E::sort::Thid}});
  // The copy is taken before the join, so that it can show later that the change did not reach it.
  const Y::var_table c = Y::copy_var_table(a);
  Y::join_var_table(a, b);
  EXPECT_EQ(Y::get_var_id_list(a), (std::vector<std::string>{"x", "y", "z"}));
  // Where both tables hold a name, the entry of the second wins: y turns from int to addr. It
  // keeps its old place in the order.
  EXPECT_EQ(Y::find_var_type(a, "y"), E::sort::Addr);
  EXPECT_EQ(Y::get_var_id_list(c), (std::vector<std::string>{"x", "y"}));  // independent
  // The list names the variables to remove, not those to keep. A name that is not in the table is
  // ignored.
  Y::filter_table(a, {"x", "absent"});
  EXPECT_EQ(Y::get_var_id_list(a), (std::vector<std::string>{"y", "z"}));
  Y::del_var(a, "y");
  EXPECT_EQ(Y::get_var_id_list(a), std::vector<std::string>{"z"});
  Y::clear_table(a);
  EXPECT_EQ(Y::num_of_vars(a), 0);

  Y::var_table d(1);
  Y::add_var(d, "t", E::sort::Int, std::nullopt, E::tid{E::VarTh{Y::me_var}}, E::kind::Ghost);
  // The variables of this list keep their owning thread and have no procedure. Although t was
  // declared ghost, it compares equal to a variable built as normal.
  EXPECT_EQ(Y::get_variable_list(d),
            std::vector<E::variable>{E::build_var("t", E::sort::Int, false,
                                                  E::tid{E::VarTh{Y::me_var}}, std::nullopt, N)});
  // With a procedure given, the variable gets that procedure as owner and loses the thread it was
  // declared with.
  EXPECT_EQ(Y::get_var_list(d, std::string("p")),
            std::vector<E::variable>{
                E::build_var("t", E::sort::Int, false, std::nullopt, std::string("p"), N)});
}

TEST(SystemVarTables, FormulaParametersMustBeDeclared) {
  const Y::var_table t = table_of({{"i", E::sort::Thid}, {"j", E::sort::Thid}});
  // j is declared as well as i, so the call returns quietly; the table may hold more names than
  // are asked for.
  EXPECT_NO_THROW(Y::undeftids_in_formula_decl({"i", "j"}, t));
  std::string err = stderr_of([&] {
    try {
      // Neither k nor l is declared. The check stops at the first one in the order of the list, so
      // only k is reported.
      Y::undeftids_in_formula_decl({"i", "k", "l"}, t);
      ADD_FAILURE();
    } catch (const Y::Undefined_variable& e) {
      EXPECT_EQ(e.arg(), "k");
    }
  });
  EXPECT_EQ(err,
            "\n**** Undefined variable ****\n\nVariable k was used in the program and assumed to "
            "be a parameter of the formula to be verified. However, such variable is not declared "
            "as a formula parameter.\n\n");
}

// ---------------------------------------------------------------------------
// Labels

TEST(SystemLabels, SingleOpenAndClose) {
  Y::label_table t(Y::initial_label_table_size);
  Y::add_single_label(t, "a", 3);
  // Closing fills in the positions between: from 3 to 5 the label covers 3, 4 and 5.
  Y::add_close_label(t, "a", 5);  // closing works on a single label
  EXPECT_EQ(Y::get_lable_pos(t, "a"), (std::vector<int>{3, 4, 5}));
  Y::add_close_label(t, "a", 6);  // and closing again rebuilds the range
  EXPECT_EQ(Y::get_lable_pos(t, "a"), (std::vector<int>{3, 4, 5, 6}));
  // Opened and closed at the same position, the label covers just that one, without a repeated
  // entry.
  Y::add_open_label(t, "b", 4);
  Y::add_close_label(t, "b", 4);
  EXPECT_EQ(Y::get_lable_pos(t, "b"), std::vector<int>{4});
  Y::add_open_label(t, "c", 8);  // never closed: marks its first position only
  EXPECT_EQ(Y::get_lable_pos(t, "c"), std::vector<int>{8});
  // A label that was never added gives an empty list, not an exception.
  EXPECT_TRUE(Y::get_lable_pos(t, "never").empty());

  // Position 4 lies in the range 3 to 6 of a and is the only one of b. The result holds names, so
  // several labels can meet at one position.
  EXPECT_EQ(Y::get_labels_for_pos(t, 4), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Y::get_labels_for_pos(t, 6), std::vector<std::string>{"a"});
  // Position 7 lies between the end of a at 6 and the start of c at 8.
  EXPECT_TRUE(Y::get_labels_for_pos(t, 7).empty());
  EXPECT_EQ(Y::get_labels_list(t).size(), 3u);
  // Unlike an assignment of the table, this copy has its own entries, so the label added next does
  // not appear in it.
  const Y::label_table copy = Y::copy_label_table(t);
  Y::add_single_label(t, "d", 1);
  EXPECT_FALSE(copy.mem("d"));
}

TEST(SystemLabels, InconsistentLabelsAreErrorsWhereDetected) {
  Y::label_table t(Y::initial_label_table_size);
  Y::add_open_label(t, "a", 4);
  // Used twice: the message names the first stored position.
  std::string err = stderr_of([&] {
    try {
      // The exception carries the new position and the stored ones separately, while the printed
      // text joins the two.
      Y::add_single_label(t, "a", 9);
      ADD_FAILURE();
    } catch (const Y::Duplicated_label& e) {
      EXPECT_EQ(e.label(), "a");
      EXPECT_EQ(e.pos(), 9);
      EXPECT_EQ(e.stored(), std::vector<int>{4});
    }
  });
  EXPECT_EQ(err,
            "\n**** Duplicated label ****\n\nTrying to label line 9 with tag \"a\", but this tag "
            "has already been used to label line 4\n\n");
  // Opening is refused just like adding a single label, even at a smaller position: what counts is
  // that the name is taken.
  EXPECT_THROW(stderr_of([&] { Y::add_open_label(t, "a", 2); }), Y::Duplicated_label);

  // Closed without being opened.
  err = stderr_of([&] {
    try {
      Y::add_close_label(t, "b", 5);
      ADD_FAILURE();
    } catch (const Y::Undefined_label& e) {
      EXPECT_EQ(e.label(), "b");
      EXPECT_EQ(e.pos(), 5);
    }
  });
  EXPECT_EQ(err,
            "\n**** Undefined label ****\n\nTrying to close label \"b\" at line 5, but no opening "
            "tag for this label was found.\n\n");
  // The failed call leaves no entry behind, so the label can still be opened later.
  EXPECT_FALSE(t.mem("b"));

  // Closed before the position it was opened at: an error, and the label
  // keeps its positions (it never maps to an empty list).
  err = stderr_of([&] {
    try {
      // The label a was opened at 4, so closing it at 3 would leave no position between the two
      // ends.
      Y::add_close_label(t, "a", 3);
      ADD_FAILURE();
    } catch (const Y::Empty_label_range& e) {
      EXPECT_EQ(e.label(), "a");
      EXPECT_EQ(e.open_pos(), 4);
      EXPECT_EQ(e.close_pos(), 3);
    }
  });
  EXPECT_EQ(err,
            "\n**** Invalid label range ****\n\nTrying to close label \"a\" at line 3, but this "
            "label was opened at line 4, after its closing position.\n\n");
  EXPECT_EQ(Y::get_lable_pos(t, "a"), std::vector<int>{4});

  // A list emptied by a direct change of the table: closing starts afresh.
  t.replace("e", {});
  // With no first position to start from, the closing position alone is taken.
  Y::add_close_label(t, "e", 7);
  EXPECT_EQ(Y::get_lable_pos(t, "e"), std::vector<int>{7});
  // The two checks are opposites: the first wants the label to exist, the second wants it to be
  // free. Since e exists by now, only the second throws.
  EXPECT_NO_THROW(stderr_of([&] { Y::check_defined_label(t, "e", 1); }));
  EXPECT_THROW(stderr_of([&] { Y::check_undefined_label(t, "e", 1); }), Y::Duplicated_label);
}

// ---------------------------------------------------------------------------
// Procedures and statements

TEST(SystemProcedures, LookupsAndOrders) {
  const ExampleSystem ex = example_system();
  const Y::system& s = ex.sys;
  EXPECT_TRUE(Y::is_proc(s, "main"));
  EXPECT_FALSE(Y::is_proc(s, "other"));
  EXPECT_EQ(Y::get_fLine_by_name(s, "aux"), 15);
  EXPECT_EQ(Y::get_lLine_by_name(s, "main"), 14);
  EXPECT_EQ(Y::proc_init_line(Y::get_proc_by_name(s, "main")), 1);
  EXPECT_TRUE(Y::get_input_by_name(s, "aux").mem("a"));
  EXPECT_TRUE(Y::get_local_by_name(s, "main").mem("c"));
  EXPECT_TRUE(Y::proc_info_get_input(Y::get_proc_by_name(s, "aux")).mem("a"));
  EXPECT_TRUE(Y::proc_info_get_local(Y::get_proc_by_name(s, "main")).mem("y"));
  EXPECT_TRUE(Y::get_prog_by_name(s, "aux").has_value());
  // A negative result puts the first name ahead. The order goes by first line, 1 for main and 15
  // for aux; by the alphabet it would be the other way round.
  EXPECT_LT(Y::proc_sort_func(s, "main", "aux"), 0);
  // The parser fills the table newest first; the unsorted list reverses the
  // table's order, the sorted one follows the text.
  EXPECT_EQ(Y::get_proc_name_list(s, false), (std::vector<std::string>{"main", "aux"}));
  EXPECT_EQ(Y::get_proc_name_list(s, true), (std::vector<std::string>{"main", "aux"}));
  const Y::system r = system_of(Y::var_table(1), {{"b", Y::var_table(1), Y::var_table(1), 9},
                                                  {"a", Y::var_table(1), Y::var_table(1), 2}});
  EXPECT_EQ(Y::get_proc_name_list(r, false), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(Y::get_proc_name_list(r, true), (std::vector<std::string>{"a", "b"}));

  const std::string err = stderr_of([&] {
    try {
      Y::get_proc_by_name(s, "other");
      ADD_FAILURE();
    } catch (const Y::Unknown_procedure& e) {
      EXPECT_EQ(e.arg(), "other");
    }
  });
  EXPECT_EQ(err,
            "\n**** Process name not found ****\n\nA process with name other could not be "
            "found\n\n");
  // Lookups of a single field fail in the same way as the lookup of the whole procedure.
  EXPECT_THROW(stderr_of([&] { Y::get_fLine_by_name(s, "other"); }), Y::Unknown_procedure);
}

TEST(SystemProcedures, DuplicatedProcedure) {
  // One description serves for the three entries, as only the repeated name matters.
  const Y::proc_info p = Y::new_proc_info(Y::var_table(1), Y::var_table(1), 0, 0, std::nullopt);
  const std::string err = stderr_of([&] {
    // The check on the exception sits inside the capture, so nothing escapes and the message can
    // be compared afterwards.
    EXPECT_THROW(Y::new_proc_table_from_list({{"p", p}, {"q", p}, {"p", p}}),
                 Y::Duplicated_procedure);
  });
  EXPECT_EQ(err,
            "\n**** Procedure already defined ****\n\nA procedure with name \"p\"has already been "
            "defined\n\n");
}

TEST(SystemProcedures, StatementsByPosition) {
  const ExampleSystem ex = example_system();
  // The count covers both procedures and the nested statements: 14 positions in main and one in
  // aux.
  EXPECT_EQ(Y::get_trans_num(ex.sys), 15);
  const auto& [proc, st] = Y::get_statement_at(ex.sys, 6);
  EXPECT_EQ(proc, "main");
  EXPECT_TRUE(std::holds_alternative<S::StWhile>(st.v));
  EXPECT_EQ(Y::get_statement_at(ex.sys, 15).first, "aux");
  // The table and the body hold the same record.
  EXPECT_TRUE(S::get_st_info(st).same(S::get_st_info(ex.main_body[3])));
  // The positions just outside the valid range of 1 to 15.
  for (int pos : {0, 16}) {
    const std::string err = stderr_of([&] {
      try {
        Y::get_statement_at(ex.sys, pos);
        ADD_FAILURE();
      } catch (const Y::Not_position& e) {
        EXPECT_EQ(e.pos(), pos);
      }
    });
    EXPECT_EQ(err, "\n**** Not a system position ****\n\nPosition " + std::to_string(pos) +
                       " does not corresponds to a valid statement position within the declared "
                       "system.\n\n");
  }
}

// ---------------------------------------------------------------------------
// The record and its changes

TEST(SystemRecord, CopiesShareTheTables) {
  const ExampleSystem ex = example_system();
  // The call returns a new record and leaves the old one as it was. The thread count lives in the
  // record itself, whereas the tables are handles that both records refer to.
  const Y::system two = Y::set_threads(ex.sys, 2);
  EXPECT_EQ(Y::get_threads(two), 2);
  EXPECT_EQ(Y::get_threads(ex.sys), 1);
  EXPECT_TRUE(Y::get_global(two).same(Y::get_global(ex.sys)));
  EXPECT_TRUE(Y::get_statements(two).same(Y::get_statements(ex.sys)));
  EXPECT_TRUE(Y::get_labels(two).same(Y::get_labels(ex.sys)));
  EXPECT_TRUE(Y::get_procs(two).same(Y::get_procs(ex.sys)));
  EXPECT_TRUE(Y::get_trans(two).same(Y::get_trans(ex.sys)));
  EXPECT_TRUE(Y::get_fair(two).empty());
  EXPECT_TRUE(Y::get_assume(two).has_value());

  // A global removed through the copy is gone from the original too.
  const Y::system less_heap = Y::del_global_var(two, Y::heap_name);
  EXPECT_FALSE(Y::get_global(ex.sys).mem("heap"));
  // Removing a variable passes on the rest of the record, including the number of threads.
  EXPECT_EQ(Y::get_threads(less_heap), 2);
  Y::del_global_var(ex.sys, "absent");  // absent names are ignored

  const Y::var_table counters = table_of({{"N1", E::sort::Int}, {"x", E::sort::Thid}});
  // The system is const here, yet its tables change: constness covers the record and not the
  // shared contents. The change is then seen through the other copy.
  Y::add_global_vars(ex.sys, counters);
  EXPECT_EQ(Y::find_var_type(Y::get_global(two), "x"), E::sort::Thid);  // replaced
  EXPECT_TRUE(Y::get_global(two).mem("N1"));
}

TEST(SystemRecord, ModuleValues) {
  EXPECT_EQ(Y::main_name, "main");
  EXPECT_EQ(Y::heap_name, "heap");
  EXPECT_EQ(Y::me_name, "me");
  EXPECT_EQ(Y::me_var, E::build_var("me", E::sort::Thid, false, std::nullopt, std::nullopt, N));
  EXPECT_EQ(Y::me_tid, E::tid{E::VarTh{Y::me_var}});
  // The empty system has no threads, while one made by new_system starts with a single one.
  EXPECT_EQ(Y::get_threads(Y::empty_system), 0);
  EXPECT_EQ(Y::get_trans_num(Y::empty_system), 0);
  EXPECT_EQ(Y::num_of_vars(Y::get_global(Y::empty_system)), 0);
  EXPECT_FALSE(Y::get_assume(Y::empty_system).has_value());
  EXPECT_EQ(Y::num_of_vars(Y::empty_var_table), 0);
}

TEST(SystemRecord, RemovingCountersKeepsUserVariables) {
  // Names that are counters, mixed with names that only resemble them: Next and Num begin with N,
  // xN1 contains a counter and N1a goes on after the digits.
  const std::vector<std::string> names{"N", "N7", "N12", "Ncs", "Next", "Num", "xN1", "N1a", "x"};
  std::vector<std::pair<std::string, E::sort>> vars;
  for (const auto& n : names) vars.emplace_back(n, E::sort::Int);

  // The pattern matches whole names only.
  Y::system s = system_of(table_of(vars), {});
  // This removes N, N7 and N12. The star also accepts no digit at all, which is why the plain N
  // goes; Ncs stays, for the pattern knows nothing of labels.
  Y::del_global_var_regexp(s, "N[0-9]*");
  EXPECT_EQ(sorted(Y::get_var_id_list(Y::get_global(s))),
            sorted({"Ncs", "Next", "Num", "xN1", "N1a", "x"}));
  // The bracket is not closed. A malformed pattern is reported as an invalid argument, so callers
  // need not know the exception of the regular expression library.
  EXPECT_THROW(Y::del_global_var_regexp(s, "N[0-9"), Sys::Invalid_argument);

  // The counters: N, N and a position, N and a label of the program.
  s = system_of(table_of(vars), {});
  // Ncs becomes a counter only through this label. It is added directly to the system's own label
  // table.
  Y::add_single_label(s.labels, "cs", 3);
  EXPECT_TRUE(Y::is_counter_name(Y::get_labels(s), "Ncs"));
  // The rest of the name, "ext", is neither a number nor a label of this program.
  EXPECT_FALSE(Y::is_counter_name(Y::get_labels(s), "Next"));
  // Compared with the pattern above, Ncs is now removed too, while Next and Num survive because
  // they match no label.
  Y::del_counter_vars(s);
  EXPECT_EQ(sorted(Y::get_var_id_list(Y::get_global(s))),
            sorted({"Next", "Num", "xN1", "N1a", "x"}));
}

TEST(SystemRecord, NumericCheck) {
  const ExampleSystem ex = example_system();
  // "heap" is still there, and it comes first among the non-numeric globals.
  Y::var_table globals = Y::get_global(ex.sys);  // the system's own table, shared
  // Removing z through this handle also takes it out of ex.sys. The integers x and g, which come
  // before heap, pass the check.
  Y::del_var(globals, "z");
  std::string err = stderr_of([&] {
    try {
      Y::check_is_numeric(ex.sys);
      ADD_FAILURE();
    } catch (const E::No_numeric_variable& e) {
      EXPECT_EQ(e.name(), "heap");
    }
  });
  EXPECT_EQ(err,
            "\n**** Non-numeric variable ****\n\nVariables are expected to be numeric, but "
            "variable heap has sort mem.\n\n");

  // Thread identifiers count as numeric beside integers, for globals as well as for parameters and
  // locals.
  const Y::system ok =
      system_of(table_of({{"x", E::sort::Int}, {"t", E::sort::Thid}}),
                {{"p", table_of({{"i", E::sort::Thid}}), table_of({{"k", E::sort::Int}}), 1}});
  EXPECT_NO_THROW(Y::check_is_numeric(ok));
  Y::var_table locals = Y::get_local_by_name(ok, "p");  // the procedure's own table, shared
  // The new local reaches the system through the shared table, so the check that passed a moment
  // ago now fails.
  Y::add_var(locals, "s", E::sort::Set, std::nullopt, std::nullopt, N);
  err = stderr_of([&] {
    try {
      Y::check_is_numeric(ok);
      ADD_FAILURE();
    } catch (const E::No_numeric_variable& e) {
      // The name of a local is given with its procedure, so that it can be told from a global of
      // the same name.
      EXPECT_EQ(e.name(), "p::s");
      EXPECT_EQ(e.s(), E::sort::Set);
    }
  });
  EXPECT_NE(err.find("variable p::s has sort set."), std::string::npos) << err;
}

// ---------------------------------------------------------------------------
// Variable views

TEST(SystemViews, AccessibleVariables) {
  // Global x, y, a; procedure p with parameter a and x, local x and z.
  const Y::system s =
      system_of(table_of({{"x", E::sort::Int}, {"y", E::sort::Int}, {"a", E::sort::Int}}),
                {{"p", table_of({{"a", E::sort::Thid}, {"x", E::sort::Int}}),
                  table_of({{"x", E::sort::Addr}, {"z", E::sort::Int}}), 1},
                 {"q", Y::var_table(1), table_of({{"w", E::sort::Int}}), 2}});
  // The first table holds the globals that p can still see: x and a are hidden by its own names,
  // which leaves y. The second joins parameters and locals.
  const auto [globals, own] = Y::get_accvars_by_name(s, "p");
  EXPECT_EQ(Y::get_var_id_list(globals), std::vector<std::string>{"y"});
  EXPECT_EQ(Y::get_var_id_list(own), (std::vector<std::string>{"a", "x", "z"}));
  EXPECT_EQ(Y::find_var_type(own, "x"), E::sort::Addr);  // the local replaces the parameter
  // The hidden globals are dropped from a copy. If the system's own table were filtered, x and a
  // would be lost for the other procedures.
  EXPECT_EQ(Y::num_of_vars(Y::get_global(s)), 3);        // copies, not the system's tables
  EXPECT_EQ(Y::num_of_vars(Y::get_input_by_name(s, "p")), 2);

  const auto acc = Y::get_accvars(s);
  ASSERT_EQ(acc.size(), 2u);
  EXPECT_EQ(std::get<0>(acc[0]), "p");
  // Nothing in q hides a global, so it sees the three of them in their declared order.
  EXPECT_EQ(Y::get_var_id_list(std::get<1>(acc[1])), (std::vector<std::string>{"x", "y", "a"}));

  // Globals come first under their plain names. The name p::x appears once, although x is both a
  // parameter and a local of p.
  EXPECT_EQ(Y::get_all_vars_id(s),
            (std::vector<std::string>{"x", "y", "a", "p::a", "p::x", "p::z", "q::w"}));
  const auto locals = Y::get_all_local_vars(s);
  ASSERT_EQ(locals.size(), 2u);
  EXPECT_EQ(locals[0].first, "p");
  // Only locals are listed: the parameter a is absent, and x has the sort of the local, addr. Each
  // variable carries its procedure as owner.
  EXPECT_EQ(locals[0].second,
            (std::vector<E::variable>{
                E::build_var("x", E::sort::Addr, false, std::nullopt, std::string("p"), N),
                E::build_var("z", E::sort::Int, false, std::nullopt, std::string("p"), N)}));

  const auto [g, procs] = Y::get_sys_var_tables(s);
  // This view hands out the system's own tables and not copies, so a change made through it alters
  // the system.
  EXPECT_TRUE(g.same(Y::get_global(s)));
  ASSERT_EQ(procs.size(), 2u);
  EXPECT_EQ(std::get<0>(procs[0]), "q");  // reversed
  EXPECT_TRUE(std::get<2>(procs[1]).same(Y::get_local_by_name(s, "p")));
}

TEST(SystemViews, VariablesAsTerms) {
  Y::var_table globals(1);
  Y::add_var(globals, "x", E::sort::Int, std::nullopt, std::nullopt, N);
  Y::add_var(globals, "t", E::sort::Thid, std::nullopt, std::nullopt, E::kind::Ghost);
  // Two threads, so that the lists with one entry per thread differ from those with one entry per
  // variable.
  const Y::system s = Y::set_threads(system_of(globals, {{"p", table_of({{"a", E::sort::Addr}}),
                                                          table_of({{"k", E::sort::Int}}), 1}}),
                                     2);
  const proc_opt P = std::string("p");
  // Builds the expected term from a declaration. The thread stays empty where a local is meant
  // without saying whose copy it is.
  const auto fterm = [](const std::string& id, E::sort so, const std::optional<E::tid>& th,
                        const proc_opt& proc, E::kind k = E::kind::Normal) {
    return E::construct_var_from_sort(id, th, proc, so, k);
  };
  const E::TermSet global_terms{
      fterm("x", E::sort::Int, std::nullopt, std::nullopt),
      fterm("t", E::sort::Thid, std::nullopt, std::nullopt, E::kind::Ghost)};
  // The kind is carried into the term: t stays ghost.
  EXPECT_EQ(Y::gen_global_vars_as_terms(s), global_terms);

  const auto local_terms = Y::gen_local_vars_as_terms(s);
  ASSERT_EQ(local_terms.size(), 1u);
  EXPECT_EQ(local_terms[0].first, "p");
  // Parameters are included with the locals here, unlike in get_all_local_vars.
  EXPECT_EQ(local_terms[0].second, (E::TermSet{fterm("a", E::sort::Addr, std::nullopt, P),
                                               fterm("k", E::sort::Int, std::nullopt, P)}));

  // The variable as an array: it keeps its declared sort and its procedure but has no thread,
  // since the array stands for the values of the threads together.
  const auto array_of = [](const std::string& id, E::sort so, const proc_opt& proc,
                           E::kind k = E::kind::Normal) {
    return E::term{
        E::ArrayT{E::arrays{E::VarArray{E::build_var(id, so, false, std::nullopt, proc, k)}}}};
  };
  const auto local_arrays = Y::gen_local_vars_as_array_terms(s);
  ASSERT_EQ(local_arrays.size(), 1u);
  EXPECT_EQ(local_arrays[0].second,
            (E::TermSet{array_of("a", E::sort::Addr, P), array_of("k", E::sort::Int, P)}));
  const std::vector<E::term> all_arrays = Y::gen_all_vars_as_array_terms(s);
  // Compared as sets, because the order of the list is not part of what is checked.
  EXPECT_EQ(E::TermSet(all_arrays.begin(), all_arrays.end()),
            (E::TermSet{array_of("x", E::sort::Int, std::nullopt),
                        array_of("t", E::sort::Thid, std::nullopt, E::kind::Ghost),
                        array_of("a", E::sort::Addr, P), array_of("k", E::sort::Int, P)}));

  // Every global once; every local once per thread 1..threads.
  const std::vector<E::term> all = Y::gen_all_vars_as_terms(s);
  // Two globals, and two variables of p for each of two threads: 2 + 2 * 2 = 6.
  EXPECT_EQ(all.size(), 6u);
  const E::TermSet all_set(all.begin(), all.end());
  for (int k : {1, 2}) {
    // The thread becomes the owner of the local, so the copies of a for threads 1 and 2 are
    // different terms.
    EXPECT_TRUE(all_set.count(fterm("a", E::sort::Addr, E::build_num_tid(k), P))) << k;
    EXPECT_TRUE(all_set.count(fterm("k", E::sort::Int, E::build_num_tid(k), P))) << k;
  }
}

TEST(SystemViews, SortsOfVariablesAndTerms) {
  const Y::var_table a = table_of({{"x", E::sort::Int}});
  const Y::var_table b = table_of({{"x", E::sort::Addr}, {"y", E::sort::Set}});
  const Y::var_table e(1);
  // The tables are searched in the order of the arguments, and the first hit decides: x is an int
  // in the first table and an addr in the second.
  EXPECT_EQ(Y::get_sort_from_variable(a, b, e, e, "x"), E::sort::Int);
  // The second table comes before the fourth, so the sort is addr although the last table has x as
  // an int.
  EXPECT_EQ(Y::get_sort_from_variable(e, b, e, a, "x"), E::sort::Addr);
  EXPECT_EQ(Y::get_sort_from_variable(e, e, e, b, "y"), E::sort::Set);
  // A name found in none of the tables is taken as a thread identifier, in line with the parser's
  // treatment of undeclared names.
  EXPECT_EQ(Y::get_sort_from_variable(a, b, e, e, "w"), E::sort::Thid);
  // A bare variable by its name, whatever sort it carries.
  const E::term bare{
      E::VarT{E::build_var("w", E::sort::Bool, false, std::nullopt, std::nullopt, N)}};
  // The variable says bool, but w is in no table, so the answer is the sort of an undeclared name.
  EXPECT_EQ(Y::get_sort_from_term(a, b, e, e, bare), E::sort::Thid);
  const E::term bare_y{
      E::VarT{E::build_var("y", E::sort::Bool, false, std::nullopt, std::nullopt, N)}};
  EXPECT_EQ(Y::get_sort_from_term(a, b, e, e, bare_y), E::sort::Set);
  // Other terms show their sort by their form, so the tables play no part in the answer.
  EXPECT_EQ(Y::get_sort_from_term(a, b, e, e, fint(3)), E::sort::Int);
  EXPECT_EQ(Y::get_sort_from_term(a, b, e, e, E::term{E::SetElemT{E::setelem{E::EmptySetElem{}}}}),
            E::sort::SetElem);
  EXPECT_EQ(Y::get_sort_from_term(a, b, e, e, E::term{E::MemT{E::heap}}), E::sort::Mem);
}

// Reads the input as a program description file with a fresh parser state,
// then prints the system and takes the guarded effects and enabling
// conditions of every statement. Only the failures that the program
// language reports for bad input may come out; anything else (another
// exception, a crash, a sanitizer report) is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formula/global.hpp"
#include "large_stack_worker.hpp"
#include "program/bridge.hpp"
#include "program/parser.hpp"
#include "program/stmparser.hpp"
#include "support/std_errors.hpp"

namespace {

// The system's texts and effects; they must not fail for a system that was
// read, except for the lock statements, which have no guarded effect.
void use(const Stmparser::result& r) {
  (void)System::system_to_str(r.first);
  const int n = System::get_trans_num(r.first);
  for (int pos = 1; pos <= n; ++pos) {
    const Statement::statement& st = System::get_statement_at(r.first, pos).second;
    (void)Statement::enabling_condition(std::nullopt, st);
    try {
      for (bool mem : {false, true}) {
        (void)Bridge::gen_st_cond_effect(mem, st);
        (void)Bridge::gen_st_cond_effect_for_th(mem, st, System::me_tid);
      }
    } catch (const Bridge::Not_implemented&) {
    }
  }
}

void read_one(std::string_view data) {
  Stmparser::reset_state();
  Stmlexer::lexbuf buf(Parser::remove_comments_from_str(data));
  // Syntax, typing and lexing errors; the parser's own checks, each after
  // its message box; the tables' refusals of duplicated names and labels; a
  // term of the wrong shape in an initial condition, and an allocation
  // inside a term, which has no formula.
  try {
    use(Stmparser::program(buf));
  } catch (const Stmparser::Parse_error&) {
  } catch (const Global::ParserError&) {
  } catch (const Stmlexer::LexerError&) {
  } catch (const Stmparser::Sort_mismatch&) {
  } catch (const Stmparser::Not_sort_name&) {
  } catch (const Stmparser::Duplicated_local_var&) {
  } catch (const Stmparser::No_main&) {
  } catch (const Stmparser::Wrong_assignment&) {
  } catch (const Stmparser::Atomic_double_assignment&) {
  } catch (const Stmparser::Unexpected_statement&) {
  } catch (const Stmparser::Ghost_var_in_decl&) {
  } catch (const Stmparser::Wrong_kind_vars&) {
  } catch (const System::Duplicated_var&) {
  } catch (const System::Duplicated_procedure&) {
  } catch (const System::Duplicated_label&) {
  } catch (const System::Undefined_label&) {
  } catch (const System::Empty_label_range&) {
  } catch (const Statement::Invalid_argument&) {
  } catch (const Statement::Not_supported_conversion&) {
  } catch (const Sys::Failure&) {
    // A limit of the reader: nesting depth or name length.
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad tokens are reported on standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exception other than the reader's own ends the process through
  // std::terminate, which the fuzzer reports.
  FuzzWorker::run_on_worker(read_one, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

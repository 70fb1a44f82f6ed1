// Reads the input with every entry of the formula and diagram reader, over a
// small program with globals of every sort, a procedure and a label. Only
// the failures that the reader and the diagram builders report for bad
// input may come out; anything else (another exception, a crash, a
// sanitizer report) is a fault. What is read is printed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formula/global.hpp"
#include "large_stack_worker.hpp"
#include "program/stmparser.hpp"
#include "support/std_errors.hpp"
#include "vcgen/diagram.hpp"
#include "vcgen/exprparser.hpp"
#include "vcgen/exprsymtable.hpp"

namespace {

const char* const program_text = R"(
global
  int x
  bool b
  addr a
  addrSet s
  cell c
  elem e
  tid t
  tidSet ts
  intSet is
  path p
  mem m
procedure main (n:int)
  int i
  tid x
begin
  :crit[
  i := 1;
  i := 2;
  :crit]
  skip;
end
)";

template <class Read>
void read_one(std::string_view text, Read read) {
  Global::reset_linenum();
  try {
    Exprlexer::lexbuf buf(text, "fuzz");
    read(buf);
  } catch (const Exprlexer::LexerError&) {
  } catch (const Exprparser::Parse_error&) {
  } catch (const Global::ParserError&) {
  } catch (const Exprparser::Sort_mismatch&) {
  } catch (const Exprparser::Not_sort_name&) {
  } catch (const Exprparser::Unknown_procedure&) {
  } catch (const Exprparser::Variable_not_in_procedure&) {
  } catch (const Exprparser::Duplicated_ranking_function&) {
  } catch (const Exprparser::Ranking_function_unmatched_sort&) {
  } catch (const System::Duplicated_var&) {
  } catch (const Diagrams::Undefined_initial_node&) {
  } catch (const Diagrams::Duplicated_node&) {
  } catch (const Diagrams::Undefined_edge&) {
  } catch (const Diagrams::Unknown_transition&) {
  } catch (const Diagrams::Undefined_node&) {
  } catch (const Diagrams::Uncovered_node&) {
  } catch (const Sys::Failure&) {
    // A limit of the reader (nesting depth, name length, node range) or a
    // number beyond the range of int.
  }
}

void read_all(std::string_view text) {
  read_one(text, [](Exprlexer::lexbuf& buf) {
    (void)Expression::formula_to_str(std::get<2>(Exprparser::invariant(Exprlexer::norm, buf)));
  });
  read_one(text, [](Exprlexer::lexbuf& buf) {
    (void)Expression::formula_to_str(std::get<2>(Exprparser::vd_formula(Exprlexer::norm, buf)));
  });
  read_one(text, [](Exprlexer::lexbuf& buf) {
    (void)Expression::formula_to_str(Exprparser::formula(Exprlexer::norm, buf));
  });
  read_one(text, [](Exprlexer::lexbuf& buf) {
    (void)Diagrams::vd_to_str(Exprparser::diagram(Exprlexer::norm, buf));
  });
  read_one(text, [](Exprlexer::lexbuf& buf) {
    (void)Diagrams::pvd_to_str(Exprparser::param_diagram(Exprlexer::norm, buf).first);
  });
  // The parameter table is empty between parses, however they ended.
  if (System::num_of_vars(Exprparser::param_table()) != 0) std::abort();
}

// Inputs at the reader's nesting limit take seconds each under the address
// sanitizer; the unit tests cover them. Longer inputs are passed over.
constexpr size_t kMaxInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad tokens are reported on standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  Stmparser::reset_state();
  Stmlexer::lexbuf buf(program_text);
  Exprsymtable::load_system(Stmparser::program(buf).first);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  // Formulas nest as deeply as the reader allows, and building, printing and
  // freeing them recurses: each input is read on the large stack of the
  // target's worker thread.
  FuzzWorker::run_on_worker(read_all, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

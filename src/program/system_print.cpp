// The text of systems, procedures, variable tables and transition tables.

#include "program/system.hpp"

#include "support/join.hpp"
#include "support/strprintf.hpp"

namespace System {

namespace E = Expression;

namespace {

// Builds the text of a program model bottom up: declarations make up variable tables, tables and
// statement bodies make up procedures, and the procedures with the global table and the optional
// assumption make up the system. Each printer returns a string and changes nothing, and separators
// are added by the caller that joins the pieces. The printers for procedure tables and transition
// tables stand apart from that chain and walk their entries from last to first.
std::string declaration_to_str(const std::string& name, const E::var_entry& e) {
  const char* ghost = e.kind == E::kind::Ghost ? "ghost " : "";
  const std::string sort = E::sort_to_str(e.sort);
  // Without an initial value the line ends after the name; it carries no line break, since
  // var_table_to_str joins the lines.
  if (!e.initial) return strprintf("\t%s%s %s", ghost, sort.c_str(), name.c_str());
  return std::visit(overloaded{
                        [&](const E::Term& t) {
                          return strprintf("\t%s%s %s := %s", ghost, sort.c_str(), name.c_str(),
                                           E::term_to_str(*t.t).c_str());
                        },
                        // The condition stands in place of the name.
                        [&](const E::Formula& f) {
                          return strprintf("\t%s%s %s", ghost, sort.c_str(),
                                           E::formula_to_str(*f.f).c_str());
                        },
                    },
                    e.initial->v);
}

}  // namespace

std::string var_table_to_str(const var_table& t) {
  std::vector<std::string> lines;
  for (const auto& [name, e] : t.entries()) lines.push_back(declaration_to_str(name, e));
  return join(lines, "\n");
}

std::string procedure_to_str(const system& s, const std::string& proc) {
  const proc_info& p = get_proc_by_name(s, proc);
  std::vector<std::string> params;
  // Parameters show only name and sort; a ghost mark or initial value on an input is not printed
  // here, unlike for the locals.
  for (const auto& [name, e] : p.inputs.entries())
    params.push_back(strprintf("%s:%s", name.c_str(), E::sort_to_str(e.sort).c_str()));
  // The body lands directly before "end", so the line break between them has to come from the
  // statement text. Without a program the text goes straight from the "begin" line to "end".
  const std::string body = p.prog ? Statement::statement_to_str(1, *p.prog) : std::string();
  return strprintf("Procedure %s (%s) \n%s \nbegin \n%send", proc.c_str(),
                   join(params, ", ").c_str(), var_table_to_str(p.locals).c_str(), body.c_str());
}

std::string system_to_str(const system& s) {
  // The block brings its own trailing blank line, so a system without an assumption shows no gap
  // between the globals and the first procedure.
  const std::string assume =
      s.assume ? strprintf("assume\n\t%s\n\n", Statement::boolean_to_str(*s.assume).c_str())
               : std::string();
  std::vector<std::string> procs;
  for (const auto& p : get_proc_name_list(s, true)) procs.push_back(procedure_to_str(s, p));
  return strprintf("Global\n%s\n\n%s%s\n\n", var_table_to_str(s.global).c_str(), assume.c_str(),
                   join(procs, "\n\n").c_str());
}

std::string proc_table_vars_to_str(const proc_table& t) {
  // Each procedure's line comes before the lines of those visited before it.
  std::string out;
  const auto& entries = t.entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const auto& [p, info] = *it;
    std::vector<std::string> names;
    // Inputs come before locals on one line. A procedure with neither still yields an empty line,
    // which keeps one line per procedure.
    for (const var_table* vars : {&info.inputs, &info.locals})
      for (const auto& kv : vars->entries()) names.push_back(E::localize_var_id(kv.first, p));
    out += join(names, ", ") + "\n";
  }
  return out;
}

std::string tran_table_to_str(const trans_table& t) {
  // Each position's block comes before the blocks of those visited before it.
  std::string out;
  const auto& entries = t.entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    std::vector<std::string> texts;
    for (const auto& f : it->second) texts.push_back(E::formula_to_str(f));
    // A position with two formulas gives its header and two lines; one with no formulas gives the
    // header and an empty line.
    out += strprintf("Line %i:\n%s", it->first, join(texts, "\n").c_str()) + "\n";
  }
  return out;
}

}  // namespace System

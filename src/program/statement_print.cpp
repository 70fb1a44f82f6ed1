// The concrete text of program values and the listing of statements.
//
// Every term printer appends to one output string, so a text is built in time
// linear in its length however deep the value is nested. One procedure flag
// governs a whole text.

#include "program/statement.hpp"

#include "support/strprintf.hpp"

#include <cassert>
#include <cstring>

namespace Statement {

namespace {

struct Printer {
  std::string& out;
  bool proc;

  void text(const std::string& s) { out += s; }
  void text(const stm_variable& v) { out += proc ? loc_var_option(v.id, v.proc) : v.id; }
  void text(const stm_tid& t);
  void text(const stm_elem& e);
  void text(const stm_addr& a);
  void text(const stm_cell& c);
  void text(const stm_set& s);
  void text(const stm_setth& s);
  void text(const stm_setint& s);
  void text(const stm_path& p);
  void text(const stm_mem& m);
  void text(const stm_integer& i);
  void text(const stm_arrays& a);
  void text(const stm_term& t);
  void text(const stm_expr& e);
  void text(const stm_eq& e) { fmt("%s = %s", e.left, e.right); }
  void text(const stm_diseq& d) { fmt("%s != %s", d.left, d.right); }
  void text(const stm_literal& l);
  void text(const stm_boolean& b);
  template <class T>
  void text(const Box<T>& b) {
    text(*b);
  }

  // Appends the pattern f with each "%s" replaced by the text of the next
  // part, in order.
  void fmt(const char* f) { out += f; }
  template <class P, class... Ps>
  void fmt(const char* f, const P& part, const Ps&... parts) {
    const char* at = std::strstr(f, "%s");
    assert(at);
    out.append(f, at);
    text(part);
    fmt(at + 2, parts...);
  }

  // An array read: the array's text directly followed by the thread's.
  template <class R>
  void array_read(const R& r) {
    fmt("%s%s", r.a, r.t);
  }
};

void Printer::text(const stm_tid& t) {
  std::visit(overloaded{
                 [&](const NoThid&) { out += "#"; },
                 [&](const VarTh& x) { text(x.v); },
                 [&](const CellLockId& x) { fmt("%s.lockid", x.c); },
                 [&](const ThidArrayRd& x) { array_read(x); },
                 [&](const PointerLockid& x) { fmt("%s->lockid", x.a); },
             },
             t.v);
}

void Printer::text(const stm_elem& e) {
  std::visit(overloaded{
                 [&](const VarElem& x) { text(x.v); },
                 [&](const CellData& x) { fmt("%s.data", x.c); },
                 [&](const ElemArrayRd& x) { array_read(x); },
                 [&](const PointerData& x) { fmt("%s->data", x.a); },
             },
             e.v);
}

void Printer::text(const stm_addr& a) {
  std::visit(overloaded{
                 [&](const Null&) { out += "null"; },
                 [&](const VarAddr& x) { text(x.v); },
                 [&](const Next& x) { fmt("%s.next", x.c); },
                 [&](const FirstLocked& x) { fmt("firstlocked(%s,%s)", x.m, x.p); },
                 [&](const AddrArrayRd& x) { array_read(x); },
                 [&](const Malloc& x) { fmt("malloc(%s,%s,%s)", x.e, x.a, x.t); },
                 [&](const PointerNext& x) { fmt("%s->next", x.a); },
             },
             a.v);
}

void Printer::text(const stm_cell& c) {
  std::visit(overloaded{
                 [&](const Error&) { out += "Error"; },
                 [&](const VarCell& x) { text(x.v); },
                 [&](const MkCell& x) { fmt("mkcell(%s,%s,%s)", x.e, x.a, x.t); },
                 [&](const CellLock& x) { fmt("%s.lock", x.c); },
                 [&](const CellUnlock& x) { fmt("%s.unlock", x.c); },
                 [&](const CellAt& x) { fmt("rd(%s,%s)", x.m, x.a); },
                 [&](const CellArrayRd& x) { array_read(x); },
             },
             c.v);
}

void Printer::text(const stm_set& s) {
  std::visit(overloaded{
                 [&](const EmptySet&) { out += "EmptySet"; },
                 [&](const VarSet& x) { text(x.v); },
                 [&](const Singl& x) { fmt("{ %s }", x.a); },
                 [&](const Union& x) { fmt("%s Union %s", x.x, x.y); },
                 [&](const Intr& x) { fmt("%s Intr %s", x.x, x.y); },
                 [&](const SetDiff& x) { fmt("%s SetDiff %s", x.x, x.y); },
                 [&](const PathToSet& x) { fmt("path2set(%s)", x.p); },
                 [&](const AddrToSet& x) { fmt("addr2set(%s,%s)", x.m, x.a); },
                 [&](const SetArrayRd& x) { array_read(x); },
             },
             s.v);
}

void Printer::text(const stm_setth& s) {
  std::visit(overloaded{
                 [&](const EmptySetTh&) { out += "EmptySetTh"; },
                 [&](const VarSetTh& x) { text(x.v); },
                 [&](const SinglTh& x) { fmt("SinglTh(%s)", x.t); },
                 [&](const UnionTh& x) { fmt("%s UnionTh %s", x.x, x.y); },
                 [&](const IntrTh& x) { fmt("%s IntrTh %s", x.x, x.y); },
                 [&](const SetDiffTh& x) { fmt("%s SetDiffTh %s", x.x, x.y); },
                 [&](const SetThArrayRd& x) { array_read(x); },
             },
             s.v);
}

void Printer::text(const stm_setint& s) {
  std::visit(overloaded{
                 [&](const EmptySetInt&) { out += "EmptySetInt"; },
                 [&](const VarSetInt& x) { text(x.v); },
                 [&](const SinglInt& x) { fmt("SinglInt(%s)", x.i); },
                 [&](const UnionInt& x) { fmt("%s UnionInt %s", x.x, x.y); },
                 [&](const IntrInt& x) { fmt("%s IntrInt %s", x.x, x.y); },
                 [&](const SetDiffInt& x) { fmt("%s SetDiffInt %s", x.x, x.y); },
                 [&](const SetIntArrayRd& x) { array_read(x); },
             },
             s.v);
}

void Printer::text(const stm_path& p) {
  std::visit(overloaded{
                 [&](const Epsilon&) { out += "epsilon"; },
                 [&](const VarPath& x) { text(x.v); },
                 [&](const SimplePath& x) { fmt("[ %s ]", x.a); },
                 [&](const GetPath& x) { fmt("getp(%s,%s,%s)", x.m, x.from, x.to); },
                 [&](const PathArrayRd& x) { array_read(x); },
             },
             p.v);
}

void Printer::text(const stm_mem& m) {
  std::visit(overloaded{
                 [&](const VarMem& x) { text(x.v); },
                 [&](const Update& x) { fmt("upd(%s,%s,%s)", x.m, x.a, x.c); },
                 [&](const MemArrayRd& x) { array_read(x); },
             },
             m.v);
}

void Printer::text(const stm_integer& i) {
  std::visit(overloaded{
                 [&](const IntVal& x) { out += std::to_string(x.n); },
                 [&](const VarInt& x) { text(x.v); },
                 [&](const IntNeg& x) { fmt("-%s", x.i); },
                 [&](const IntAdd& x) { fmt("%s + %s", x.x, x.y); },
                 [&](const IntSub& x) { fmt("%s - %s", x.x, x.y); },
                 [&](const IntMul& x) { fmt("%s * %s", x.x, x.y); },
                 [&](const IntDiv& x) { fmt("%s / %s", x.x, x.y); },
                 [&](const IntArrayRd& x) { array_read(x); },
                 [&](const IntSetMin& x) { fmt("setIntMin(%s)", x.s); },
                 [&](const IntSetMax& x) { fmt("setIntMax(%s)", x.s); },
             },
             i.v);
}

void Printer::text(const stm_arrays& a) {
  std::visit(overloaded{
                 [&](const VarArray& x) { text(x.v); },
                 [&](const ArrayUp& x) { fmt("%s{%s<-%s}", x.a, x.t, x.e); },
             },
             a.v);
}

void Printer::text(const stm_term& t) {
  std::visit(overloaded{
                 [&](const VarT& x) { text(x.v); },
                 [&](const SetT& x) { text(x.s); },
                 [&](const ElemT& x) { text(x.e); },
                 [&](const TidT& x) { text(x.t); },
                 [&](const AddrT& x) { text(x.a); },
                 [&](const CellT& x) { text(x.c); },
                 [&](const SetThT& x) { text(x.s); },
                 [&](const SetIntT& x) { text(x.s); },
                 [&](const PathT& x) { text(x.p); },
                 [&](const MemT& x) { text(x.m); },
                 [&](const IntT& x) { text(x.i); },
                 [&](const ArrayT& x) { text(x.a); },
             },
             t.v);
}

void Printer::text(const stm_expr& e) {
  std::visit(overloaded{
                 [&](const Term& x) { text(x.t); },
                 [&](const Formula& x) { text(x.f); },
             },
             e.v);
}

void Printer::text(const stm_literal& l) {
  std::visit(overloaded{
                 [&](const Append& x) { fmt("append(%s,%s,%s)", x.p, x.q, x.r); },
                 [&](const Reach& x) { fmt("reach(%s,%s,%s,%s)", x.m, x.a, x.b, x.p); },
                 [&](const In& x) { fmt("%s in %s ", x.a, x.s); },
                 [&](const SubsetEq& x) { fmt("%s subseteq %s", x.x, x.y); },
                 [&](const InTh& x) { fmt("%s inTh %s", x.t, x.s); },
                 [&](const SubsetEqTh& x) { fmt("%s subseteqTh %s", x.x, x.y); },
                 [&](const InInt& x) { fmt("%s inInt %s", x.i, x.s); },
                 [&](const SubsetEqInt& x) { fmt("%s subseteqInt %s", x.x, x.y); },
                 [&](const Less& x) { fmt("%s < %s", x.x, x.y); },
                 [&](const Greater& x) { fmt("%s > %s", x.x, x.y); },
                 [&](const LessEq& x) { fmt("%s <= %s", x.x, x.y); },
                 [&](const GreaterEq& x) { fmt("%s >= %s", x.x, x.y); },
                 [&](const LessTid& x) { fmt("%s < %s", x.x, x.y); },
                 [&](const Eq& x) { text(x.e); },
                 [&](const InEq& x) { text(x.d); },
                 [&](const BoolVar& x) { text(x.v); },
                 [&](const BoolArrayRd& x) { array_read(x); },
             },
             l.v);
}

void Printer::text(const stm_boolean& b) {
  std::visit(overloaded{
                 [&](const True&) { out += "true"; },
                 [&](const False&) { out += "false"; },
                 [&](const Literal& x) { text(x.l); },
                 [&](const And& x) { fmt("%s /\\ %s", x.x, x.y); },
                 [&](const Or& x) { fmt("%s \\/ %s", x.x, x.y); },
                 [&](const Not& x) { fmt("~ %s", x.f); },
                 [&](const Implies& x) { fmt("%s -> %s", x.x, x.y); },
                 [&](const Iff& x) { fmt("%s <-> %s", x.x, x.y); },
             },
             b.v);
}

template <class T>
std::string str(bool proc, const T& x) {
  std::string out;
  Printer{out, proc}.text(x);
  return out;
}

}  // namespace

std::string localize_var_id(const std::string& name, const std::string& proc) {
  return Expression::localize_var_id(name, proc);
}

std::string loc_var_option(const std::string& name, const std::optional<std::string>& proc) {
  return Expression::loc_var_option(name, proc);
}

std::string variable_to_str(bool proc, const stm_variable& v) {
  return str(proc, v);
}
std::string tid_to_str(bool proc, const stm_tid& t) {
  return str(proc, t);
}
std::string elem_to_str(bool proc, const stm_elem& e) {
  return str(proc, e);
}
std::string addr_to_str(bool proc, const stm_addr& a) {
  return str(proc, a);
}
std::string cell_to_str(bool proc, const stm_cell& c) {
  return str(proc, c);
}
std::string set_to_str(bool proc, const stm_set& s) {
  return str(proc, s);
}
std::string setth_to_str(bool proc, const stm_setth& s) {
  return str(proc, s);
}
std::string setint_to_str(bool proc, const stm_setint& s) {
  return str(proc, s);
}
std::string path_to_str(bool proc, const stm_path& p) {
  return str(proc, p);
}
std::string mem_to_str(bool proc, const stm_mem& m) {
  return str(proc, m);
}
std::string integer_to_str(bool proc, const stm_integer& i) {
  return str(proc, i);
}
std::string arrays_to_str(bool proc, const stm_arrays& a) {
  return str(proc, a);
}
std::string literal_to_str(bool proc, const stm_literal& l) {
  return str(proc, l);
}
std::string eq_to_str(bool proc, const stm_eq& e) {
  return str(proc, e);
}
std::string diseq_to_str(bool proc, const stm_diseq& d) {
  return str(proc, d);
}
std::string term_to_str_aux(bool proc, const stm_term& t) {
  return str(proc, t);
}
std::string boolean_to_str_aux(bool proc, const stm_boolean& b) {
  return str(proc, b);
}
std::string expr_to_str_aux(bool proc, const stm_expr& e) {
  return str(proc, e);
}

std::string term_to_str(const stm_term& t) {
  return term_to_str_aux(true, t);
}
std::string boolean_to_str(const stm_boolean& b) {
  return boolean_to_str_aux(true, b);
}
std::string expr_to_str(const stm_expr& e) {
  return expr_to_str_aux(true, e);
}
std::string boolean_to_simp_str(const stm_boolean& b) {
  return boolean_to_str_aux(false, b);
}

std::string unit_cmd_to_str(const unit_cmd& c) {
  return std::visit(overloaded{
                        [](const Lock& x) { return addr_to_str(false, *x.a) + "->lock"; },
                        [](const Unlock& x) { return addr_to_str(false, *x.a) + "->unlock"; },
                    },
                    c.v);
}

// ---------------------------------------------------------------------------
// Listings

std::string pad(int n, const std::string& text, const std::string& ghost) {
  const std::string ind(n > 0 ? static_cast<std::size_t>(n) : 0, '\t');
  std::string out = ind + text + "\n";
  if (!ghost.empty()) out += ind + "+-------\n" + ghost + ind + "+-------\n";
  return out;
}

namespace {

std::string ghost_text(int n, const ghost_code& g) {
  return g ? statement_to_str(n, **g) : std::string();
}

std::string prefix(const info_opt& i) {
  return i ? strprintf("%i:", (*i)->pos) : std::string();
}

std::string cond(const Box<stm_boolean>& c) {
  return boolean_to_str_aux(false, *c);
}

}  // namespace

std::string statement_to_str(int n, const statement& s) {
  return std::visit(
      overloaded{
          [&](const StSkip& x) { return prefix(x.info) + pad(n, "skip", ghost_text(n, x.ghost)); },
          [&](const StNonCritical& x) {
            return prefix(x.info) + pad(n, "noncritical", ghost_text(n, x.ghost));
          },
          [&](const StCritical& x) {
            return prefix(x.info) + pad(n, "critical", ghost_text(n, x.ghost));
          },
          [&](const StAssert& x) {
            return prefix(x.info) + pad(n, "assert (" + cond(x.cond) + ")", ghost_text(n, x.ghost));
          },
          [&](const StAwait& x) {
            return prefix(x.info) + pad(n, "await (" + cond(x.cond) + ")", ghost_text(n, x.ghost));
          },
          [&](const StAssign& x) {
            return prefix(x.info) + pad(n,
                                        term_to_str_aux(false, *x.target) +
                                            " := " + expr_to_str_aux(false, *x.value),
                                        ghost_text(n, x.ghost));
          },
          [&](const StUnit& x) {
            return prefix(x.info) + pad(n, unit_cmd_to_str(x.cmd), ghost_text(n, x.ghost));
          },
          [&](const StIf& x) {
            std::string out = prefix(x.info) +
                              pad(n, "if (" + cond(x.cond) + ") then", ghost_text(n, x.ghost)) +
                              statement_to_str(n + 1, *x.then_part);
            if (x.else_part) out += pad(n, "else", "") + statement_to_str(n + 1, **x.else_part);
            return out + pad(n, "end if", "");
          },
          [&](const StWhile& x) {
            return prefix(x.info) + pad(n, "while (" + cond(x.cond) + ")", ghost_text(n, x.ghost)) +
                   statement_to_str(n + 1, *x.body) + pad(n, "end while", "");
          },
          [&](const StChoice& x) {
            std::string out = prefix(x.info) + pad(n, "choose", "");
            for (std::size_t i = 0; i < x.alternatives.size(); ++i) {
              if (i > 0) out += pad(n, "or", "");
              out += statement_to_str(n + 1, *x.alternatives[i]);
            }
            return out + pad(n, "end choose", "");
          },
          [&](const StAtomic& x) {
            std::string out = prefix(x.info) + pad(n, "{", "");
            for (const auto& st : x.body) out += statement_to_str(n + 1, *st);
            return out + pad(n, "}", ghost_text(n, x.ghost));
          },
          [&](const StSeq& x) {
            std::string out;
            for (const auto& st : x.sts) out += statement_to_str(n, *st);
            return out;
          },
      },
      s.v);
}

}  // namespace Statement

// The concrete text of formulas, terms and variables.

#include "formula/expression.hpp"

#include "formula/strprintf.hpp"

namespace Expression {

namespace {

// "%s%s": an array read, the array followed by the parameter form of the
// thread.
std::string array_read(const arrays& a, const tid& t) {
  return strprintf("%s%s", arrays_to_str(a).c_str(), param_tid_to_str(t).c_str());
}

std::string fmt1(const char* f, const std::string& a) {
  return strprintf(f, a.c_str());
}
std::string fmt2(const char* f, const std::string& a, const std::string& b) {
  return strprintf(f, a.c_str(), b.c_str());
}
std::string fmt3(const char* f, const std::string& a, const std::string& b, const std::string& c) {
  return strprintf(f, a.c_str(), b.c_str(), c.c_str());
}

// The program-counter name, primed when the atom is.
std::string pc_prefix(bool primed) {
  return primed ? pc_name + "'" : pc_name;
}

}  // namespace

std::string variable_to_str(const variable& v) {
  std::string r = loc_var_option(v.id, v.proc);
  r += tid_option_to_str(v.th);
  if (v.primed) r += "'";
  return r;
}

std::string param_tid_to_str(const tid& t) {
  return std::visit(overloaded{
                        [](const NoThid&) -> std::string { return "(#)"; },
                        [&](const VarTh& x) {
                          if (auto n = read_int(x.v.id)) return strprintf("[%i]", *n);
                          return fmt1("(%s)", variable_to_str(x.v));
                        },
                        [&](const auto&) { return fmt1("(%s)", tid_to_str(t)); },
                    },
                    t.v);
}

std::string tid_option_to_str(const std::optional<tid>& t) {
  return t ? param_tid_to_str(*t) : std::string();
}

std::string tid_option_to_str(const OptBox<tid>& t) {
  return t ? param_tid_to_str(*t) : std::string();
}

std::string tid_to_str(const tid& t) {
  return std::visit(overloaded{
                        [](const NoThid&) -> std::string { return "#"; },
                        [](const VarTh& x) { return variable_to_str(x.v); },
                        [](const CellLockId& x) { return fmt1("%s.lockid", cell_to_str(*x.c)); },
                        [](const ThidArrayRd& x) { return array_read(*x.a, *x.t); },
                    },
                    t.v);
}

std::string elem_to_str(const elem& e) {
  return std::visit(overloaded{
                        [](const HavocListElem&) -> std::string { return "havocListElem()"; },
                        [](const LowestElem&) -> std::string { return "lowestElem"; },
                        [](const HighestElem&) -> std::string { return "highestElem"; },
                        [](const VarElem& x) { return variable_to_str(x.v); },
                        [](const CellData& x) { return fmt1("%s.data", cell_to_str(*x.c)); },
                        [](const ElemArrayRd& x) { return array_read(*x.a, *x.t); },
                    },
                    e.v);
}

std::string addr_to_str(const addr& a) {
  return std::visit(overloaded{
                        [](const Null&) -> std::string { return "null"; },
                        [](const VarAddr& x) { return variable_to_str(x.v); },
                        [](const Next& x) { return fmt1("%s.next", cell_to_str(*x.c)); },
                        [](const FirstLocked& x) {
                          return fmt2("firstlocked(%s,%s)", mem_to_str(*x.m), path_to_str(*x.p));
                        },
                        [](const AddrArrayRd& x) { return array_read(*x.a, *x.t); },
                    },
                    a.v);
}

std::string cell_to_str(const cell& c) {
  return std::visit(
      overloaded{
          [](const Error&) -> std::string { return "Error"; },
          [](const VarCell& x) { return variable_to_str(x.v); },
          [](const MkCell& x) {
            return fmt3("mkcell(%s,%s,%s)", elem_to_str(*x.e), addr_to_str(*x.a), tid_to_str(*x.t));
          },
          [](const CellLock& x) { return fmt1("%s.lock", cell_to_str(*x.c)); },
          [](const CellUnlock& x) { return fmt1("%s.unlock", cell_to_str(*x.c)); },
          [](const CellAt& x) { return fmt2("rd(%s,%s)", mem_to_str(*x.m), addr_to_str(*x.a)); },
          [](const CellArrayRd& x) { return array_read(*x.a, *x.t); },
      },
      c.v);
}

std::string set_to_str(const set& s) {
  return std::visit(
      overloaded{
          [](const EmptySet&) -> std::string { return "EmptySet"; },
          [](const VarSet& x) { return variable_to_str(x.v); },
          [](const Singl& x) { return fmt1("{ %s }", addr_to_str(*x.a)); },
          [](const Union& x) { return fmt2("%s Union %s", set_to_str(*x.x), set_to_str(*x.y)); },
          [](const Intr& x) { return fmt2("%s Intr %s", set_to_str(*x.x), set_to_str(*x.y)); },
          [](const SetDiff& x) {
            return fmt2("%s SetDiff %s", set_to_str(*x.x), set_to_str(*x.y));
          },
          [](const PathToSet& x) { return fmt1("path2set(%s)", path_to_str(*x.p)); },
          [](const AddrToSet& x) {
            return fmt2("addr2set(%s,%s)", mem_to_str(*x.m), addr_to_str(*x.a));
          },
          [](const SetArrayRd& x) { return array_read(*x.a, *x.t); },
      },
      s.v);
}

std::string setth_to_str(const setth& s) {
  return std::visit(overloaded{
                        [](const EmptySetTh&) -> std::string { return "EmptySetTh"; },
                        [](const VarSetTh& x) { return variable_to_str(x.v); },
                        [](const SinglTh& x) { return fmt1("SinglTh(%s)", tid_to_str(*x.t)); },
                        [](const UnionTh& x) {
                          return fmt2("%s UnionTh %s", setth_to_str(*x.x), setth_to_str(*x.y));
                        },
                        [](const IntrTh& x) {
                          return fmt2("%s IntrTh %s", setth_to_str(*x.x), setth_to_str(*x.y));
                        },
                        [](const SetDiffTh& x) {
                          return fmt2("%s SetDiffTh %s", setth_to_str(*x.x), setth_to_str(*x.y));
                        },
                        [](const SetThArrayRd& x) { return array_read(*x.a, *x.t); },
                    },
                    s.v);
}

std::string setint_to_str(const setint& s) {
  return std::visit(
      overloaded{
          [](const EmptySetInt&) -> std::string { return "EmptySetInt"; },
          [](const VarSetInt& x) { return variable_to_str(x.v); },
          [](const SinglInt& x) { return fmt1("SinglInt(%s)", integer_to_str(*x.i)); },
          [](const UnionInt& x) {
            return fmt2("%s UnionInt %s", setint_to_str(*x.x), setint_to_str(*x.y));
          },
          [](const IntrInt& x) {
            return fmt2("%s IntrInt %s", setint_to_str(*x.x), setint_to_str(*x.y));
          },
          [](const SetDiffInt& x) {
            return fmt2("%s SetDiffInt %s", setint_to_str(*x.x), setint_to_str(*x.y));
          },
          [](const SetIntArrayRd& x) { return array_read(*x.a, *x.t); },
      },
      s.v);
}

std::string setelem_to_str(const setelem& s) {
  return std::visit(
      overloaded{
          [](const EmptySetElem&) -> std::string { return "EmptySetElem"; },
          [](const VarSetElem& x) { return variable_to_str(x.v); },
          [](const SinglElem& x) { return fmt1("SinglElem(%s)", elem_to_str(*x.e)); },
          [](const UnionElem& x) {
            return fmt2("%s UnionElem %s", setelem_to_str(*x.x), setelem_to_str(*x.y));
          },
          [](const IntrElem& x) {
            return fmt2("%s IntrElem %s", setelem_to_str(*x.x), setelem_to_str(*x.y));
          },
          [](const SetDiffElem& x) {
            return fmt2("%s SetDiffElem %s", setelem_to_str(*x.x), setelem_to_str(*x.y));
          },
          [](const SetToElems& x) {
            return fmt2("SetToElems (%s,%s)", set_to_str(*x.s), mem_to_str(*x.m));
          },
          [](const SetElemArrayRd& x) { return array_read(*x.a, *x.t); },
      },
      s.v);
}

std::string path_to_str(const path& p) {
  return std::visit(overloaded{
                        [](const Epsilon&) -> std::string { return "epsilon"; },
                        [](const VarPath& x) { return variable_to_str(x.v); },
                        [](const SimplePath& x) { return fmt1("[ %s ]", addr_to_str(*x.a)); },
                        [](const GetPath& x) {
                          return fmt3("getp(%s,%s,%s)", mem_to_str(*x.m), addr_to_str(*x.from),
                                      addr_to_str(*x.to));
                        },
                        [](const PathArrayRd& x) { return array_read(*x.a, *x.t); },
                    },
                    p.v);
}

std::string mem_to_str(const mem& m) {
  return std::visit(overloaded{
                        [](const VarMem& x) { return variable_to_str(x.v); },
                        [](const Update& x) {
                          return fmt3("upd(%s,%s,%s)", mem_to_str(*x.m), addr_to_str(*x.a),
                                      cell_to_str(*x.c));
                        },
                        [](const MemArrayRd& x) { return array_read(*x.a, *x.t); },
                    },
                    m.v);
}

std::string integer_to_str(const integer& i) {
  return std::visit(
      overloaded{
          [](const IntVal& x) { return strprintf("%i", x.n); },
          [](const VarInt& x) { return variable_to_str(x.v); },
          [](const IntNeg& x) { return fmt1("-%s", integer_to_str(*x.i)); },
          [](const IntAdd& x) {
            return fmt2("%s + %s", integer_to_str(*x.x), integer_to_str(*x.y));
          },
          [](const IntSub& x) {
            return fmt2("%s - %s", integer_to_str(*x.x), integer_to_str(*x.y));
          },
          [](const IntMul& x) {
            return fmt2("%s * %s", integer_to_str(*x.x), integer_to_str(*x.y));
          },
          [](const IntDiv& x) {
            return fmt2("%s / %s", integer_to_str(*x.x), integer_to_str(*x.y));
          },
          [](const IntArrayRd& x) { return array_read(*x.a, *x.t); },
          [](const IntSetMin& x) { return fmt1("setIntMin(%s)", setint_to_str(*x.s)); },
          [](const IntSetMax& x) { return fmt1("setIntMax(%s)", setint_to_str(*x.s)); },
      },
      i.v);
}

std::string arrays_to_str(const arrays& a) {
  return std::visit(overloaded{
                        [](const VarArray& x) { return variable_to_str(x.v); },
                        [](const ArrayUp& x) {
                          return fmt3("%s{%s<-%s}", arrays_to_str(*x.a), tid_to_str(*x.t),
                                      expr_to_str(*x.e));
                        },
                    },
                    a.v);
}

std::string term_to_str(const term& t) {
  return std::visit(overloaded{
                        [](const VarT& x) { return variable_to_str(x.v); },
                        [](const SetT& x) { return set_to_str(x.s); },
                        [](const ElemT& x) { return elem_to_str(x.e); },
                        [](const TidT& x) { return tid_to_str(x.t); },
                        [](const AddrT& x) { return addr_to_str(x.a); },
                        [](const CellT& x) { return cell_to_str(x.c); },
                        [](const SetThT& x) { return setth_to_str(x.s); },
                        [](const SetIntT& x) { return setint_to_str(x.s); },
                        [](const SetElemT& x) { return setelem_to_str(x.s); },
                        [](const PathT& x) { return path_to_str(x.p); },
                        [](const MemT& x) { return mem_to_str(x.m); },
                        [](const IntT& x) { return integer_to_str(x.i); },
                        [](const ArrayT& x) { return arrays_to_str(x.a); },
                    },
                    t.v);
}

std::string expr_to_str(const expr& e) {
  return std::visit(overloaded{
                        [](const Term& x) { return term_to_str(x.t); },
                        [](const Formula& x) { return formula_to_str(*x.f); },
                    },
                    e.v);
}

std::string eq_to_str(const eq& e) {
  return fmt2("%s = %s", term_to_str(e.left), term_to_str(e.right));
}

std::string diseq_to_str(const diseq& d) {
  return fmt2("%s != %s", term_to_str(d.left), term_to_str(d.right));
}

std::string atom_to_str(const atom& a) {
  return std::visit(
      overloaded{
          [](const Append& x) {
            return fmt3("append(%s,%s,%s)", path_to_str(x.p), path_to_str(x.q), path_to_str(x.r));
          },
          [](const Reach& x) {
            return strprintf("reach(%s,%s,%s,%s)", mem_to_str(x.m).c_str(),
                             addr_to_str(x.a).c_str(), addr_to_str(x.b).c_str(),
                             path_to_str(x.p).c_str());
          },
          [](const OrderList& x) {
            return fmt3("orderlist(%s,%s,%s)", mem_to_str(x.m), addr_to_str(x.a), addr_to_str(x.b));
          },
          [](const In& x) { return fmt2("%s in %s ", addr_to_str(x.a), set_to_str(x.s)); },
          [](const SubsetEq& x) {
            return fmt2("%s subseteq %s", set_to_str(x.x), set_to_str(x.y));
          },
          [](const InTh& x) { return fmt2("%s inTh %s", tid_to_str(x.t), setth_to_str(x.s)); },
          [](const SubsetEqTh& x) {
            return fmt2("%s subseteqTh %s", setth_to_str(x.x), setth_to_str(x.y));
          },
          [](const InInt& x) {
            return fmt2("%s inInt %s", integer_to_str(x.i), setint_to_str(x.s));
          },
          [](const SubsetEqInt& x) {
            return fmt2("%s subseteqInt %s", setint_to_str(x.x), setint_to_str(x.y));
          },
          [](const InElem& x) {
            return fmt2("%s inElem %s", elem_to_str(x.e), setelem_to_str(x.s));
          },
          [](const SubsetEqElem& x) {
            return fmt2("%s subseteqElem %s", setelem_to_str(x.x), setelem_to_str(x.y));
          },
          [](const Less& x) { return fmt2("%s < %s", integer_to_str(x.x), integer_to_str(x.y)); },
          [](const Greater& x) {
            return fmt2("%s > %s", integer_to_str(x.x), integer_to_str(x.y));
          },
          [](const LessEq& x) {
            return fmt2("%s <= %s", integer_to_str(x.x), integer_to_str(x.y));
          },
          [](const GreaterEq& x) {
            return fmt2("%s >= %s", integer_to_str(x.x), integer_to_str(x.y));
          },
          [](const LessTid& x) { return fmt2("%s < %s", tid_to_str(x.x), tid_to_str(x.y)); },
          [](const LessElem& x) { return fmt2("%s < %s", elem_to_str(x.x), elem_to_str(x.y)); },
          [](const GreaterElem& x) { return fmt2("%s > %s", elem_to_str(x.x), elem_to_str(x.y)); },
          [](const Eq& x) { return eq_to_str(x.e); },
          [](const InEq& x) { return diseq_to_str(x.d); },
          [](const BoolVar& x) { return variable_to_str(x.v); },
          [](const BoolArrayRd& x) { return array_read(x.a, x.t); },
          [](const PC& x) {
            return strprintf("%s%s=%i", pc_prefix(x.primed).c_str(),
                             tid_option_to_str(x.th).c_str(), x.pos);
          },
          [](const PCUpdate& x) {
            return strprintf("pc' = pc{%s<-%i}", tid_to_str(x.th).c_str(), x.pos);
          },
          [](const PCRange& x) {
            return strprintf("%s%s = [%i,%i]", pc_prefix(x.primed).c_str(),
                             tid_option_to_str(x.th).c_str(), x.lo, x.hi);
          },
      },
      a.v);
}

std::string literal_to_str(const literal& l) {
  return std::visit(overloaded{
                        [](const Atom& x) { return atom_to_str(x.a); },
                        [](const NegAtom& x) { return fmt1("~ %s", atom_to_str(x.a)); },
                    },
                    l.v);
}

std::string conjunctive_formula_to_str(const conjunctive_formula& cf) {
  return std::visit(overloaded{
                        [](const FalseConj&) -> std::string { return "false"; },
                        [](const TrueConj&) -> std::string { return "true"; },
                        [](const Conj& x) {
                          std::string r;
                          for (std::size_t i = 0; i < x.ls.size(); ++i) {
                            if (i > 0) r += " /\\ ";
                            r += literal_to_str(x.ls[i]);
                          }
                          return r;
                        },
                    },
                    cf.v);
}

std::string formula_to_str(const formula& f) {
  return std::visit(
      overloaded{
          [](const True&) -> std::string { return "true"; },
          [](const False&) -> std::string { return "false"; },
          [](const Literal& x) { return literal_to_str(x.l); },
          [](const And& x) {
            return fmt2("%s /\\ %s", formula_to_str(*x.x), formula_to_str(*x.y));
          },
          [](const Or& x) { return fmt2("%s \\/ %s", formula_to_str(*x.x), formula_to_str(*x.y)); },
          [](const Not& x) { return fmt1("~ %s", formula_to_str(*x.f)); },
          [](const Implies& x) {
            return fmt2("%s -> %s", formula_to_str(*x.x), formula_to_str(*x.y));
          },
          [](const Iff& x) {
            return fmt2("%s <-> %s", formula_to_str(*x.x), formula_to_str(*x.y));
          },
      },
      f.v);
}

std::string sort_to_str(sort s) {
  switch (s) {
    case sort::Set:
      return "set";
    case sort::Elem:
      return "elem";
    case sort::Thid:
      return "tid";
    case sort::Addr:
      return "addr";
    case sort::Cell:
      return "cell";
    case sort::SetTh:
      return "setTh";
    case sort::SetInt:
      return "setInt";
    case sort::SetElem:
      return "setElem";
    case sort::Path:
      return "path";
    case sort::Mem:
      return "mem";
    case sort::Bool:
      return "bool";
    case sort::Int:
      return "int";
    case sort::Array:
      return "array";
    case sort::Unknown:
      return "unknown";
  }
  return "unknown";
}

std::string pc_to_str(int pos) {
  return strprintf("%i", pos);
}

}  // namespace Expression

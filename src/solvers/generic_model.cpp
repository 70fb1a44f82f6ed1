/*
 * Keeps a solver's model and the sorts of its symbols, and prints both. A model works in two
 * steps: constants and function applications map to identifiers, and identifiers map to values.
 * Terms made equal by unify share an identifier, so a value declared for one is read through the
 * other. The readers and printers therefore have to cope with an identifier that has no value yet.
 * Sort maps are separate from models and meet them only in model_with_sorts_to_str.
 */
#include "solvers/generic_model.hpp"

#include <cctype>

#include "support/join.hpp"
#include "support/strprintf.hpp"

namespace GenericModel {

// ---------------------------------------------------------------------------
// Models

id gen_fresh_id(model& m) {
  return ++m.fresh_id;
}

model new_model() {
  return model{};
}

void clear_model(model& m) {
  // Restarting the counter is sound only because the three maps are emptied with it: a binding
  // left behind would share its identifier with a later, unrelated term.
  m.fresh_id = 0;
  m.consts.clear();
  m.funs.clear();
  m.values.clear();
}

model copy_model(const model& m) {
  return m;
}

void decl_const(model& m, const std::string& name, const value& v) {
  if (const id* i = m.consts.find_id(name)) {
    // Writing through the existing identifier updates the terms unified with this one as well. If
    // x and y share identifier 1, declaring x as 5 makes get_const of y return 5.
    m.values.insert_or_assign(*i, v);
    return;
  }
  const id i = gen_fresh_id(m);
  m.consts.add(name, i);
  m.values.insert_or_assign(i, v);
}

void decl_fun(model& m, const std::string& fun, const params& args, const value& v) {
  // Creates an empty argument map when the function is new; the argument tuples of one function
  // are then bound to identifiers one by one.
  auto& entries = m.funs[fun];
  if (const id* i = entries.find_id(args)) {
    m.values.insert_or_assign(*i, v);
    return;
  }
  const id i = gen_fresh_id(m);
  entries.add(args, i);
  m.values.insert_or_assign(i, v);
}

namespace {

// The identifier of a term for unify; an application of a function that the
// model does not know yet gets its argument map and a fresh identifier.
std::optional<id> unify_lookup(model& m, const model_term& t) {
  if (const auto* c = std::get_if<ConstTerm>(&t.v)) {
    if (const id* i = m.consts.find_id(c->name)) return *i;
    return std::nullopt;
  }
  const auto& f = std::get<FunTerm>(t.v);
  auto it = m.funs.find(f.name);
  if (it == m.funs.end()) {
    const id i = gen_fresh_id(m);
    m.funs[f.name].add(f.args, i);
    return i;
  }
  if (const id* i = it->second.find_id(f.args)) return *i;
  // A known function at new arguments gives nothing, like an unknown constant, so that unify can
  // bind the term to the other side's identifier.
  return std::nullopt;
}

void register_term(model& m, const model_term& t, id i) {
  if (const auto* c = std::get_if<ConstTerm>(&t.v))
    m.consts.add(c->name, i);
  else {
    const auto& f = std::get<FunTerm>(t.v);
    m.funs[f.name].add(f.args, i);
  }
}

// Null for an identifier without a value, as after unify of two undeclared constants. The pointer
// goes into m.values, so use it before the model changes.
const value* value_of(const model& m, id i) {
  auto it = m.values.find(i);
  return it == m.values.end() ? nullptr : &it->second;
}

const value* const_value(const model& m, const std::string& name) {
  const id* i = m.consts.find_id(name);
  return i ? value_of(m, *i) : nullptr;
}

}  // namespace

void unify(model& m, const model_term& t1, const model_term& t2) {
  // The first lookup can change what the second finds. On a cleared model, f(1) with f(2) gives
  // f(1) identifier 1; f is then known, f(2) gives nothing, and it is registered under 1. With
  // f(1) and g(1) both get identifiers, 1 and 2, which are then merged.
  const std::optional<id> a = unify_lookup(m, t1);
  const std::optional<id> b = unify_lookup(m, t2);
  if (a && b) {
    m.consts.unify_id(*b, *a);
    // Either identifier may be bound in the constants and under several functions, so the merge
    // has to visit every map.
    for (auto& [name, entries] : m.funs) entries.unify_id(*b, *a);
  } else if (a) {
    register_term(m, t2, *a);
  } else if (b) {
    register_term(m, t1, *b);
  } else {
    const id i = gen_fresh_id(m);
    register_term(m, t1, i);
    register_term(m, t2, i);
  }
}

value get_const(const model& m, const std::string& name) {
  if (const value* v = const_value(m, name)) return *v;
  // Raised both for a name that was never bound and for one whose identifier has no value.
  throw Undefined(name);
}

// The search covers the constants, so a name bound solely as a function gives nothing here;
// get_fun reads those.
std::optional<value> get_fun_def(const model& m, const std::string& name) {
  if (const value* v = const_value(m, name)) return *v;
  return std::nullopt;
}

std::map<params, value> get_fun(const model& m, const std::string& fun) {
  std::map<params, value> out;
  auto it = m.funs.find(fun);
  if (it == m.funs.end()) return out;
  // Applications without a value are left out, so an empty result means either an unknown function
  // or one with no valued application. The std::map orders the rest by their arguments.
  for (const auto& [args, i] : it->second.bindings())
    if (const value* v = value_of(m, i)) out.emplace(args, *v);
  return out;
}

// ---------------------------------------------------------------------------
// Sort maps

sort_map new_sort_map() {
  return sort_map{};
}

void clear_sort_map(sort_map& sm) {
  sm.clear();
}

sort_map copy_sort_map(const sort_map& sm) {
  return sm;
}

std::string normalize_sort(const std::string& s) {
  std::string out = s;
  // Changes the first letter alone: "elem" becomes "Elem", so both spellings yield equal
  // declarations. The cast is needed because toupper is undefined for negative char values other
  // than EOF.
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

void sm_decl_const(sort_map& sm, const std::string& name, const std::string& sort) {
  sm.add(name, typedecl{Const{normalize_sort(sort)}});
}

void sm_decl_fun(sort_map& sm, const std::string& name, const std::vector<std::string>& dom,
                 const std::vector<std::string>& codom) {
  Fun f;
  f.dom.reserve(dom.size());
  for (const auto& s : dom) f.dom.push_back(normalize_sort(s));
  f.codom.reserve(codom.size());
  for (const auto& s : codom) f.codom.push_back(normalize_sort(s));
  sm.add(name, typedecl{std::move(f)});
}

std::vector<std::string> sm_dom(const sort_map& sm) {
  return sm.dom();
}

std::vector<typedecl> sm_codom(const sort_map& sm) {
  return sm.codom();
}

std::vector<std::string> sm_dom_of_type(const sort_map& sm, const typedecl& t) {
  return sm.find_dom(t);
}

// ---------------------------------------------------------------------------
// Printers

std::string value_to_str(const value& v) {
  if (const auto* s = std::get_if<Single>(&v.v)) return s->text;
  // A record named r with fields a = 1 and b = 2 prints as "r {a::1; b::2}".
  const auto& r = std::get<Record>(v.v);
  std::string fields;
  for (std::size_t i = 0; i < r.fields.size(); ++i) {
    if (i > 0) fields += "; ";
    fields += r.fields[i].first;
    fields += "::";
    fields += r.fields[i].second;
  }
  return strprintf("%s {%s}", r.name.c_str(), fields.c_str());
}

std::string params_to_str(const params& ps) {
  std::string out;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    if (i > 0) out += ",";
    // An absent argument prints as an underscore, so the pair of x and nothing gives "x,_".
    out += ps[i] ? *ps[i] : "_";
  }
  return out;
}

std::string model_to_str(const model& m) {
  std::string out;
  for (const auto& [name, i] : m.consts.bindings()) {
    const value* v = value_of(m, i);
    // A constant without a value is still listed, as undef, whereas the loop below drops function
    // applications without one.
    out += strprintf("%s = %s\n", name.c_str(), v ? value_to_str(*v).c_str() : "undef");
  }
  for (const auto& [fun, entries] : m.funs) {
    for (const auto& [args, i] : entries.bindings()) {
      if (const value* v = value_of(m, i))
        out += strprintf("%s (%s) = %s\n", fun.c_str(), params_to_str(args).c_str(),
                         value_to_str(*v).c_str());
    }
  }
  return out;
}

std::string typedecl_to_str(const typedecl& t) {
  if (const auto* c = std::get_if<Const>(&t.v)) return c->sort;
  const auto& f = std::get<Fun>(t.v);
  return join(f.dom, " x ") + " -> " + join(f.codom, " x ");
}

std::string const_to_str(const model& m, const std::string& name) {
  const value* v = const_value(m, name);
  // Empty text covers both an unbound name and one without a value, which lets callers try any
  // name without checking it first.
  if (!v) return "";
  return strprintf("%s = %s\n", name.c_str(), value_to_str(*v).c_str());
}

std::string fun_to_str(const model& m, const std::string& fun) {
  std::string out;
  auto it = m.funs.find(fun);
  if (it == m.funs.end()) return out;
  for (const auto& [args, i] : it->second.bindings()) {
    if (const value* v = value_of(m, i))
      out += strprintf("%s(%s) = %s\n", fun.c_str(), params_to_str(args).c_str(),
                       value_to_str(*v).c_str());
  }
  return out;
}

std::string model_with_sorts_to_str(const model& m, const sort_map& sm) {
  std::string out;
  for (const typedecl& t : sm_codom(sm)) {
    out += "\n\n";
    out += typedecl_to_str(t);
    out += "\n";
    for (const std::string& name : sm_dom_of_type(sm, t)) {
      // Each name is tried both as a constant and as a function; the printer that finds nothing
      // adds no text.
      out += const_to_str(m, name);
      out += fun_to_str(m, name);
    }
  }
  return out;
}

std::string id_to_str(const model& m, const std::string& name) {
  std::string out = const_to_str(m, name);
  if (m.funs.count(name) != 0) {
    // Goes through get_fun, so lines come in argument order and use square brackets, unlike
    // fun_to_str, which keeps the order of the bindings and uses parentheses.
    for (const auto& [args, v] : get_fun(m, name))
      out += strprintf("%s[%s] = %s\n", name.c_str(), params_to_str(args).c_str(),
                       value_to_str(v).c_str());
  }
  return out;
}

std::string id_list_to_str(const model& m, const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += id_to_str(m, name);
  return out;
}

}  // namespace GenericModel

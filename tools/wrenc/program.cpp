/*
 * Turns the parsed declarations into numbers for globals, statics and record fields, and reports
 * names declared twice. The build method walks procedures and records in declaration order, then
 * numbers what it accepted. The lookups read the maps it fills, so it runs first, and only once
 * because it appends to the same members. Built-ins join the end of the global list later, through
 * finish_builtins.
 */
#include "wrenc/program.h"

#include "wcode/wcode.h"

namespace wrenc {

namespace {
// Reports names repeated among a procedure's parameters, locals and statics.
void check_distinct(const Procedure& p, const std::string& file, Diagnostics& diag, bool& ok) {
  // One map spans all three groups, so a local that repeats a parameter is caught too, and
  // reported at the local's position.
  std::unordered_map<std::string, bool> seen;
  for (const std::vector<Name>* group : {&p.params, &p.locals, &p.statics})
    for (const Name& n : *group)
      if (!seen.emplace(n.text, true).second) {
        diag.error(file, n.pos(), excerpt(n.text) + " declared twice in " + excerpt(p.name.text));
        ok = false;
      }
}
}  // namespace

bool ProgramNames::build(const SyntaxTree& tree, Diagnostics& diag) {
  bool ok = true;
  // Numbering starts at 1, which leaves 0 free for builtin_of to mean "not a built-in".
  for (int n = 1; n <= wcode::BUILTIN_COUNT; ++n) builtin_index_.emplace(wcode::builtin_names[n], n);

  // Procedures and records share one name space; each name once.
  std::unordered_map<std::string, bool> declared;
  auto declare = [&](const Name& n, int file) {
    if (declared.emplace(n.text, true).second) return true;
    diag.error(tree.files[size_t(file)], n.pos(), excerpt(n.text) + " declared twice");
    ok = false;
    return false;
  };
  int main_index = -1;
  std::vector<int> others, records;
  // In declaration order, so that the later of two declarations is reported.
  size_t p = 0, r = 0;
  // Merges two lists, each taken to be sorted by order. With procedures at 0 and 3 and a record at
  // 1, the visits go 0, 1, 3.
  while (p < tree.procedures.size() || r < tree.records.size()) {
    if (r == tree.records.size() || (p < tree.procedures.size() && tree.procedures[p].order < tree.records[r].order)) {
      const Procedure& proc = tree.procedures[p];
      check_distinct(proc, tree.files[size_t(proc.file)], diag, ok);
      if (declare(proc.name, proc.file)) {
        if (proc.name.text == "main")
          main_index = int(p);
        else
          others.push_back(int(p));
      }
      ++p;
    } else {
      if (declare(tree.records[r].name, tree.records[r].file)) records.push_back(int(r));
      ++r;
    }
  }
  // Returns while procedure_order_ is still empty, which is how has_main tells the caller that no
  // globals were numbered.
  if (main_index < 0) {
    diag.error(tree.files.empty() ? "" : tree.files[0], {1, 0}, "no main procedure");
    return false;
  }

  auto add_global = [&](Global::Kind kind, int index, const std::string& name) {
    global_index_.emplace(name, int(globals_.size()));
    globals_.push_back({kind, index, name});
  };
  procedure_order_.push_back(main_index);
  procedure_order_.insert(procedure_order_.end(), others.begin(), others.end());
  for (int p : procedure_order_) add_global(Global::Procedure, p, tree.procedures[size_t(p)].name.text);
  for (int r : records) add_global(Global::Record, r, tree.records[size_t(r)].name.text);
  // A global declaration that repeats a procedure, record or earlier global adds nothing; the name
  // keeps its existing index.
  for (const GlobalDecl& g : tree.globals)
    if (!global_index_.contains(g.name.text)) add_global(Global::Variable, -1, g.name.text);

  // Statics are numbered across the whole program: if main has 2 and the next procedure 3, they
  // start at 0 and 2 and the total is 5. A rejected duplicate procedure keeps 0.
  first_static_.assign(tree.procedures.size(), 0);
  for (int p : procedure_order_) {
    first_static_[size_t(p)] = static_total_;
    static_total_ += int(tree.procedures[size_t(p)].statics.size());
  }

  // Fields in order of first appearance; a record's fields distinct.
  record_fields_.resize(tree.records.size());
  for (size_t r = 0; r < tree.records.size(); ++r) {
    const Record& rec = tree.records[r];
    std::unordered_map<std::string, bool> seen;
    for (const Name& f : rec.fields) {
      if (!seen.emplace(f.text, true).second) {
        diag.error(tree.files[size_t(rec.file)], f.pos(), "duplicate field in record " + excerpt(rec.name.text));
        ok = false;
      }
      // Records share field numbers by name: fields x, y and then y, z give 0, 1 and 1, 2. A
      // duplicate within a record is still pushed, keeping one entry per declared field.
      auto [it, added] = field_index_.emplace(f.text, int(fields_.size()));
      if (added) fields_.push_back(f.text);
      record_fields_[r].push_back(it->second);
    }
  }
  return ok;
}

int ProgramNames::global_of(const std::string& name) const {
  auto it = global_index_.find(name);
  return it == global_index_.end() ? -1 : it->second;
}

int ProgramNames::builtin_of(const std::string& name) const {
  auto it = builtin_index_.find(name);
  return it == builtin_index_.end() ? 0 : it->second;
}

int ProgramNames::field_of(const std::string& name) const {
  auto it = field_index_.find(name);
  return it == field_index_.end() ? -1 : it->second;
}

std::vector<int> ProgramNames::finish_builtins(const std::vector<bool>& used) {
  std::vector<int> index(used.size(), 0);
  for (size_t n = 1; n < used.size(); ++n)
    if (used[n]) {
      // These are not entered in global_index_, so global_of doesn't find them. Index 0 is main's,
      // so it can mark an unused built-in.
      index[n] = int(globals_.size());
      globals_.push_back({Global::Builtin, int(n), wcode::builtin_names[n]});
    }
  return index;
}

}  // namespace wrenc

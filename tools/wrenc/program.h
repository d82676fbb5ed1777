// Program-level names: the numbering of globals, records, fields and
// statics, and the checks on declarations, made once all source files are
// parsed.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "wrenc/ast.h"
#include "wrenc/diagnostics.h"

namespace wrenc {

struct Global {
  enum Kind { Procedure, Record, Variable, Builtin } kind;
  int index;  // into the tree's procedures or records, or the built-in number
  std::string name;
};

class ProgramNames {
 public:
  // Numbers everything and reports declaration errors; false if there were any.
  bool build(const SyntaxTree& tree, Diagnostics& diag);

  bool has_main() const { return !procedure_order_.empty(); }
  // Global index of a program-level name, or -1.
  int global_of(const std::string& name) const;
  // Built-in number of a name the program may refer to, or 0.
  int builtin_of(const std::string& name) const;
  // Field number, or -1.
  int field_of(const std::string& name) const;

  // Procedures in global order (main first), as indices into the tree.
  const std::vector<int>& procedure_order() const { return procedure_order_; }
  int first_static(int procedure) const { return first_static_[size_t(procedure)]; }
  int static_total() const { return static_total_; }
  // Globals without the built-ins, which follow them (see finish_builtins).
  const std::vector<Global>& globals() const { return globals_; }
  const std::vector<std::string>& fields() const { return fields_; }
  // Field numbers of each record, in field order.
  const std::vector<std::vector<int>>& record_fields() const { return record_fields_; }

  // Appends the globals of the built-ins referred to, in increasing number.
  // Returns the global index of each built-in number (0 where unused).
  std::vector<int> finish_builtins(const std::vector<bool>& used);

 private:
  std::vector<Global> globals_;
  std::unordered_map<std::string, int> global_index_;
  std::unordered_map<std::string, int> builtin_index_;
  std::unordered_map<std::string, int> field_index_;
  std::vector<std::string> fields_;
  std::vector<std::vector<int>> record_fields_;
  std::vector<int> procedure_order_;
  std::vector<int> first_static_;
  int static_total_ = 0;
};

}  // namespace wrenc

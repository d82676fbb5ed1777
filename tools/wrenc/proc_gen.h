// The generator of one procedure, shared by the files of the code generator.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "wrenc/codegen.h"

namespace wrenc {

class ProcGen {
 public:
  ProcGen(const SyntaxTree& tree, const ProgramNames& names, int procedure, Diagnostics& diag, ProgramCode& program);
  ProcCode run();

 private:
  using Label = int;
  struct Loop {
    NK kind;
    int depth;  // frame depth just before the loop's first instruction
    Label cont, exit;
  };

  // ---- emission (codegen.cpp) ----
  Label new_label();
  void bind(Label l);
  void emit(Opcode op, int line = 0);
  void emit_operand(Opcode op, int32_t a, int line = 0);
  void emit_rel(Opcode op, Label target, int line = 0);
  void emit_fixed(Opcode op, Fix fix, int32_t a, int32_t b = 0, int line = 0);
  void error(Pos at, const std::string& message);

  // ---- expressions (codegen.cpp) ----
  void gen(const Node* n);
  void gen_or_null(const Node* n);
  void ident(const Node* n);
  void integer(int32_t v);
  void constant(const Constant& c);
  void string_literal(const std::string& bytes);
  void infix(const Node* n);
  void augmented(const Node* n);
  void section(const Node* n);
  void field(const Node* n);
  void counted(Opcode op, const Node* n, size_t first_arg);

  // ---- control structures (codegen_control.cpp) ----
  void bounded(const Node* n, int line);  // an item framed like a statement
  void compound(const Node* n);
  void alternation(const Node* n);
  void repeated_alternation(const Node* n);
  void not_expr(const Node* n);
  void limitation(const Node* n);
  void if_expr(const Node* n);
  void case_expr(const Node* n);
  void while_until(const Node* n);
  void every(const Node* n);
  void repeat(const Node* n);
  void next(const Node* n);
  void break_expr(const Node* n);
  void return_expr(const Node* n);
  void suspend(const Node* n);
  void create(const Node* n);

  const SyntaxTree& tree_;
  const ProgramNames& names_;
  const Procedure& proc_;
  Diagnostics& diag_;
  ProgramCode& program_;
  ProcCode out_;

  struct Local {
    Opcode op;  // ARG_VAR, LOCAL_VAR or STATIC_VAR_N
    int32_t index;
  };
  std::unordered_map<std::string, Local> locals_;
  int depth_ = 0;  // expression frames open at this point of the code
  // Counts one expression frame as open while it lives.
  class OpenFrame {
   public:
    explicit OpenFrame(ProcGen& gen) : gen_(gen) { ++gen_.depth_; }
    ~OpenFrame() { --gen_.depth_; }
    OpenFrame(const OpenFrame&) = delete;
    OpenFrame& operator=(const OpenFrame&) = delete;

   private:
    ProcGen& gen_;
  };
  std::vector<Loop> loops_;
  bool in_create_ = false;
  bool is_main_ = false;
};

}  // namespace wrenc

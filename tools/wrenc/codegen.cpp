// The code generator: procedure bodies, operands, operators, invocation,
// subscripts and fields. Control structures are in codegen_control.cpp.
#include <cstring>

#include "wrenc/proc_gen.h"

namespace wrenc {

// Numbers the declared names so that ident can turn a name into an instruction and an index.
// Parameters and locals are each counted from 0, while statics go on from the procedure's first
// static, since their numbers run through the whole program. With two parameters, one local and a
// first static of 5, the indexes are 0 and 1, then 0, then 5.
ProcGen::ProcGen(const SyntaxTree& tree, const ProgramNames& names, int procedure, Diagnostics& diag,
                 ProgramCode& program)
    : tree_(tree), names_(names), proc_(tree.procedures[size_t(procedure)]), diag_(diag), program_(program) {
  const Procedure& proc = proc_;
  int i = 0;
  for (const Name& n : proc.params) locals_[n.text] = {OP_ARG_VAR, i++};
  i = 0;
  for (const Name& n : proc.locals) locals_[n.text] = {OP_LOCAL_VAR, i++};
  i = names.first_static(procedure);
  for (const Name& n : proc.statics) locals_[n.text] = {OP_STATIC_VAR_N, i++};
  is_main_ = proc.name.text == "main";
}

// Entry, initial clause, statements, end: each statement bounded in a
// frame whose failure address is the next statement.
ProcCode ProcGen::run() {
  // ONCE and the clause's frame both name the label bound after the clause, so a clause that fails
  // still goes on with the first statement.
  if (proc_.initial) {
    Label li = new_label();
    emit_rel(OP_ONCE, li);
    emit_rel(OP_EXPR_BEGIN_REL, li, proc_.initial_line);
    {
      OpenFrame frame(*this);
      gen(proc_.initial);
      emit(OP_EXPR_END);
    }
    bind(li);
  }
  for (const Statement& s : proc_.body) bounded(s.expr, s.line);
  // Control that runs past the last statement arrives here, so a procedure without a return fails
  // at its end line.
  emit(OP_PROC_FAIL, proc_.end_line);
  // The result is moved out, so a ProcGen can run only once; generate makes a new one for each
  // procedure.
  return std::move(out_);
}

// ---- emission ----

ProcGen::Label ProcGen::new_label() {
  // A label holds -1 until bind gives it an instruction index; the layout passes over labels that
  // are still negative.
  out_.label_at.push_back(-1);
  return Label(out_.label_at.size() - 1);
}

// Binds to the next instruction to be emitted. After the last one, the index equals the code size,
// which the layout allows for.
void ProcGen::bind(Label l) { out_.label_at[size_t(l)] = int(out_.code.size()); }

void ProcGen::emit(Opcode op, int line) { out_.code.push_back({op, Fix::None, {0, 0}, line}); }

void ProcGen::emit_operand(Opcode op, int32_t a, int line) { out_.code.push_back({op, Fix::None, {a, 0}, line}); }

// The operand is a label number, not a distance, so a jump may be emitted before its target is
// bound.
void ProcGen::emit_rel(Opcode op, Label target, int line) { out_.code.push_back({op, Fix::Label, {target, 0}, line}); }

void ProcGen::emit_fixed(Opcode op, Fix fix, int32_t a, int32_t b, int line) {
  out_.code.push_back({op, fix, {a, b}, line});
}

// Only reports: the caller carries on emitting, so one pass can find several errors, and generate
// notices them by the error count.
void ProcGen::error(Pos at, const std::string& message) { diag_.error(tree_.files[size_t(proc_.file)], at, message); }

// ---- expressions ----

void ProcGen::gen_or_null(const Node* n) {
  if (n)
    gen(n);
  else
    emit(OP_PUSH_NULL);
}

void ProcGen::gen(const Node* n) {
  switch (n->kind) {
    case NK::Ident: return ident(n);
    case NK::Int: return integer(n->int_value);
    case NK::Real: {
      // The braces set is_cset, the first member; the other members keep their defaults.
      Constant c{false};
      c.real = n->real_value;
      return constant(c);
    }
    case NK::Str: return string_literal(n->text);
    case NK::Cset: {
      Constant c{true};
      c.bits = wcode::cset_of(n->text);
      c.size = wcode::cset_size(c.bits);
      return constant(c);
    }
    case NK::Keyword: return emit_operand(OP_KEYWORD, n->int_value, n->line);
    case NK::Null: return emit(OP_PUSH_NULL);
    case NK::FailKw: return emit(OP_FAIL);
    case NK::Binary: return infix(n);
    case NK::Unary:
      // The null pushed first is the slot for the result, below the operands. Binary operators,
      // subscripts, sections and fields follow the same pattern.
      emit(OP_PUSH_NULL);
      gen(n->kids[0]);
      return emit(n->op, n->line);
    case NK::Augmented: return augmented(n);
    case NK::ToBy:
      emit(OP_PUSH_NULL);
      gen(n->kids[0]);
      gen(n->kids[1]);
      // Without a by-expression the step is 1, so TO_BY finds three operands in either case.
      if (n->kids.size() > 2)
        gen(n->kids[2]);
      else
        emit(OP_PUSH_ONE);
      return emit(OP_TO_BY, n->line);
    case NK::Alt: return alternation(n);
    case NK::RepAlt: return repeated_alternation(n);
    case NK::Not: return not_expr(n);
    case NK::Conj:
      gen(n->kids[0]);
      // Only the left value is dropped. No frame is ended between the two sides, so the left one
      // can still be resumed when the right one fails.
      emit(OP_DROP);
      return gen(n->kids[1]);
    case NK::Limit: return limitation(n);
    case NK::Scan:
      gen(n->kids[0]);
      emit(OP_SCAN_BEGIN, n->line);
      gen(n->kids[1]);
      return emit(OP_SCAN_END, n->line);
    case NK::Activate:
      // No result slot: the value arrives in the transmitted value's place.
      gen_or_null(n->kids[0]);
      gen(n->kids[1]);
      return emit(OP_CO_ACTIVATE, n->line);
    // The called value takes the place of the null slot and is not counted: kids f, a and b give
    // CALL 2.
    case NK::Call: gen(n->kids[0]); return counted(OP_CALL, n, 1);
    // Here -1 stands where the called value would, and the count covers the kids from the first
    // on.
    case NK::Mutual: emit(OP_PUSH_MINUS_ONE); return counted(OP_CALL, n, 0);
    case NK::List: emit(OP_PUSH_NULL); return counted(OP_MAKE_LIST, n, 0);
    case NK::Subscript:
      emit(OP_PUSH_NULL);
      gen(n->kids[0]);
      gen(n->kids[1]);
      return emit(OP_SUBSCRIPT, n->line);
    case NK::Section: return section(n);
    case NK::Field: return field(n);
    case NK::Compound: return compound(n);
    case NK::If: return if_expr(n);
    case NK::Case: return case_expr(n);
    case NK::Clause: return;  // translated by case_expr
    case NK::While:
    case NK::Until: return while_until(n);
    case NK::Every: return every(n);
    case NK::Repeat: return repeat(n);
    case NK::Next: return next(n);
    case NK::Break: return break_expr(n);
    case NK::Return: return return_expr(n);
    case NK::Fail:
      if (in_create_) error(n->pos(), "fail inside a create expression");
      return emit(OP_PROC_FAIL, n->line);
    case NK::Suspend: return suspend(n);
    case NK::Create: return create(n);
  }
}

// A name means, in this order: a parameter, local or static; a program
// procedure, record or global; a built-in; else a new local.
void ProcGen::ident(const Node* n) {
  // The order of these lookups is the scope rule: a parameter or local hides a global, which hides
  // a built-in.
  auto it = locals_.find(n->text);
  if (it != locals_.end()) {
    return emit_operand(it->second.op, it->second.index);
  }
  if (int g = names_.global_of(n->text); g >= 0) return emit_operand(OP_GLOBAL_VAR_N, g);
  if (int b = names_.builtin_of(n->text); b > 0) {
    // The operand stays a built-in number for now. The mark tells the layout which built-ins need
    // a global, whose number then replaces it.
    program_.builtins_used[size_t(b)] = true;
    return emit_fixed(OP_GLOBAL_VAR_N, Fix::Builtin, b);
  }
  // Taken before the name is appended, so it follows the declared locals and the earlier
  // undeclared names: with two declared and one undeclared, the new index is 3.
  int index = int(proc_.locals.size() + out_.undeclared.size());
  out_.undeclared.push_back({n->text, n->line});
  // Later uses of the name find this entry, so the warning comes once per procedure and they share
  // one variable.
  locals_[n->text] = {OP_LOCAL_VAR, index};
  diag_.warning(tree_.files[size_t(proc_.file)], n->pos(), excerpt(n->text) + " undeclared; taken as local");
  emit_operand(OP_LOCAL_VAR, index);
}

void ProcGen::integer(int32_t v) {
  if (v == 1)
    emit(OP_PUSH_ONE);
  else if (v == -1)
    emit(OP_PUSH_MINUS_ONE);
  else
    emit_operand(OP_PUSH_INT, v);
}

// Cset and real constants: each distinct one once per procedure, in the
// order of first use.
void ProcGen::constant(const Constant& c) {
  auto same = [&](const Constant& k) {
    if (k.is_cset != c.is_cset) return false;
    if (c.is_cset) return k.bits == c.bits;
    // Comparing bytes keeps 0.0 and -0.0 apart and lets a NaN match its own bit pattern; == would
    // do neither.
    return std::memcmp(&k.real, &c.real, sizeof c.real) == 0;
  };
  size_t i = 0;
  while (i < out_.constants.size() && !same(out_.constants[i])) ++i;
  if (i == out_.constants.size()) out_.constants.push_back(c);
  emit_fixed(c.is_cset ? OP_PUSH_CSET_REL : OP_PUSH_REAL_REL, Fix::Constant, int32_t(i));
}

void ProcGen::string_literal(const std::string& bytes) {
  program_.literals.push_back(bytes);
  // The first operand is the length in bytes and the second the literal number, which counts
  // through the whole program. The layout reads them in this order.
  emit_fixed(OP_PUSH_STR_REL, Fix::Literal, int32_t(bytes.size()), int32_t(program_.literals.size() - 1));
}

void ProcGen::infix(const Node* n) {
  emit(OP_PUSH_NULL);
  gen(n->kids[0]);
  gen(n->kids[1]);
  emit(n->op, n->line);
}

// e1 op:= e2 evaluates e1 once: the copy of the variable is the operand,
// the variable itself stays below for ASSIGN.
void ProcGen::augmented(const Node* n) {
  // This null is the result slot of ASSIGN. With x as local 0, adding 3 to it gives PUSH_NULL,
  // LOCAL_VAR 0, DUP_SLOT, PUSH_INT 3, the operator, ASSIGN.
  emit(OP_PUSH_NULL);
  gen(n->kids[0]);
  switch (n->aug_kind) {
    case AugKind::Operator:
      // An operator needs a result slot of its own under the copied operand, hence DUP_SLOT;
      // activation and scanning take none and use DUP.
      emit(OP_DUP_SLOT);
      gen(n->kids[1]);
      emit(n->op, n->line);
      break;
    case AugKind::Activate:
      emit(OP_DUP);
      gen(n->kids[1]);
      emit(OP_CO_ACTIVATE, n->line);
      break;
    case AugKind::Scan:
      emit(OP_DUP);
      emit(OP_SCAN_BEGIN, n->line);
      gen(n->kids[1]);
      emit(OP_SCAN_END, n->line);
      break;
  }
  emit(OP_ASSIGN, n->line);
}

// Arguments from kids[first] on, then the counting instruction.
void ProcGen::counted(Opcode op, const Node* n, size_t first) {
  for (size_t i = first; i < n->kids.size(); ++i) gen(n->kids[i]);
  emit_operand(op, int32_t(n->kids.size() - first), n->line);
}

void ProcGen::section(const Node* n) {
  emit(OP_PUSH_NULL);
  gen(n->kids[0]);
  gen(n->kids[1]);
  // Opcode 0 marks the plain form, with both bounds given. For e[2+:3] the operator takes the
  // copied 2 and the 3, leaving 2 and 5 for SECTION.
  if (n->op != Opcode(0)) {
    // e[i+:j]: i is used twice but evaluated once.
    emit(OP_DUP_SLOT);
    gen(n->kids[2]);
    emit(n->op, n->line);
  } else {
    gen(n->kids[2]);
  }
  emit(OP_SECTION, n->line);
}

void ProcGen::field(const Node* n) {
  int f = names_.field_of(n->text);
  if (f < 0) error(n->pos(), "no record has a field named " + excerpt(n->text));
  emit(OP_PUSH_NULL);
  gen(n->kids[0]);
  // After an unknown field the operand is 0, a filler that lets generation go on to later errors.
  emit_operand(OP_FIELD, f < 0 ? 0 : f, n->line);
}

// ---- the whole program ----

bool generate(const SyntaxTree& tree, const ProgramNames& names, Diagnostics& diag, ProgramCode& out) {
  // Only errors reported from here on count, so those of earlier stages do not make the result
  // false.
  int errors = diag.error_count();
  out.procedures.clear();
  // Built-in numbers start at 1, so the vector has one entry more than there are built-ins and
  // entry 0 stays unused.
  out.builtins_used.assign(wcode::BUILTIN_COUNT + 1, false);
  for (size_t p = 0; p < tree.procedures.size(); ++p)
    out.procedures.push_back(ProcGen(tree, names, int(p), diag, out).run());
  return diag.error_count() == errors;
}

}  // namespace wrenc

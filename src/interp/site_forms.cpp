#include "interp/site_forms.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "interp/fused_forms.h"
#include "startup/program.h"

namespace site_forms {
namespace {

addr_t table_code_base = 0, table_records = 0;  // the program the table was made for
uint32_t table_used = 0;                        // entries that hold a site

// The push at pc as a leaf; pc moves past it. Sets maybe for a push that
// is yet to become one.
bool read_leaf(addr_t& pc, Node& node, bool& maybe) {
  const int16_t op = static_cast<int16_t>(read_half(pc));
  node.op = 0;
  addr_t length = 6;
  if (op == OP_LOCAL_VAR) {
    node.kind = LOCAL;
    node.n = static_cast<word_t>(local_var_place(0, read_word(pc + 2)));
  } else if (op == OP_ARG_VAR) {
    node.kind = ARGUMENT;
    node.n = static_cast<word_t>(arg_var_place(0, read_word(pc + 2)));
  } else if (op == OP_PUSH_INT) {
    node.kind = CONSTANT;
    node.n = read_word(pc + 2);
  } else if (op == OP_PUSH_ONE || op == OP_PUSH_MINUS_ONE) {
    node.kind = CONSTANT;
    node.n = op == OP_PUSH_ONE ? 1 : -1;
    length = 2;
  } else if (op == OP_GLOBAL_VAR || op == OP_STATIC_VAR) {
    node.kind = FIXED;
    node.n = read_word(pc + 2);
  } else {
    if (op == OP_GLOBAL_VAR_N || op == OP_STATIC_VAR_N) maybe = true;
    return false;
  }
  pc += length;
  return true;
}

// An operand of at most depth operators at node i of tree: a push, or
// PUSH_NULL, two operands and an arithmetic operator or a subscript.
bool read_operand(addr_t& pc, Node* tree, int i, int depth, bool& maybe) {
  if (depth > 0 && read_half(pc) == OP_PUSH_NULL) {
    addr_t q = pc + 2;
    if (!read_operand(q, tree, 2 * i + 1, depth - 1, maybe) || !read_operand(q, tree, 2 * i + 2, depth - 1, maybe))
      return false;
    const int16_t op = static_cast<int16_t>(read_half(q));
    if (!is_node_operator(op)) return false;
    tree[i].op = op;
    pc = q + 2;
    return true;
  }
  return read_leaf(pc, tree[i], maybe);
}

bool followed_by(addr_t pc, int16_t then) { return !then || read_half(pc) == then; }

// The rest of v op:= x after its DUP_SLOT (at pc).
bool read_update(addr_t pc, int16_t then, Form& f, bool& maybe) {
  if (!read_operand(pc, f.second, 0, 2, maybe)) return false;
  f.op = static_cast<int16_t>(read_half(pc));
  f.end = pc + 4;
  return is_arithmetic(f.op) && read_half(pc + 2) == OP_ASSIGN && followed_by(f.end, then);
}

// Whether form f takes or assigns to a list's element.
bool holds_subscript(const Form& f) {
  const auto subscript = [](const Node& n) { return n.op == OP_SUBSCRIPT; };
  return f.op == OP_SUBSCRIPT || std::ranges::any_of(f.first, subscript) || std::ranges::any_of(f.second, subscript);
}

// The expression at pc, just past its PUSH_NULL.
bool read_expression(addr_t pc, int16_t then, Form& f, bool& maybe) {
  const bool first_is_leaf = read_half(pc) != OP_PUSH_NULL;
  if (!first_is_leaf) {
    // (Depth 2 only for the subscript an assignment's target is.)
    if (!read_operand(pc, f.first, 0, 2, maybe)) return false;
  } else {
    if (!read_leaf(pc, f.first[0], maybe)) return false;
    if (read_half(pc) == OP_DUP_SLOT) {
      f.kind = UPDATE;
      return f.first[0].kind != CONSTANT && read_update(pc + 2, then, f, maybe);
    }
  }
  if (!read_operand(pc, f.second, 0, 2, maybe)) return false;
  f.op = static_cast<int16_t>(read_half(pc));
  f.end = pc + 2;
  if (!followed_by(f.end, then)) return false;
  // (Depth 2 only in a form with a subscript, which runs out of line.)
  if (f.second[0].op && (f.second[1].op || f.second[2].op) && !holds_subscript(f)) return false;
  if (f.op == OP_ASSIGN && f.first[0].op == OP_SUBSCRIPT) {
    f.kind = ASSIGN_ELEMENT;
    return true;
  }
  if (f.first[0].op && (f.first[1].op || f.first[2].op)) return false;
  if (f.op == OP_ASSIGN) {
    f.kind = ASSIGN;
    return f.first[0].op == 0 && f.first[0].kind != CONSTANT;
  }
  if (f.op == OP_SUBSCRIPT) {
    // The routine keeps the operand as pushed: a variable's, made again here.
    f.kind = ELEMENT;
    return first_is_leaf && f.first[0].kind != CONSTANT;
  }
  f.kind = OPERATION;
  return is_arithmetic(f.op) || is_comparison(f.op);
}

// ---- Programs

uint32_t program_count = 0, program_capacity = 0;

bool add_step(Program& p, const Step& step) {
  if (p.count == PROGRAM_STEPS) return false;
  p.steps[p.count++] = step;
  return true;
}

bool program_operator(int16_t op) { return is_arithmetic(op) || op == OP_POWER; }

// The push at pc as a leaf step that pushes its value; pc moves past it.
bool read_place(addr_t& pc, Step& step, bool& maybe) {
  Node n;
  if (!read_leaf(pc, n, maybe)) return false;
  step = Step{0, n.kind, VALUE, n.n, 0, 0, 0};
  return true;
}

// An operand at pc, its steps added to p: a push, a real constant, a field
// (PUSH_NULL, a plain variable, FIELD), or PUSH_NULL, two operands and an
// operator, nested at most PROGRAM_STEPS deep.
bool read_program_operand(addr_t& pc, Program& p, bool& maybe, int depth) {
  const int16_t op = static_cast<int16_t>(read_half(pc));
  Step step;
  if (op == OP_PUSH_REAL || op == OP_PUSH_REAL_REL) {
    const word_t w = read_word(pc + 2);
    // (PUSH_REAL_REL's target as the loop finds it: past its operand.)
    step = Step{0, CONSTANT, REAL_CONSTANT, op == OP_PUSH_REAL ? w : static_cast<word_t>(pc + 6 + w), 0, 0, 0};
    pc += 6;
    return add_step(p, step);
  }
  if (op != OP_PUSH_NULL) return read_place(pc, step, maybe) && add_step(p, step);
  if (depth == PROGRAM_STEPS) return false;
  addr_t q = pc + 2, r = q;
  if (read_place(r, step, maybe) && step.kind != CONSTANT && read_half(r) == OP_FIELD) {
    step.use = FIELD_OF;
    step.field = read_word(r + 2);
    pc = r + 6;
    return add_step(p, step);
  }
  if (!read_program_operand(q, p, maybe, depth + 1) || !read_program_operand(q, p, maybe, depth + 1)) return false;
  const int16_t o = static_cast<int16_t>(read_half(q));
  if (!program_operator(o)) return false;
  pc = q + 2;
  return add_step(p, Step{o, CONSTANT, VALUE, 0, 0, 0, 0});
}

// The rest of v op:= x after its DUP_SLOT (at pc), as read_update.
bool read_program_update(addr_t pc, int16_t then, Program& p, addr_t& end, bool& maybe) {
  if (!read_program_operand(pc, p, maybe, 0)) return false;
  p.op = static_cast<int16_t>(read_half(pc));
  end = pc + 4;
  return program_operator(p.op) && read_half(pc + 2) == OP_ASSIGN && followed_by(end, then);
}

// The expression at pc, just past its PUSH_NULL, as read_expression.
bool read_program_expression(addr_t pc, int16_t then, Program& p, addr_t& end, bool& maybe) {
  if (!read_program_operand(pc, p, maybe, 0)) return false;
  p.first = p.count;
  const bool variable = p.count == 1 && p.steps[0].kind != CONSTANT;
  if (read_half(pc) == OP_DUP_SLOT) {
    p.kind = UPDATE;
    return variable && read_program_update(pc + 2, then, p, end, maybe);
  }
  if (!read_program_operand(pc, p, maybe, 0)) return false;
  p.op = static_cast<int16_t>(read_half(pc));
  end = pc + 2;
  if (!followed_by(end, then)) return false;
  if (p.op == OP_ASSIGN) {
    p.kind = ASSIGN;
    return variable;
  }
  p.kind = OPERATION;
  return program_operator(p.op) || is_comparison(p.op);
}

// Reads the site as read_site does, into p; its end in end.
bool read_program(addr_t pc, Shape shape, Program& p, addr_t& end, bool& maybe) {
  if (shape == Shape::UPDATE) {
    p.kind = UPDATE_REST;
    return read_program_update(pc, 0, p, end, maybe);
  }
  if (shape == Shape::STATEMENT)
    return read_half(pc) == OP_PUSH_NULL && read_program_expression(pc + 2, OP_EXPR_END, p, end, maybe);
  return shape == Shape::EXPRESSION && read_program_expression(pc, 0, p, end, maybe);
}

// Keeps p: its number + 1, or 0 when there is no room.
uint16_t keep_program(const Program& p) {
  if (program_count == program_capacity) {
    const uint32_t capacity = program_capacity ? 2 * program_capacity : 64;
    if (capacity > 0xffff) return 0;
    auto* grown = static_cast<Program*>(std::realloc(programs, capacity * sizeof(Program)));
    if (!grown) return 0;
    programs = grown;
    program_capacity = capacity;
  }
  programs[program_count++] = p;
  return static_cast<uint16_t>(program_count);
}

// The call after a GLOBAL_VAR (pc just past its opcode): operands of depth
// 1, then a CALL of exactly them.
bool read_call(addr_t pc, Form& f, bool& maybe) {
  f.kind = GLOBAL_CALL;
  f.op = OP_CALL;
  f.first[0] = {0, FIXED, read_word(pc)};
  pc += 4;
  for (int i = 0;; ++i) {
    if (read_half(pc) == OP_CALL) {
      if (read_word(pc + 2) != i) return false;
      f.args = static_cast<uint8_t>(i);
      f.end = pc + 6;
      return true;
    }
    if (i == CALL_ARGS || !read_operand(pc, f.second + 3 * i, 0, 1, maybe)) return false;
  }
}

Form* empty_table() { return const_cast<Form*>(&unread_form); }
bool table_empty() { return table == empty_table(); }

// An entry for the site at, in a table at most a quarter full (so that
// most sites are in their first or second entry): its own, or a free one.
// Null when the table cannot grow.
Form* entry_for(addr_t at) {
  if (4 * (table_used + 1) > table_mask + 1) {
    const uint32_t size = table_empty() ? 256 : 2 * (table_mask + 1);
    Form* grown = size > table_mask + 1 ? static_cast<Form*>(std::calloc(size, sizeof(Form))) : nullptr;
    if (!grown) return nullptr;
    const bool was_empty = table_empty();
    Form* old = table;
    const uint32_t old_size = was_empty ? 0 : table_mask + 1;
    table = grown;
    table_mask = size - 1;
    table_shift = 32 - static_cast<uint32_t>(std::countr_zero(size));
    for (uint32_t e = 0; e < old_size; ++e) {
      if (!old[e].site) continue;
      uint32_t n = first_entry(old[e].site);
      while (table[n].site) n = (n + 1) & table_mask;
      table[n] = old[e];
    }
    if (!was_empty) std::free(old);
  }
  uint32_t e = first_entry(at);
  while (table[e].site && table[e].site != at) e = (e + 1) & table_mask;
  if (!table[e].site) ++table_used;
  return &table[e];
}

}  // namespace

Form& read_site(addr_t at, addr_t pc, Shape shape) {
  if ((!table_empty() || never_marks) && (table_code_base != program.code_base || table_records != program.records))
    forget();
  table_code_base = program.code_base;
  table_records = program.records;
  if (!never_marks) {
    // (calloc: pages of marks below the code area are never touched.)
    never_marks = static_cast<uint8_t*>(std::calloc(program.records / 2 + 1, 1));
    marks_end = never_marks ? program.records : 0;
  }
  Form f{};
  bool maybe = false;
  bool fits;
  if (shape == Shape::UPDATE) {
    f.kind = UPDATE_REST;
    fits = read_update(pc, 0, f, maybe);
  } else if (shape == Shape::CALL) {
    fits = read_call(pc, f, maybe);
  } else if (shape == Shape::STATEMENT) {
    fits = read_half(pc) == OP_PUSH_NULL && read_expression(pc + 2, OP_EXPR_END, f, maybe);
  } else {
    fits = read_expression(pc, 0, f, maybe);
  }
  const bool elements = fits && holds_subscript(f);
  // (A call's arguments with a subscript are not taken.)
  if (elements && f.kind == GLOBAL_CALL) fits = false;
  Program p{};
  addr_t end = 0;
  if (read_program(pc, shape, p, end, maybe)) {
    if (!fits) {
      f.kind = GENERAL;
      f.op = p.op;
      f.end = end;
    }
    f.program = keep_program(p);
    fits = fits || f.program;
  }
  const bool deep = f.kind != UPDATE && f.second[0].op && (f.second[1].op || f.second[2].op);
  f.state = !fits ? (maybe ? UNREAD : NEVER) : !elements ? FITS : deep ? DEEP_ELEMENTS : ELEMENTS;
  if (f.state == UNREAD) return const_cast<Form&>(unread_form);  // read again when it runs again
  if (f.state == NEVER && at < marks_end) {
    never_marks[at >> 1] = 1;
    return const_cast<Form&>(unread_form);
  }
  Form* e = entry_for(at);
  if (!e) return const_cast<Form&>(unread_form);
  f.site = at;
  return *e = f;
}

Form& probe(addr_t at) {
  for (uint32_t e = first_entry(at);; e = (e + 1) & table_mask) {
    if (table[e].site == at) return table[e];
    if (!table[e].site) return const_cast<Form&>(unread_form);
  }
}

void forget() {
  if (!table_empty()) std::free(table);
  table = empty_table();
  table_mask = 0;
  table_shift = 32;
  table_used = 0;
  table_code_base = table_records = 0;
  std::free(programs);
  programs = nullptr;
  program_count = program_capacity = 0;
  std::free(never_marks);
  never_marks = nullptr;
  marks_end = 0;
}

}  // namespace site_forms

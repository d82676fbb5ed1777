// The fused forms of the sites the loop has read: each site's instructions
// decoded once, on its first execution, into a record the loop then runs
// without reading the code again. Host memory only: the code image is not
// touched, and the table is forgotten when a program is loaded.
#pragma once
#include <cstdint>

#include "diag/assertions.h"
#include "interp/opcodes.h"
#include "values/memory_image.h"

namespace site_forms {

[[gnu::always_inline]] inline bool is_arithmetic(int16_t op) {
  return op == OP_ADD || op == OP_SUBTRACT || op == OP_MULTIPLY || op == OP_DIVIDE || op == OP_REMAINDER;
}
[[gnu::always_inline]] inline bool is_comparison(int16_t op) { return op >= OP_NUM_EQ && op <= OP_NUM_NE; }
// An operator of an operand's node: arithmetic, or a subscript.
[[gnu::always_inline]] inline bool is_node_operator(int16_t op) { return is_arithmetic(op) || op == OP_SUBSCRIPT; }

// Where a leaf's value lives: a constant, or a plain variable whose place
// is its offset from the running frame's base (LOCAL: the procedure frame,
// ARGUMENT: slot 0 of the arguments) or is fixed (a global or a static).
enum LeafKind : uint8_t { CONSTANT, LOCAL, ARGUMENT, FIXED };

// One node of an operand: a leaf, or an arithmetic operator or a list
// subscript (whose value is the element's) on the nodes 2i+1 and 2i+2
// (heap order, so that a tree of depth d takes 2^(d+1)-1).
struct Node {
  int16_t op;  // 0: a leaf
  LeafKind kind;
  word_t n;  // CONSTANT: the integer; else the offset or the place
};

// OPERATION: first op second (arithmetic or a numeric comparison);
// ASSIGN: first := second; UPDATE: first op:= second; UPDATE_REST: the
// rest of v op:= second after the DUP_SLOT, v taken from the stack;
// GLOBAL_CALL: the call of the global first[0] with the arguments second;
// GENERAL: a site only its program (below) can run;
// ELEMENT: first[second] of a list, its result the element's variable;
// ASSIGN_ELEMENT: first := second with first a subscript.
enum FormKind : uint8_t { OPERATION, ASSIGN, UPDATE, UPDATE_REST, GLOBAL_CALL, GENERAL, ELEMENT, ASSIGN_ELEMENT };

// (128 bytes, so that an entry's place in the table is a shift away.)
struct alignas(128) Form {
  addr_t site;    // the site's address; 0 for a free entry
  uint8_t state;  // UNREAD, NEVER, FITS, ELEMENTS or DEEP_ELEMENTS
  FormKind kind;
  uint8_t declines;  // runs in a row whose values did not fit
  uint8_t args;      // GLOBAL_CALL: the argument count
  int16_t op;        // the operator; OP_ASSIGN for ASSIGN, OP_CALL for GLOBAL_CALL
  uint16_t program;  // its Program's number + 1; 0 for none
  addr_t end;        // the pc past the last instruction
  Node first[7];     // depth 1; ASSIGN, UPDATE, ELEMENT: a variable leaf; ASSIGN_ELEMENT: depth 2
  Node second[7];    // depth 1; UPDATE, UPDATE_REST: depth 2; GLOBAL_CALL:
                     // argument i (depth 1) at 3i
};
static_assert(sizeof(Form) == 128);

// Arguments a GLOBAL_CALL form takes, each of depth 1.
constexpr int CALL_ARGS = 2;
static_assert(3 * CALL_ARGS <= 7);

// ---- Programs: sites with reals, fields or ^ ---------------------------------
// A site read again as a program of steps in postfix order, whose operands
// may be reals, real constants or fields of records (PUSH_NULL, a plain
// variable, FIELD) and whose operators may include ^, of any depth: what a
// form runs when its operands are not integers, or all a GENERAL form has.

// What a leaf step pushes: the value of the place its kind and n give, a
// real constant (n its Block), or the field numbered field of the record
// at that place.
enum LeafUse : uint8_t { VALUE, REAL_CONSTANT, FIELD_OF };

struct Step {
  int16_t op;  // 0: a leaf
  LeafKind kind;
  LeafUse use;
  word_t n;
  word_t field;
  // FIELD_OF: the constructor of the last record met and its field's offset.
  mutable addr_t seen_kind;
  mutable uint32_t seen_offset;
};

constexpr int PROGRAM_STEPS = 24;

// kind and op as the form's; steps[0, first) are the first operand (for
// ASSIGN and UPDATE the variable, one leaf; none for UPDATE_REST), the rest
// the second.
struct Program {
  FormKind kind;
  int16_t op;
  uint8_t first, count;
  Step steps[PROGRAM_STEPS];
};

// The programs read, numbered from 0; forgotten with the forms.
inline Program* programs = nullptr;

// What a site is read as: the expression after a PUSH_NULL, the statement
// PUSH_NULL, expression, EXPR_END after an EXPR_BEGIN_NOFAIL, the rest
// of v op:= x after a DUP_SLOT, or a call g(x, ...) from its GLOBAL_VAR.
enum class Shape : uint8_t { EXPRESSION, STATEMENT, UPDATE, CALL };

// A site stays UNREAD while one of its pushes is a GLOBAL_VAR_N or
// STATIC_VAR_N, which becomes a push the form can take when it runs. A
// form that holds a list subscript is ELEMENTS: it runs out of line, so
// that the test for it costs the other forms nothing; DEEP_ELEMENTS when
// its second operand is of depth 2 (which the others then do not test).
enum : uint8_t { UNREAD = 0, NEVER = 1, FITS = 2, ELEMENTS = 3, DEEP_ELEMENTS = 4 };

// A form that declined this many times in a row (operands that are not
// integers, reals as a rule) costs more to try than it saves: NEVER.
constexpr uint8_t DECLINES = 16;

// The forms read, in an open-addressed table keyed by the site, so that a
// form is found from the pc with no load on the way but the table's own
// (through an index, every fused step's chain of loads would grow by one).
inline const Form unread_form{};                       // the form of every site not read
inline Form* table = const_cast<Form*>(&unread_form);  // never written while empty
inline uint32_t table_mask = 0;                        // its size - 1, a power of 2 less 1
inline uint32_t table_shift = 32;                      // 32 - log2 of its size

// (Multiplied, so that nearby sites, which come in runs, spread out.)
[[gnu::always_inline]] inline uint32_t first_entry(addr_t at) {
  return static_cast<uint32_t>((uint64_t{at} * 0x9E3779B1u & 0xffffffffu) >> table_shift);
}

// form_at past a first entry that holds another site.
Form& probe(addr_t at);

[[gnu::always_inline]] inline Form& form_at(addr_t at) {
  const uint32_t e = first_entry(at);
  Form& first = table[e];
  if (first.site == at) return first;
  Form& second = table[(e + 1) & table_mask];
  return second.site == at ? second : probe(at);
}

// One byte per halfword of the image below marks_end, set for a site that
// has no form or is no longer tried: the one test such a site costs.
inline uint8_t* never_marks = nullptr;
inline addr_t marks_end = 0;

[[gnu::always_inline]] inline bool never(addr_t at) { return at < marks_end && never_marks[at >> 1]; }

// Reads the site at, as shape from pc (just past the site's instruction);
// returns its form, whose state is UNREAD when it could not be kept.
Form& read_site(addr_t at, addr_t pc, Shape shape);

// The site's form did not fit its values this time.
inline void declined(Form& f) {
  WRUN_ASSERT(&f != &unread_form);  // handed out read-only; only a kept form is written
  if (++f.declines < DECLINES) return;
  f.state = NEVER;
  if (f.site < marks_end) never_marks[f.site >> 1] = 1;
}
[[gnu::always_inline]] inline void taken(Form& f) {
  WRUN_ASSERT(&f != &unread_form);
  if (f.declines) f.declines = 0;
}

// Drops every form: a program was loaded (or the image made again).
void forget();

}  // namespace site_forms

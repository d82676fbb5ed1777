// Interpreter registers, frame layouts and the routine convention's codes.
// Registers are image addresses (32-bit), exactly as they are saved in
// frames and co-expression Blocks.
#pragma once
#include <cstdint>

#include "values/descriptor.h"

// ---- Return codes of routines ---------------------------------------------
enum RoutineCode : int16_t {
  RC_FAIL = 1,
  RC_VALUE = 3,
  RC_UNWIND_RETURN = 4,
  RC_UNWIND_EXPR_END = 5,
  RC_RESUME = 6,
  RC_UNWIND_FAIL = 7,
  RC_UNWIND_LIMIT = 8,
  RC_UNWIND_EXPR_RETURN = 9,
  // Only to the loop: slot 0 is suspended through a GEN_BUILTIN frame whose
  // kind word is loop_suspension (interp/loop_generators.h).
  RC_LOOP_SUSPEND = 10,
};

// ---- Generator frame kinds ------------------------------------------------
constexpr word_t GEN_NATIVE = 1;
constexpr word_t GEN_EXPR = 2;
constexpr word_t GEN_PROC = 3;
// A generator the loop resumes itself (interp/loop_generators.h), in the
// layout of a GEN_NATIVE frame. Each such frame counts in interp_depth as
// the nested activation it replaces, so that every depth recorded in a
// frame is what it would be with one.
constexpr word_t GEN_TO_BY = 4;
// A built-in generator the loop resumes itself, in the same layout; the
// kind word also holds which one and its state (interp/loop_generators.h).
constexpr word_t GEN_BUILTIN = 5;
inline word_t gen_frame_kind(word_t kind_word) { return kind_word & 15; }
// A frame of any other kind is corrupt.
inline bool is_gen_frame_kind(word_t kind_word) {
  const word_t kind = gen_frame_kind(kind_word);
  return kind >= GEN_NATIVE && kind <= GEN_BUILTIN && (kind == GEN_BUILTIN || kind == kind_word);
}

// ---- Frame layouts (word indices) -----------------------------------------
namespace ExprFrame {
constexpr int failure = 0, saved_expr = 1, saved_gen = 2, depth = 3, words = 4;
}
namespace GenFrame {
constexpr int kind = 0, saved_expr = 1, saved_gen = 2, resume = 3, saved_proc = 4, saved_arg_base = 5;
constexpr int words = 4, proc_words = 6;
}  // namespace GenFrame
namespace ProcFrame {
constexpr int nargs = 0, saved_proc = 1, saved_expr = 2, saved_gen = 3, saved_arg_base = 4, saved_ipc = 5, depth = 6,
              scan_env = 7, words = 8;
}

// ---- Registers ------------------------------------------------------------
extern addr_t ipc;
extern addr_t stack_top;
extern addr_t expr_frame;
extern addr_t gen_frame;
extern addr_t proc_frame;
extern addr_t arg_base;
// 32 bits, as in the frames: stacks beyond the usual limit nest deeper
// than 16 bits can count.
extern int32_t interp_depth;
extern int32_t call_depth;
extern int32_t cur_op;
extern addr_t cur_args;
extern int32_t cur_nargs;
extern Descriptor saved_result;
// The kind word of the frame for a routine's RC_LOOP_SUSPEND.
extern word_t loop_suspension;

// Main stack and the running co-expression.
extern addr_t main_stack;  // start of the main stack allocation (its CoexprBlock)
extern addr_t stack_end;   // end of the main stack
// The highest stack top from which a single push still fits the running
// co-expression's interpreter stack (push_limit of interp/stack.h).
extern addr_t stack_limit;
// A push would pass stack_limit: fatal run-time error 301 on the main
// stack, "*** STACK OVERFLOW ***" on a co-expression's.
[[noreturn]] void interp_stack_overflow();
extern uint32_t main_stack_bytes;
extern Descriptor current_coexpr;  // TypeCoexpr Descriptor of the running co-expression
extern Descriptor main_coexpr;     // TypeCoexpr Descriptor of the main co-expression
inline CoexprBlock* current_coexpr_block() { return at<CoexprBlock>(current_coexpr.value); }

// Start-up objects, in static data once init_boot_code has run.
extern addr_t boot_code;  // CALL 1; QUIT
extern addr_t quit_word;  // a halfword holding QUIT
void init_boot_code();

// Frame word access.
inline word_t frame_word(addr_t frame, int i) { return read_word(frame + 4 * i); }
inline void set_frame_word(addr_t frame, int i, word_t w) { write_word(frame + 4 * i, w); }
inline Descriptor* desc_at(addr_t a) { return at<Descriptor>(a); }

// kind 0: a plain activation (start of the program, first activation of a
// co-expression), result_slot null. kind GEN_NATIVE: a routine suspends the
// value in result_slot (its slot 0). Returns RC_RESUME or an unwind code.
int16_t interp(int16_t kind, Descriptor* result_slot);

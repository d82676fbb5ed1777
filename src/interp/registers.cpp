// The interpreter registers and the start-up objects of the boot sequence.
#include "interp/registers.h"

#include "diag/errors.h"
#include "interp/opcodes.h"
#include "interp/stack.h"
#include "values/regions.h"

// Keeps the interpreter's registers as globals that start at zero or null, writes two short
// instruction sequences into static data, and ends the run on a stack overflow or a missing
// expression frame.
addr_t ipc = 0;
addr_t stack_top = 0;
addr_t expr_frame = 0;
addr_t gen_frame = 0;
addr_t proc_frame = 0;
addr_t arg_base = 0;
int32_t interp_depth = 0;
int32_t call_depth = 0;
int32_t cur_op = 0;
addr_t cur_args = 0;
int32_t cur_nargs = 0;
Descriptor saved_result = {NullTag, 0};
word_t loop_suspension = 0;

addr_t main_stack = 0;
addr_t stack_end = 0;
addr_t stack_limit = 0;
uint32_t main_stack_bytes = 0;
Descriptor current_coexpr = {NullTag, 0};
Descriptor main_coexpr = {NullTag, 0};

addr_t boot_code = 0;
addr_t quit_word = 0;

void init_boot_code() {
  // A nonzero address means both sequences exist, so a repeated call allocates nothing.
  if (boot_code) return;
  // CALL 1 (2 + 4 bytes), QUIT (2 bytes)
  boot_code = static_data_alloc(8);
  write_half(boot_code, OP_CALL);
  // The operand directly follows its 2-byte opcode and fills bytes 2 to 5, so QUIT starts at 6.
  write_word(boot_code + 2, 1);
  write_half(boot_code + 6, OP_QUIT);
  quit_word = static_data_alloc(4);
  write_half(quit_word, OP_QUIT);
}

void push_overflow(addr_t sp, addr_t pc, int32_t op, addr_t args) {
  // The overflow routine takes no arguments and never returns, so the values passed in must reach
  // the globals first.
  stack_top = sp;
  ipc = pc;
  cur_op = op;
  cur_args = args;
  interp_stack_overflow();
}

void no_expression_frame() { system_error("failure or suspension outside every expression frame"); }

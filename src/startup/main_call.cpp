// The hand-over to the interpreter: the first expression frame, the main
// procedure and the list of the program's arguments.
#include <cstring>

#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "interp/stack.h"
#include "startup/program.h"
#include "startup/startup.h"
#include "values/regions.h"

namespace {
void push(const Descriptor& d) {
  // Start-up pushes are not checked by the interpreter; a stack too small
  // for the program's arguments must not overrun into the static region.
  if (stack_top + 8 >= stack_end) fatal_error(-301, nullptr);
  *at<Descriptor>(stack_top + 4) = d;
  stack_top += 8;
}
}  // namespace

void prepare_main_call(int argc, char** argv) {
  stack_end = main_stack + main_stack_bytes;
  stack_limit = push_limit(stack_end);
  addr_t frame = main_stack + sizeof(CoexprBlock);
  set_frame_word(frame, ExprFrame::failure, static_cast<word_t>(quit_word));
  set_frame_word(frame, ExprFrame::saved_expr, 0);
  set_frame_word(frame, ExprFrame::saved_gen, 0);
  set_frame_word(frame, ExprFrame::depth, 1);
  expr_frame = frame;
  stack_top = frame + 4 * (ExprFrame::words - 1);
  ipc = boot_code;
  gen_frame = 0;
  proc_frame = 0;
  interp_depth = 0;

  if (program.global_count < 1 || global_desc(0)->tag != ProcTag) fatal_error(-117, nullptr);
  push(*global_desc(0));
  push(Descriptor::null());
  arg_base = stack_top - 4;
  // The collector sweeps a stack only from its procedure frames down, so
  // nothing on it is safe across a reservation yet: build the list of nulls
  // first, keep it in a root slot, and only then make the strings, with
  // one reservation, directly into its element Block.
  for (int i = 0; i < argc; ++i) push(Descriptor::null());
  construct_list(static_cast<int16_t>(argc), at<Descriptor>(arg_base));
  stack_top = arg_base + 4;
  if (argc > 0) {
    uint32_t total = 0;
    for (int i = 0; i < argc; ++i) total += static_cast<uint32_t>(std::strlen(argv[i]));
    RootSlots root(1);
    root[0] = *at<Descriptor>(arg_base);
    if (reserve_string(total) != ST_OK) run_error(0, nullptr);
    ListElemBlock* elems = root[0].block<ListBlock>()->first.block<ListElemBlock>();
    for (int i = 0; i < argc; ++i) {
      uint32_t n = static_cast<uint32_t>(std::strlen(argv[i]));
      elems->slot[i] = Descriptor::of_string(n, alloc_string(argv[i], n));
    }
    *at<Descriptor>(arg_base) = root[0];
  }
  arg_base = 0;
}

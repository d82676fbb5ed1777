// The start-up sequence: loading the program, then handing it to the
// interpreter.
#include "startup/startup.h"

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "interp/stack.h"
#include "platform/memory.h"
#include "startup/program.h"
#include "startup/settings.h"
#include "startup/static_values.h"
#include "values/regions.h"

// ---- Loading the program: the steps from the floating-point handler to the
// buffered error stream, in their fixed order.

// The static region starts on a host page; with the default stack sizes that
// puts the first expression frame 8 bytes past a cache line, where the kit's
// hot loops measured fastest.
constexpr unsigned STATIC_BASE_HOST_RESIDUE = 0;

namespace {
void give_buffer(FILE* stream) {
  if (!stream_buffer(stream)) run_error(-305, nullptr);
}

// Sizes in bytes; a stack above the limit is fatal.
void convert_stack_sizes() {
  uint64_t main_bytes = 4 * static_cast<uint64_t>(settings.mstksize);
  uint64_t coexpr_bytes = 4 * static_cast<uint64_t>(settings.coexpsize);
  // Sizes stay 32-bit, so that a stack's end is an address.
  const uint64_t limit = std::min<uint64_t>(settings.max_stack_bytes, UINT32_MAX);
  if (main_bytes > limit) fatal_error(-316, nullptr);
  if (coexpr_bytes > limit) fatal_error(-318, nullptr);
  main_stack_bytes = static_cast<uint32_t>(main_bytes);
  coexpr_size = static_cast<uint32_t>(coexpr_bytes);
  static_increment = static_cast<uint32_t>(settings.statincr);
  static_increment_fixed = settings.statincr_given;
}

// The main co-expression's Block begins the main stack; it is its own
// first activator and is not on the list of co-expression Blocks.
void make_main_coexpr() {
  main_stack = static_alloc(main_stack_bytes);
  if (!main_stack) fatal_error(-303, nullptr);
  CoexprBlock* c = at<CoexprBlock>(main_stack);
  std::memset(c, 0, sizeof *c);
  c->type = TypeCoexpr;
  addr_t activators = alloc_activation_block();
  if (!activators) fatal_error(0, nullptr);
  ActivationStackBlock* a = at<ActivationStackBlock>(activators);
  a->count = 1;
  a->entry[0] = ActivationEntry{1, main_stack};
  c->activators = activators;
  c->id = 1;
  c->results = 0;
  c->refresh = Descriptor::null();
  main_coexpr = Descriptor::of_block(TypeCoexpr, main_stack);
  current_coexpr = main_coexpr;
}

void check_version() {
  const char* expected = WCODE_VERSION;
  if (std::strncmp(program_header.version, expected, VERSION_BYTES) == 0) return;
  FILE* f = error_stream();
  std::fputs("wcode version mismatch\n", f);
  std::fprintf(f, "\twcode version: %.*s\n", VERSION_BYTES, program_header.version);
  std::fprintf(f, "\texpected version: %s\n", expected);
  std::fflush(f);
  if (dump_flag) dump_and_abort();
  exit_program(1);
}
}  // namespace

void load_program(const char* name) {
  std::feclearexcept(FE_ALL_EXCEPT);  // only the program's own operations may raise 204
  fpe_handler_installed = true;
  init_static_values();
  if (!name) startup_error("no interpreter file supplied");
  FILE* f = open_program_file(name);
  set_keyword_int(keyword_trace, program_header.trace);
  read_environment();
  convert_stack_sizes();

  addr_t code_base = program_break();
  uint32_t code_size = static_cast<uint32_t>(program_header.code_size);
  if (!image_place(static_cast<addr_t>(static_base_for(code_size)), STATIC_BASE_HOST_RESIDUE))
    startup_error("insufficient memory");
  if (!init_regions(code_size, main_stack_bytes, static_cast<uint32_t>(settings.statsize),
                    static_cast<uint32_t>(settings.strsize), static_cast<uint32_t>(settings.heapsize)))
    startup_error("insufficient memory");
  set_section_pointers(code_base);

  give_buffer(stdout);
  give_buffer(stdin);
  make_main_coexpr();

  long got = read_code(f, code_base, program_header.code_size);
  if (got != program_header.code_size) {
    std::fprintf(error_stream(), "Tried to read %ld bytes of code, got %ld\n",
                 static_cast<long>(program_header.code_size), got);
    startup_error("can't read interpreter code");
  }
  std::fclose(f);
  check_version();
  check_layout();
  read_record_count();
  verify_program();
  relocate_image();

  if (noerrbuf_flag)
    std::setvbuf(stderr, nullptr, _IONBF, 0);
  else
    give_buffer(stderr);
  start_time = static_cast<int32_t>(std::time(nullptr));
}

// ---- The hand-over to the interpreter: the first expression frame, the main
// procedure and the list of the program's arguments.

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

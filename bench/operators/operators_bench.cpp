// Cost of the arithmetic, comparison and concatenation operators, called
// directly on an argument array (no interpreter dispatch):
//
//   bench_operators_bench [N]      (default: 1000000 calls per row)
//
// Rows: nanoseconds per call. The last row appends one character N times
// with s := s || "x" and reports the string-region bytes used per step,
// which stays 1 while the left operand ends the region, and the string
// collections it needed (each reservation asks for the whole result).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "platform/memory.h"
#include "startup/static_values.h"
#include "values/regions.h"

namespace {

double now_ns() {
  using namespace std::chrono;
  return duration<double, std::nano>(steady_clock::now().time_since_epoch()).count();
}

Descriptor* const args = &root_slots[1];

Descriptor real(double r) {
  reserve_block(sizeof(RealBlock));
  return Descriptor::of_block(TypeReal, alloc_real(r));
}

Descriptor string(const char* s, uint32_t n) {
  reserve_string(n);
  return Descriptor::of_string(n, alloc_string(s, n));
}

// Calls op n times on fresh copies of the two operands; ns per call.
double time_op(const char* name, RoutineCode (*op)(Descriptor*), Descriptor a, Descriptor b, long n) {
  root_slots[4] = a;
  root_slots[5] = b;
  double start = now_ns();
  for (long i = 0; i < n; ++i) {
    args[1] = root_slots[4];
    args[2] = root_slots[5];
    op(args);
  }
  double per_call = (now_ns() - start) / static_cast<double>(n);
  std::printf("%-28s %8.1f ns\n", name, per_call);
  return per_call;
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  if (n <= 0 || !image_reserve() ||
      !init_regions(0, 8192, 65536, 3 * static_cast<uint32_t>(n) + (1u << 20),
                    static_cast<uint32_t>(n) * 32 + (1u << 20))) {
    std::fprintf(stderr, "cannot set up the regions\n");
    return 1;
  }
  init_static_values();
  fpe_handler_installed = true;  // as in a run: real results are checked
  root_slot_count = 5;

  time_op("integer +", op_add, Descriptor::of_integer(12345), Descriptor::of_integer(678), n);
  time_op("integer *", op_multiply, Descriptor::of_integer(12345), Descriptor::of_integer(678), n);
  time_op("real + (new RealBlock)", op_add, real(1.5), real(2.25), n);
  time_op("real / (new RealBlock)", op_divide, real(1.5), real(2.25), n);
  time_op("numeric < on integers", op_num_lt, Descriptor::of_integer(1), Descriptor::of_integer(2), n);
  time_op("string << (8 chars)", op_str_lt, string("abcdefgh", 8), string("abcdefgi", 8), n);

  // s := s || "x": each step appends in place.
  args[1] = string("s", 1);
  root_slots[5] = string("x", 1);
  addr_t used_before = string_region.free;
  word_t collections_before = collections_string;
  double start = now_ns();
  for (long i = 0; i < n; ++i) {
    args[2] = root_slots[5];
    op_concat(args);
    args[1] = args[0];
  }
  double per_step = (now_ns() - start) / static_cast<double>(n);
  std::printf("%-28s %8.1f ns, %.2f string bytes per step, %d collections (final length %u)\n", "s := s || \"x\"",
              per_step, static_cast<double>(string_region.free - used_before) / static_cast<double>(n),
              collections_string - collections_before, args[0].length());
  return 0;
}

// Peek, Poke, GetSpace and FreeSpace: the PC's memory, which is the image.
// An access that reaches past the used part of the image is error 205
// rather than a fault of the process.
#if WRUN_EXTENSIONS
#include <cstring>
#include <set>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "msdos/msdos_args.h"
#include "platform/pc/real_memory.h"
#include "values/regions.h"

namespace {
// Addresses GetSpace handed out and FreeSpace has not yet taken back: a
// stray FreeSpace would corrupt the static region's free list.
std::set<addr_t> space_given;

RoutineCode fail_with(int error, const Descriptor& value) { return fail_with_error(error, &value); }
}  // namespace

// A string of n bytes at the address; nothing is copied.
RoutineCode bi_Peek(Descriptor* args) {
  word_t n;
  if (!integer_arg_or(&args[2], &n, 1)) return RC_FAIL;
  addr_t a;
  if (!memory_address(args[1], &a)) return RC_FAIL;
  if (n < 0) return fail_with(205, Descriptor::of_integer(n));
  if (!image_range_mapped(a, static_cast<uint32_t>(n))) return fail_with(205, args[1]);
  args[0] = Descriptor::of_string(static_cast<uint32_t>(n), a);
  return RC_VALUE;
}

// Copies the characters of s (no conversion) to the address; slot 0 is left
// alone.
RoutineCode bi_Poke(Descriptor* args) {
  addr_t a;
  if (!memory_address(args[1], &a)) return RC_FAIL;
  if (!args[2].is_string()) return fail_with(103, args[2]);
  const uint32_t n = args[2].length();
  if (!image_range_mapped(a, n)) return fail_with(205, args[1]);
  std::memmove(at(a), args[2].char_ptr(), n);
  return RC_VALUE;
}

// Zeroed static-region memory of (n mod 65536) bytes; fails quietly when
// there is none.
RoutineCode bi_GetSpace(Descriptor* args) {
  if (!args[1].is_integer()) return fail_with(101, args[1]);
  const addr_t p = static_zalloc(args[1].value & 0xFFFF, 1);
  if (!p) return RC_FAIL;
  space_given.insert(p);
  args[0] = Descriptor::of_integer(static_cast<word_t>(p));
  return RC_VALUE;
}

RoutineCode bi_FreeSpace(Descriptor* args) {
  if (!args[1].is_integer()) return fail_with(102, args[1]);
  if (space_given.erase(args[1].value) == 0) return fail_with(205, args[1]);
  static_free(args[1].value);
  return RC_VALUE;
}
#endif

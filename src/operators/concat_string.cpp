// String concatenation ||. The result is built at the string region's free
// pointer; when the left operand already ends there only the right operand
// is copied, so s := s || t costs the length of t while nothing else is
// allocated in between, and nothing when t was made just after s. Strings are never changed in place, so the sharing
// is safe.
#include <optional>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "values/regions.h"

int16_t op_concat(Descriptor* args) {
  // A buffer only for an operand that needs converting: most are strings.
  std::optional<ConvBuffer> buf[2];
  for (int slot = 1; slot <= 2; slot++) {
    if (args[slot].is_string()) continue;
    if (conv_string(&args[slot], buf[slot - 1].emplace()) == CV_FAIL) return fail_with_error(103, &args[slot]);
  }
  uint32_t len1 = args[1].length(), len2 = args[2].length();
  if (len2 > MAX_STRING_LENGTH - len1) return fail_with_error(-306, nullptr);
  // The right operand made just after the left (s || string(i)) already
  // lies where the result would go: nothing to copy or allocate.
  const addr_t end1 = args[1].chars() + len1;
  if (args[1].chars() >= string_region.base && end1 == args[2].chars() && end1 + len2 == string_region.free) {
    args[0] = Descriptor::of_string(len1 + len2, args[1].chars());
    return RC_VALUE;
  }
  // May collect: the operands' Descriptors in the argument array follow
  // their characters.
  if (!reserve_string_or_report(len1 + len2)) return RC_FAIL;
  const Descriptor& left = args[1];
  addr_t start;
  if (left.chars() >= string_region.base && left.chars() + len1 == string_region.free) {
    start = left.chars();
  } else {
    start = alloc_string(left.char_ptr(), len1);
  }
  alloc_string(args[2].char_ptr(), len2);
  args[0] = Descriptor::of_string(len1 + len2, start);
  return RC_VALUE;
}

// The string operators: concatenation and tab matching.
#include <cstring>
#include <optional>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/constructs.h"
#include "interp/loop_generators.h"
#include "interp/registers.h"
#include "startup/static_values.h"
#include "values/regions.h"

// ---- String concatenation ||. The result is built at the string region's free
// pointer; when the left operand already ends there only the right operand
// is copied, so s := s || t costs the length of t while nothing else is
// allocated in between, and nothing when t was made just after s. A long
// left operand that must be copied gets room after the result, so that
// s := s || t with other strings made in between copies s only when its
// length has doubled. Strings are never changed in place, so the sharing is
// safe.

namespace {
// Left operands shorter than this are copied without room.
constexpr uint32_t ROOM_FROM = 256;

// Unreferenced bytes [end, limit) just after the result of the last copying
// concatenation; the next collection drops them.
struct ConcatRoom {
  addr_t end = 0, limit = 0;
  uint64_t epoch = 0;
} room;
}  // namespace

RoutineCode op_concat(Descriptor* args) {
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
  const bool left_in_region = args[1].chars() >= string_region.base;
  if (left_in_region && end1 == args[2].chars() && end1 + len2 == string_region.free) {
    args[0] = Descriptor::of_string(len1 + len2, args[1].chars());
    return RC_VALUE;
  }
  // The left operand ends at the room left by an earlier copy, and the
  // right one fits in it: no Descriptor can see those bytes yet.
  if (left_in_region && room.epoch == block_epoch && end1 == room.end && len2 <= room.limit - room.end) {
    std::memmove(at(room.end), args[2].char_ptr(), len2);
    room.end += len2;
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
    alloc_string(args[2].char_ptr(), len2);
  } else {
    start = alloc_string(left.char_ptr(), len1);
    alloc_string(args[2].char_ptr(), len2);
    if (len1 >= ROOM_FROM) {
      room.end = string_region.free;
      room.limit = room.end + take_string_room(len1 + len2);
      room.epoch = block_epoch;
    }
  }
  args[0] = Descriptor::of_string(len1 + len2, start);
  return RC_VALUE;
}

// ---- Tab matching (unary "="): moves &pos over a string found at the scanning
// position, and moves it back when resumed.

RoutineCode op_tab_match(Descriptor* args) {
  ConvBuffer buf;
  int16_t cv = conv_string(&args[1], buf);
  if (cv == CV_FAIL) return fail_with_error(103, &args[1]);
  const Descriptor subject = keyword_value(keyword_subject);
  const word_t p = keyword_int(keyword_pos);
  const uint32_t n = args[1].length();
  if (subject.length() - (p - 1) < n || std::memcmp(subject.char_ptr() + (p - 1), args[1].char_ptr(), n) != 0)
    return RC_FAIL;
  if (cv == CV_NEW && !keep_converted_string(&args[1])) return RC_FAIL;
  set_keyword_int(keyword_pos, p + static_cast<word_t>(n));
  args[0] = args[1];
  RoutineCode rc = suspend_result(args, cv == CV_SAME, LOOP_TAB_MATCH, p);
  if (rc != RC_RESUME) return rc;
  return restore_scan_position(p);
}

RoutineCode resume_tab_match(Descriptor*, word_t p) { return restore_scan_position(p); }

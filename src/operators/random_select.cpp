// Random selection (?x) and the generator behind it and &random.
#include <bit>
#include <cstring>

#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/structure_access.h"
#include "operators/variables.h"
#include "startup/static_values.h"
#include "values/regions.h"

namespace {
// Advances &random and gives a real in [0, 1).
double random_draw() {
  // The arithmetic is unsigned, so overflow wraps modulo 2^32, and the mask keeps 31 bits so that
  // the stored value is never negative. From &random = 0 the next value is 453816694.
  uint32_t r = static_cast<uint32_t>(keyword_int(keyword_random));
  r = (r * 1103515245u + 453816694u) & 0x7FFFFFFFu;
  set_keyword_int(keyword_random, static_cast<word_t>(r));
  return static_cast<double>(r) * std::bit_cast<double>(0x3DFFFFFFFE7E0603ull);
}

// The product is cut towards zero, giving 0 to n-1, then shifted to 1 to n: with n = 6 and a draw
// of 0.5 the result is 4. The draw must stay below 1, or n+1 could come out. Callers rule out n =
// 0 first, since that would still give 1.
word_t random_index(word_t n) { return static_cast<word_t>(n * random_draw()) + 1; }

// The i-th element (1-based) met walking the buckets of a table or set.
addr_t nth_hashed_element(const Descriptor* buckets, word_t i) {
  // Table elements are walked through SetElemBlock as well, so link must lie at the same offset in
  // both element layouts.
  for (int b = 0; b < BUCKETS; ++b)
    for (Descriptor e = buckets[b]; !e.is_null(); e = e.block<SetElemBlock>()->link)
      if (--i == 0) return e.value;
  // Reached only when i exceeds the number of chained elements. Callers pass 1 to count and use
  // the result untested, so count must agree with the chains.
  return 0;
}
}  // namespace

int16_t op_random(Descriptor* args) {
  if (!take_operand(args, 2)) return RC_FAIL;
  Descriptor& x = args[1];
  // Strings are taken before any numeric conversion: ?"10" picks one of its two characters, not a
  // number up to 10.
  if (x.is_string()) {
    const word_t n = static_cast<word_t>(x.length());
    if (n == 0) return RC_FAIL;
    // Reserving comes before the draw, so a failed reservation leaves &random unchanged.
    if (!reserve_block_or_report(sizeof(SubstrVarBlock))) return RC_FAIL;
    substring_of(args[2], args[1], random_index(n), 1, &args[0]);
    return RC_VALUE;
  }
  switch (x.type()) {
    case TypeCset: {
      ConvBuffer buf;
      conv_string(&args[1], buf);
      const word_t n = static_cast<word_t>(args[1].length());
      if (n == 0) return RC_FAIL;
      if (!reserve_string_or_report(1)) return RC_FAIL;
      // The reservation cannot move the buffer: it is not in a region.
      uint8_t c = args[1].char_ptr()[random_index(n) - 1];
      args[0] = Descriptor::of_string(1, alloc_string(&c, 1));
      return RC_VALUE;
    }
    case TypeList: {
      const word_t n = x.block<ListBlock>()->count;
      if (n == 0) return RC_FAIL;
      addr_t e;
      word_t slot;
      // The message makes the walk check each neighbouring Block's type, so a chain shorter than
      // count ends in system_error.
      locate_list_element(x, random_index(n), &e, &slot, "list reference out of bounds in random");
      args[0] = list_slot_variable(e, slot);
      return RC_VALUE;
    }
    case TypeTable: {
      const word_t n = x.block<TableBlock>()->count;
      if (n == 0) return RC_FAIL;
      addr_t e = nth_hashed_element(x.block<TableBlock>()->bucket, random_index(n));
      // The result is a variable on the element's value, so an assignment to ?t changes the table;
      // the set case below gives the member itself.
      args[0] = inner_variable(e, &at<TableElemBlock>(e)->value);
      return RC_VALUE;
    }
    case TypeSet: {
      const word_t n = x.block<SetBlock>()->count;
      if (n == 0) return RC_FAIL;
      args[0] = at<SetElemBlock>(nth_hashed_element(x.block<SetBlock>()->bucket, random_index(n)))->member;
      return RC_VALUE;
    }
    case TypeRecord: {
      const word_t n = x.block<RecordBlock>()->constructor.block<ProcBlock>()->param_count;
      if (n == 0) return RC_FAIL;
      word_t k = random_index(n) - 1;
      args[0] = inner_variable(x.value, &x.block<RecordBlock>()->field[k]);
      return RC_VALUE;
    }
    default:
      break;
  }
  word_t m;
  if (conv_integer(&args[1], &m) == CV_FAIL) return fail_with_error(113, &args[1]);
  if (m < 0) return fail_with_error(205, &args[1]);
  // Zero asks for a real in [0, 1); a positive m gives an integer from 1 to m.
  if (m == 0) {
    if (new_real(random_draw(), &args[0]) == ST_ERROR) return fail_recorded_error();
    return RC_VALUE;
  }
  args[0] = Descriptor::of_integer(random_index(m));
  return RC_VALUE;
}

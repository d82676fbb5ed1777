// Size (*x), subscript (x[i]) and section (x[i:j]).
#include <algorithm>

#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/structure_access.h"
#include "operators/variables.h"
#include "values/cset_members.h"
#include "values/hash_chains.h"
#include "values/regions.h"

namespace {
// The field count is read from the record's constructor, not from the record itself.
word_t record_fields(const Descriptor& r) {
  return r.block<RecordBlock>()->constructor.block<ProcBlock>()->param_count;
}

word_t cset_size(CsetBlock* c) {
  // A negative size means the members have not been counted yet. The count is stored back in the
  // Block, so later calls just read it.
  if (c->size < 0) {
    static_assert(sizeof c->bits == 32);
    c->size = cset_member_count(c->bits);  // counted once
  }
  return c->size;
}

// A one-character string copied into the string region.
bool new_char_string(Descriptor* out, uint8_t c) {
  // The character arrives by value, read by the caller before this reservation, so a collection
  // here cannot disturb it.
  if (!reserve_string_or_report(1)) return false;
  *out = Descriptor::of_string(1, alloc_string(&c, 1));
  return true;
}
}  // namespace

int16_t op_size(Descriptor* args) {
  const Descriptor& x = args[1];
  word_t n;
  if (x.is_string()) {
    n = static_cast<word_t>(x.length());
  } else {
    switch (x.type()) {
      case TypeList: n = x.block<ListBlock>()->count; break;
      case TypeTable: n = x.block<TableBlock>()->count; break;
      case TypeSet: n = x.block<SetBlock>()->count; break;
      case TypeCset: n = cset_size(x.block<CsetBlock>()); break;
      case TypeRecord: n = record_fields(x); break;
      case TypeCoexpr: n = x.block<CoexprBlock>()->results; break;
      // Other values are measured by their string form: *1234 is 4. The conversion replaces slot
      // 1, so the length is read from there.
      default: {
        ConvBuffer buf;
        if (conv_string(&args[1], buf) == CV_FAIL) return fail_with_error(112, &args[1]);
        n = static_cast<word_t>(args[1].length());
      }
    }
  }
  args[0] = Descriptor::of_integer(n);
  return RC_VALUE;
}

namespace {
// s[i] of a string, or of a value converted to one; error 114 when the
// value converts to none.
int16_t string_subscript(Descriptor* args) {
  // The buffer must outlive the copy in the CV_NEW branch, which reads the converted characters
  // through slot 1.
  ConvBuffer buf;
  int16_t cv = conv_string(&args[1], buf);
  if (cv == CV_FAIL) return fail_with_error(114, &args[1]);
  word_t i;
  if (!integer_arg(&args[2], &i)) return RC_FAIL;
  const word_t len = static_cast<word_t>(args[1].length());
  word_t p = conv_position(i, len);
  // Position len+1 lies after the last character. A section may use it as a bound, but a subscript
  // has nothing to select there and fails: with len = 3, p = 4 is refused.
  if (p == CV_FAIL || p == len + 1) return RC_FAIL;
  // A converted value has no string variable behind it, so the result is a plain one-character
  // string. Otherwise substring_of also gets slot 3, the operand as it was before dereferencing.
  if (cv == CV_NEW) {
    if (!new_char_string(&args[0], args[1].char_ptr()[p - 1])) return RC_FAIL;
  } else {
    if (!reserve_block_or_report(sizeof(SubstrVarBlock))) return RC_FAIL;
    substring_of(args[3], args[1], p, 1, &args[0]);
  }
  return RC_VALUE;
}
}  // namespace

int16_t op_subscript(Descriptor* args) {
  if (!take_operand(args, 3)) return RC_FAIL;
  word_t i;
  // TypeNull stands in for a string here only to reach the default case, which handles strings and
  // values convertible to them.
  switch (args[1].is_string() ? TypeNull : args[1].type()) {
    case TypeList: {
      if (!integer_arg(&args[2], &i)) return RC_FAIL;
      const word_t n = args[1].block<ListBlock>()->count;
      word_t p = conv_position(i, n);
      if (p == CV_FAIL || p == n + 1) return RC_FAIL;
      addr_t e;
      word_t slot;
      // No message is passed, so the chain is not checked during the walk; p is already known to
      // lie within 1 to n.
      locate_list_element(args[1], p, &e, &slot, nullptr);
      args[0] = list_slot_variable(e, slot);
      return RC_VALUE;
    }
    case TypeTable: {
      // Room is reserved even though a key that is found will not use it. The reservation may
      // collect and move Blocks, so it has to come before hash_find yields an address into the
      // table.
      if (!reserve_block_or_report(sizeof(TableElemVarBlock))) return RC_FAIL;
      word_t h = hash_number(args[2]);
      if (Descriptor* found = hash_find(args[1].value, args[2], h)) {
        addr_t e = found->value;
        args[0] = inner_variable(e, &at<TableElemBlock>(e)->value);
      } else {
        // The key goes in only when a value is assigned through it.
        args[0] = Descriptor{TableElemVarTag, alloc_table_elem_var(args[1], args[2], h)};
      }
      return RC_VALUE;
    }
    case TypeRecord: {
      if (!integer_arg(&args[2], &i)) return RC_FAIL;
      const word_t n = record_fields(args[1]);
      word_t p = conv_position(i, n);
      if (p == CV_FAIL || p == n + 1) return RC_FAIL;
      args[0] = inner_variable(args[1].value, &args[1].block<RecordBlock>()->field[p - 1]);
      return RC_VALUE;
    }
    default:
      return string_subscript(args);
  }
}

// Slot 3 holds the second bound, so the undereferenced operand is kept in slot 4, not in slot 3 as
// for a subscript. The room reserved first is for substring_of; the list and converted-string
// paths make their own reservations.
int16_t op_section(Descriptor* args) {
  if (!reserve_block_or_report(sizeof(SubstrVarBlock))) return RC_FAIL;
  word_t i, j;
  if (!integer_arg(&args[2], &i) || !integer_arg(&args[3], &j)) return RC_FAIL;
  if (!take_operand(args, 4)) return RC_FAIL;
  if (args[1].has_type(TypeList)) {
    const word_t n = args[1].block<ListBlock>()->count;
    word_t p = conv_position(i, n), q = conv_position(j, n);
    if (p == CV_FAIL || q == CV_FAIL) return RC_FAIL;
    // Bounds may come in either order, but copy_list_section needs the lower one first: 4 and 2
    // become 2 and 4, which copies elements 2 and 3.
    if (q < p) std::swap(p, q);
    if (copy_list_section(args[1], &args[0], p, q) == ST_ERROR) return fail_recorded_error();
    return RC_VALUE;
  }
  ConvBuffer buf;
  int16_t cv = conv_string(&args[1], buf);
  if (cv == CV_FAIL) return fail_with_error(110, &args[1]);
  const word_t len = static_cast<word_t>(args[1].length());
  word_t p = conv_position(i, len), q = conv_position(j, len);
  if (p == CV_FAIL || q == CV_FAIL) return RC_FAIL;
  // The section starts at the lower position and runs up to, not including, the higher one: p = 5
  // and q = 2 give s = 2 and n = 3, characters 2 to 4. Equal positions give an empty string.
  const word_t s = std::min(p, q), n = std::max(p, q) - s;
  if (cv == CV_NEW) {
    if (!reserve_string_or_report(static_cast<uint32_t>(n))) return RC_FAIL;
    args[0] = Descriptor::of_string(static_cast<uint32_t>(n), alloc_string(args[1].char_ptr() + s - 1, n));
  } else {
    substring_of(args[4], args[1], s, n, &args[0]);
  }
  return RC_VALUE;
}

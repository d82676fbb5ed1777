// The operators that look into a structure: size, subscript, section, list
// concatenation and random selection, and the list steps they share.
#include <algorithm>
#include <bit>
#include <cstring>

#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/operators.h"
#include "operators/variables.h"
#include "startup/static_values.h"
#include "values/cset_members.h"
#include "values/hash_chains.h"
#include "values/regions.h"
#include "values/status.h"

// ---- Size (*x), subscript (x[i]) and section (x[i:j]).

namespace {
// The count comes from the record's constructor: its param_count doubles as the number of fields.
word_t record_fields(const Descriptor& r) {
  return r.block<RecordBlock>()->constructor.block<ProcBlock>()->param_count;
}

// A negative size marks a cset not counted yet. The count is stored in the Block, so later calls
// return it at once.
word_t cset_size(CsetBlock* c) {
  if (c->size < 0) {
    static_assert(sizeof c->bits == 32);
    c->size = cset_member_count(c->bits);  // counted once
  }
  return c->size;
}

// A one-character string copied into the string region.
bool new_char_string(Descriptor* out, uint8_t c) {
  // The reservation comes first because it may collect. c is held by value, so a collection cannot
  // disturb it.
  if (!reserve_string_or_report(1)) return false;
  *out = Descriptor::of_string(1, alloc_string(&c, 1));
  return true;
}
}  // namespace

RoutineCode op_size(Descriptor* args) {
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
      default: {
        ConvBuffer buf;
        // Other values are sized by their string form: the integer 120 gives 3. conv_string
        // rewrites args[1], and only the length outlives buf.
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
RoutineCode string_subscript(Descriptor* args) {
  ConvBuffer buf;
  // cv tells later steps where the text lives: CV_NEW means conv_string produced it, possibly in
  // buf, which ends with this call.
  int16_t cv = conv_string(&args[1], buf);
  if (cv == CV_FAIL) return fail_with_error(114, &args[1]);
  word_t i;
  if (!integer_arg(&args[2], &i)) return RC_FAIL;
  const word_t len = static_cast<word_t>(args[1].length());
  word_t p = conv_position(i, len);
  // Position len + 1 lies after the last character and has nothing to its right, so a subscript
  // fails there, though a section may end there. With len 5, p = 6 fails.
  if (p == CV_FAIL || p == len + 1) return RC_FAIL;
  if (cv == CV_NEW) {
    // Converted text has no variable behind it to assign through, so the result is a plain
    // one-character string copied out of buf.
    if (!new_char_string(&args[0], args[1].char_ptr()[p - 1])) return RC_FAIL;
  } else {
    if (!reserve_block_or_report(sizeof(SubstrVarBlock))) return RC_FAIL;
    // args[3] still holds the operand as pushed. If that is a variable, the result is a substring
    // variable that can be assigned through; otherwise it is a plain string.
    substring_of(args[3], args[1], p, 1, &args[0]);
  }
  return RC_VALUE;
}
}  // namespace

RoutineCode op_subscript(Descriptor* args) {
  // Slot 3 keeps the undereferenced operand for string_subscript; the other cases need just the
  // value in slot 1.
  if (!take_operand(args, 3)) return RC_FAIL;
  word_t i;
  // Strings are mapped to TypeNull to reach the default case. A real null lands there too, and
  // string_subscript decides by conversion.
  switch (args[1].is_string() ? TypeNull : args[1].type()) {
    case TypeList: {
      if (!integer_arg(&args[2], &i)) return RC_FAIL;
      const word_t n = args[1].block<ListBlock>()->count;
      word_t p = conv_position(i, n);
      if (p == CV_FAIL || p == n + 1) return RC_FAIL;
      addr_t e;
      word_t slot;
      locate_list_element(args[1], p, &e, &slot, nullptr);
      args[0] = list_slot_variable(e, slot);
      return RC_VALUE;
    }
    case TypeTable: {
      // Reserved before the search, even though a key already present needs no new Block: a
      // reservation may move Blocks, and found points into one.
      if (!reserve_block_or_report(sizeof(TableElemVarBlock))) return RC_FAIL;
      word_t h;
      // h is kept in the new variable's Block, so a later dereference or assignment can search the
      // table without hashing the key again.
      if (Descriptor* found = hash_find_key(args[1].value, args[2], &h)) {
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
    default: return string_subscript(args);
  }
}

RoutineCode op_section(Descriptor* args) {
  // Reserved while the operand is still unread. Just the substring_of path below uses this room.
  if (!reserve_block_or_report(sizeof(SubstrVarBlock))) return RC_FAIL;
  word_t i, j;
  if (!integer_arg(&args[2], &i) || !integer_arg(&args[3], &j)) return RC_FAIL;
  // Slot 3 holds j here, so the operand as pushed goes to slot 4.
  if (!take_operand(args, 4)) return RC_FAIL;
  if (args[1].has_type(TypeList)) {
    const word_t n = args[1].block<ListBlock>()->count;
    word_t p = conv_position(i, n), q = conv_position(j, n);
    if (p == CV_FAIL || q == CV_FAIL) return RC_FAIL;
    // The two positions may come in either order: x[4:2] selects the same elements as x[2:4].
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
  // Positions 4 and 2 give s = 2 and n = 2, the second and third characters. Equal positions give
  // n = 0, an empty string.
  const word_t s = std::min(p, q), n = std::max(p, q) - s;
  if (cv == CV_NEW) {
    if (!reserve_string_or_report(static_cast<uint32_t>(n))) return RC_FAIL;
    args[0] = Descriptor::of_string(static_cast<uint32_t>(n), alloc_string(args[1].char_ptr() + s - 1, n));
  } else {
    substring_of(args[4], args[1], s, n, &args[0]);
  }
  return RC_VALUE;
}

namespace {
ListElemBlock* elem_block(const Descriptor& b) { return b.block<ListElemBlock>(); }
}  // namespace

// Remembers the element Block found last and the position of its first element. It is used only
// while both the list address and block_epoch still match.
ListCursor list_cursor;
addr_t list_cursor_list = 0;

// Needs 1 <= p <= count. Starts from the cursor, the last Block or the first Block, and ends with
// b holding element p and base the position of b's first element. A non-null botch makes each step
// check the chain and stop with that message if it is broken.
void locate_list_element(const Descriptor& l, word_t p, addr_t* elem, word_t* slot, const char* botch) {
  const ListBlock* list = l.block<ListBlock>();
  Descriptor b;
  word_t base;
  ListCursor& cursor = list_cursor;
  const bool from_cursor = list_cursor_list == l.value && cursor.epoch == block_epoch;
  const word_t to_cursor = from_cursor ? (p < cursor.base ? cursor.base - p : p - cursor.base) : 0;
  // The cursor is used only when it is nearer to p than either end, measured in elements. With
  // count 100, base 41 and p 45 the distance is 4, against 44 and 55, so the walk starts at the
  // cursor.
  if (from_cursor && to_cursor < p - 1 && to_cursor < list->count - p) {
    b = cursor.block;
    base = cursor.base;
    // Going back, base drops by the size of the Block just entered; going forward below, it grows
    // by the size of the Block being left. Hence the different order of the steps.
    while (p < base) {
      const Descriptor prev = elem_block(b)->prev;
      if (botch && !prev.has_type(TypeListElem)) system_error(botch);
      b = prev;
      base -= elem_block(b)->used;
    }
    while (p >= base + elem_block(b)->used) {
      const Descriptor next = elem_block(b)->next;
      if (botch && !next.has_type(TypeListElem)) system_error(botch);
      base += elem_block(b)->used;
      b = next;
    }
  } else if (p > list->count / 2) {
    // A list grown by put or push has its large Blocks at the end it grew
    // at: the walk starts from the end nearer to p.
    b = list->last;
    word_t top = list->count;  // position of b's last element
    // With count 10 and 4 elements in the last Block, that Block covers 7 to 10: p = 6 steps back
    // and top becomes 6, while p = 7 stays and base becomes 7.
    while (p <= top - elem_block(b)->used) {
      const Descriptor prev = elem_block(b)->prev;
      if (botch && !prev.has_type(TypeListElem)) system_error(botch);
      top -= elem_block(b)->used;
      b = prev;
    }
    base = top - elem_block(b)->used + 1;
  } else {
    b = list->first;
    base = 1;
    while (p >= base + elem_block(b)->used) {
      const Descriptor next = elem_block(b)->next;
      if (botch && !next.has_type(TypeListElem)) system_error(botch);
      base += elem_block(b)->used;
      b = next;
    }
  }
  // Saved whichever end the walk began at, so a following lookup nearby can start here.
  list_cursor_list = l.value;
  cursor = {block_epoch, b, base};
  ListElemBlock* e = elem_block(b);
  *elem = b.value;
  *slot = list_slot_index(e, p - base);
}

// Copies into a single element Block, however many Blocks l is spread over. out may be the very
// slot l refers to, as in op_list_concat, because it is written after the last read of l.
Status copy_list_section(const Descriptor& l, Descriptor* out, word_t i, word_t j) {
  const word_t n = j - i;
  // At least 8 slots, so even an empty section gets an element Block and first and last are set.
  const word_t slots = std::max<word_t>(n, 8);
  // One reservation covers both Blocks. A collection between the two allocations would leave nl
  // stale, as it is a bare address in a local.
  if (reserve_block(sizeof(ListBlock) + list_elem_block_bytes(slots)) == ST_ERROR) return ST_ERROR;
  // l may have moved in the reservation; it is read only from here on.
  addr_t nl = alloc_list(n);
  Descriptor ne = Descriptor::of_block(TypeListElem, alloc_list_elem(slots, 0, n));
  at<ListBlock>(nl)->first = at<ListBlock>(nl)->last = ne;
  Descriptor b = l.block<ListBlock>()->first;
  // Reduces i to a position within b: with 4 elements in the first Block, i = 6 becomes 2 in the
  // second. The test of n matters because an empty section may have i = count + 1, which would run
  // past the last Block.
  while (n > 0 && i > b.block<ListElemBlock>()->used) {
    i -= b.block<ListElemBlock>()->used;
    b = b.block<ListElemBlock>()->next;
  }
  for (word_t k = 0; k < n; ++k) {
    ListElemBlock* e = b.block<ListElemBlock>();
    ne.block<ListElemBlock>()->slot[k] = e->slot[list_slot_index(e, i - 1)];
    // Past the last element of this Block, copying goes on at the first element of the next.
    if (++i > e->used) {
      i = 1;
      b = e->next;
    }
  }
  *out = Descriptor::of_block(TypeList, nl);
  return ST_OK;
}

// ---- List concatenation (L1 ||| L2): a new list made of copies of both.

RoutineCode op_list_concat(Descriptor* args) {
  for (int s = 1; s <= 2; ++s)
    if (!args[s].has_type(TypeList)) return fail_with_error(108, &args[s]);
  // Each copy replaces its operand slot, where the collector keeps it current.
  for (int s = 1; s <= 2; ++s) {
    // The end position is exclusive, so count + 1 takes in the whole list.
    word_t c = args[s].block<ListBlock>()->count;
    if (copy_list_section(args[s], &args[s], 1, c + 1) == ST_ERROR) return fail_recorded_error();
  }
  // Fetched only after both copies, since the second reservation may move the first copy. The
  // links can be changed freely: both lists are new, even for L ||| L.
  ListBlock* first = args[1].block<ListBlock>();
  ListBlock* second = args[2].block<ListBlock>();
  first->last.block<ListElemBlock>()->next = second->first;
  second->first.block<ListElemBlock>()->prev = first->last;
  first->count += second->count;
  // Must follow the linking above, which still needs the old last Block of the first list.
  first->last = second->last;
  args[0] = args[1];
  return RC_VALUE;
}

// ---- Random selection (?x) and the generator behind it and &random.

namespace {
// Advances &random and gives a real in [0, 1).
double random_draw() {
  // The sequence depends on &random alone, so assigning it the same value again repeats the same
  // draws.
  uint32_t r = static_cast<uint32_t>(keyword_int(keyword_random));
  // Unsigned arithmetic wraps without overflow, and the mask clears the top bit, so the stored
  // value is never negative.
  r = (r * 1103515245u + 453816694u) & 0x7FFFFFFFu;
  set_keyword_int(keyword_random, static_cast<word_t>(r));
  return static_cast<double>(r) * std::bit_cast<double>(0x3DFFFFFFFE7E0603ull);
}

// For n >= 1 the product is below n and is truncated, giving 1 to n: n = 6 and a draw of 0.5 give
// 4.
word_t random_index(word_t n) { return static_cast<word_t>(n * random_draw()) + 1; }

// The i-th element (1-based) met walking the buckets of a table or set.
addr_t nth_hashed_element(const Descriptor* buckets, word_t i) {
  // Table elements are also read as SetElemBlock, so link must lie at the same place in both Block
  // types.
  for (int b = 0; b < BUCKETS; ++b)
    for (Descriptor e = buckets[b]; !e.is_null(); e = e.block<SetElemBlock>()->link)
      if (--i == 0) return e.value;
  // Reached only when i exceeds the number of elements; callers draw i from 1 to the count.
  return 0;
}
}  // namespace

// Empty operands fail before a number is drawn, leaving &random unchanged.
RoutineCode op_random(Descriptor* args) {
  if (!take_operand(args, 2)) return RC_FAIL;
  Descriptor& x = args[1];
  if (x.is_string()) {
    const word_t n = static_cast<word_t>(x.length());
    if (n == 0) return RC_FAIL;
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
      // Unlike op_subscript, this passes a message, so the walk checks the chain.
      locate_list_element(x, random_index(n), &e, &slot, "list reference out of bounds in random");
      args[0] = list_slot_variable(e, slot);
      return RC_VALUE;
    }
    case TypeTable: {
      const word_t n = x.block<TableBlock>()->count;
      if (n == 0) return RC_FAIL;
      addr_t e = nth_hashed_element(x.block<TableBlock>()->bucket, random_index(n));
      args[0] = inner_variable(e, &at<TableElemBlock>(e)->value);
      return RC_VALUE;
    }
    case TypeSet: {
      const word_t n = x.block<SetBlock>()->count;
      if (n == 0) return RC_FAIL;
      // A member is given as a value, not a variable: storing through it would change the member
      // without moving it to the bucket its hash calls for.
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
    default: break;
  }
  word_t m;
  // Whatever converts to an integer m is accepted: a positive m gives 1 to m, zero gives a real in
  // [0, 1), and a negative m is an error.
  if (conv_integer(&args[1], &m) == CV_FAIL) return fail_with_error(113, &args[1]);
  if (m < 0) return fail_with_error(205, &args[1]);
  if (m == 0) {
    if (new_real(random_draw(), &args[0]) == ST_ERROR) return fail_recorded_error();
    return RC_VALUE;
  }
  args[0] = Descriptor::of_integer(random_index(m));
  return RC_VALUE;
}

// The built-ins on any value and on the program's state (type, copy, seq,
// runerr, errorclear, image, display), and those that reach the operating
// system (remove, rename, getenv, system, exit).
#include <cstring>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "diag/value_image.h"
#include "interp/loop_generators.h"
#include "interp/registers.h"
#include "operators/operators.h"
#include "platform/host.h"
#include "platform/streams.h"
#include "startup/static_values.h"
#include "values/regions.h"

// ---- type, copy, seq, runerr, errorclear and image.

namespace {
// The type names as strings in static data, made on first use.
const Descriptor& type_name(uint32_t type) {
  // Slots start out zero, and a nonzero value marks a name already made. Codes above MAX_TYPE_CODE
  // all give "string", which is how bi_type asks for that name.
  static Descriptor names[MAX_TYPE_CODE + 1];
  static Descriptor string_name;
  if (type > MAX_TYPE_CODE) {
    if (!string_name.value) string_name = static_string("string");
    return string_name;
  }
  if (!names[type].value && type_names[type]) names[type] = static_string(type_names[type]);
  return names[type];
}

// Copies a table or set: the header, then each chain element by element.
template <class Header, class Elem>
RoutineCode copy_hashed(Descriptor* args, uint32_t type, uint32_t elem_type) {
  const word_t count = args[1].block<Header>()->count;
  // Room for the header and every element is reserved at once, because the loop below holds raw
  // links into the new Blocks while it allocates. A table of 3 needs one header and three
  // elements. The source is fetched through args[1] again afterwards, not through a pointer taken
  // earlier.
  if (!reserve_block_or_report(sizeof(Header) + count * sizeof(Elem))) return RC_FAIL;
  addr_t h = alloc_block(type, sizeof(Header));
  std::memcpy(at<Header>(h), args[1].block<Header>(), sizeof(Header));
  for (int b = 0; b < BUCKETS; ++b) {
    // The copied header still points at the old elements. Each step copies the old element that
    // link designates, redirects link to the copy, then moves to the copy's own link, which still
    // designates the old successor. Chain order is thus kept, and keys and values are copied as
    // descriptors, not in depth.
    Descriptor* link = &at<Header>(h)->bucket[b];
    while (!link->is_null()) {
      addr_t e = alloc_block(elem_type, sizeof(Elem));
      std::memcpy(at<Elem>(e), link->template block<Elem>(), sizeof(Elem));
      link->value = e;
      link = &at<Elem>(e)->link;
    }
  }
  args[0] = Descriptor::of_block(type, h);
  return RC_VALUE;
}
}  // namespace

RoutineCode bi_type(Descriptor* args) {
  const Descriptor& x = args[1];
  if (x.is_string()) {
    args[0] = type_name(MAX_TYPE_CODE + 1);
  } else if (x.has_type(TypeRecord)) {
    // A record's type is the name of the procedure that constructs it, so it differs from one
    // record type to the next.
    args[0] = x.block<RecordBlock>()->constructor.block<ProcBlock>()->name;
  } else {
    if (x.type() > MAX_TYPE_CODE || !type_names[x.type()]) system_error("type: unknown type.");
    args[0] = type_name(x.type());
  }
  return RC_VALUE;
}

// The copy is one level deep: a list, table, set or record gets new Blocks whose elements are the
// same values as before. The other types are handed back as they are, so a copied file or
// co-expression is the same one.
RoutineCode bi_copy(Descriptor* args) {
  if (args[1].is_string()) {
    args[0] = args[1];
    return RC_VALUE;
  }
  switch (args[1].type()) {
    case TypeNull:
    case TypeInteger:
    case TypeReal:
    case TypeCset:
    case TypeFile:
    case TypeProc:
    case TypeCoexpr:
    case TypeExternal: args[0] = args[1]; return RC_VALUE;
    case TypeList:
      // A section runs between positions, so 1 to count + 1 covers the whole list: a list of 3 is
      // copied from 1 to 4.
      if (copy_list_section(args[1], &args[0], 1, args[1].block<ListBlock>()->count + 1) == ST_ERROR)
        return fail_recorded_error();
      return RC_VALUE;
    case TypeTable: return copy_hashed<TableBlock, TableElemBlock>(args, TypeTable, TypeTableElem);
    case TypeSet: return copy_hashed<SetBlock, SetElemBlock>(args, TypeSet, TypeSetElem);
    case TypeRecord: {
      // Records vary in length with their fields, so the size comes from the Block. It is read
      // before the reservation, and the Block is looked up again for the copy.
      const uint32_t size = static_cast<uint32_t>(args[1].block<RecordBlock>()->size);
      if (!reserve_block_or_report(size)) return RC_FAIL;
      addr_t r = alloc_block(TypeRecord, size);
      std::memcpy(at(r), args[1].block<RecordBlock>(), size);
      args[0] = Descriptor::of_block(TypeRecord, r);
      return RC_VALUE;
    }
    default: system_error("copy: illegal datatype.");
  }
}

namespace {
// Suspends k, k + j, ... while they are integers. With j kept in its slot
// (an integer, or null for 1), the loop resumes from the last one in slot 0.
RoutineCode seq_from(Descriptor* args, int64_t k, word_t j) {
  // resume_seq reads j back from slot 2 without converting it. If j was given as, say, the string
  // "2", the slot does not hold the integer, and the flag tells suspend_result so.
  const bool kept = args[2].is_integer() || args[2].is_null();
  // k is 64 bits wide, so a step past the 32-bit range is seen and ends the sequence: 2147483647 +
  // 1 fails instead of wrapping to a negative number.
  for (;; k += j) {
    if (k > INT32_MAX || k < INT32_MIN) return RC_FAIL;
    args[0] = Descriptor::of_integer(static_cast<word_t>(k));
    RoutineCode rc = suspend_result(args, kept, LOOP_SEQ, 0);
    if (rc != RC_RESUME) return rc;
  }
}
}  // namespace

RoutineCode bi_seq(Descriptor* args) {
  word_t i, j;
  if (!integer_arg_or(&args[1], &i, 1) || !integer_arg_or(&args[2], &j, 1)) return RC_FAIL;
  // A step of 0 would generate the same integer without end.
  if (j == 0) return fail_with_error(211, &args[2]);
  return seq_from(args, i, j);
}

// Slot 0 still holds the last result, so no other state is needed: for seq(5, 3) suspended at 8,
// the next value is 8 + 3 = 11.
RoutineCode resume_seq(Descriptor* args, word_t) {
  const word_t j = args[2].is_null() ? 1 : args[2].integer();
  return seq_from(args, int64_t(args[0].integer()) + j, j);
}

RoutineCode bi_runerr(int16_t nargs, Descriptor* args) {
  if (nargs == 0) return fail_with_error(-101, nullptr);
  word_t i;
  if (!integer_arg(&args[1], &i)) return RC_FAIL;
  if (i <= 0) return fail_with_error(205, &args[1]);
  const int16_t n = static_cast<int16_t>(i);
  // The negated number records an error without a value, so &errorvalue fails after runerr(n),
  // while runerr(n, x) reports x with it.
  return nargs == 1 ? fail_with_error(-n, nullptr) : fail_with_error(n, &args[2]);
}

RoutineCode bi_errorclear(Descriptor*) {
  // With the number at 0, &errornumber, &errortext and &errorvalue all fail until another error is
  // recorded.
  error_number = 0;
  error_text = empty_desc;
  error_value = Descriptor::null();
  return RC_VALUE;
}

RoutineCode bi_image(Descriptor* args) {
  if (string_image(&args[1], &args[0]) == ST_ERROR) return fail_recorded_error();
  return RC_VALUE;
}

// ---- display(i, f): the identifier dump of the innermost i procedure
// activations on f.

RoutineCode bi_display(Descriptor* args) {
  word_t levels;
  // An omitted level count means every active call, and an omitted file means the error output.
  // Slot 2 then holds the file in either case.
  if (!integer_arg_or(&args[1], &levels, call_depth) || !ok_or_report(default_file(&args[2], errout_desc)))
    return RC_FAIL;
  const FileBlock* fb = args[2].block<FileBlock>();
  if (!(fb->status & FS_WRITE)) return fail_with_error(213, &args[2]);
  if (levels < 0) {
    // Puts the converted integer in the slot, so the error reports the number even when the
    // argument was given in another form.
    args[1] = Descriptor::of_integer(levels);
    return fail_with_error(205, &args[1]);
  }
  // Asking for more levels than exist is not an error: 10 at depth 3 dumps 3.
  dump_identifiers(levels < call_depth ? levels : call_depth, stream_get(fb->stream));
  args[0] = Descriptor::null();
  return RC_VALUE;
}

// ---- Built-ins that reach the operating system: remove, rename, getenv,
// system and exit.

RoutineCode bi_remove(Descriptor* args) {
  // The converted text may lie in these buffers, so they must live until the call that uses
  // text_of has returned.
  ConvBuffer sbuf, tbuf;
  if (!text_arg(&args[1], sbuf, tbuf)) return RC_FAIL;
  if (!remove_file(text_of(args[1]))) return RC_FAIL;
  args[0] = Descriptor::null();
  return RC_VALUE;
}

RoutineCode bi_rename(Descriptor* args) {
  // Both names are in use at the same time, so each needs its own pair of buffers.
  ConvBuffer sbuf1, tbuf1, sbuf2, tbuf2;
  if (!text_arg(&args[1], sbuf1, tbuf1) || !text_arg(&args[2], sbuf2, tbuf2)) return RC_FAIL;
  if (!rename_file(text_of(args[1]), text_of(args[2]))) return RC_FAIL;
  args[0] = Descriptor::null();
  return RC_VALUE;
}

RoutineCode bi_getenv(Descriptor* args) {
  ConvBuffer sbuf, tbuf;
  if (!text_arg(&args[1], sbuf, tbuf)) return RC_FAIL;
  const char* value = env_lookup(text_of(args[1]));
  // An unset variable fails, while one set to nothing gives the empty string.
  if (!value) return RC_FAIL;
  return string_result(args, value, static_cast<uint32_t>(std::strlen(value)));
}

RoutineCode bi_system(Descriptor* args) {
  ConvBuffer sbuf, tbuf;
  if (!text_arg(&args[1], sbuf, tbuf)) return RC_FAIL;
  int completion = run_command(text_of(args[1]));
  // The exit code is taken from bits 8 to 15 of the completion value: 0x0300 gives 3. The low
  // eight bits are dropped.
  args[0] = Descriptor::of_integer((completion >> 8) & 255);
  return RC_VALUE;
}

RoutineCode bi_exit(Descriptor* args) {
  word_t status;
  if (!integer_arg_or(&args[1], &status, 0)) return RC_FAIL;
  // Only the low 16 bits are passed on, so -1 becomes 65535.
  exit_program(status & 0xffff);
}

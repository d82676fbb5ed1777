// Element generation (!x): the characters of a string, the lines of a file,
// the elements of a list, table, set or record. Positions are kept in
// argument slots, which the collector updates; Block fields are read again
// after every resumption. Except for converted strings, the loop
// resumes the generation, with the position (bucket, stream) as the state.
#include <cstdio>

#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/loop_generators.h"
#include "interp/registers.h"
#include "operators/operators.h"
#include "operators/variables.h"
#include "platform/streams.h"
#include "values/regions.h"

namespace {
constexpr int LINE_PIECE = 257;

// After a resumption: go on over the variable's current value.
RoutineCode reread_string(Descriptor* args) {
  args[1] = args[2];
  if (!deref_or_report(&args[1])) return RC_FAIL;
  if (!args[1].is_string()) return fail_with_error(103, &args[1]);
  return RC_RESUME;
}

RoutineCode string_elements(Descriptor* args, int16_t cv, word_t k) {
  for (;; ++k) {
    if (static_cast<uint32_t>(k) > args[1].length()) return RC_FAIL;
    if (cv == CV_NEW) {
      if (!reserve_string_or_report(1)) return RC_FAIL;
      uint8_t c = args[1].char_ptr()[k - 1];
      args[0] = Descriptor::of_string(1, alloc_string(&c, 1));
    } else {
      if (!reserve_block_or_report(sizeof(SubstrVarBlock))) return RC_FAIL;
      substring_of(args[2], args[1], k, 1, &args[0]);
    }
    RoutineCode rc = suspend_result(args, cv != CV_NEW, LOOP_STRING_ELEMENTS, k);
    if (rc != RC_RESUME) return rc;
    if (cv != CV_NEW && reread_string(args) != RC_RESUME) return RC_FAIL;
  }
}

// Reads up to LINE_PIECE characters of a line into buf: the count, or -1 at
// end of file before any character. *continued when the line goes on.
int read_piece(FILE* f, char* buf, bool* continued) {
  int n = 0, c = EOF;
  *continued = false;
  while (n < LINE_PIECE && (c = std::getc(f)) != EOF && c != '\n') buf[n++] = static_cast<char>(c);
  if (n == LINE_PIECE) {
    c = std::getc(f);
    if (c != '\n' && c != EOF) {
      std::ungetc(c, f);
      *continued = true;
    }
    return n;
  }
  if (c == EOF && n == 0) return -1;
  return n;
}

// The lines from stream index on: the stream is taken once (the index is the
// state); a close during the generation ends it (the closed file's status
// is cleared, and its stream slot may be reused).
RoutineCode file_elements(Descriptor* args, word_t index) {
  FILE* f = stream_get(index);
  auto still_open = [&] { return (args[1].block<FileBlock>()->status & FS_READ) && stream_get(index) == f; };
  char buf[LINE_PIECE];
  for (;;) {
    args[0] = Descriptor::of_string(0, 0);
    bool continued = true;
    while (continued) {
      if (!still_open()) return RC_FAIL;
      int n = read_piece(f, buf, &continued);
      if (n < 0) {
        if (args[0].length() == 0 && args[0].value == 0) return RC_FAIL;
        break;  // end of file inside a continued line
      }
      if (!reserve_string_or_report(static_cast<uint32_t>(n))) return RC_FAIL;
      // Pieces of one line are allocated one after another: one string.
      addr_t p = alloc_string(buf, static_cast<uint32_t>(n));
      if (args[0].length() == 0) args[0].value = p;
      args[0].tag += static_cast<uint32_t>(n);
    }
    RoutineCode rc = suspend_result(args, true, LOOP_FILE_ELEMENTS, index);
    if (rc != RC_RESUME) return rc;
  }
}

// From slot k of the element Block in slot 1 on.
RoutineCode list_elements(Descriptor* args, word_t k) {
  for (; args[1].has_type(TypeListElem); k = 0) {
    for (; k < args[1].block<ListElemBlock>()->used; ++k) {
      ListElemBlock* e = args[1].block<ListElemBlock>();
      args[0] = list_slot_variable(args[1].value, list_slot_index(e, k));
      RoutineCode rc = suspend_result(args, true, LOOP_LIST_ELEMENTS, k);
      if (rc != RC_RESUME) return rc;
    }
    args[1] = args[1].block<ListElemBlock>()->next;
  }
  return RC_FAIL;
}

// Tables give variables for the values, sets the members themselves. From
// the element in slot 2 (or null) of bucket b on.
RoutineCode hashed_elements(Descriptor* args, bool table, int b) {
  for (;;) {
    while (!args[2].is_null()) {
      addr_t e = args[2].value;
      args[0] = table ? inner_variable(e, &at<TableElemBlock>(e)->value) : at<SetElemBlock>(e)->member;
      RoutineCode rc = suspend_result(args, true, table ? LOOP_TABLE_ELEMENTS : LOOP_SET_ELEMENTS, b);
      if (rc != RC_RESUME) return rc;
      args[2] = args[2].block<SetElemBlock>()->link;
    }
    if (++b >= BUCKETS) return RC_FAIL;
    args[2] = table ? args[1].block<TableBlock>()->bucket[b] : args[1].block<SetBlock>()->bucket[b];
  }
}

RoutineCode record_elements(Descriptor* args, word_t k) {
  const word_t n = args[1].block<RecordBlock>()->constructor.block<ProcBlock>()->param_count;
  for (; k < n; ++k) {
    args[0] = inner_variable(args[1].value, &args[1].block<RecordBlock>()->field[k]);
    RoutineCode rc = suspend_result(args, true, LOOP_RECORD_ELEMENTS, k);
    if (rc != RC_RESUME) return rc;
  }
  return RC_FAIL;
}
}  // namespace

RoutineCode op_elements(Descriptor* args) {
  if (!take_operand(args, 2)) return RC_FAIL;
  if (!args[1].is_string()) {
    switch (args[1].type()) {
      case TypeFile:
        if (!(args[1].block<FileBlock>()->status & FS_READ)) return fail_with_error(212, &args[1]);
        return file_elements(args, args[1].block<FileBlock>()->stream);
      case TypeList: args[1] = args[1].block<ListBlock>()->first; return list_elements(args, 0);
      case TypeTable: args[2] = args[1].block<TableBlock>()->bucket[0]; return hashed_elements(args, true, 0);
      case TypeSet: args[2] = args[1].block<SetBlock>()->bucket[0]; return hashed_elements(args, false, 0);
      case TypeRecord: return record_elements(args, 0);
      case TypeCset:
      case TypeInteger:
      case TypeReal: break;
      default: return fail_with_error(116, &args[1]);
    }
  }
  ConvBuffer buf;
  int16_t cv = conv_string(&args[1], buf);
  if (cv == CV_FAIL) return fail_with_error(116, &args[1]);
  return string_elements(args, cv, 1);
}

RoutineCode resume_string_elements(Descriptor* args, word_t k) {
  if (reread_string(args) != RC_RESUME) return RC_FAIL;
  return string_elements(args, CV_SAME, k + 1);
}
// A file closed meanwhile ends the lines before its stream is asked for.
RoutineCode resume_file_elements(Descriptor* args, word_t index) {
  if (!(args[1].block<FileBlock>()->status & FS_READ)) return RC_FAIL;
  return file_elements(args, index);
}
RoutineCode resume_list_elements(Descriptor* args, word_t k) { return list_elements(args, k + 1); }
RoutineCode resume_table_elements(Descriptor* args, word_t b) {
  args[2] = args[2].block<SetElemBlock>()->link;
  return hashed_elements(args, true, static_cast<int>(b));
}
RoutineCode resume_set_elements(Descriptor* args, word_t b) {
  args[2] = args[2].block<SetElemBlock>()->link;
  return hashed_elements(args, false, static_cast<int>(b));
}
RoutineCode resume_record_elements(Descriptor* args, word_t k) { return record_elements(args, k + 1); }

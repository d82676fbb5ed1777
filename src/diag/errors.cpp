// Run-time errors, their report and traceback, system and start-up errors,
// failed assertions, and the ends of the process.
#include "diag/errors.h"

#include <cstdlib>
#include <cstring>

#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/assertions.h"
#include "diag/value_image.h"
#include "interp/registers.h"
#include "platform/memory.h"
#include "platform/streams.h"
#include "startup/program.h"
#include "startup/settings.h"
#include "startup/static_values.h"
#include "values/regions.h"

int16_t error_number = 0;
Descriptor error_text{0, 0};
Descriptor error_value = Descriptor::null();
bool fpe_handler_installed = false;

const ErrorEntry error_table[] = {
    {101, "integer expected"},
    {102, "numeric expected"},
    {103, "string expected"},
    {104, "cset expected"},
    {105, "file expected"},
    {106, "procedure or integer expected"},
    {107, "record expected"},
    {108, "list expected"},
    {109, "string or file expected"},
    {110, "string or list expected"},
    {111, "variable expected"},
    {112, "invalid type to size operation"},
    {113, "invalid type to random operation"},
    {114, "invalid type to subscript operation"},
    {115, "list or table expected"},
    {116, "invalid type to element generator"},
    {117, "missing main procedure"},
    {118, "co-expression expected"},
    {119, "set expected"},
    {120, "cset or set expected"},
    {121, "function not supported"},
    {122, "set or table expected"},
    {201, "division by zero"},
    {202, "remaindering by zero"},
    {203, "integer overflow"},
    {204, "real overflow, underflow, or division by zero"},
    {205, "value out of range"},
    {206, "negative first operand to real exponentiation"},
    {207, "invalid field name"},
    {208, "second and third arguments to map of unequal length"},
    {209, "invalid second argument to open"},
    {210, "non-ascending arguments to detab/entab"},
    {211, "by clause equal to zero"},
    {212, "attempt to read file not open for reading"},
    {213, "attempt to write file not open for writing"},
    {214, "input/output error"},
    {301, "interpreter stack overflow"},
    {302, "C stack overflow"},
    {303, "inadequate space for interpreter stack"},
    {305, "inadequate space in static region"},
    {306, "inadequate space in string region"},
    {307, "inadequate space in block region"},
    {500, "program malfunction"},
    {0, nullptr},
};

namespace {
// Leaves out the closing {0, nullptr} row, so an index into error_table is also valid for
// message_strings.
constexpr int ERROR_ENTRIES = sizeof error_table / sizeof error_table[0] - 1;
// The messages as strings in static data, so that the error-text keyword can
// hand out a Descriptor without copying.
Descriptor message_strings[ERROR_ENTRIES];
bool message_strings_made = false;

// Linear search up to the closing row. Number 0 and unknown numbers give -1, which message_string
// turns into an empty string.
int table_index(int m) {
  for (int i = 0; error_table[i].number != 0; ++i)
    if (error_table[i].number == m) return i;
  return -1;
}

// Builds the strings on first use if start-up has not done so yet; later calls only index the
// array.
Descriptor message_string(int m) {
  int i = table_index(m);
  if (i < 0) return Descriptor{0, 0};
  make_error_messages();
  return message_strings[i];
}

// A converted offending value lies in a conversion buffer, which is reused
// as soon as its routine ends: the error state keeps a copy of its own.
ConvBuffer* held_value = nullptr;

// Conversion buffers lie in the static data area or the static region.
bool in_buffer_area(addr_t a) { return (a >= STATIC_DATA_BASE && a < PROGRAM_BREAK_START) || static_region.holds(a); }

// Stores the value first, then moves its characters only if it is a string in a buffer area. A
// null pointer is kept as the null value, and any early return leaves the descriptor as it was
// given.
void keep_error_value(const Descriptor* value) {
  error_value = value ? *value : Descriptor::null();
  if (!error_value.is_string() || !in_buffer_area(error_value.chars()) || !held_value) return;
  uint32_t n = error_value.length();
  // A string longer than the buffer would not fit and keeps its address; one that already starts
  // at held_value needs no copy.
  if (n > CONV_BUF_LEN || error_value.chars() == held_value->addr()) return;
  // memmove rather than memcpy, since the source may be a later part of held_value itself.
  std::memmove(held_value->chars(), error_value.char_ptr(), n);
  error_value.value = held_value->addr();
}

void put_chars(FILE* f, const Descriptor& s) {
  if (s.length()) std::fwrite(s.char_ptr(), 1, s.length(), f);
}

Descriptor* slot(int i) { return at<Descriptor>(cur_args + 8 * i); }

void image_of_slot(FILE* f, int i) { outimage(f, slot(i), 0); }

// Procedure name of slot 0 when it is a procedure, else its image.
void callee_name(FILE* f, const Descriptor* d) {
  if (d->has_type(TypeProc))
    put_chars(f, d->block<ProcBlock>()->name);
  else
    outimage(f, d, 0);
}

// Slot 0 is the procedure, so printing starts at index 1; with nargs 0 the result is just ().
void argument_list(FILE* f, const Descriptor* args, int nargs) {
  std::fputc('(', f);
  for (int i = 1; i <= nargs; ++i) {
    if (i > 1) std::fputc(',', f);
    outimage(f, &args[i], 0);
  }
  std::fputc(')', f);
}

// A position lookup that never reports: a report must not re-enter itself.
const char* file_or_fallback(addr_t position) {
  const char* name = lookup_file(position);
  return name ? name : "?";
}

void traceback() {
  // Link the frames oldest first through their saved expression-frame word;
  // the program ends right after, so the frames are not needed again.
  addr_t oldest = 0;
  // The walk goes from newest to oldest, giving each frame the address of the one newer than it.
  // For frames A, B and C, oldest first, C gets 0, B gets C and A gets B; the second loop then
  // starts at A and ends at the 0.
  addr_t next = 0;
  for (addr_t p = proc_frame; p; p = static_cast<addr_t>(frame_word(p, ProcFrame::saved_proc))) {
    set_frame_word(p, ProcFrame::saved_expr, static_cast<word_t>(next));
    next = p;
    oldest = p;
  }
  for (addr_t p = oldest; p; p = static_cast<addr_t>(frame_word(p, ProcFrame::saved_expr))) {
    int nargs = frame_word(p, ProcFrame::nargs);
    const Descriptor* args = at<Descriptor>(p - 8 * (nargs + 1));
    const ProcBlock* block = args[0].value ? args[0].block<ProcBlock>() : nullptr;
    addr_t call_position = static_cast<addr_t>(frame_word(p, ProcFrame::saved_ipc)) - 6;
    trace_frame_line(block, nargs, args, find_line(call_position), find_file(call_position));
  }
  // The operation in progress has no frame of its own in the chain, so it is printed last from
  // cur_op and its slots.
  trace_failing_op();
}

// Both ways end with status 1, but the dump path does not go through exit_program.
[[noreturn]] void end_after_report() {
  if (dump_flag) dump_and_abort();
  exit_program(1);
}
}  // namespace

// Runs once, with the flag set last. It also creates held_value; until then keep_error_value
// cannot copy and leaves strings in their buffers.
void make_error_messages() {
  if (message_strings_made) return;
  image_reserve();
  held_value = new ConvBuffer(ConvBuffer::Permanent{});
  for (int k = 0; k < ERROR_ENTRIES; ++k) message_strings[k] = static_string(error_table[k].message);
  message_strings_made = true;
}

FILE* error_stream() {
  FILE* f = stream_get(STDERR_STREAM);
  return f ? f : stderr;
}

// The stored sign says that there is no value: record_error(306) leaves -306. The text stays empty
// until run_error looks it up.
void record_error(int n) {
  error_number = static_cast<int16_t>(-n);
  error_text = Descriptor{0, 0};
  error_value = Descriptor::null();
}

void record_error_value(int n, const Descriptor* value) {
  error_number = static_cast<int16_t>(n);
  error_text = Descriptor{0, 0};
  keep_error_value(value);
}

// Only a string starting at held_value has to move. Its address is replaced after the copy, so a
// second call finds nothing to do.
Status settle_error_value() {
  if (!error_value.is_string() || !held_value || error_value.chars() != held_value->addr()) return ST_OK;
  uint32_t n = error_value.length();
  // Space is reserved before alloc_string, so a shortage is returned here with error_value still
  // pointing at the held copy.
  if (reserve_string(n) != ST_OK) return ST_ERROR;
  error_value.value = alloc_string(held_value->chars(), n);
  return ST_OK;
}

// Sets the error state, then either converts the error to failure and returns, or reports it and
// ends the process. The state is filled in before that choice, so after a return the error
// keywords can still read it.
void run_error(int n, const Descriptor* value) {
  // With n = 0 the recorded number and value stand. A negative n clears the value, whatever
  // pointer was passed.
  if (n != 0) {
    error_number = static_cast<int16_t>(n);
    keep_error_value(n > 0 ? value : nullptr);
  }
  // The sign only marks whether a value belongs to the error: -204 and 204 share the message of
  // entry 204.
  int m = error_number < 0 ? -error_number : error_number;
  error_text = message_string(m);

  FILE* f = error_stream();
  if (proc_frame) {
    // Each converted error uses up one count: starting from 2, two errors return to the caller and
    // the third is reported. Without a procedure frame no conversion takes place.
    if (keyword_error && keyword_int(keyword_error) != 0) {
      set_keyword_int(keyword_error, keyword_int(keyword_error) - 1);
      return;
    }
    std::fprintf(f, "Run-time error %d\nFile %s; Line %ld\n", m, find_file(ipc), static_cast<long>(find_line(ipc)));
  } else {
    std::fprintf(f, "Run-time error %d in startup code\n", m);
  }
  put_chars(f, error_text);
  std::fputc('\n', f);
  if (error_number > 0) {
    std::fputs("offending value: ", f);
    outimage(f, &error_value, 0);
    std::fputc('\n', f);
  }
  // The message goes out before the traceback, which follows frames and images values and might
  // itself fail.
  std::fflush(f);
  if (proc_frame) {
    std::fputs("Traceback:\n", f);
    traceback();
  }
  end_after_report();
}

void fatal_error(int n, const Descriptor* value) {
  // Clearing the count closes run_error's only returning path, which is what lets this function be
  // noreturn.
  if (keyword_error) set_keyword_int(keyword_error, 0);
  run_error(n, value);
  // run_error returns only when &error is not 0, which was just cleared.
  end_after_report();
}

void system_error(const char* message) {
  static bool reporting = false;
  FILE* f = error_stream();
  if (reporting) exit_program(1);  // a fault inside the report itself
  // Set before the position lookup and the dump, so that a nested call takes the exit above
  // instead of recursing.
  reporting = true;
  if (proc_frame)
    std::fprintf(f, "System error at line %ld in %s\n%s\n", static_cast<long>(find_line(ipc)), file_or_fallback(ipc),
                 message);
  else
    std::fprintf(f, "System error in startup code\n%s\n", message);
  std::fflush(f);
  end_after_report();
}

// Looks up no position and prints no traceback, so it needs neither a frame nor a valid ipc.
void startup_error(const char* message) {
  FILE* f = error_stream();
  std::fprintf(f, "error in startup code\n%s\n", message);
  std::fflush(f);
  end_after_report();
}

void (*termination_hook)(int status) = nullptr;

// Streams are closed before the hook and before std::exit, so output is complete whichever of them
// ends the run.
void exit_program(int status) {
  close_all_streams();
#if defined(WRUN_FUZZ_BUILD)
  if (termination_hook) termination_hook(status);
#endif
  std::exit(status);
}

// _Exit runs no exit handlers and need not flush stdio buffers, so both flushes have to come
// before it.
void dump_and_abort() {
  block_region_dump();
  std::fflush(error_stream());
  flush_all_streams();
  std::_Exit(1);
}

// The negative number reports error 204 without an offending value; going through fatal_error
// means &error cannot turn it into failure.
void fpe_handler() { fatal_error(-204, nullptr); }

void trace_frame_line(const ProcBlock* block, int nargs, const Descriptor* args, int line, const char* file) {
  FILE* f = error_stream();
  std::fputs("   ", f);
  if (!block) {
    std::fputs("????", f);
  } else {
    callee_name(f, &args[0]);
    argument_list(f, args, nargs);
  }
  if (line != 0) std::fprintf(f, " from line %d in %s", line, file);
  std::fputc('\n', f);
}

// Describes the operation named by cur_op from the descriptors at cur_args, so both must still be
// those of the failing operation. Slot numbering differs by case: most operands start at slot 1,
// while a few cases read slot 0.
void trace_failing_op() {
  FILE* f = error_stream();
  std::fputs("   ", f);
  switch (cur_op) {
    case OP_CALL:
      callee_name(f, slot(0));
      argument_list(f, slot(0), cur_nargs);
      break;
    case OP_TO_BY:
      std::fputc('{', f);
      image_of_slot(f, 1);
      std::fputs(" to ", f);
      image_of_slot(f, 2);
      std::fputs(" by ", f);
      image_of_slot(f, 3);
      std::fputc('}', f);
      break;
    case OP_SUBSCRIPT:
      std::fputc('{', f);
      image_of_slot(f, 1);
      std::fputc('[', f);
      image_of_slot(f, 2);
      std::fputs("]}", f);
      break;
    case OP_SECTION:
      std::fputc('{', f);
      image_of_slot(f, 1);
      std::fputc('[', f);
      image_of_slot(f, 2);
      std::fputc(':', f);
      image_of_slot(f, 3);
      std::fputs("]}", f);
      break;
    case OP_SCAN_BEGIN:
      // The subject is slot 0 here (slot 1 is the saved outer subject).
      std::fputc('{', f);
      image_of_slot(f, 0);
      std::fputs(" ? ..}", f);
      break;
    case OP_CO_ACTIVATE:
      std::fputc('{', f);
      image_of_slot(f, 1);
      std::fputs(" @ ", f);
      image_of_slot(f, 2);
      std::fputc('}', f);
      break;
    case OP_CO_CREATE: std::fputs("{create ..}", f); break;
    case OP_FIELD: {
      std::fputc('{', f);
      image_of_slot(f, 1);
      std::fputs(" . ", f);
      // Slot 2 holds a field number, not an operand to image. One outside 0 to field_count - 1
      // prints nothing after the dot.
      word_t field = slot(2)->integer();
      if (field >= 0 && field < program.field_count) put_chars(f, *field_name(field));
      std::fputc('}', f);
      break;
    }
    case OP_LIMIT:
      // LIMIT passes no argument after slot 0, the limit itself.
      std::fputs("limit counter: ", f);
      image_of_slot(f, 0);
      break;
    default: {
      // cur_op is range-checked before op_block sees it; a code with no block prints only the
      // position line below.
      const ProcBlock* b = cur_op >= 1 && cur_op <= OPERATOR_COUNT ? op_block(cur_op) : nullptr;
      if (!b) break;
      std::fputc('{', f);
      // Two or more parameters, by magnitude, mean infix form; OP_ELEMENTS and OP_RANDOM take the
      // prefix form whatever their count. An operator named + prints as {1 + 2} with two
      // parameters and as {+1} with one.
      if (cur_op != OP_ELEMENTS && cur_op != OP_RANDOM && (b->param_count >= 2 || b->param_count <= -2)) {
        image_of_slot(f, 1);
        std::fputc(' ', f);
        put_chars(f, b->name);
        std::fputc(' ', f);
        image_of_slot(f, 2);
      } else {
        put_chars(f, b->name);
        image_of_slot(f, 1);
      }
      std::fputc('}', f);
      break;
    }
  }
  // An ipc of 0 means no position to look up, so only the line end is written.
  if (ipc) std::fprintf(f, " from line %d in %s", find_line(ipc), find_file(ipc));
  std::fputc('\n', f);
  std::fflush(f);
}

// Classifies the descriptor by its tag without following its value, so even a bad pointer can be
// dumped. A trapped variable is not called a variable but goes on to the type tests, and a code
// above MAX_TYPE_CODE never indexes block_names.
void dump_descriptor(FILE* f, const Descriptor* d) {
  std::fprintf(f, "%08lx: ", static_cast<unsigned long>(addr_of(d)));
  const char* kind;
  if (d->is_string())
    kind = "qualifier";
  else if (d->is_variable() && !d->is_trapped())
    kind = "variable";
  else if (d->type() == TypeNull)
    kind = "null";
  else if (d->type() == TypeInteger)
    kind = "integer";
  else if (d->type() <= MAX_TYPE_CODE)
    kind = block_names[d->type()];
  else
    kind = "illegal object";
  // Tag and value are printed raw in every case, so an illegal object can still be examined.
  std::fprintf(f, "%15s %08lx %08lx\n", kind, static_cast<unsigned long>(d->tag), static_cast<unsigned long>(d->value));
}

// ---- A failed WRUN_ASSERT (diag/assertions.h), in the checking builds.

#if WRUN_CHECKED
#include <cstdio>
#include <cstdlib>

// Writes to the C stderr instead of error_stream(), so the message does not depend on the
// run-time's own stream table.
void assertion_failed(const char* condition, const char* file, int line) {
  std::fflush(stdout);
  std::fprintf(stderr, "wrun: internal check failed: %s (%s:%d)\n", condition, file, line);
  std::fflush(stderr);
  std::abort();
}
#endif

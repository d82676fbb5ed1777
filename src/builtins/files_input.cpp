// read and reads.
#include <cstdio>

#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "startup/static_values.h"
#include "interp/registers.h"
#include "platform/streams.h"
#include "values/regions.h"

namespace {

constexpr uint32_t LINE_PIECE = 2049;   // characters read per piece of a line
constexpr uint32_t BLOCK_READ = 32767;  // bytes per block read

// The stream of a file argument that must be open for reading: defaults to
// &input; nullptr after reporting 105 or 212.
FILE* input_stream(Descriptor* f) {
  if (!ok_or_report(default_file(f, input_desc))) return nullptr;
  const FileBlock* fb = f->block<FileBlock>();
  if (!(fb->status & FS_READ)) {
    run_error(212, f);
    return nullptr;
  }
  return stream_get(fb->stream);
}

// Reads up to LINE_PIECE characters of the current line into buf. Returns
// the count, or -1 at end of file before any character; *continued is set
// when the line goes on past the piece (its next character pushed back).
int read_piece(FILE* s, char* buf, bool* continued) {
  int n = 0;
  *continued = false;
  for (;;) {
    int c = getc_unlocked(s);
    if (c == EOF) return n == 0 ? -1 : n;
    if (c == '\n') return n;
    if (n == static_cast<int>(LINE_PIECE)) {
      ungetc(c, s);
      *continued = true;
      return n;
    }
    buf[n++] = static_cast<char>(c);
  }
}

// Appends the piece and the rest of the line to line (a string that was
// allocated last); false after reporting an error.
bool gather_line(FILE* s, char* piece, uint32_t n, bool continued, Descriptor& line) {
  for (;;) {
    const uint32_t len = line.length();
    if (n > MAX_STRING_LENGTH - len) {
      run_error(-306, nullptr);
      return false;
    }
    if (reserve_string(n) != ST_OK) {
      run_error(0, nullptr);
      return false;
    }
    // A collection keeps the line last; copy it only if something else got there.
    addr_t start = line.chars();
    if (start + len != string_region.free) {
      if (reserve_string(uint64_t{len} + n) != ST_OK) {
        run_error(0, nullptr);
        return false;
      }
      start = alloc_string(line.char_ptr(), len);
    }
    alloc_string(piece, n);
    line = Descriptor::of_string(len + n, start);
    if (!continued) return true;
    const int got = read_piece(s, piece, &continued);
    n = got > 0 ? static_cast<uint32_t>(got) : 0;
  }
}

int16_t string_result(Descriptor* args, const char* chars, uint32_t n) {
  if (!reserve_string_or_report(n)) return RC_FAIL;
  args[0] = Descriptor::of_string(n, alloc_string(chars, n));
  return RC_VALUE;
}

}  // namespace

int16_t bi_read(Descriptor* args) {
  FILE* s = input_stream(&args[1]);
  if (!s) return RC_FAIL;
  static char piece[LINE_PIECE];
  bool continued;
  int n = read_piece(s, piece, &continued);
  if (n < 0) return RC_FAIL;
  if (!continued) return string_result(args, piece, static_cast<uint32_t>(n));
  // A long line grows piece by piece in the string region, so the image
  // limit bounds it. It is kept in a root slot, where a collection updates
  // it (slot 0 names the procedure in an error report until the end).
  RootSlots roots(1);
  Descriptor& line = roots[0];
  line = Descriptor::of_string(0, string_region.free);
  if (!gather_line(s, piece, static_cast<uint32_t>(n), continued, line)) return RC_FAIL;
  args[0] = line;
  return RC_VALUE;
}

int16_t bi_reads(Descriptor* args) {
  if (default_file(&args[1], input_desc) == ST_ERROR) return fail_recorded_error();
  word_t count;
  if (!integer_arg_or(&args[2], &count, 1)) return RC_FAIL;
  FILE* s = input_stream(&args[1]);
  if (!s) return RC_FAIL;
  if (count <= 0) {
    args[2] = Descriptor::of_integer(count);
    return fail_with_error(205, &args[2]);
  }
  uint32_t want = static_cast<uint32_t>(count);
  if (!reserve_string_or_report(want)) return RC_FAIL;
  if (string_region.free_space() < want) system_error("string allocation botch");
  // Straight into the free space of the string region.
  addr_t start = string_region.free;
  uint32_t got = 0;
  while (got < want) {
    uint32_t ask = want - got < BLOCK_READ ? want - got : BLOCK_READ;
    size_t r = std::fread(at(start + got), 1, ask, s);
    if (r == 0) break;
    got += static_cast<uint32_t>(r);
  }
  if (got == 0) return RC_FAIL;
  args[0] = Descriptor::of_string(got, alloc_string(nullptr, got));
  return RC_VALUE;
}

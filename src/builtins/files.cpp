// The file built-ins: open, close, read, reads, write, writes, stop, seek
// and where.
#include "builtins/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "platform/streams.h"
#include "startup/static_values.h"
#include "values/regions.h"

// ---- read and reads.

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
#ifdef __GLIBC__
    // What the stream has buffered is searched and copied whole, moving its
    // read pointer as getc_unlocked would; getc_unlocked refills it.
    // (The test of getc_unlocked itself: nothing is buffered unless the
    // read pointer is below the end.)
    const char *ahead = s->_IO_read_ptr, *end = s->_IO_read_end;
    const size_t take = ahead < end ? std::min<size_t>(static_cast<size_t>(end - ahead), LINE_PIECE - n) : 0;
    if (take > 0) {
      const char* newline = static_cast<const char*>(std::memchr(ahead, '\n', take));
      const size_t got = newline ? static_cast<size_t>(newline - ahead) : take;
      std::memcpy(buf + n, ahead, got);
      n += static_cast<int>(got);
      s->_IO_read_ptr += newline ? got + 1 : got;
      if (newline) return n;
      continue;
    }
#endif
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

}  // namespace

RoutineCode bi_read(Descriptor* args) {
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

RoutineCode bi_reads(Descriptor* args) {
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

// ---- open and close.

namespace {

struct OpenMode {
  word_t status = 0;
  bool untranslated = false;
};

// Status bits and translation from the mode letters; false for a bad letter.
bool scan_mode(const uint8_t* c, uint32_t n, OpenMode* mode) {
  for (uint32_t i = 0; i < n; ++i) {
    switch (c[i]) {
      case 'r':
      case 'R': mode->status |= FS_READ; break;
      case 'w':
      case 'W': mode->status |= FS_WRITE; break;
      case 'b':
      case 'B': mode->status |= FS_READ | FS_WRITE; break;
      case 'a':
      case 'A': mode->status |= FS_WRITE | FS_APPEND; break;
      case 'c':
      case 'C': mode->status |= FS_WRITE | FS_CREATE; break;
      case 't':
      case 'T': mode->untranslated = false; break;
      case 'u':
      case 'U': mode->untranslated = true; break;
      default: return false;
    }
  }
  if (!(mode->status & (FS_READ | FS_WRITE))) mode->status |= FS_READ;
  return true;
}

// The stream mode string of an open: "r", "w" or "a", then "+" for both
// directions, then "t" or "b".
void stream_mode(word_t status, bool untranslated, char out[4]) {
  int n = 0;
  out[n++] = (status & FS_CREATE) ? 'w' : (status & FS_APPEND) ? 'a' : (status & FS_READ) ? 'r' : 'w';
  if ((status & FS_READ) && (status & FS_WRITE)) out[n++] = '+';
  out[n++] = untranslated ? 'b' : 't';
  out[n] = 0;
}

}  // namespace

bool open_mode(const uint8_t* letters, uint32_t n, word_t* status, char mode_text[4]) {
  OpenMode mode;
  if (!scan_mode(letters, n, &mode)) return false;
  *status = mode.status;
  stream_mode(mode.status, mode.untranslated, mode_text);
  return true;
}

RoutineCode bi_open(Descriptor* args) {
  // One root keeps the name (the file Block's name), the other its terminated
  // text, so that a collection during the reservations moves neither out of reach.
  ConvBuffer name_buf, text_buf, mode_buf;
  RootSlots roots(2);
  int16_t cv = conv_string(&args[1], name_buf);
  if (cv == CV_FAIL) return fail_with_error(103, &args[1]);
  if (cv == CV_NEW && !keep_converted_string(&args[1])) return RC_FAIL;
  roots[0] = roots[1] = args[1];
  if (!ok_or_report(conv_cstring(&roots[1], text_buf))) return RC_FAIL;

  const bool default_mode = args[2].is_null();  // "r"
  if (!default_mode && conv_string(&args[2], mode_buf) == CV_FAIL) return fail_with_error(103, &args[2]);

  // Reserved before the stream is opened, so that nothing can fail after it.
  if (!reserve_block_or_report(sizeof(FileBlock))) return RC_FAIL;
  word_t status;
  char mode_text[4];
  if (!open_mode(default_mode ? reinterpret_cast<const uint8_t*>("r") : args[2].char_ptr(),
                 default_mode ? 1 : args[2].length(), &status, mode_text))
    return fail_with_error(209, &args[2]);

  FILE* f = stream_open(text_of(roots[1]), mode_text);
  if (!f) return RC_FAIL;
  if (!stream_buffer(f)) {
    std::fclose(f);
    return fail_with_error(-305, nullptr);
  }
  int index = stream_register(f);
  args[0] = Descriptor::of_block(TypeFile, alloc_file(index, static_cast<int16_t>(status), roots[0]));
  return RC_VALUE;
}

RoutineCode bi_close(Descriptor* args) {
  if (!args[1].has_type(TypeFile)) return fail_with_error(105, &args[1]);
  FileBlock* fb = args[1].block<FileBlock>();
  if (fb->status != 0) {
    FILE* f = stream_get(fb->stream);
    if (is_standard_stream(fb->stream)) {
      // The process's own streams stay open underneath, so that a later
      // write on them disturbs nothing else.
      std::fflush(f);
    } else {
      // Detach the buffer before it goes back to the static region.
      std::fflush(f);
      std::setvbuf(f, nullptr, _IONBF, 0);
      stream_buffer_release(f);
      std::fclose(f);
      stream_release(fb->stream);
    }
    fb->status = 0;
  }
  args[0] = args[1];
  return RC_VALUE;
}

// ---- write, writes and stop: one loop over the arguments, which are strings
// (written) or files (switching the current stream).

namespace {

enum class OutputKind { Write, Writes, Stop };

bool can_write(addr_t file) { return (at<FileBlock>(file)->status & FS_WRITE) != 0; }

RoutineCode output_loop(OutputKind kind, int16_t nargs, Descriptor* args) {
  const bool is_stop = kind == OutputKind::Stop;
  const addr_t default_file = is_stop ? file_errout : file_output;
  FILE* current = stream_get(is_stop ? STDERR_STREAM : STDOUT_STREAM);
  RootSlots root(1);
  for (int k = 1; k <= nargs; ++k) {
    root[0] = args[k];
    if (args[k].has_type(TypeFile)) {
      if (k > 1 && kind != OutputKind::Writes) {
        std::fputc('\n', current);
        if (kind == OutputKind::Write) std::fflush(current);
      }
      const FileBlock* fb = args[k].block<FileBlock>();
      if (!(fb->status & FS_WRITE)) return fail_with_error(213, &args[k]);
      current = stream_get(fb->stream);
      continue;
    }
    if (k == 1 && !can_write(default_file)) return fail_with_error(-213, nullptr);
    ConvBuffer buf;
    Descriptor s = args[k].is_null() ? Descriptor::of_string(0, 0) : args[k];
    if (conv_string(&s, buf) == CV_FAIL) return fail_with_error(109, &args[k]);
    std::fwrite(s.char_ptr(), 1, s.length(), current);
    if (is_stop) continue;
    if (std::ferror(current)) return fail_with_error(-214, nullptr);
    // The flush's own failure is reported now, not on the next call.
    if (kind == OutputKind::Writes && std::fflush(current) != 0) return fail_with_error(-214, nullptr);
  }
  if (kind != OutputKind::Writes) std::fputc('\n', current);
  if (is_stop) exit_program(1);
  if (kind == OutputKind::Write && (std::ferror(current) || std::fflush(current) != 0))
    return fail_with_error(-214, nullptr);
  if (nargs > 0) args[0] = args[nargs];
  return RC_VALUE;
}

}  // namespace

RoutineCode bi_write(int16_t nargs, Descriptor* args) { return output_loop(OutputKind::Write, nargs, args); }
RoutineCode bi_writes(int16_t nargs, Descriptor* args) { return output_loop(OutputKind::Writes, nargs, args); }
RoutineCode bi_stop(int16_t nargs, Descriptor* args) { return output_loop(OutputKind::Stop, nargs, args); }

// ---- seek and where. Positions count bytes from 1.

RoutineCode bi_seek(Descriptor* args) {
  if (!args[1].has_type(TypeFile)) return fail_with_error(-105, nullptr);
  word_t i;
  if (!integer_arg_or(&args[2], &i, 1)) return RC_FAIL;
  const FileBlock* fb = args[1].block<FileBlock>();
  if (fb->status == 0) return RC_FAIL;
  FILE* s = stream_get(fb->stream);
  int r = i > 0 ? fseeko(s, static_cast<off_t>(i) - 1, SEEK_SET) : fseeko(s, static_cast<off_t>(i), SEEK_END);
  if (r != 0) return RC_FAIL;
  args[0] = args[1];
  return RC_VALUE;
}

RoutineCode bi_where(Descriptor* args) {
  if (!args[1].has_type(TypeFile)) return fail_with_error(-105, nullptr);
  const FileBlock* fb = args[1].block<FileBlock>();
  if (fb->status == 0) return RC_FAIL;
  // A stream without a position (a pipe, a terminal) fails rather than
  // giving a made-up one; so does a position past the integer range.
  off_t p = ftello(stream_get(fb->stream));
  if (p < 0 || p >= INT32_MAX) return RC_FAIL;
  args[0] = Descriptor::of_integer(static_cast<word_t>(p + 1));
  return RC_VALUE;
}

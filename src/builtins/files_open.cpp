// open and close.
#include <cstdio>

#include "builtins/arguments.h"
#include "builtins/files.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "platform/streams.h"
#include "values/regions.h"

namespace {

struct OpenMode {
  word_t status = 0;
  bool untranslated = false;
};

// Status bits and translation from the mode letters; false for a bad letter.
bool scan_mode(const uint8_t* c, uint32_t n, OpenMode* mode) {
  for (uint32_t i = 0; i < n; ++i) {
    switch (c[i]) {
      case 'r': case 'R': mode->status |= FS_READ; break;
      case 'w': case 'W': mode->status |= FS_WRITE; break;
      case 'b': case 'B': mode->status |= FS_READ | FS_WRITE; break;
      case 'a': case 'A': mode->status |= FS_WRITE | FS_APPEND; break;
      case 'c': case 'C': mode->status |= FS_WRITE | FS_CREATE; break;
      case 't': case 'T': mode->untranslated = false; break;
      case 'u': case 'U': mode->untranslated = true; break;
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

int16_t bi_open(Descriptor* args) {
  // One root keeps the name (the file Block's name), the other its terminated
  // text, so that a collection during the reservations moves neither out of reach.
  ConvBuffer name_buf, text_buf, mode_buf;
  RootSlots roots(2);
  int16_t cv = conv_string(&args[1], name_buf);
  if (cv == CV_FAIL) return fail_with_error(103, &args[1]);
  if (cv == CV_NEW) {
    uint32_t n = args[1].length();
    if (!reserve_string_or_report(n)) return RC_FAIL;
    args[1] = Descriptor::of_string(n, alloc_string(args[1].char_ptr(), n));
  }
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

int16_t bi_close(Descriptor* args) {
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

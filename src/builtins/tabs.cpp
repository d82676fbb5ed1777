// detab and entab: tabs to blanks and runs of blanks to tabs, with tab stops
// given as columns. The result length is measured before anything is
// written, so the output always fits the reservation. Stops are 16-bit
// values, but columns are counted in 64 bits: a line may be longer than
// 32767 columns, and 16-bit columns wrapped there (wrong strings, and an
// endless loop in entab).
#include <cstring>
#include <vector>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "values/regions.h"

namespace {
struct TabStops {
  std::vector<int16_t> explicit_stops;
  int16_t interval = 8;
  int16_t base = 1;

  // Always beyond c.
  int64_t next_after(int64_t c) const {
    if (c >= base) return c + interval - (c - base) % interval;
    for (int16_t t : explicit_stops)
      if (t > c) return t;
    return 1;
  }
};

bool is_printable(uint8_t x) {
  uint8_t c = x & 127;
  return c >= 32 && c <= 126;
}

// The column after writing x (neither a tab nor, for entab, a blank) at c.
int64_t column_after(uint8_t x, int64_t c) {
  if (x == 8) return c - 1;
  if (x == '\n' || x == '\r') return 1;
  return is_printable(x) ? c + 1 : c;
}

// Converts s and the stops (in place); false after a reported error.
// *converted tells whether s lies in buf.
bool tab_args(int16_t nargs, Descriptor* args, ConvBuffer& buf, TabStops* stops, bool* converted) {
  if (nargs == 0) {
    Descriptor null = Descriptor::null();
    run_error(103, &null);
    return false;
  }
  const int16_t cv = conv_string(&args[1], buf);
  if (cv == CV_FAIL) {
    run_error(103, &args[1]);
    return false;
  }
  *converted = cv == CV_NEW;
  int16_t prev = 1;
  for (int k = 2; k <= nargs; ++k) {
    word_t t;
    if (conv_integer(&args[k], &t) == CV_FAIL) {
      run_error(101, &args[k]);
      return false;
    }
    args[k] = Descriptor::of_integer(t);
    int16_t t16 = static_cast<int16_t>(t);
    int16_t d = static_cast<int16_t>(t16 - prev);
    if (d <= 0) {
      run_error(210, &args[k]);
      return false;
    }
    stops->explicit_stops.push_back(t16);
    stops->interval = d;
    prev = t16;
  }
  if (!stops->explicit_stops.empty())
    stops->base = static_cast<int16_t>(stops->explicit_stops.back() - stops->interval);
  return true;
}

// The result being written, or only measured when there is no buffer.
struct Output {
  uint8_t* buffer;
  uint64_t length = 0;  // tabs expand up to 32767-fold
  void operator()(uint8_t x) {
    if (buffer) buffer[length] = x;
    ++length;
  }
};

// Runs the expansion, writing through out when it is not null; the length.
uint64_t expand(const uint8_t* s, uint32_t n, const TabStops& stops, uint8_t* out) {
  Output put{out};
  int64_t c = 1;
  for (uint32_t k = 0; k < n; ++k) {
    uint8_t x = s[k];
    if (x == '\t') {
      int64_t t = stops.next_after(c);
      while (c < t) put(' '), ++c;
    } else {
      put(x);
      c = column_after(x, c);
    }
  }
  return put.length;
}

uint64_t compress(const uint8_t* s, uint32_t n, const TabStops& stops, uint8_t* out) {
  Output put{out};
  int64_t c = 1;
  for (uint32_t k = 0; k < n; ++k) {
    uint8_t x = s[k];
    if (x == ' ') {
      uint32_t run = 1;
      while (k + run < n && s[k + run] == ' ') ++run;
      const int64_t t = c + run;
      if (run == 1 || (stops.next_after(c) == c + 1 && stops.next_after(c + 1) > t)) {
        for (uint32_t r = 0; r < run; ++r) put(' ');
      } else {
        for (int64_t nt; (nt = stops.next_after(c)) <= t;) put('\t'), c = nt;
        while (c < t) put(' '), ++c;
      }
      c = t;
      k += run - 1;
    } else {
      put(x);
      c = x == '\t' ? stops.next_after(c) : column_after(x, c);
    }
  }
  return put.length;
}

int16_t retab(int16_t nargs, Descriptor* args, uint8_t trigger,
              uint64_t (*convert)(const uint8_t*, uint32_t, const TabStops&, uint8_t*)) {
  ConvBuffer buf;
  TabStops stops;
  bool converted;
  if (!tab_args(nargs, args, buf, &stops, &converted)) return RC_FAIL;
  const uint32_t n = args[1].length();
  if (!std::memchr(args[1].char_ptr(), trigger, n)) {
    // Nothing to change: the argument itself, copied out of buf when it was
    // converted, since buf ends with this call.
    if (converted) {
      if (!reserve_string_or_report(n)) return RC_FAIL;
      args[1] = Descriptor::of_string(n, alloc_string(args[1].char_ptr(), n));
    }
    args[0] = args[1];
    return RC_VALUE;
  }
  const uint64_t len = convert(args[1].char_ptr(), n, stops, nullptr);
  if (len > MAX_STRING_LENGTH) {
    run_error(-306, nullptr);
    return RC_FAIL;
  }
  if (!reserve_string_or_report(len)) return RC_FAIL;
  addr_t a = alloc_string(nullptr, len);
  convert(args[1].char_ptr(), n, stops, at(a));
  args[0] = Descriptor::of_string(static_cast<uint32_t>(len), a);
  return RC_VALUE;
}
}  // namespace

int16_t bi_detab(int16_t nargs, Descriptor* args) { return retab(nargs, args, '\t', expand); }
int16_t bi_entab(int16_t nargs, Descriptor* args) { return retab(nargs, args, ' ', compress); }

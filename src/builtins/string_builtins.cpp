// The string built-ins center, left, right, repl, reverse, trim, map, detab
// and entab.
#include <algorithm>
#include <cstring>
#include <vector>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "startup/static_values.h"
#include "values/regions.h"

// ---- The string built-ins center, left, right, repl, reverse, trim and map.

namespace {
enum class Field { Left, Right, Center };

// Fills [from, to) with the pad aligned on the left edge of the span.
void fill_left_aligned(uint8_t* f, word_t from, word_t to, const uint8_t* p, word_t pn) {
  for (word_t k = from; k < to; ++k) f[k] = p[(k - from) % pn];
}
// Fills [from, to) with the pad aligned on the right edge of the span.
void fill_right_aligned(uint8_t* f, word_t from, word_t to, const uint8_t* p, word_t pn) {
  for (word_t k = to - 1, r = pn - 1; k >= from; --k, r = r == 0 ? pn - 1 : r - 1) f[k] = p[r];
}

RoutineCode field(Descriptor* args, Field kind) {
  ConvBuffer b1, b3;
  word_t n;
  if (!string_arg(&args[1], b1) || !integer_arg_or(&args[2], &n, 1)) return RC_FAIL;
  if (n < 0) return fail_with_error(205, &args[2]);
  int16_t pad = default_string(&args[3], b3, blank_desc);
  if (pad == ST_ERROR) return fail_recorded_error();
  if (args[3].length() == 0) args[3] = blank_desc;
  if (!reserve_string_or_report(static_cast<uint32_t>(n))) return RC_FAIL;
  // Strings are read only after the reservation, which may move them.
  uint8_t* f = at(alloc_string(nullptr, static_cast<uint32_t>(n)));
  const uint8_t* s = args[1].char_ptr();
  const word_t m = static_cast<word_t>(args[1].length());
  const uint8_t* p = args[3].char_ptr();
  const word_t pn = static_cast<word_t>(args[3].length());
  switch (kind) {
    case Field::Left:
      fill_right_aligned(f, 0, n, p, pn);
      std::memcpy(f, s, std::min(m, n));
      break;
    case Field::Right:
      fill_left_aligned(f, 0, n, p, pn);
      std::memcpy(f + n - std::min(m, n), s + m - std::min(m, n), std::min(m, n));
      break;
    case Field::Center: {
      const word_t h = n / 2;
      fill_right_aligned(f, h, n, p, pn);
      fill_left_aligned(f, 0, h, p, pn);
      // s1 starts at floor((n - m) / 2) of the field; clip it to the field.
      const int64_t start = (static_cast<int64_t>(n) - m) >= 0 ? (n - m) / 2 : -((m - n + 1) / 2);
      for (word_t k = 0; k < m; ++k)
        if (start + k >= 0 && start + k < n) f[start + k] = s[k];
      break;
    }
  }
  args[0] = Descriptor::of_string(static_cast<uint32_t>(n), addr_of(f));
  return RC_VALUE;
}
}  // namespace

RoutineCode bi_left(Descriptor* args) { return field(args, Field::Left); }
RoutineCode bi_right(Descriptor* args) { return field(args, Field::Right); }
RoutineCode bi_center(Descriptor* args) { return field(args, Field::Center); }

RoutineCode bi_repl(Descriptor* args) {
  constexpr int64_t MAX_REPL = 2097151;
  ConvBuffer buf;
  if (!string_arg(&args[1], buf)) return RC_FAIL;
  word_t i;
  if (!integer_arg(&args[2], &i)) return RC_FAIL;
  if (i < 0) return fail_with_error(205, &args[2]);
  const int64_t total = static_cast<int64_t>(i) * args[1].length();
  if (total > MAX_REPL) return fail_with_error(-205, nullptr);
  if (total == 0) {
    args[0] = empty_desc;
    return RC_VALUE;
  }
  if (!reserve_string_or_report(static_cast<uint32_t>(total))) return RC_FAIL;
  addr_t first = 0;
  for (word_t k = 0; k < i; ++k) {
    addr_t a = alloc_string(args[1].char_ptr(), args[1].length());
    if (k == 0) first = a;
  }
  args[0] = Descriptor::of_string(static_cast<uint32_t>(total), first);
  return RC_VALUE;
}

RoutineCode bi_reverse(Descriptor* args) {
  ConvBuffer buf;
  if (!string_arg(&args[1], buf)) return RC_FAIL;
  const uint32_t n = args[1].length();
  if (!reserve_string_or_report(n)) return RC_FAIL;
  addr_t a = alloc_string(args[1].char_ptr(), n);
  std::reverse(at(a), at(a) + n);
  args[0] = Descriptor::of_string(n, a);
  return RC_VALUE;
}

RoutineCode bi_trim(Descriptor* args) {
  static const uint16_t blank_only[CSET_WORDS] = {0, 0, 1};
  ConvBuffer buf;
  if (!string_arg(&args[1], buf)) return RC_FAIL;
  const uint32_t n = args[1].length();
  if (!reserve_string_or_report(n)) return RC_FAIL;
  addr_t a = alloc_string(args[1].char_ptr(), n);
  uint16_t cbuf[CSET_WORDS];
  const uint16_t* c;
  if (default_cset(&args[2], &c, cbuf, blank_only) == ST_ERROR) return fail_recorded_error();
  uint32_t len = n;
  while (len > 0 && cset_has(c, at(a)[len - 1])) --len;
  args[0] = Descriptor::of_string(len, a);
  return RC_VALUE;
}

RoutineCode bi_map(Descriptor* args) {
  static uint8_t table[256];
  ConvBuffer b1, b2, b3;
  if (!string_arg(&args[1], b1)) return RC_FAIL;
  if (args[2].is_null()) args[2] = ucase_desc;
  if (args[3].is_null()) args[3] = lcase_desc;
  if (!(args[2] == map_cache_from && args[3] == map_cache_to)) {
    const Descriptor from = args[2], to = args[3];
    if (!string_arg(&args[2], b2) || !string_arg(&args[3], b3)) return RC_FAIL;
    if (args[2].length() != args[3].length()) return fail_with_error(-208, nullptr);
    for (int k = 0; k < 256; ++k) table[k] = static_cast<uint8_t>(k);
    for (uint32_t j = 0; j < args[2].length(); ++j) table[args[2].char_ptr()[j]] = args[3].char_ptr()[j];
    map_cache_from = from;
    map_cache_to = to;
  }
  const uint32_t n = args[1].length();
  if (n == 0) {
    args[0] = empty_desc;
    return RC_VALUE;
  }
  if (!reserve_string_or_report(n)) return RC_FAIL;
  addr_t a = alloc_string(nullptr, n);
  const uint8_t* s = args[1].char_ptr();
  for (uint32_t k = 0; k < n; ++k) at(a)[k] = table[s[k]];
  args[0] = Descriptor::of_string(n, a);
  return RC_VALUE;
}

// ---- detab and entab: tabs to blanks and runs of blanks to tabs, with tab stops
// given as columns. The result length is measured before anything is
// written, so the output always fits the reservation. Stops keep their whole
// integer value and columns are counted in 64 bits, so no stop or column
// wraps: 16-bit ones gave wrong strings past column 32767, an endless loop
// in entab, and stops beyond 65535 taken modulo 65536.

namespace {
struct TabStops {
  std::vector<int64_t> explicit_stops;
  int64_t interval = 8;
  int64_t base = 1;

  // Always beyond c.
  int64_t next_after(int64_t c) const {
    if (c >= base) return c + interval - (c - base) % interval;
    for (int64_t t : explicit_stops)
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
  int64_t prev = 1;
  for (int k = 2; k <= nargs; ++k) {
    word_t t;
    if (conv_integer(&args[k], &t) == CV_FAIL) {
      run_error(101, &args[k]);
      return false;
    }
    args[k] = Descriptor::of_integer(t);
    const int64_t d = t - prev;
    if (d <= 0) {
      run_error(210, &args[k]);
      return false;
    }
    stops->explicit_stops.push_back(t);
    stops->interval = d;
    prev = t;
  }
  if (!stops->explicit_stops.empty()) stops->base = stops->explicit_stops.back() - stops->interval;
  return true;
}

// The result being written, or only measured when there is no buffer.
struct Output {
  uint8_t* buffer;
  uint64_t length = 0;  // a tab may expand to almost 2^31 blanks
  void operator()(uint8_t x) {
    if (buffer) buffer[length] = x;
    ++length;
  }
  // count copies of x at once: a run of blanks may be 2^31 long for each
  // tab, so measuring must not take one step a blank.
  void fill(uint8_t x, uint64_t count) {
    if (buffer) std::memset(buffer + length, x, count);
    length += count;
  }
};

// Runs the expansion, writing through out when it is not null; the length.
uint64_t expand(const uint8_t* s, uint32_t n, const TabStops& stops, uint8_t* out) {
  Output put{out};
  int64_t c = 1;
  for (uint32_t k = 0; k < n; ++k) {
    uint8_t x = s[k];
    if (x == '\t') {
      const int64_t t = stops.next_after(c);
      if (t > c) put.fill(' ', uint64_t(t - c)), c = t;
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
        put.fill(' ', run);
      } else {
        for (int64_t nt; (nt = stops.next_after(c)) <= t;) put('\t'), c = nt;
        if (t > c) put.fill(' ', uint64_t(t - c));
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

RoutineCode retab(int16_t nargs, Descriptor* args, uint8_t trigger,
                  uint64_t (*convert)(const uint8_t*, uint32_t, const TabStops&, uint8_t*)) {
  ConvBuffer buf;
  TabStops stops;
  bool converted;
  if (!tab_args(nargs, args, buf, &stops, &converted)) return RC_FAIL;
  const uint32_t n = args[1].length();
  if (!std::memchr(args[1].char_ptr(), trigger, n)) {
    // Nothing to change: the argument itself, copied out of buf when it was
    // converted, since buf ends with this call.
    if (converted && !keep_converted_string(&args[1])) return RC_FAIL;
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

RoutineCode bi_detab(int16_t nargs, Descriptor* args) { return retab(nargs, args, '\t', expand); }
RoutineCode bi_entab(int16_t nargs, Descriptor* args) { return retab(nargs, args, ' ', compress); }

#include "wrenc/numbers.h"

#include <cmath>
#include <cstdlib>

namespace wrenc {

namespace {
constexpr double TWO_TO_53 = 9007199254740992.0;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

NumberValue decimal_value(std::string_view text) {
  double m = 0.0;
  int64_t s = 0;  // scale
  int64_t g = 0;  // significant digits
  bool real = false;
  size_t i = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (m < TWO_TO_53) {
      m = m * 10 + (text[i] - '0');
      if (m > 0) ++g;
    } else {
      ++s;
    }
  }
  if (i < text.size() && text[i] == '.') {
    real = true;
    for (++i; i < text.size() && is_digit(text[i]); ++i) {
      if (m < TWO_TO_53) {
        m = m * 10 + (text[i] - '0');
        --s;
        if (m > 0) ++g;
      }
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    real = true;
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t e = 0;
    // Saturate: any exponent this large is out of range (or zero) anyway.
    for (; i < text.size() && is_digit(text[i]); ++i) e = e < 100000000 ? e * 10 + (text[i] - '0') : e;
    s += negative ? -e : e;
  }
  NumberValue v;
  if (!real && m <= 2147483647.0) {
    v.integer = int32_t(m);
    return v;
  }
  if (g + s > 309) {
    v.kind = NumberKind::OutOfRange;
    return v;
  }
  v.kind = NumberKind::Real;
  if (g + s < -309) return v;
  uint64_t bits = uint64_t(s < 0 ? -s : s);
  double p = 1.0, base = 5.0;
  while (bits) {
    if (bits & 1) p *= base;
    bits >>= 1;
    if (bits) base *= base;
  }
  m = s > 0 ? m * p : m / p;
  m = std::ldexp(m, int(s));
  // As at run time: a value beyond the real range is no number, and one
  // below the normal range is 0.0 (real arithmetic would reject it).
  if (std::isinf(m)) v.kind = NumberKind::OutOfRange;
  else v.real = m != 0.0 && !std::isnormal(m) ? 0.0 : m;
  return v;
}

}  // namespace wrenc

// The textual syntax of numbers: decimal integers and reals with optional
// exponent, and radix literals such as 16r1f.
#include <bit>
#include <cmath>
#include <cstdint>

#include "convert/convert.h"
#include "platform/fpe.h"

namespace {
constexpr double TWO_53 = 9007199254740992.0;
// Scale and exponent saturate here; any magnitude beyond the real range
// already decides the result (failure or 0.0).
constexpr int64_t SCALE_LIMIT = 1000000000;
constexpr int64_t MAX_DIGITS_EXPONENT = 309;

// Characters 128-255 are in no class, so a string holding them is not numeric.
bool is_blank(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const unsigned char* skip_blanks(const unsigned char* p) {
  while (is_blank(*p)) ++p;
  return p;
}

int64_t saturate(int64_t v) { return v > SCALE_LIMIT ? SCALE_LIMIT : v < -SCALE_LIMIT ? -SCALE_LIMIT : v; }

// m x 10^s as m x 5^s x 2^s: the power of five by repeated squaring, the
// power of two exactly by exponent adjustment. Returns false on overflow.
bool scale_by_ten(double m, int64_t s, double* out) {
  uint64_t bits = static_cast<uint64_t>(s < 0 ? -s : s);
  double p = 1.0, base = 5.0;
  while (bits) {
    if (bits & 1) p *= base;
    bits >>= 1;
    if (bits) base *= base;
  }
  m = s > 0 ? m * p : m / p;
  // Overflow and underflow are answered here, so their flags must not reach
  // the next checked real operation; the tests below look at the bits only,
  // since a comparison with a denormal would raise a flag again.
  m = fpe_cleared(std::ldexp(m, static_cast<int>(s)));
  const unsigned exponent = (std::bit_cast<uint64_t>(m) >> 52) & 0x7ff;
  if (exponent == 0x7ff) return false;
  // An underflow gives 0.0 rather than a denormal that later arithmetic would trap on.
  *out = exponent == 0 ? 0.0 : m;
  return true;
}
}  // namespace

int16_t scan_number(const char* text, NumericValue* out) {
  const unsigned char* p = skip_blanks(reinterpret_cast<const unsigned char*>(text));
  double m = 0.0;
  int64_t s = 0, k = 0, g = 0;
  bool negative = false, real = false;

  if (*p == '+' || *p == '-') negative = *p++ == '-';

  for (; is_digit(*p); ++p) {
    ++k;
    if (m < TWO_53) {
      m = m * 10 + (*p - '0');
      if (m > 0) ++g;
    } else {
      s = saturate(s + 1);
    }
  }

  if (*p == 'r' || *p == 'R') {
    word_t base = m <= 36 ? static_cast<word_t>(m) : 0;
    if (s > 0) base = 0;  // digits were dropped: far beyond any base
    return scan_radix(reinterpret_cast<const char*>(p + 1), base, negative, out);
  }

  if (*p == '.') {
    real = true;
    for (++p; is_digit(*p); ++p) {
      ++k;
      if (m < TWO_53) {
        m = m * 10 + (*p - '0');
        s = saturate(s - 1);
        if (m > 0) ++g;
      }
    }
  }

  if (k == 0) return CV_FAIL;

  if (*p == 'e' || *p == 'E') {
    real = true;
    ++p;
    bool exp_negative = false;
    if (*p == '+' || *p == '-') exp_negative = *p++ == '-';
    if (!is_digit(*p)) return CV_FAIL;
    int64_t e = 0;
    for (; is_digit(*p); ++p) e = saturate(e * 10 + (*p - '0'));
    s = saturate(exp_negative ? s - e : s + e);
  }

  p = skip_blanks(p);
  if (*p != '\0') return CV_FAIL;

  if (!real) {
    double v = negative ? -m : m;
    if (v >= -2147483648.0 && v <= 2147483647.0) {
      out->integer = static_cast<word_t>(v);
      return TypeInteger;
    }
  }

  if (g + s > MAX_DIGITS_EXPONENT) return CV_FAIL;
  double r = 0.0;
  if (g + s >= -MAX_DIGITS_EXPONENT && !scale_by_ten(m, s, &r)) return CV_FAIL;
  out->real = negative && r != 0.0 ? -r : r;
  return TypeReal;
}

int16_t scan_radix(const char* text, word_t base, bool negative, NumericValue* out) {
  if (base < 2 || base > 36) return CV_FAIL;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  uint32_t v = 0;  // modulo 2^32: 16rFFFFFFFF is -1
  for (; is_digit(*p) || is_letter(*p); ++p) {
    word_t digit = is_digit(*p) ? *p - '0' : (*p | 0x20) - 'a' + 10;
    if (digit >= base) return CV_FAIL;
    v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  p = skip_blanks(p);
  if (*p != '\0') return CV_FAIL;
  out->integer = static_cast<word_t>(negative ? 0u - v : v);
  return TypeInteger;
}

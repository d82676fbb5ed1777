// The text of integers, reals and csets.
#include <array>
#include <cmath>
#include <cstring>

#include "convert/convert.h"

std::string_view format_integer(word_t i, char* buf) {
  // "00" "01" ... "99": two digits per division.
  static constexpr auto pairs = [] {
    std::array<char, 200> t{};
    for (int k = 0; k < 100; ++k) {
      t[2 * k] = static_cast<char>('0' + k / 10);
      t[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
    return t;
  }();
  char* p = buf + CONV_BUF_LEN - 1;
  *p = '\0';
  char* end = p;
  // The magnitude as unsigned, so that -2147483648 needs no special case.
  uint32_t n = i < 0 ? 0u - static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
  while (n >= 100) {
    p -= 2;
    std::memcpy(p, &pairs[2 * (n % 100)], 2);
    n /= 100;
  }
  if (n >= 10) {
    p -= 2;
    std::memcpy(p, &pairs[2 * n], 2);
  } else {
    *--p = static_cast<char>('0' + n);
  }
  if (i < 0) *--p = '-';
  return {p, static_cast<size_t>(end - p)};
}

namespace {
constexpr int REAL_DIGITS = 8;

// A non-negative integer in base 10^9 limbs, least significant first; big
// enough for 2^1024 and for 2^53 x 5^1126 (803 digits).
class Decimal {
 public:
  explicit Decimal(uint64_t v) {
    do {
      limb_[count_++] = static_cast<uint32_t>(v % BASE);
      v /= BASE;
    } while (v);
  }
  void multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (int i = 0; i < count_; ++i) {
      uint64_t t = static_cast<uint64_t>(limb_[i]) * factor + carry;
      limb_[i] = static_cast<uint32_t>(t % BASE);
      carry = t / BASE;
    }
    while (carry) {
      limb_[count_++] = static_cast<uint32_t>(carry % BASE);
      carry /= BASE;
    }
  }
  void multiply_pow(uint32_t base, uint32_t chunk_factor, int chunk, int power) {
    for (; power >= chunk; power -= chunk) multiply(chunk_factor);
    uint32_t rest = 1;
    while (power-- > 0) rest *= base;
    multiply(rest);
  }
  // Number of decimal digits, and the first `want` of them (zero padded).
  int digits(char* first, int want) const {
    char text[16];
    const char* top_digits = format_top(text);
    int top = static_cast<int>(std::strlen(top_digits));
    int total = top + 9 * (count_ - 1);
    int got = 0;
    for (int i = 0; i < top && got < want; ++i) first[got++] = top_digits[i];
    for (int l = count_ - 2; l >= 0 && got < want; --l) {
      uint32_t v = limb_[l];
      char nine[9];
      for (int j = 8; j >= 0; --j, v /= 10) nine[j] = static_cast<char>('0' + v % 10);
      for (int j = 0; j < 9 && got < want; ++j) first[got++] = nine[j];
    }
    while (got < want) first[got++] = '0';
    return total;
  }

 private:
  static constexpr uint32_t BASE = 1000000000;
  const char* format_top(char* text) const {
    uint32_t v = limb_[count_ - 1];
    char* p = text + 15;
    *p = '\0';
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    return p;
  }
  uint32_t limb_[100] = {};
  int count_ = 0;
};

// The first 9 significant digits of the exact decimal expansion of r > 0
// (truncated), and x with r = 0.D x 10^x.
int leading_digits(double r, char* digits) {
  int e2;
  double frac = std::frexp(r, &e2);  // r = frac x 2^e2, 0.5 <= frac < 1
  uint64_t mant = static_cast<uint64_t>(std::ldexp(frac, 53));
  e2 -= 53;
  while (e2 < 0 && (mant & 1) == 0) {  // fewer powers of five to multiply in
    mant >>= 1;
    ++e2;
  }
  Decimal d(mant);
  if (e2 >= 0) {
    d.multiply_pow(2, 1u << 29, 29, e2);  // 2^29 per step
    return d.digits(digits, 9);
  }
  // mant x 2^e2 = mant x 5^-e2 / 10^-e2
  d.multiply_pow(5, 244140625u, 12, -e2);  // 5^12 per step
  return d.digits(digits, 9) + e2;
}

char* append(char* p, const char* s, int n) {
  std::memcpy(p, s, n);
  return p + n;
}
}  // namespace

std::string_view format_real(double r, char* buf) {
  char* p = buf;
  if (std::isnan(r) || std::isinf(r)) {
    // Only reachable when floating-point traps are off.
    const char* s = std::isnan(r) ? "nan" : r < 0 ? "-inf" : "inf";
    std::strcpy(buf, s);
    return {buf, std::strlen(buf)};
  }
  if (r == 0.0) {
    std::strcpy(buf, "0.0");
    return {buf, 3};
  }
  if (r < 0) {
    *p++ = '-';
    r = -r;
  }

  char d[9];
  int x = leading_digits(r, d);
  // Round to 8 digits, halves away from zero.
  if (d[REAL_DIGITS] >= '5') {
    int i = REAL_DIGITS - 1;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) {
      ++d[i];
    } else {
      d[0] = '1';
      ++x;
    }
  }
  int n = REAL_DIGITS;
  while (n > 1 && d[n - 1] == '0') --n;

  if ((x >= 0 && x - n > 4) || x < -3) {
    *p++ = d[0];
    *p++ = '.';
    p = append(p, d + 1, n - 1);
    *p++ = 'e';
    char exp_buf[CONV_BUF_LEN];
    std::string_view e = format_integer(x - 1, exp_buf);
    p = append(p, e.data(), static_cast<int>(e.size()));
  } else if (x <= 0) {
    p = append(p, "0.", 2);
    for (int i = 0; i < -x; ++i) *p++ = '0';
    p = append(p, d, n);
  } else if (n <= x) {
    p = append(p, d, n);
    for (int i = 0; i < x - n; ++i) *p++ = '0';
    *p++ = '.';
  } else {
    p = append(p, d, x);
    *p++ = '.';
    p = append(p, d + x, n - x);
  }
  if (p[-1] == '.') *p++ = '0';
  *p = '\0';
  return {buf, static_cast<size_t>(p - buf)};
}

std::string_view format_cset(const uint16_t* map, char* buf) {
  char* p = buf;
  for (unsigned c = 0; c < 256; ++c)
    if (cset_has(map, c)) *p++ = static_cast<char>(c);
  *p = '\0';
  return {buf, static_cast<size_t>(p - buf)};
}

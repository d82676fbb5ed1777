// Hash numbers of table keys and set members: equivalent values hash alike.
#include <cmath>

#include "convert/convert.h"

// Derives the hash from the value's type and contents without converting it; the result can be
// negative, since integers hash to themselves.
word_t hash_number(const Descriptor& d) {
  if (d.is_string()) {
    uint32_t n = d.length();
    const uint8_t* p = d.char_ptr();
    word_t h = 0;
    for (uint32_t i = 0; i < n && i < 10; ++i) h += p[i];
    // Strings sharing their first ten codes differ only by length modulo 256; "ab" gives 97 + 98 +
    // 2 = 197.
    return h + static_cast<word_t>(n & 255);
  }
  if (d.is_integer()) return d.integer();
  if (d.has_type(TypeReal)) {
    double r = std::trunc(real_value(d));
    double mag = std::fabs(r);
    // The bound keeps the cast defined; NaN fails the comparison too and takes the fixed value.
    uint32_t h = mag < 4294967296.0 ? static_cast<uint32_t>(mag) : 2147483647u;
    // Unsigned negation cannot overflow: -2.7 truncates to -2, h is 2, and the result is -2.
    return static_cast<word_t>(std::signbit(r) ? 0u - h : h);
  }
  if (d.has_type(TypeCset)) {
    const uint16_t* bits = cset_bits(d);
    word_t h = 0;
    for (int w = 0; w < CSET_WORDS; ++w) h ^= static_cast<int16_t>(bits[w]);
    return h;
  }
  // Values of any other type share one hash per type.
  return static_cast<word_t>(d.type());
}

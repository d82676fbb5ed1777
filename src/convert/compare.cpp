// Lexical and numeric comparison, equivalence, the total order over all
// values used by sorting, and the hash numbers that equivalence implies.
#include <cmath>
#include <cstring>

#include "convert/convert.h"
#include "diag/assertions.h"
#include "diag/errors.h"

// ---- Lexical and numeric comparison, equivalence, and the total order over all
// values used by sorting.

namespace {
template <class T>
int16_t three_way(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// Classes of the total order by type code; -1: no class.
constexpr int8_t order_class[MAX_TYPE_CODE + 1] = {
    0,  1,  -1, 2,  4,  6,  7,  8,  9, 11,  // null integer - real cset file proc list table record
    -1, -1, -1, -1, -1, 10, -1, -1, 5, 12,  // internal types, set, co-expression, external
};
}  // namespace

int16_t num_compare(Descriptor* a, Descriptor* b, Descriptor* r) {
  NumericValue va, vb;
  int16_t ta = conv_numeric(a, &va);
  if (ta == CV_FAIL) {
    record_error_value(102, a);
    return ST_ERROR;
  }
  int16_t tb = conv_numeric(b, &vb);
  if (tb == CV_FAIL) {
    record_error_value(102, b);
    return ST_ERROR;
  }
  if (ta == TypeInteger && tb == TypeInteger) {
    *r = Descriptor::of_integer(vb.integer);
    return three_way(va.integer, vb.integer);
  }
  double ra = ta == TypeInteger ? va.integer : va.real;
  double rb = tb == TypeInteger ? vb.integer : vb.real;
  if (new_real(rb, r) != ST_OK) return ST_ERROR;
  return three_way(ra, rb);
}

int16_t values_equivalent(const Descriptor& a, const Descriptor& b) {
  if (a == b) return 1;
  if (a.is_string() && b.is_string())
    return a.length() == b.length() && same_chars(a.char_ptr(), b.char_ptr(), a.length());
  if (a.tag != b.tag) return 0;
  if (a.has_type(TypeReal)) return real_value(a) == real_value(b);
  if (a.has_type(TypeCset)) return std::memcmp(cset_bits(a), cset_bits(b), CSET_WORDS * sizeof(uint16_t)) == 0;
  return 0;  // integers with equal tags and different values; distinct Blocks
}

int16_t order(const Descriptor& d) {
  if (d.is_string()) return 3;
  uint32_t t = d.type();
  if (t > MAX_TYPE_CODE || order_class[t] < 0) system_error("order: unknown datatype.");
  return order_class[t];
}

int16_t anycmp(const Descriptor& a, const Descriptor& b) {
  int16_t ca = order(a), cb = order(b);
  if (ca != cb) return ca > cb ? 1 : -1;
  switch (ca) {
    case 0: return 0;
    case 1: return three_way(a.integer(), b.integer());
    case 2: return three_way(real_value(a), real_value(b));
    case 3: return lex_compare(a, b);
    case 4: return cset_compare(cset_bits(a), cset_bits(b));
  }
  WRUN_ASSERT(ca >= FIRST_ADDRESS_ORDER_CLASS);
  return three_way(a.value, b.value);  // Block addresses: creation order
}

int16_t cset_compare(const uint16_t* m1, const uint16_t* m2) {
  if (m1 == m2) return 0;
  for (int w = 0; w < CSET_WORDS; ++w) {
    unsigned diff = m1[w] ^ m2[w];
    if (diff == 0) continue;
    unsigned low = diff & -diff;  // the lowest character whose membership differs
    unsigned above = ~(low | (low - 1)) & 0xffffu;
    const uint16_t* has = (m1[w] & low) ? m1 : m2;  // the map holding that character
    const uint16_t* other = has == m1 ? m2 : m1;
    bool other_has_greater = (other[w] & above) != 0;
    for (int v = w + 1; v < CSET_WORDS && !other_has_greater; ++v) other_has_greater = other[v] != 0;
    // The map holding the character is the lesser exactly when the other one
    // goes on with a greater member (lexical order of the member strings).
    int16_t has_is_m1 = has == m1 ? 1 : -1;
    return other_has_greater ? static_cast<int16_t>(-has_is_m1) : has_is_m1;
  }
  return 0;
}

// ---- Hash numbers of table keys and set members: equivalent values hash alike.

word_t hash_number(const Descriptor& d) {
  if (d.is_string()) {
    uint32_t n = d.length();
    const uint8_t* p = d.char_ptr();
    word_t h = 0;
    const uint32_t m = n < 10 ? n : 10;  // the first ten characters count
    for (uint32_t i = 0; i < m; ++i) h += p[i];
    return h + static_cast<word_t>(n & 255);
  }
  if (d.is_integer()) return d.integer();
  if (d.has_type(TypeReal)) {
    double r = std::trunc(real_value(d));
    double mag = std::fabs(r);
    uint32_t h = mag < 4294967296.0 ? static_cast<uint32_t>(mag) : 2147483647u;
    return static_cast<word_t>(std::signbit(r) ? 0u - h : h);
  }
  if (d.has_type(TypeCset)) {
    const uint16_t* bits = cset_bits(d);
    word_t h = 0;
    for (int w = 0; w < CSET_WORDS; ++w) h ^= static_cast<int16_t>(bits[w]);
    return h;
  }
  return static_cast<word_t>(d.type());
}

// Conversions between value kinds, number syntax and number text, and the
// defaulting forms used by built-ins whose arguments may be omitted.
// All Descriptors passed in are values (already dereferenced).
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "values/descriptor.h"
#include "values/status.h"

// ---- Status codes ---------------------------------------------------------
// Type-code results (TypeInteger, TypeReal, TypeCset, TypeProc) are positive.
enum ConversionStatus : int16_t {
  CV_FAIL = -2,  // the value cannot be converted
  CV_NEW = -3,   // converted to a string in the caller's buffer
  CV_SAME = -4,  // already a string; nothing changed
};

// Result of a numeric conversion; the status (TypeInteger or TypeReal) says which.
union NumericValue {
  word_t integer;
  double real;
};

constexpr int CONV_BUF_LEN = 257;

// A CONV_BUF_LEN-byte buffer inside the image, so that a string Descriptor
// can point into it. Declare one as a local where a routine needs a
// conversion buffer; it goes back to the pool when the local ends. A routine
// that keeps a converted string must copy it into the string region.
class ConvBuffer {
 public:
  // The buffer is taken from the pool when first used: most arguments
  // already have the type a routine wants.
  ConvBuffer() = default;
  // For a buffer that lives as long as the program (a static object).
  struct Permanent {};
  explicit ConvBuffer(Permanent);
  // Inline, since most locals never took a buffer.
  ~ConvBuffer() {
    if (addr_) give_back(addr_);
  }
  ConvBuffer(const ConvBuffer&) = delete;
  ConvBuffer& operator=(const ConvBuffer&) = delete;
  addr_t addr() const {
    if (!addr_) addr_ = take();
    return addr_;
  }
  char* chars() const { return at<char>(addr()); }

 private:
  static addr_t take();
  static void give_back(addr_t b);
  mutable addr_t addr_ = 0;
};

// Tries to have count buffers free, taking them from the static region
// without collecting (a shortage asks the next collection to grow it): for
// the places after which routines may hold more buffers (a new
// co-expression).
void stock_conv_buffers(int count);

// ---- Conversions ------------------------------------------------------------
// conv_integer, conv_real and conv_numeric rewrite a cset argument into its
// string form (in a numeric conversion buffer, valid for the next few
// numeric conversions). For a string longer than CONV_BUF_LEN - 1 they
// reserve string space, which can collect.
// Each is inline for an argument that already has the type wanted, as most
// have, and out of line (the _other form) for the conversions.
int16_t conv_integer_other(Descriptor* d, word_t* out);
inline int16_t conv_integer(Descriptor* d, word_t* out) {  // TypeInteger or CV_FAIL
  if (!d->is_integer()) return conv_integer_other(d, out);
  *out = d->integer();
  return TypeInteger;
}
int16_t conv_real(Descriptor* d, double* out);           // TypeReal or CV_FAIL
int16_t conv_numeric(Descriptor* d, NumericValue* out);  // TypeInteger, TypeReal or CV_FAIL
int16_t conv_string_other(Descriptor* d, ConvBuffer& buf);
inline int16_t conv_string(Descriptor* d, ConvBuffer& buf) {  // CV_SAME, CV_NEW or CV_FAIL
  return d->is_string() ? int16_t{CV_SAME} : conv_string_other(d, buf);
}
// *map gets the cset's own bits (read only) or buf (CSET_WORDS words).
int16_t conv_cset_other(Descriptor* d, const uint16_t** map, uint16_t* buf);
inline int16_t conv_cset(Descriptor* d, const uint16_t** map, uint16_t* buf) {  // TypeCset or CV_FAIL
  if (!d->has_type(TypeCset)) return conv_cset_other(d, map, buf);
  *map = d->block<CsetBlock>()->bits;
  return TypeCset;
}
// Position p of a string of length n as 1..n+1, or CV_FAIL. Inline: every
// subscript asks it.
inline word_t conv_position(word_t p, word_t n) {
  int64_t pos = p, len = n;
  if (pos < -len || pos > len + 1) return CV_FAIL;
  return static_cast<word_t>(pos > 0 ? pos : len + pos + 1);
}
// String invocation: d (a string) becomes the procedure it names for a call with arity arguments.
int16_t conv_procedure(Descriptor* d, word_t arity);  // TypeProc or CV_FAIL
// d (a string) becomes a NUL-terminated copy; its length counts the NUL.
// Longer strings than fit buf go to the string region (which can collect),
// so d must then be where the collector sees it.
Status conv_cstring(Descriptor* d, ConvBuffer& buf);  // ST_OK or ST_ERROR
Status new_real(double r, Descriptor* out);           // ST_OK or ST_ERROR

// ---- Defaulting forms: ST_DEFAULTED, ST_OK, or ST_ERROR with the error recorded
Status default_cset(Descriptor* d, const uint16_t** map, uint16_t* buf, const uint16_t* default_map);  // 104
Status default_file(Descriptor* d, const Descriptor& def);                                             // 105
Status default_integer(Descriptor* d, word_t* out, word_t def);                                        // 101
Status default_integer_in_place(Descriptor* d, int16_t def);                                           // 101
// ST_DEFAULTED, CV_SAME, CV_NEW, or ST_ERROR (103).
int16_t default_string(Descriptor* d, ConvBuffer& buf, const Descriptor& def);

// ---- Number syntax and number text ----------------------------------------
// s is NUL-terminated; the first NUL ends the text.
int16_t scan_number(const char* s, NumericValue* out);  // TypeInteger, TypeReal or CV_FAIL
// Continues after the "r" of a radix literal.
int16_t scan_radix(const char* s, word_t base, bool negative, NumericValue* out);  // TypeInteger or CV_FAIL

// Each writes into buf (CONV_BUF_LEN bytes), NUL-terminates, and returns the
// text (inside buf, NUL excluded).
std::string_view format_integer(word_t i, char* buf);  // written backwards from the end of buf
std::string_view format_real(double r, char* buf);
std::string_view format_cset(const uint16_t* map, char* buf);

// ---- Comparison, ordering, equivalence, hashing ----------------------------
// -1, 0, 1, by unsigned codes, then lengths. Inline, with the first eight
// codes compared as one word, because sorting strings is mostly this and
// most strings differ early.
inline int16_t lex_compare(const Descriptor& a, const Descriptor& b) {
  const uint32_t la = a.length(), lb = b.length(), m = la < lb ? la : lb;
  const uint8_t *p = a.char_ptr(), *q = b.char_ptr();
  if (m >= 8) {
    uint64_t x, y;
    std::memcpy(&x, p, 8);
    std::memcpy(&y, q, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    int c = std::memcmp(p + 8, q + 8, m - 8);
    if (c != 0) return c > 0 ? 1 : -1;
  } else {
    for (uint32_t k = 0; k < m; ++k)
      if (p[k] != q[k]) return p[k] < q[k] ? -1 : 1;
  }
  return (la > lb) - (la < lb);
}
// -1, 0, 1, or ST_ERROR (102 recorded, or new_real failed); *r gets b's value.
int16_t num_compare(Descriptor* a, Descriptor* b, Descriptor* r);
int16_t values_equivalent(const Descriptor& a, const Descriptor& b);  // 1 or 0
// Whether n characters at a and at b are the same. Table keys are short
// strings as a rule, and hash chains hold many of equal length: two
// overlapping word loads from each end compare them without a library call.
inline bool same_chars(const uint8_t* a, const uint8_t* b, uint32_t n) {
  auto load = [](const uint8_t* p, auto v) {
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8)
    return load(a, uint64_t{}) == load(b, uint64_t{}) && load(a + n - 8, uint64_t{}) == load(b + n - 8, uint64_t{});
  if (n >= 4)
    return load(a, uint32_t{}) == load(b, uint32_t{}) && load(a + n - 4, uint32_t{}) == load(b + n - 4, uint32_t{});
  for (uint32_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
int16_t order(const Descriptor& d);  // class 0..12
// Values of the classes from this one on are ordered by Block address.
constexpr int16_t FIRST_ADDRESS_ORDER_CLASS = 5;
int16_t anycmp(const Descriptor& a, const Descriptor& b);      // -1, 0, 1
int16_t cset_compare(const uint16_t* m1, const uint16_t* m2);  // -1, 0, 1
word_t hash_number(const Descriptor& d);

// The value of a real and the map of a cset.
// Real constants in the code area need not be aligned.
inline double real_value(const Descriptor& d) {
  double r;
  std::memcpy(&r, at(d.value + offsetof(RealBlock, value)), sizeof r);
  return r;
}
inline const uint16_t* cset_bits(const Descriptor& d) { return d.block<CsetBlock>()->bits; }

// Membership test of a cset map.
inline bool cset_has(const uint16_t* map, unsigned c) { return (map[c >> 4] >> (c & 15)) & 1; }
inline void cset_add(uint16_t* map, unsigned c) { map[c >> 4] |= static_cast<uint16_t>(1u << (c & 15)); }

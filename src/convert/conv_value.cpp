// Conversion of values to numbers, strings and csets, string positions, and
// the terminated copies the number scanner needs.
#include <cstring>

#include "convert/convert.h"
#include "diag/errors.h"
#include "values/regions.h"

namespace {
constexpr uint32_t SHORT_STRING = CONV_BUF_LEN - 1;  // fits a buffer with its NUL

// Holds the terminated copy of the string being scanned, or the string form
// of a cset being converted to a number. A few are used in turn, so that
// the string forms of all operands of one operation stay intact: an error
// reported for one operand shows the others as they were converted.
constexpr int NUM_BUFFERS = 4;
ConvBuffer& num_buffer() {
  static ConvBuffer* ring[NUM_BUFFERS];
  static int next = 0;
  next = (next + 1) % NUM_BUFFERS;
  if (!ring[next]) ring[next] = new ConvBuffer(ConvBuffer::Permanent{});
  return *ring[next];
}

Descriptor text_of(std::string_view text) {
  return Descriptor::of_string(static_cast<uint32_t>(text.size()), addr_of(text.data()));
}

// Scans a string after making a terminated copy of it; d is left as it was.
int16_t scan_string(const Descriptor& d, NumericValue* out) {
  Descriptor copy = d;
  if (d.length() <= SHORT_STRING) {
    conv_cstring(&copy, num_buffer());  // cannot fail: no allocation
  } else {
    // The copy is reserved for in the string region: keep it where a collection updates it.
    RootSlots root(1);
    root[0] = copy;
    if (conv_cstring(&root[0], num_buffer()) != ST_OK) return CV_FAIL;
    copy = root[0];
  }
  return scan_number(at<char>(copy.chars()), out);
}
}  // namespace

int16_t conv_numeric(Descriptor* d, NumericValue* out) {
  if (d->is_string()) return scan_string(*d, out);
  if (d->is_integer()) {
    out->integer = d->integer();
    return TypeInteger;
  }
  if (d->has_type(TypeReal)) {
    out->real = real_value(*d);
    return TypeReal;
  }
  // Csets (and only they) scan from their string form, which d keeps.
  if (conv_string(d, num_buffer()) == CV_FAIL) return CV_FAIL;
  return scan_number(at<char>(d->chars()), out);
}

int16_t conv_integer_other(Descriptor* d, word_t* out) {
  NumericValue v;
  switch (conv_numeric(d, &v)) {
    case TypeInteger:
      *out = v.integer;
      return TypeInteger;
    case TypeReal:
      if (!(v.real >= -2147483648.0 && v.real <= 2147483647.0)) return CV_FAIL;
      *out = static_cast<word_t>(v.real);
      return TypeInteger;
    default:
      return CV_FAIL;
  }
}

int16_t conv_real(Descriptor* d, double* out) {
  NumericValue v;
  switch (conv_numeric(d, &v)) {
    case TypeInteger:
      *out = v.integer;
      return TypeReal;
    case TypeReal:
      *out = v.real;
      return TypeReal;
    default:
      return CV_FAIL;
  }
}

int16_t conv_string_other(Descriptor* d, ConvBuffer& buf) {
  if (d->is_integer()) {
    *d = text_of(format_integer(d->integer(), buf.chars()));
  } else if (d->has_type(TypeReal)) {
    *d = text_of(format_real(real_value(*d), buf.chars()));
  } else if (d->has_type(TypeCset)) {
    *d = text_of(format_cset(cset_bits(*d), buf.chars()));
  } else {
    return CV_FAIL;
  }
  return CV_NEW;
}

int16_t conv_cset_other(Descriptor* d, const uint16_t** map, uint16_t* buf) {
  ConvBuffer text;
  Descriptor s = *d;
  if (conv_string(&s, text) == CV_FAIL) return CV_FAIL;
  std::memset(buf, 0, CSET_WORDS * sizeof *buf);
  const uint8_t* p = s.char_ptr();
  for (uint32_t i = 0; i < s.length(); ++i) cset_add(buf, p[i]);
  *map = buf;
  return TypeCset;
}

Status conv_cstring(Descriptor* d, ConvBuffer& buf) {
  uint32_t n = d->length();
  if (n <= SHORT_STRING) {
    std::memmove(buf.chars(), d->char_ptr(), n);
    buf.chars()[n] = '\0';
    *d = Descriptor::of_string(n + 1, buf.addr());
    return ST_OK;
  }
  // The length is adjusted only after the reservation, so that a collection
  // it causes sees d's true extent; it is adjusted on failure too.
  int16_t status = reserve_string(n + 1);
  d->tag = n + 1;
  if (status != ST_OK) return ST_ERROR;
  if (d->chars() + n != string_region.free) d->value = alloc_string(d->char_ptr(), n);
  alloc_string("", 1);
  return ST_OK;
}

Status new_real(double r, Descriptor* out) {
  if (reserve_block(sizeof(RealBlock)) != ST_OK) return ST_ERROR;
  *out = Descriptor::of_block(TypeReal, alloc_real(r));
  return ST_OK;
}

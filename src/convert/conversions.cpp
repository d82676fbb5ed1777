// Conversion of values to numbers, strings, csets and procedures, and the
// defaulting forms of omitted arguments.
#include <cstring>

#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "startup/program.h"
#include "values/regions.h"

// ---- Conversion of values to numbers, strings and csets, string positions, and
// the terminated copies the number scanner needs.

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
    case TypeInteger: *out = v.integer; return TypeInteger;
    case TypeReal:
      if (!(v.real >= -2147483648.0 && v.real <= 2147483647.0)) return CV_FAIL;
      *out = static_cast<word_t>(v.real);
      return TypeInteger;
    default: return CV_FAIL;
  }
}

int16_t conv_real(Descriptor* d, double* out) {
  NumericValue v;
  switch (conv_numeric(d, &v)) {
    case TypeInteger: *out = v.integer; return TypeReal;
    case TypeReal: *out = v.real; return TypeReal;
    default: return CV_FAIL;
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

// ---- Defaulting forms for built-in arguments that may be omitted: a null
// argument takes the default; a value that does not convert records the
// error for the caller to report.

namespace {
Status recorded(int n, const Descriptor* d) {
  record_error_value(n, d);
  return ST_ERROR;
}
}  // namespace

Status default_cset(Descriptor* d, const uint16_t** map, uint16_t* buf, const uint16_t* default_map) {
  if (d->is_null()) {
    *map = default_map;
    return ST_DEFAULTED;
  }
  return conv_cset(d, map, buf) == CV_FAIL ? recorded(104, d) : ST_OK;
}

Status default_file(Descriptor* d, const Descriptor& def) {
  if (d->is_null()) {
    *d = def;
    return ST_DEFAULTED;
  }
  return d->has_type(TypeFile) ? ST_OK : recorded(105, d);
}

Status default_integer(Descriptor* d, word_t* out, word_t def) {
  if (d->is_null()) {
    *out = def;
    return ST_DEFAULTED;
  }
  return conv_integer(d, out) == CV_FAIL ? recorded(101, d) : ST_OK;
}

Status default_integer_in_place(Descriptor* d, int16_t def) {
  if (d->is_null()) {
    *d = Descriptor::of_integer(def);
    return ST_DEFAULTED;
  }
  word_t i;
  if (conv_integer(d, &i) == CV_FAIL) return recorded(101, d);
  *d = Descriptor::of_integer(i);
  return ST_OK;
}

int16_t default_string(Descriptor* d, ConvBuffer& buf, const Descriptor& def) {
  if (d->is_null()) {
    *d = def;
    return ST_DEFAULTED;
  }
  int16_t status = conv_string(d, buf);
  if (status == CV_FAIL) return recorded(103, d);
  return status;
}

// ---- String invocation: the procedure, function or operator a string names.

namespace {
bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Operands an operator takes; static_count marks the operators whose
// argument slots include work slots.
word_t operand_count(const ProcBlock* b) {
  if (b->static_count < 0) return -b->static_count;
  return b->param_count < 0 ? -b->param_count : b->param_count;
}

bool names_equal(const char* name, const Descriptor& s) {
  size_t n = std::strlen(name);
  return n == s.length() && std::memcmp(name, s.char_ptr(), n) == 0;
}
}  // namespace

int16_t conv_procedure(Descriptor* d, word_t arity) {
  // A program's global procedure hides a built-in of the same name.
  for (word_t i = 0, n = program_global_count(); i < n; ++i) {
    if (lex_compare(*global_name(i), *d) == 0 && global_desc(i)->has_type(TypeProc)) {
      *d = *global_desc(i);
      return TypeProc;
    }
  }
  bool function = d->length() > 0 && is_letter(*d->char_ptr());
  for (const BuiltinName* e = builtin_names; e->name; ++e) {
    if (!names_equal(e->name, *d)) continue;
    if (function || operand_count(at<ProcBlock>(e->block)) == arity) {
      *d = Descriptor::of_block(TypeProc, e->block);
      return TypeProc;
    }
  }
  return CV_FAIL;
}

// Defaulting forms for built-in arguments that may be omitted: a null
// argument takes the default; a value that does not convert records the
// error for the caller to report.
#include "convert/convert.h"
#include "diag/errors.h"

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

#include "wrenc/numbers.h"

#include <string>

#include "convert/convert.h"

namespace wrenc {

// The run-time's own conversion, so that a literal and its text read at run
// time agree bit for bit.
NumberValue decimal_value(std::string_view text) {
  const std::string terminated(text);
  NumericValue n;
  NumberValue v;
  switch (scan_number(terminated.c_str(), &n)) {
    case TypeInteger: v.integer = n.integer; break;
    case TypeReal:
      v.kind = NumberKind::Real;
      v.real = n.real;
      break;
    default: v.kind = NumberKind::OutOfRange; break;
  }
  return v;
}

}  // namespace wrenc

// Values of numeric literals, computed exactly as the run-time converts the
// same characters, so that a literal and its text read at run time agree.
#pragma once
#include <cstdint>
#include <string_view>

namespace wrenc {

enum class NumberKind { Integer, Real, OutOfRange };

struct NumberValue {
  NumberKind kind = NumberKind::Integer;
  int32_t integer = 0;
  double real = 0;
};

// Value of a decimal literal (digits, optional fraction and exponent; the
// caller has checked its form). A digit string above 2147483647 is a real.
// OutOfRange where the run-time's conversion would find no number.
NumberValue decimal_value(std::string_view text);

}  // namespace wrenc

// Status codes shared by the reservations, the conversions, dereferencing
// and assignment. Each family of codes is an enum type of its own (routine
// codes RC_ in interp/registers.h, conversion results CV_ in
// convert/convert.h), so that comparing codes of two families is a
// compiler warning; the values never overlap.
#pragma once
#include <cstdint>

enum Status : int16_t {
  ST_FAILED = -5,     // an assignment was refused: the operation fails without an error
  ST_DEFAULTED = -6,  // the argument was null; the default was used
  ST_OK = -7,         // success
  ST_ERROR = -8,      // an error is recorded; the caller reports it with run_error(0, ...)
};

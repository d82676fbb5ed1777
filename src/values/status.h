// Status codes shared by the reservations, the conversions and dereferencing.
#pragma once
#include <cstdint>

constexpr int16_t ST_OK = -7;     // success
constexpr int16_t ST_ERROR = -8;  // an error is recorded; the caller reports it with run_error(0, ...)

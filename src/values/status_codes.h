// Status codes of internal routines (reservations, conversions): negative,
// so they never collide with the routine return codes RC_*.
#pragma once
#include <cstdint>

constexpr int16_t ST_OK = -7;
constexpr int16_t ST_ERROR = -8;

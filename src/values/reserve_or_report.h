// The reservation step of most routines: reserve, and when that fails
// report the recorded error (306 or 307). False means the caller fails.
#pragma once
#include <cstdint>

bool reserve_string_or_report(uint64_t n);
bool reserve_block_or_report(uint64_t n);

// Keyword names (&name) and the numbers the run-time's keyword routine takes.
#pragma once
#include <string_view>

namespace wrenc {

// Keywords translated without the keyword routine.
constexpr int KEYWORD_FAIL = 14;
constexpr int KEYWORD_NULL = 23;

// Number of the keyword &name (name without the "&"), or 0.
int keyword_number(std::string_view name);

}  // namespace wrenc

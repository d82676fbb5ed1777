// Keyword names (&name) and the numbers the run-time's keyword routine takes.
#pragma once
#include <string_view>

#include "builtins/keywords.h"

namespace wrenc {

// Keywords translated without the keyword routine.
constexpr int KEYWORD_FAIL = KW_fail;
constexpr int KEYWORD_NULL = KW_null;

// Number of the keyword &name (name without the "&"), or 0.
int keyword_number(std::string_view name);

}  // namespace wrenc

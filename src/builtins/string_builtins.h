// Helpers shared by the string built-ins.
#pragma once
#include <cstdint>

#include "convert/convert.h"
#include "values/descriptor.h"
#include "values/reserve_or_report.h"

// Converts *d to a string (error 103); false after a reported error.
bool string_arg(Descriptor* d, ConvBuffer& buf);
// Default or convert *d to an integer (error 101); false after a reported error.
bool integer_arg(Descriptor* d, word_t* out, word_t def);

// Arguments handed to the platform as NUL-terminated text.
#pragma once
#include "convert/convert.h"

// Converts *d to a string (error 103 with *d) and then to terminated text
// (string-region errors). False after the error has been reported: the
// built-in then fails.
bool text_arg(Descriptor* d, ConvBuffer& string_buf, ConvBuffer& text_buf);
// The characters of a text argument (its length counts the NUL).
inline const char* text_of(const Descriptor& d) { return reinterpret_cast<const char*>(d.char_ptr()); }

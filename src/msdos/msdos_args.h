// Arguments of the extension built-ins: lists of 16-bit integers (the
// register list, a [segment, offset] pair) and memory addresses.
#pragma once
#include <cstdint>

#include "values/descriptor.h"

// The n elements of the list l as 16-bit values. l must have exactly n
// elements (else error 205 with l), each an integer (else error 101 with
// that element). False after a reported error.
bool list_halves(const Descriptor& l, word_t n, uint16_t* out);

// The image address of a memory argument: an integer is a linear address,
// a list [segment, offset] is segment * 16 + offset. Anything else is error
// 101. False after a reported error.
bool memory_address(const Descriptor& a, addr_t* out);

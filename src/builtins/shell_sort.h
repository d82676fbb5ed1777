// In-place Shell sort of n items of size bytes under a three-way comparison
// (positive: the item at p belongs after the item at q). Allocates nothing.
#pragma once
#include <cstddef>

using ItemCompare = int (*)(const void* p, const void* q);
void shell_sort(void* base, long n, size_t size, ItemCompare compare);

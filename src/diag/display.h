// The identifier dump written by display().
#pragma once
#include <cstdio>

// For the innermost levels procedure activations (newest first): the
// procedure's parameters, locals and statics with their written images;
// then every global. levels must not exceed the current procedure level.
void dump_identifiers(int levels, FILE* f);

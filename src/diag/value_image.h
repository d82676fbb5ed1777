// Images of values for diagnostics, the printable form of one character,
// and the identifier dump of display().
#pragma once
#include <cstdint>
#include <cstdio>

#include "values/descriptor.h"
#include "values/status.h"

// ---- Images of values for diagnostics. The written image goes straight to a
// file and abbreviates long strings, csets and nested structures; the string
// image builds a new string and never abbreviates.

// Strings and csets show at most this many characters in a written image.
constexpr uint32_t IMAGE_MAX_CHARS = 16;
// Lists longer than this show their first and last three elements only.
constexpr word_t IMAGE_MAX_LIST = 6;

// Written image of *d. restrict_level is 0 at the top and grows by one per
// level of nesting; structures show their elements only at level 0.
void outimage(FILE* f, const Descriptor* d, int restrict_level);
// The list branch of outimage.
void write_list_image(FILE* f, const Descriptor* list, int restrict_level);
// The characters of a name (procedure, record, file, keyword) with q = 0.
void write_name(FILE* f, const Descriptor& name);

// String image of *x (the body of image()): *out becomes a new string in the
// string region. ST_OK, or ST_ERROR when the reservation failed (the error is
// recorded; the caller reports it with run_error(0, ...) and fails).
Status string_image(const Descriptor* x, Descriptor* out);

// ---- Printable form of one character, shared by the written and string images.

// Writes the image of character c (quote q escaped; q = 0 for names) into
// out, which has room for CHAR_IMAGE_MAX bytes, and returns its length.
constexpr int CHAR_IMAGE_MAX = 4;
int char_image(int c, int q, char* out);

// ---- The identifier dump written by display().

// For the innermost levels procedure activations (newest first): the
// procedure's parameters, locals and statics with their written images;
// then every global. levels must not exceed the current procedure level.
void dump_identifiers(int levels, FILE* f);

// Printable form of one character, shared by the written and string images.
#pragma once
#include <cstdint>

// Writes the image of character c (quote q escaped; q = 0 for names) into
// out, which has room for CHAR_IMAGE_MAX bytes, and returns its length.
constexpr int CHAR_IMAGE_MAX = 4;
int char_image(int c, int q, char* out);

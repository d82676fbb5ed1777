/*
 * Turns one byte into one, two or four characters, using backslash escapes for control codes, the
 * quote and the backslash itself; no terminating zero is written, so the returned length alone
 * tells where the image ends.
 */
#include "diag/char_image.h"

#include <cstdio>

int char_image(int c, int q, char* out) {
  // Taken as a signed byte: codes 128-255 fall among the controls.
  int s = static_cast<int8_t>(c);
  if (s < 32 || s == 127) {
    char e = 0;
    switch (s) {
      case 8: e = 'b'; break;
      case 127: e = 'd'; break;
      case 27: e = 'e'; break;
      case 12: e = 'f'; break;
      case 10: e = 'n'; break;
      case 13: e = 'r'; break;
      case 9: e = 't'; break;
      case 11: e = 'v'; break;
    }
    out[0] = '\\';
    if (e) {
      out[1] = e;
      return 2;
    }
    // Three octal digits of the unsigned byte: 200 gives 3, 1 and 0.
    unsigned b = static_cast<uint8_t>(c);
    out[1] = static_cast<char>('0' + (b >> 6));
    out[2] = static_cast<char>('0' + ((b >> 3) & 7));
    out[3] = static_cast<char>('0' + (b & 7));
    return 4;
  }
  if (c == '\\' || (q && c == q)) {
    out[0] = '\\';
    out[1] = static_cast<char>(c);
    return 2;
  }
  out[0] = static_cast<char>(c);
  return 1;
}

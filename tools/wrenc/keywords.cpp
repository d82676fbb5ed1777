/*
 * Finds a keyword's number by comparing the name with each listed spelling.
 */
#include "wrenc/keywords.h"

namespace wrenc {

int keyword_number(std::string_view name) {
#define WRENC_KEYWORD_MATCH(n, keyword) \
  if (name == #keyword) return n;
  WRUN_KEYWORDS(WRENC_KEYWORD_MATCH)
#undef WRENC_KEYWORD_MATCH
  return 0;
}

}  // namespace wrenc

#include "wrenc/keywords.h"

namespace wrenc {

namespace {
// Index = keyword number.
constexpr std::string_view keyword_names[] = {
    "",        "ascii",   "clock",      "collections", "cset",       "current", "date",
    "dateline", "digits", "error",      "errornumber", "errortext",  "errorvalue", "errout",
    "fail",    "features", "file",      "host",        "input",      "lcase",   "level",
    "line",    "main",    "null",       "output",      "pos",        "random",  "regions",
    "source",  "storage", "subject",    "time",        "trace",      "ucase",   "version",
};
}  // namespace

int keyword_number(std::string_view name) {
  for (int n = 1; n < int(std::size(keyword_names)); ++n)
    if (keyword_names[n] == name) return n;
  return 0;
}

}  // namespace wrenc

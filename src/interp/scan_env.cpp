// Exchange of the scanning environment with a saved pair: used when a
// procedure with an active scan suspends or is resumed.
#include <utility>

#include "interp/constructs.h"
#include "startup/static_values.h"

void exchange_scan_env(addr_t env) {
  Descriptor* saved = at<Descriptor>(env);
  std::swap(keyword_value(keyword_subject), saved[0]);
  std::swap(keyword_value(keyword_pos).value, saved[1].value);
}

// The translator on arbitrary source text: it ends with a file or with at
// least one error, and every file it writes round-trips.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "round_trip.h"
#include "wrenc/diagnostics.h"
#include "wrenc/translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<wrenc::Source> sources{{"fuzz.wrn", std::string(reinterpret_cast<const char*>(data), size)}};
  wrenc::Diagnostics diag;
  wcode::Module module;
  if (!wrenc::translate(sources, false, diag, module)) {
    if (diag.error_count() == 0) std::abort();
    return 0;
  }
  check_round_trip(wcode::encode(module), Expect::WellFormed);
  return 0;
}

// The translator on arbitrary source text: it ends with a file or with at
// least one error, every file it writes round-trips, and every message is
// written out with its quoted line.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "round_trip.h"
#include "wrenc/diagnostics.h"
#include "wrenc/translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<wrenc::Source> sources{{"fuzz.wrn", std::string(reinterpret_cast<const char*>(data), size)}};
  std::ostringstream out;
  wrenc::Diagnostics diag(&out);
  wcode::Module module;
  bool translated = wrenc::translate(sources, false, diag, module);
  for (const std::string& m : diag.messages())
    if (out.str().find(m) == std::string::npos) std::abort();
  if (!translated) {
    if (diag.error_count() == 0) std::abort();
    return 0;
  }
  check_round_trip(wcode::encode(module), Expect::WellFormed);
  return 0;
}

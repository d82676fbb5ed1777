// The assembler on arbitrary text: it ends with a file or with errors that
// name lines of the text, and every file it writes round-trips.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> image;
  std::vector<wcas::Diagnostic> errors;
  if (!wcas::assemble(text, image, errors)) {
    const long lines = std::count(text.begin(), text.end(), '\n') + 1;
    if (errors.empty()) std::abort();
    for (const wcas::Diagnostic& d : errors)
      if (d.line < 0 || d.line > lines || d.message.empty()) std::abort();
    return 0;
  }
  check_round_trip(image, Expect::AnyFile);
  return 0;
}

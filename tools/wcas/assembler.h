// The wcode assembler: text form to file image (documented in docs/wcas.md).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wcas {

struct Diagnostic {
  int line;
  std::string message;
};

// Assembles source text into a file image. On any error returns false with
// every error found (at least one), each naming its line.
bool assemble(std::string_view source, std::vector<uint8_t>& image, std::vector<Diagnostic>& errors);

// "file:line: error: message"
std::string format_diagnostic(std::string_view file, const Diagnostic& d);

}  // namespace wcas

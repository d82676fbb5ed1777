// The number scanner on arbitrary text: it ends, gives an integer, a finite
// real or failure, leaves no floating-point flag raised for the next checked
// operation, and ignores surrounding blanks.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert/convert.h"
#include "platform/fpe.h"

namespace {

int16_t scan(const std::string& text, NumericValue* out) {
  fpe_clear();
  int16_t status = scan_number(text.c_str(), out);
  if (fpe_raised()) std::abort();  // would turn the next real operation into error 204
  return status;
}

bool same(int16_t status, const NumericValue& a, const NumericValue& b) {
  if (status == TypeInteger) return a.integer == b.integer;
  if (status == TypeReal) return std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  NumericValue v{};
  const int16_t status = scan(text, &v);
  if (status != TypeInteger && status != TypeReal && status != CV_FAIL) std::abort();
  if (status == TypeReal) {
    // A real is finite and never a denormal, which later arithmetic would trap on.
    if (!std::isfinite(v.real) || (v.real != 0.0 && !std::isnormal(v.real))) std::abort();
  }
  if (std::memchr(data, 0, size) == nullptr) {
    NumericValue w{};
    if (scan(" \t" + text + "\n ", &w) != status || !same(status, v, w)) std::abort();
  }
  return 0;
}

// The disassembler on arbitrary bytes: it never reads outside the file, and
// its text assembles back to the same bytes, whatever the file holds.
#include <cstdint>
#include <vector>

#include "round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_round_trip(std::vector<uint8_t>(data, data + size), Expect::AnyFile);
  return 0;
}

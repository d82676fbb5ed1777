// Cost of the load-time verifier: for each wcode file given, the time to
// read it and the time to verify its code (the median of many runs), and
// the verifier's time per megabyte of code.
//   bench_verify_bench FILE.wcx...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "interp/verifier.h"
#include "startup/wcode_header.h"

namespace {
using Clock = std::chrono::steady_clock;

double median_seconds(int runs, auto&& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    f();
    t.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

std::vector<uint8_t> read_file(const char* name) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(name, "rb")) {
    uint8_t buf[32768];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}
}  // namespace

int main(int argc, char** argv) {
  std::printf("%-28s %10s %10s %12s %12s %10s\n", "file", "code_KiB", "read_us", "verify_us", "verify_ms/MB", "ok");
  for (int i = 1; i < argc; ++i) {
    std::vector<uint8_t> file = read_file(argv[i]);
    if (file.size() < size_t(HEADER_BYTES)) continue;
    uint32_t h[WCODE_HEADER_WORDS];
    std::memcpy(h, file.data(), sizeof h);
    const uint8_t* code = file.data() + HEADER_BYTES;
    // Descriptors are read in place, so the sections are copied to an aligned buffer.
    std::vector<uint64_t> aligned((file.size() - HEADER_BYTES) / 8 + 1);
    std::memcpy(aligned.data(), code, file.size() - HEADER_BYTES);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(aligned.data());
    auto descs = [&](uint32_t from, uint32_t to) {
      return std::span<const Descriptor>(reinterpret_cast<const Descriptor*>(base + from), (to - from) / 8);
    };
    CodeToVerify in;
    in.code = {base, h[WH_RECORDS]};
    in.globals = descs(h[WH_GLOBALS], h[WH_GLOBAL_NAMES]);
    in.statics = descs(h[WH_STATICS], h[WH_FILE_NAMES]);
    in.strings = {base + h[WH_STRINGS], h[WH_CODE_SIZE] - h[WH_STRINGS]};
    in.field_count = (h[WH_GLOBALS] - h[WH_FIELD_NAMES]) / 8;
    std::memcpy(&in.record_count, base + h[WH_RECORDS], 4);
    bool ok = true;
    const double verify = median_seconds(51, [&] { ok = verify_code(in).ok; });
    const double read = median_seconds(51, [&] { read_file(argv[i]); });
    const char* name = std::strrchr(argv[i], '/') ? std::strrchr(argv[i], '/') + 1 : argv[i];
    std::printf("%-28s %10.1f %10.1f %12.1f %12.2f %10s\n", name, h[WH_RECORDS] / 1024.0, read * 1e6, verify * 1e6,
                verify * 1e3 / (h[WH_RECORDS] / 1048576.0), ok ? "yes" : "REFUSED");
  }
  return 0;
}

// Cost of the load-time verifier: for each wcode file given, the time to
// read it and the time to verify its code (the median of many runs), and
// the verifier's time per megabyte of code; whether the fast pass alone
// accepts it, and the exact pass's time.
//   bench_verify_bench FILE.wcx...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "code_file.h"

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
}  // namespace

int main(int argc, char** argv) {
  std::printf("%-28s %10s %10s %12s %12s %10s %10s %12s\n", "file", "code_KiB", "read_us", "verify_us", "verify_ms/MB",
              "ok", "fast_pass", "exact_ms/MB");
  for (int i = 1; i < argc; ++i) {
    CodeFile f;
    if (!read_code_file(argv[i], f)) continue;
    const CodeToVerify& in = f.in;
    bool ok = true;
    const double mb = f.code_bytes / 1048576.0;
    const double verify = median_seconds(51, [&] { ok = verify_code(in).ok; });
    const double exact = median_seconds(51, [&] { verify_code_exact(in); });
    const double read = median_seconds(51, [&] { read_file(argv[i]); });
    VerifyResult fast;
    const bool fast_ok = verify_code_fast(in, fast);
    const char* name = std::strrchr(argv[i], '/') ? std::strrchr(argv[i], '/') + 1 : argv[i];
    std::printf("%-28s %10.1f %10.1f %12.1f %12.2f %10s %10s %12.2f\n", name, f.code_bytes / 1024.0, read * 1e6,
                verify * 1e6, verify * 1e3 / mb, ok ? "yes" : "REFUSED", fast_ok ? "accepts" : "not sure",
                exact * 1e3 / mb);
  }
  return 0;
}

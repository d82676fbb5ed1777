// The reserved address range that holds the memory image, and its program
// break. Nothing else in the system maps or commits memory.
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

uint8_t* image_base = nullptr;

namespace {
constexpr uint64_t RESERVED_BYTES = 1ull << 32;
// Keep the top of the 32-bit range free so address sums never wrap.
constexpr uint64_t DEFAULT_LIMIT = RESERVED_BYTES - 0x10000;

uint64_t limit = DEFAULT_LIMIT;
uint64_t committed = 0;  // bytes from image_base that are readable and writable
addr_t brk_addr = PROGRAM_BREAK_START;

uint64_t page_round(uint64_t n) {
  uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

bool commit_to(uint64_t end) {
  end = page_round(end);
  if (end <= committed) return true;
  if (mprotect(image_base + committed, end - committed, PROT_READ | PROT_WRITE) != 0) return false;
  committed = end;
  return true;
}
}  // namespace

bool image_reserve() {
  if (image_base) return true;
  void* p = mmap(nullptr, RESERVED_BYTES, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  image_base = static_cast<uint8_t*>(p);
  return commit_to(PROGRAM_BREAK_START);
}

uint64_t image_limit() { return limit; }

void set_image_limit(uint64_t l) {
  if (l > DEFAULT_LIMIT) l = DEFAULT_LIMIT;
  if (l < PROGRAM_BREAK_START) l = PROGRAM_BREAK_START;
  limit = l;
}

addr_t program_break() { return brk_addr; }

bool set_program_break(uint64_t new_break) {
  if (new_break < brk_addr || new_break > limit) return false;
  if (!commit_to(new_break)) return false;
  brk_addr = static_cast<addr_t>(new_break);
  return true;
}

// ---- In the sanitizer build: the run-time system keeps its memory until exit
// on purpose, so leak reports would only be noise.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

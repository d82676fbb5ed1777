// The reserved address range that holds the memory image, and its program
// break. Nothing else in the system maps or commits memory.
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

uint8_t* image_base = nullptr;

namespace {
constexpr uint64_t RESERVED_BYTES = 1ull << 32;
// Keep the top of the 32-bit range free so address sums never wrap.
constexpr uint64_t DEFAULT_LIMIT = RESERVED_BYTES - 0x10000;

uint64_t limit = DEFAULT_LIMIT;
uint8_t* reserved = nullptr;  // the mapping; image_base lies shift bytes into it
uint64_t shift = 0;
uint64_t committed = 0;  // bytes from reserved that are readable and writable
addr_t brk_addr = PROGRAM_BREAK_START;

uint64_t page_round(uint64_t n) {
  uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

// Commits the image up to address end.
bool commit_to(uint64_t end) {
  end = page_round(shift + end);
  if (end <= committed) return true;
  if (mprotect(reserved + committed, end - committed, PROT_READ | PROT_WRITE) != 0) return false;
  committed = end;
  return true;
}
}  // namespace

bool image_reserve() {
  if (image_base) return true;
  void* p =
      mmap(nullptr, RESERVED_BYTES + HOST_PLACEMENT, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  image_base = reserved = static_cast<uint8_t*>(p);
  return commit_to(PROGRAM_BREAK_START);
}

bool image_place(addr_t a, unsigned residue) {
  const uint64_t wanted = (uint64_t{residue} - a - reinterpret_cast<uintptr_t>(reserved)) % HOST_PLACEMENT;
  if (wanted == shift) return true;
  const uint64_t bytes = committed - shift;  // the committed image
  const int64_t delta = int64_t(wanted) - int64_t(shift);
  shift = wanted;
  if (!commit_to(bytes)) return false;
  // Only the pages the image has touched hold anything; the rest read as
  // zeros and stay untouched, so start-up does not fault them in.
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  uint8_t* const old_base = image_base;
  const uint64_t pages = (uint64_t(old_base - reserved) + bytes + page - 1) / page;
  std::vector<unsigned char> resident(pages);
  if (mincore(reserved, pages * page, resident.data()) != 0) std::fill(resident.begin(), resident.end(), 1);
  // Runs of touched pages, moved whole; a run's neighbours are untouched, so
  // no run lands on another. Moving up, the highest run goes first.
  std::vector<std::pair<uint64_t, uint64_t>> runs;
  for (uint64_t p = 0; p < pages;) {
    if (!(resident[p] & 1)) {
      ++p;
      continue;
    }
    const uint64_t first = p;
    while (p < pages && (resident[p] & 1)) ++p;
    runs.emplace_back(std::max<uint64_t>(first * page, uint64_t(old_base - reserved)), p * page);
  }
  if (delta > 0) std::reverse(runs.begin(), runs.end());
  for (const auto& [from, to] : runs) {
    std::memmove(reserved + from + delta, reserved + from, to - from);
    if (delta > 0)
      std::memset(reserved + from, 0, uint64_t(delta));  // committed memory reads as zeros
    else
      std::memset(reserved + to + delta, 0, uint64_t(-delta));
  }
  image_base = reserved + wanted;
  return true;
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

// Compaction of the string and block regions, and the byte mover used when
// regions slide up after growth.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "values/gc_internal.h"

namespace {
// Size of the Block at b of the given type; a Block that cannot be sized
// would stall the walks over the region.
uint32_t walk_size(addr_t b, uint32_t type) {
  uint32_t size = type <= MAX_TYPE_CODE ? block_size(b, type) : 0;
  if (size == 0 || size > block_region.free - b) system_error("invalid block in block region");
  return size;
}
// Sorts keys by their upper halves in linear time: stable passes of
// DIGIT_BITS bits, each skipped when every key has the same digit there.
template <int DIGIT_BITS>
void radix_sort_upper_half(std::vector<uint64_t>& keys) {
  const size_t n = keys.size();
  constexpr size_t DIGITS = size_t{1} << DIGIT_BITS;
  static std::vector<uint64_t> spare;
  spare.resize(n);
  uint64_t* from = keys.data();
  uint64_t* to = spare.data();
  for (int shift = 32; shift < 64; shift += DIGIT_BITS) {
    size_t start[DIGITS] = {};
    for (size_t i = 0; i < n; ++i) ++start[(from[i] >> shift) & (DIGITS - 1)];
    if (std::find(std::begin(start), std::end(start), n) != std::end(start)) continue;
    size_t sum = 0;
    for (size_t& s : start) sum += std::exchange(s, sum);
    for (size_t i = 0; i < n; ++i) to[start[(from[i] >> shift) & (DIGITS - 1)]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys.data()) std::copy(from, from + n, keys.data());
  if (spare.capacity() > (1u << 16)) std::vector<uint64_t>().swap(spare);
}

// Orders keys by their upper halves (character pointers); the order among
// equal pointers does not matter. Marking meets most strings in address
// order, so a list that is already in order is only checked; any other is
// sorted by digits, short ones by digits that need fewer counts cleared.
void sort_by_upper_half(std::vector<uint64_t>& keys) {
  auto upper_less = [](uint64_t a, uint64_t b) { return (a >> 32) < (b >> 32); };
  if (std::is_sorted(keys.begin(), keys.end(), upper_less)) return;
  if (keys.size() < 64)
    std::sort(keys.begin(), keys.end(), upper_less);
  else if (keys.size() < 8192)
    radix_sort_upper_half<8>(keys);
  else
    radix_sort_upper_half<11>(keys);
}

// Sorts the qualifier list by the character pointers of its Descriptors.
// The Descriptors lie all over the block region; sorting (pointer, slot)
// keys side by side avoids a cache miss per comparison.
void sort_by_character_pointer(addr_t* first, addr_t* last) {
  static std::vector<uint64_t> keys;
  keys.clear();
  keys.reserve(static_cast<size_t>(last - first));
  for (addr_t* q = first; q != last; ++q) keys.push_back(uint64_t{at<Descriptor>(*q)->value} << 32 | *q);
  sort_by_upper_half(keys);
  for (size_t i = 0; i < keys.size(); ++i) first[i] = static_cast<addr_t>(keys[i]);
  if (keys.capacity() > (1u << 16)) std::vector<uint64_t>().swap(keys);
}
}  // namespace

// Slides the live strings to the string base. Strings that overlap or touch
// stay in one run and keep their relative positions; every recorded
// Descriptor gets its final address (extra: how far the region will move).
void compact_strings(uint32_t extra) {
  addr_t dest = string_region.base;
  if (qualifiers.next == qualifiers.start) {
    string_region.free = dest;
    return;
  }
  addr_t* first = at<addr_t>(qualifiers.start);
  addr_t* last = at<addr_t>(qualifiers.next);
  sort_by_character_pointer(first, last);

  addr_t run_start = at<Descriptor>(*first)->value;
  addr_t run_end = run_start;
  for (addr_t* q = first; q != last; ++q) {
    Descriptor* d = at<Descriptor>(*q);
    if (d->value > run_end) {
      move_bytes(run_end - run_start, run_start, dest);
      dest += run_end - run_start;
      run_start = run_end = d->value;
    }
    uint64_t end = uint64_t{d->value} + d->length();
    if (end > run_end) run_end = static_cast<addr_t>(std::min<uint64_t>(end, string_region.end));
    d->value = d->value - run_start + dest + extra;
  }
  move_bytes(run_end - run_start, run_start, dest);
  string_region.free = dest + (run_end - run_start);
}

namespace {
// Runs of live Blocks that move together, in ascending order.
struct MovedRun {
  addr_t old_start, old_end, new_start;
};
std::vector<MovedRun> moved_runs;

void record_move(addr_t old, addr_t now, uint32_t size) {
  if (!moved_runs.empty()) {
    MovedRun& last = moved_runs.back();
    if (last.old_end == old && last.new_start + (old - last.old_start) == now) {
      last.old_end = old + size;
      return;
    }
  }
  moved_runs.push_back({old, old + size, now});
}
}  // namespace

namespace {
// For many lookups: for each span of 2^SPAN_SHIFT bytes of the region as it
// was, the first run that ends above the span's start, so that a lookup
// reads one entry here and a run or two instead of searching all runs.
constexpr int SPAN_SHIFT = 6;
addr_t runs_base = 0;  // the region's base when the runs were recorded
std::vector<uint32_t> first_run_of_span;
bool spans_ready = false;
}  // namespace

void expect_moved_block_lookups(size_t n) {
  if (spans_ready || moved_runs.empty()) return;
  const size_t spans = ((moved_runs.back().old_end - runs_base) >> SPAN_SHIFT) + 1;
  // Filling a span costs far less than a search, but not nothing.
  if (n < spans / 8) return;
  first_run_of_span.resize(spans);
  uint32_t r = 0;
  for (size_t k = 0; k < spans; ++k) {
    const addr_t span_start = runs_base + static_cast<addr_t>(k << SPAN_SHIFT);
    while (r < moved_runs.size() && moved_runs[r].old_end <= span_start) ++r;
    first_run_of_span[k] = r;
  }
  spans_ready = true;
}

namespace {
// The live Blocks at the start that compaction leaves in place: often most
// of them.
bool stays(const MovedRun& run) { return run.new_start == run.old_start; }
}  // namespace

bool live_blocks_stay() { return moved_runs.empty() || (moved_runs.size() == 1 && stays(moved_runs[0])); }

addr_t moved_block(addr_t old) {
  if (!moved_runs.empty() && stays(moved_runs[0]) && old >= moved_runs[0].old_start && old < moved_runs[0].old_end)
    return old;
  std::vector<MovedRun>::const_iterator run;
  if (spans_ready) {
    const size_t k = (old - runs_base) >> SPAN_SHIFT;
    if (old < runs_base || k >= first_run_of_span.size()) return 0;
    run = moved_runs.begin() + first_run_of_span[k];
    while (run != moved_runs.end() && run->old_end <= old) ++run;
    if (run == moved_runs.end() || old < run->old_start) return 0;
  } else {
    run = std::upper_bound(moved_runs.begin(), moved_runs.end(), old,
                           [](addr_t a, const MovedRun& r) { return a < r.old_start; });
    if (run == moved_runs.begin() || old >= (--run)->old_end) return 0;
  }
  return run->new_start + (old - run->old_start);
}

// Gives every Descriptor on each marked Block's chain the Block's address
// after compaction (dest), and records the runs of live Blocks.
void adjust_pointers(addr_t source, addr_t dest) {
  moved_runs.clear();
  runs_base = source;
  spans_ready = false;
  const addr_t end = block_region.free;
  while (source < end) {
    uint32_t link = type_word(source);
    if (link > MAX_TYPE_CODE) {
      while (link > MAX_TYPE_CODE) {
        Descriptor* d = at<Descriptor>(link);
        link = d->value;
        d->value = (d->is_variable() && !d->is_trapped()) ? dest + 4 * d->var_offset() : dest;
      }
      set_type_word(source, link);
      const uint32_t size = walk_size(source, link);
      record_move(source, dest, size);
      dest += size;
      source += size;
    } else if (link == TypeReal) {
      // Dead reals are most of the region in real arithmetic: a run of them
      // is passed in one tight loop.
      do source += sizeof(RealBlock);
      while (source < end && type_word(source) == TypeReal);
    } else {
      source += walk_size(source, link);
    }
  }
}

// Slides the runs of live Blocks that adjust_pointers recorded down to
// source; dead Blocks between them are not visited again.
void compact_blocks(addr_t source) {
  addr_t dest = source;
  for (const MovedRun& run : moved_runs) {
    move_bytes(run.old_end - run.old_start, run.old_start, dest);
    dest += run.old_end - run.old_start;
  }
  block_region.free = dest;
}

void move_bytes(uint32_t n, addr_t from, addr_t to) {
  if (n == 0 || from == to) return;
  // memmove copies overlapping ranges in the safe direction.
  std::memmove(at(to), at(from), n);
}

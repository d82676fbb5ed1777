// The block-region dump written on error exits when WRENCORE is set.
#include <cstdio>

#include "diag/errors.h"
#include "values/regions.h"

void block_region_dump() {
  FILE* f = error_stream();
  std::fprintf(f, "\nDump of allocated block region.  base:%08lx free:%08lx max:%08lx\n",
               static_cast<unsigned long>(block_region.base), static_cast<unsigned long>(block_region.free),
               static_cast<unsigned long>(block_region.end));
  std::fputs("  loc     type              size  contents\n", f);
  // Blocks lie end to end, so a block's address plus its size is the address of the next; free
  // bounds the part in use.
  for (addr_t b = block_region.base; b < block_region.free;) {
    uint32_t type = static_cast<uint32_t>(read_word(b));
    // The range test must come first, as type indexes the table; being unsigned, it also catches a
    // negative word.
    if (type > MAX_TYPE_CODE || block_size_table[type] == NO_BLOCK) {
      // Not a Block: the walk cannot go on without a size.
      std::fprintf(f, " %08lx   %15s\n", static_cast<unsigned long>(b), "illegal object");
      break;
    }
    uint32_t size = block_size(b, type);
    std::fprintf(f, " %08lx   %15s   %4ld\n", static_cast<unsigned long>(b), block_names[type], static_cast<long>(size));
    // Offset 0 means no descriptors to list. Otherwise they fill the block from first to its end:
    // with first 12 and size 28, those at 12 and 20 are dumped.
    if (int32_t first = first_desc_table[type]; first != 0) {
      for (addr_t d = b + static_cast<addr_t>(first); d + 8 <= b + size; d += 8) {
        std::fprintf(f, "%33s", "");
        dump_descriptor(f, at<Descriptor>(d));
      }
    }
    std::fputc('\n', f);
    // A zero size would keep b in place and loop forever.
    if (size == 0) break;
    b += size;
  }
  std::fputs("end of block region.\n", f);
}

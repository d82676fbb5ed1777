// The dumps: display()'s identifier dump, and the block-region dump
// written on error exits when WRENCORE is set.
#include <cstdio>

#include "diag/errors.h"
#include "diag/value_image.h"
#include "interp/registers.h"
#include "startup/program.h"
#include "values/regions.h"

// ---- The identifier dump written by display().

namespace {

void dump_one(FILE* f, const Descriptor& name, const Descriptor* value) {
  std::fputs("   ", f);
  write_name(f, name);
  std::fputs(" = ", f);
  outimage(f, value, 0);
  std::fputc('\n', f);
}

}  // namespace

// Follows saved_proc from the newest frame outwards, and stops early when a link is 0 even if
// levels asks for more.
void dump_identifiers(int levels, FILE* f) {
  addr_t frame = proc_frame;
  for (int level = 0; level < levels && frame; ++level) {
    word_t nargs = frame_word(frame, ProcFrame::nargs);
    // Slot 0 holds the procedure, so nargs + 1 descriptors sit below the frame and parameter i is
    // args[1 + i].
    const Descriptor* args = desc_at(frame - 8 * static_cast<addr_t>(nargs + 1));
    const ProcBlock* p = args[0].block<ProcBlock>();
    write_name(f, p->name);
    std::fputs(" local identifiers:\n", f);
    // This pointer is advanced by all three loops below, since the names of parameters, locals and
    // statics follow one another in one array; reordering the loops would pair names with wrong
    // values.
    const Descriptor* names = p->names;
    word_t nparams = p->param_count < 0 ? -p->param_count : p->param_count;
    for (word_t i = 0; i < nparams; ++i) dump_one(f, *names++, &args[1 + i]);
    // Locals start right after the fixed frame words, which take 4 bytes each.
    const Descriptor* locals = desc_at(frame + 4 * ProcFrame::words);
    for (word_t i = 0; i < p->local_count; ++i) dump_one(f, *names++, &locals[i]);
    // Statics are not in the frame: they are numbered across the program, and this procedure's
    // begin at first_static.
    for (word_t i = 0; i < p->static_count; ++i) dump_one(f, *names++, static_desc(p->first_static + i));
    frame = static_cast<addr_t>(frame_word(frame, ProcFrame::saved_proc));
  }
  std::fputs("global identifiers:\n", f);
  for (word_t i = 0; i < program.global_count; ++i) dump_one(f, *global_name(i), global_desc(i));
  std::fflush(f);
}

// ---- The block-region dump written on error exits when WRENCORE is set.

void block_region_dump() {
  FILE* f = error_stream();
  std::fprintf(f, "\nDump of allocated block region.  base:%08lx free:%08lx max:%08lx\n",
               static_cast<unsigned long>(block_region.base), static_cast<unsigned long>(block_region.free),
               static_cast<unsigned long>(block_region.end));
  std::fputs("  loc     type              size  contents\n", f);
  // Advances by each block's own size, so one wrong size would misplace every later block; hence
  // the checks on type and size.
  for (addr_t b = block_region.base; b < block_region.free;) {
    uint32_t type = static_cast<uint32_t>(read_word(b));
    // type is checked against MAX_TYPE_CODE before it is used as an index here and in the tables
    // below.
    if (type > MAX_TYPE_CODE || block_size_table[type] == NO_BLOCK) {
      // Not a Block: the walk cannot go on without a size.
      std::fprintf(f, " %08lx   %15s\n", static_cast<unsigned long>(b), "illegal object");
      break;
    }
    uint32_t size = block_size(b, type);
    std::fprintf(f, " %08lx   %15s   %4ld\n", static_cast<unsigned long>(b), block_names[type],
                 static_cast<long>(size));
    if (int32_t first = first_desc_table[type]; first != 0) {
      // The bound d + 8 <= b + size lets only whole descriptors through: with first 8 and size 20
      // the one at 8 is dumped, and the 4 bytes at 16 are not.
      for (addr_t d = b + static_cast<addr_t>(first); d + 8 <= b + size; d += 8) {
        std::fprintf(f, "%33s", "");
        dump_descriptor(f, at<Descriptor>(d));
      }
    }
    std::fputc('\n', f);
    // Without this stop a block of size 0 would be dumped endlessly.
    if (size == 0) break;
    b += size;
  }
  std::fputs("end of block region.\n", f);
}

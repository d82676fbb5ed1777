/*
 * Prints the variables of the newest activations by following the saved_proc links from
 * proc_frame, then prints the globals. One names array covers parameters, locals and statics, so
 * its pointer runs on through the three loops and their order must stay that of the array.
 */
#include "diag/display.h"

#include "diag/value_image.h"
#include "interp/registers.h"
#include "startup/program.h"

namespace {

void dump_one(FILE* f, const Descriptor& name, const Descriptor* value) {
  std::fputs("   ", f);
  write_name(f, name);
  std::fputs(" = ", f);
  outimage(f, value, 0);
  std::fputc('\n', f);
}

}  // namespace

void dump_identifiers(int levels, FILE* f) {
  addr_t frame = proc_frame;
  for (int level = 0; level < levels && frame; ++level) {
    word_t nargs = frame_word(frame, ProcFrame::nargs);
    // Arguments lie just below the frame, 8 bytes each, with the procedure in slot 0: for nargs 2
    // they start at frame - 24.
    const Descriptor* args = desc_at(frame - 8 * static_cast<addr_t>(nargs + 1));
    const ProcBlock* p = args[0].block<ProcBlock>();
    write_name(f, p->name);
    std::fputs(" local identifiers:\n", f);
    const Descriptor* names = p->names;
    // The parameter count is the magnitude; a negative sign does not change how many are listed.
    word_t nparams = p->param_count < 0 ? -p->param_count : p->param_count;
    for (word_t i = 0; i < nparams; ++i) dump_one(f, *names++, &args[1 + i]);
    const Descriptor* locals = desc_at(frame + 4 * ProcFrame::words);
    for (word_t i = 0; i < p->local_count; ++i) dump_one(f, *names++, &locals[i]);
    for (word_t i = 0; i < p->static_count; ++i) dump_one(f, *names++, static_desc(p->first_static + i));
    frame = static_cast<addr_t>(frame_word(frame, ProcFrame::saved_proc));
  }
  std::fputs("global identifiers:\n", f);
  for (word_t i = 0; i < program.global_count; ++i) dump_one(f, *global_name(i), global_desc(i));
  std::fflush(f);
}

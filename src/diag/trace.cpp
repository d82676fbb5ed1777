// Trace messages. Every message starts with the source position of the
// current instruction, one "| " per procedure level and the procedure's name.
#include "diag/trace.h"

#include <cinttypes>
#include <cstdio>

#include "diag/value_image.h"
#include "diag/errors.h"
#include "startup/program.h"
#include "startup/static_values.h"
#include "interp/registers.h"

namespace {

// Counts &trace down (when positive) and writes the prefix.
FILE* begin_message(const Descriptor* name) {
  word_t t = keyword_int(keyword_trace);
  if (t > 0) set_keyword_int(keyword_trace, t - 1);
  FILE* f = error_stream();
  int line = find_line(ipc);
  if (line < 1)
    std::fputs("\t\t", f);
  else
    std::fprintf(f, "%.10s: %d\t", find_file(ipc), line);
  for (int i = 0; i < call_depth; ++i) std::fputs("| ", f);
  if (name) write_name(f, *name);
  return f;
}

void end_message(FILE* f) { std::fflush(f); }

// A procedure message: the name, then text, then (when given) the image of
// *value and a newline.
void procedure_message(const ProcBlock* block, const char* text, const Descriptor* value) {
  FILE* f = begin_message(&block->name);
  std::fputs(text, f);
  if (value) outimage(f, value, 0);
  std::fputc('\n', f);
  end_message(f);
}

// Co-expression messages name the procedure running in the current
// co-expression.
const Descriptor* current_procedure_name() {
  if (!arg_base) return nullptr;
  const Descriptor* slot0 = desc_at(arg_base);
  return slot0->has_type(TypeProc) ? &slot0->block<ProcBlock>()->name : nullptr;
}

}  // namespace

void trace_call(const ProcBlock* block, int nargs, const Descriptor* args) {
  FILE* f = begin_message(&block->name);
  std::fputc('(', f);
  for (int i = 0; i < nargs; ++i) {
    if (i) std::fputc(',', f);
    outimage(f, &args[i], 0);
  }
  std::fputs(")\n", f);
  end_message(f);
}

void trace_return(const ProcBlock* block, const Descriptor* result) { procedure_message(block, " returned ", result); }
void trace_fail(const ProcBlock* block) { procedure_message(block, " failed", nullptr); }
void trace_suspend(const ProcBlock* block, const Descriptor* result) {
  procedure_message(block, " suspended ", result);
}
void trace_resume(const ProcBlock* block) { procedure_message(block, " resumed", nullptr); }

void trace_coexpr_activate(const CoexprBlock* current, const CoexprBlock* target, const Descriptor* value) {
  FILE* f = begin_message(current_procedure_name());
  std::fprintf(f, "; #%" PRId32 " : ", current->id);
  outimage(f, value, 0);
  std::fprintf(f, " @ #%" PRId32 "\n", target->id);
  end_message(f);
}

void trace_coexpr_return(const CoexprBlock* current, const CoexprBlock* activator, const Descriptor* value) {
  FILE* f = begin_message(current_procedure_name());
  std::fprintf(f, "; #%" PRId32 " returned ", current->id);
  outimage(f, value, 0);
  std::fprintf(f, " to #%" PRId32 "\n", activator->id);
  end_message(f);
}

void trace_coexpr_fail(const CoexprBlock* current, const CoexprBlock* activator) {
  FILE* f = begin_message(current_procedure_name());
  std::fprintf(f, "; #%" PRId32 " failed to #%" PRId32 "\n", current->id, activator->id);
  end_message(f);
}

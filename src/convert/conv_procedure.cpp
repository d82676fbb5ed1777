// String invocation: the procedure, function or operator a string names.
#include <cstring>

#include "convert/convert.h"
#include "builtins/routines.h"
#include "startup/program.h"

namespace {
bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Operands an operator takes; static_count marks the operators whose
// argument slots include work slots.
word_t operand_count(const ProcBlock* b) {
  if (b->static_count < 0) return -b->static_count;
  return b->param_count < 0 ? -b->param_count : b->param_count;
}

bool names_equal(const char* name, const Descriptor& s) {
  size_t n = std::strlen(name);
  return n == s.length() && std::memcmp(name, s.char_ptr(), n) == 0;
}
}  // namespace

int16_t conv_procedure(Descriptor* d, word_t arity) {
  // A program's global procedure hides a built-in of the same name.
  for (word_t i = 0, n = program_global_count(); i < n; ++i) {
    if (lex_compare(*global_name(i), *d) == 0 && global_desc(i)->has_type(TypeProc)) {
      *d = *global_desc(i);
      return TypeProc;
    }
  }
  bool function = d->length() > 0 && is_letter(*d->char_ptr());
  for (const BuiltinName* e = builtin_names; e->name; ++e) {
    if (!names_equal(e->name, *d)) continue;
    if (function || operand_count(at<ProcBlock>(e->block)) == arity) {
      *d = Descriptor::of_block(TypeProc, e->block);
      return TypeProc;
    }
  }
  return CV_FAIL;
}

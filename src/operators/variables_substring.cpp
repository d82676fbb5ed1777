#include "operators/variables.h"
#include "values/regions.h"

void substring_of(const Descriptor& v, const Descriptor& s, word_t i, word_t n, Descriptor* out) {
  if (!v.is_variable()) {
    *out = Descriptor::of_string(static_cast<uint32_t>(n), s.chars() + static_cast<uint32_t>(i) - 1);
    return;
  }
  // Substring trapped variables are never nested: a substring of one is
  // taken from the variable under it.
  Descriptor var = v;
  if (var.tag == SubstrVarTag) {
    const SubstrVarBlock* c = var.block<SubstrVarBlock>();
    i += c->position - 1;
    var = c->var;
  }
  *out = Descriptor{SubstrVarTag, alloc_substr_var(n, i, var)};
}

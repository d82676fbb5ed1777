// Assignment through any variable. While it may allocate, everything it
// holds lives in root slots: the variable, the value, the variable under a
// substring, its string, the new string.
#include <cstring>

#include "convert/convert.h"
#include "diag/errors.h"
#include "operators/variables.h"
#include "values/hash_chains.h"
#include "values/regions.h"

namespace {

enum : int { VAR, VALUE, UNDER, UNDER_STRING, NEW_STRING, ROOTS };

// Replaces the substring's part of the string under it by the value (all in
// the root slots) and leaves the new whole string in roots[VALUE], the
// underlying variable in roots[VAR].
Status replace_substring(const RootSlots& roots) {
  Descriptor& value = roots[VALUE];
  if (value.is_variable() && deref(&value) == ST_ERROR) return ST_ERROR;
  ConvBuffer buf;
  if (conv_string(&value, buf) == CV_FAIL) {
    record_error_value(103, &value);
    return ST_ERROR;
  }
  roots[UNDER] = roots[VAR].block<SubstrVarBlock>()->var;
  Descriptor& s = roots[UNDER_STRING];
  s = roots[UNDER];
  if (s.is_variable() && deref(&s) == ST_ERROR) return ST_ERROR;
  if (!s.is_string()) {
    record_error_value(103, &s);
    return ST_ERROR;
  }
  if (reserve_string(s.length() + value.length()) == ST_ERROR) return ST_ERROR;
  SubstrVarBlock* b = roots[VAR].block<SubstrVarBlock>();
  uint32_t p = static_cast<uint32_t>(b->position) - 1;
  uint32_t n = static_cast<uint32_t>(b->length);
  if (uint64_t(p) + n > s.length()) {
    record_error(205);
    return ST_ERROR;
  }
  if (uint64_t{s.length()} - n + value.length() > MAX_STRING_LENGTH) {
    record_error(306);
    return ST_ERROR;
  }
  uint32_t total = s.length() - n + value.length();
  addr_t chars = alloc_string(nullptr, total);
  std::memcpy(at(chars), s.char_ptr(), p);
  std::memcpy(at(chars + p), value.char_ptr(), value.length());
  std::memcpy(at(chars + p + value.length()), s.char_ptr() + p + n, s.length() - p - n);
  b->length = static_cast<word_t>(value.length());
  roots[NEW_STRING] = Descriptor::of_string(total, chars);
  roots[VAR] = roots[UNDER];
  roots[VALUE] = roots[NEW_STRING];
  return ST_OK;
}

// The variable's Block becomes the table's element unless the key has been
// inserted meanwhile.
void assign_table_elem(Descriptor var, const Descriptor& value) {
  TableElemVarBlock* b = var.block<TableElemVarBlock>();
  if (b->type == TypeTableElem) {
    b->value = value;
    return;
  }
  addr_t table = b->link.value;
  Descriptor* place;
  if (hash_lookup(table, b->key, b->hash, &place)) {
    place->block<TableElemBlock>()->value = value;
    return;
  }
  b->type = TypeTableElem;
  b->value = value;
  hash_insert(table, Descriptor::of_block(TypeTableElem, var.value), place);
}

Status assign_rooted(const RootSlots& roots) {
  for (;;) {
    Descriptor& var = roots[VAR];
    if (!var.is_trapped()) {
      *var.target() = roots[VALUE];
      return ST_OK;
    }
    switch (var.type()) {
      case TypeSubstrVar:
        if (replace_substring(roots) == ST_ERROR) return ST_ERROR;
        continue;
      case TypeTableElemVar:
        assign_table_elem(var, roots[VALUE]);
        return ST_OK;
      case TypeKeywordVar:
        return keyword_assign_routines[var.block<KeywordVarBlock>()->assign](&roots[VALUE]);
      default:
        system_error("doasgn: illegal trapped variable");
    }
  }
}

}  // namespace

Status doasgn(Descriptor* var, Descriptor* value) {
  RootSlots roots(ROOTS);
  roots[VAR] = *var;
  roots[VALUE] = *value;
  return assign_rooted(roots);
}

// Assignment through any variable. While it may allocate, everything it
// holds lives in the root slots: 1 the variable, 2 the value, 3 the
// variable under a substring, 4 its string, 5 the new string.
#include <cstring>

#include "convert/convert.h"
#include "diag/errors.h"
#include "operators/variables.h"
#include "values/hash_chains.h"
#include "values/regions.h"

namespace {

enum : int { VAR = 1, VALUE = 2, UNDER = 3, UNDER_STRING = 4, NEW_STRING = 5 };

// Replaces the substring's part of the string under it by the value (all in
// the root slots) and leaves the new whole string in root_slots[VALUE], the
// underlying variable in root_slots[VAR].
int16_t replace_substring() {
  root_slot_count = 5;
  Descriptor& value = root_slots[VALUE];
  if (value.is_variable() && deref(&value) == ST_ERROR) return ST_ERROR;
  ConvBuffer buf;
  if (conv_string(&value, buf) == CV_FAIL) {
    record_error_value(103, &value);
    return ST_ERROR;
  }
  root_slots[UNDER] = root_slots[VAR].block<SubstrVarBlock>()->var;
  Descriptor& s = root_slots[UNDER_STRING];
  s = root_slots[UNDER];
  if (s.is_variable() && deref(&s) == ST_ERROR) return ST_ERROR;
  if (!s.is_string()) {
    record_error_value(103, &s);
    return ST_ERROR;
  }
  if (reserve_string(s.length() + value.length()) == ST_ERROR) return ST_ERROR;
  SubstrVarBlock* b = root_slots[VAR].block<SubstrVarBlock>();
  uint32_t p = static_cast<uint32_t>(b->position) - 1;
  uint32_t n = static_cast<uint32_t>(b->length);
  if (uint64_t(p) + n > s.length()) {
    record_error(205);
    return ST_ERROR;
  }
  uint32_t total = s.length() - n + value.length();
  addr_t chars = alloc_string(nullptr, total);
  std::memcpy(at(chars), s.char_ptr(), p);
  std::memcpy(at(chars + p), value.char_ptr(), value.length());
  std::memcpy(at(chars + p + value.length()), s.char_ptr() + p + n, s.length() - p - n);
  b->length = static_cast<word_t>(value.length());
  root_slots[NEW_STRING] = Descriptor::of_string(total, chars);
  root_slots[VAR] = root_slots[UNDER];
  root_slots[VALUE] = root_slots[NEW_STRING];
  return ST_OK;
}

// The variable's Block becomes the table's element unless the key has been
// inserted meanwhile.
void assign_table_elem(Descriptor var, const Descriptor& value) {
  root_slot_count = 3;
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

int16_t assign_rooted() {
  for (;;) {
    Descriptor& var = root_slots[VAR];
    if (!var.is_trapped()) {
      *var.target() = root_slots[VALUE];
      return ST_OK;
    }
    switch (var.type()) {
      case TypeSubstrVar:
        if (replace_substring() == ST_ERROR) return ST_ERROR;
        continue;
      case TypeTableElemVar:
        assign_table_elem(var, root_slots[VALUE]);
        return ST_OK;
      case TypeKeywordVar:
        return keyword_assign_routines[var.block<KeywordVarBlock>()->assign](&root_slots[VALUE]);
      default:
        system_error("doasgn: illegal trapped variable");
    }
  }
}

}  // namespace

int16_t doasgn(Descriptor* var, Descriptor* value) {
  root_slots[VAR] = *var;
  root_slots[VALUE] = *value;
  root_slot_count = 2;
  int16_t status = assign_rooted();
  root_slot_count = 0;
  return status;
}

// Dereferencing, assignment through any variable, substrings, and the
// assignment routines of the keyword variables.
#include "operators/variables.h"

#include <cstring>

#include "convert/convert.h"
#include "diag/errors.h"
#include "startup/static_values.h"
#include "values/hash_chains.h"
#include "values/regions.h"

// ---- Assignment through any variable. While it may allocate, everything it
// holds lives in root slots: the variable, the value, the variable under a
// substring, its string, the new string.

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
      case TypeTableElemVar: assign_table_elem(var, roots[VALUE]); return ST_OK;
      case TypeKeywordVar: return keyword_assign_routines[var.block<KeywordVarBlock>()->assign](&roots[VALUE]);
      default: system_error("doasgn: illegal trapped variable");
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

// ---- Dereferencing: the value a variable designates.

namespace {

Status deref_substring(Descriptor* d) {
  SubstrVarBlock* b = d->block<SubstrVarBlock>();
  Descriptor s = b->var;
  if (s.is_variable() && deref(&s) == ST_ERROR) return ST_ERROR;
  if (!s.is_string()) {
    record_error_value(103, &s);
    return ST_ERROR;
  }
  if (b->position + b->length - 1 > static_cast<word_t>(s.length())) {
    record_error(205);
    return ST_ERROR;
  }
  *d = Descriptor::of_string(static_cast<uint32_t>(b->length), s.chars() + static_cast<uint32_t>(b->position) - 1);
  return ST_OK;
}

Status deref_table_elem(Descriptor* d) {
  TableElemVarBlock* b = d->block<TableElemVarBlock>();
  if (b->type == TypeTableElem) {
    *d = b->value;
    return ST_OK;
  }
  addr_t table = b->link.value;
  const Descriptor* found = hash_find(table, b->key, b->hash);
  *d = found ? found->block<TableElemBlock>()->value : at<TableBlock>(table)->defvalue;
  return ST_OK;
}

}  // namespace

Status deref(Descriptor* d) {
  if (!d->is_trapped()) {
    *d = *d->target();
    return ST_OK;
  }
  switch (d->type()) {
    case TypeSubstrVar: return deref_substring(d);
    case TypeTableElemVar: return deref_table_elem(d);
    case TypeKeywordVar: *d = d->block<KeywordVarBlock>()->value; return ST_OK;
    default: system_error("deref: illegal trapped variable");
  }
}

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

// ---- Assignment to the keywords &pos, &random, &subject, &trace and &error:
// each validates the value and may fail or have side effects.

namespace {

Status integer_of(Descriptor* value, word_t* out) {
  Descriptor copy = *value;
  if (conv_integer(&copy, out) != TypeInteger) {
    record_error_value(101, value);
    return ST_ERROR;
  }
  return ST_OK;
}

// &trace and &error keep 16-bit values.
Status assign_short(addr_t keyword, Descriptor* value) {
  word_t i;
  if (integer_of(value, &i) == ST_ERROR) return ST_ERROR;
  set_keyword_int(keyword, static_cast<int16_t>(i));
  return ST_OK;
}

}  // namespace

Status assign_pos(Descriptor* value) {
  word_t i;
  if (integer_of(value, &i) == ST_ERROR) return ST_ERROR;
  word_t p = conv_position(i, static_cast<word_t>(keyword_value(keyword_subject).length()));
  if (p == CV_FAIL) return ST_FAILED;
  set_keyword_int(keyword_pos, p);
  return ST_OK;
}

Status assign_random(Descriptor* value) {
  word_t i;
  if (integer_of(value, &i) == ST_ERROR) return ST_ERROR;
  set_keyword_int(keyword_random, i);
  return ST_OK;
}

Status assign_subject(Descriptor* value) {
  ConvBuffer buf;
  Descriptor s = *value;
  int16_t r = conv_string(&s, buf);
  if (r == CV_FAIL) {
    record_error_value(103, value);
    return ST_ERROR;
  }
  if (r == CV_NEW) {
    if (reserve_string(s.length()) == ST_ERROR) return ST_ERROR;
    s = Descriptor::of_string(s.length(), alloc_string(s.char_ptr(), s.length()));
  }
  keyword_value(keyword_subject) = s;
  set_keyword_int(keyword_pos, 1);
  return ST_OK;
}

Status assign_trace(Descriptor* value) { return assign_short(keyword_trace, value); }
Status assign_error(Descriptor* value) { return assign_short(keyword_error, value); }

const KeywordAssignRoutine keyword_assign_routines[KEYWORD_ASSIGN_ROUTINES] = {
    assign_pos, assign_random, assign_subject, assign_trace, assign_error};
static_assert(KEYWORD_ASSIGN_POS == 0 && KEYWORD_ASSIGN_RANDOM == 1 && KEYWORD_ASSIGN_SUBJECT == 2 &&
              KEYWORD_ASSIGN_TRACE == 3 && KEYWORD_ASSIGN_ERROR == 4 &&
              KEYWORD_ASSIGN_COUNT == KEYWORD_ASSIGN_ROUTINES);

// Dereferencing: the value a variable designates.
#include "convert/convert.h"
#include "diag/errors.h"
#include "operators/variables.h"
#include "values/hash_chains.h"

namespace {

Status deref_substring(Descriptor* d) {
  SubstrVarBlock* b = d->block<SubstrVarBlock>();
  // The variable underneath is dereferenced at each call, so the result follows its present
  // string. Working on a copy leaves the Block's var a variable.
  Descriptor s = b->var;
  if (s.is_variable() && deref(&s) == ST_ERROR) return ST_ERROR;
  if (!s.is_string()) {
    record_error_value(103, &s);
    return ST_ERROR;
  }
  // That string may have become shorter since the substring was taken: position 3 with length 2
  // needs 4 characters.
  if (b->position + b->length - 1 > static_cast<word_t>(s.length())) {
    record_error(205);
    return ST_ERROR;
  }
  *d = Descriptor::of_string(static_cast<uint32_t>(b->length), s.chars() + static_cast<uint32_t>(b->position) - 1);
  return ST_OK;
}

Status deref_table_elem(Descriptor* d) {
  TableElemVarBlock* b = d->block<TableElemVarBlock>();
  // An assignment has turned this Block into the table's element, so the value is in it.
  if (b->type == TypeTableElem) {
    *d = b->value;
    return ST_OK;
  }
  addr_t table = b->link.value;
  // Another variable may have inserted the key meanwhile. If not, the default is given and nothing
  // is inserted.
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
    case TypeSubstrVar:
      return deref_substring(d);
    case TypeTableElemVar:
      return deref_table_elem(d);
    case TypeKeywordVar:
      *d = d->block<KeywordVarBlock>()->value;
      return ST_OK;
    default:
      system_error("deref: illegal trapped variable");
  }
}

// The written image of a value, and the printable form of one character
// that it shares with the string image.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "convert/convert.h"
#include "diag/errors.h"
#include "diag/value_image.h"
#include "startup/static_values.h"

// ---- The written image of a value.

namespace {

// Writes a shortened, readable form of a value straight to a stdio stream. outimage picks the form
// from the descriptor, and the helpers for compound kinds call it back for the values inside them.
// Only record fields and list elements raise the level passed down, so a structure inside another
// shrinks to a count, which also stops the recursion on a list that contains itself. Characters of
// strings, csets and names go through char_image, which returns a length and adds no terminator.
void put_chars(FILE* f, const uint8_t* s, uint32_t n, int q) {
  char buf[CHAR_IMAGE_MAX];
  for (uint32_t i = 0; i < n; ++i) std::fwrite(buf, 1, char_image(s[i], q, buf), f);
}

// A quoted string, cut after IMAGE_MAX_CHARS characters.
void write_string_image(FILE* f, const Descriptor& s) {
  uint32_t n = s.length();
  std::fputc('"', f);
  // The limit counts characters of the value, not bytes written: 16 characters that all need octal
  // escapes take 64 bytes.
  put_chars(f, s.char_ptr(), n < IMAGE_MAX_CHARS ? n : IMAGE_MAX_CHARS, '"');
  if (n > IMAGE_MAX_CHARS) std::fputs("...", f);
  std::fputc('"', f);
}

// Compares addresses, not members: a cset with the same members in another block is spelled out by
// write_cset_image.
const char* keyword_cset_name(addr_t b) {
  if (b == cset_ascii) return "&ascii";
  if (b == cset_all) return "&cset";
  if (b == cset_digits) return "&digits";
  if (b == cset_lcase) return "&lcase";
  if (b == cset_ucase) return "&ucase";
  return nullptr;
}

void write_cset_image(FILE* f, const Descriptor& d) {
  if (const char* name = keyword_cset_name(d.value)) {
    std::fputs(name, f);
    return;
  }
  const CsetBlock* cs = d.block<CsetBlock>();
  std::fputc('\'', f);
  uint32_t shown = 0;
  char buf[CHAR_IMAGE_MAX];
  for (unsigned c = 0; c < 256; ++c) {
    if (!cset_has(cs->bits, c)) continue;
    // The test uses the count before this member, so a cset of exactly 16 members is shown whole
    // and the dots appear only when a 17th is found.
    if (shown++ == IMAGE_MAX_CHARS) {
      std::fputs("...", f);
      break;
    }
    std::fwrite(buf, 1, char_image(static_cast<int>(c), '\'', buf), f);
  }
  std::fputc('\'', f);
}

void write_file_image(FILE* f, const Descriptor& d) {
  if (d.value == file_input) {
    std::fputs("&input", f);
  } else if (d.value == file_output) {
    std::fputs("&output", f);
  } else if (d.value == file_errout) {
    std::fputs("&errout", f);
  } else {
    std::fputs("file(", f);
    write_name(f, d.block<FileBlock>()->name);
    std::fputc(')', f);
  }
}

void write_record_image(FILE* f, const Descriptor& d, int r) {
  const RecordBlock* rec = d.block<RecordBlock>();
  std::fputs("record ", f);
  write_name(f, rec->constructor.block<ProcBlock>()->name);
  // The size is in bytes and each field takes 8, so 24 bytes beyond the fixed part mean 3 fields.
  word_t nfields = (rec->size - static_cast<word_t>(RECORD_FIXED)) / 8;
  if (nfields == 0) {
    std::fputs("()", f);
  } else if (r < 1) {
    std::fputc('(', f);
    for (word_t i = 0; i < nfields; ++i) {
      if (i) std::fputc(',', f);
      outimage(f, &rec->field[i], r + 1);
    }
    std::fputc(')', f);
  } else {
    std::fprintf(f, "(%" PRId32 ")", nfields);
  }
}

void write_substr_var_image(FILE* f, const Descriptor& d, int r) {
  const SubstrVarBlock* sv = d.block<SubstrVarBlock>();
  const Descriptor& var = sv->var;
  // Stays null unless the variable is &subject or a plain variable now holding a string; without
  // it the image ends after the subscript.
  const Descriptor* current = nullptr;  // the string the substring is taken from
  if (var.tag == KeywordVarTag && var.value == keyword_subject) {
    std::fputs("&subject", f);
    current = &keyword_value(keyword_subject);
  } else {
    outimage(f, &var, r);
    if (var.is_variable() && !var.is_trapped() && var.target()->is_string()) current = var.target();
  }
  // Position 3 with length 1 prints as [3], with length 2 as [3+:2].
  if (sv->length == 1)
    std::fprintf(f, "[%" PRId32 "]", sv->position);
  else
    std::fprintf(f, "[%" PRId32 "+:%" PRId32 "]", sv->position, sv->length);
  // The variable may hold a shorter string by now, so the text is shown only if the whole section
  // still fits: position 3 and length 4 need 2 + 4 = 6 characters. The sum is taken in 64 bits so
  // that it cannot overflow.
  if (current && sv->position >= 1 &&
      static_cast<int64_t>(sv->position) - 1 + sv->length <= static_cast<int64_t>(current->length())) {
    std::fputs(" = ", f);
    // Positions count from 1, so position 3 starts at offset 2. The descriptor borrows the
    // characters and copies nothing.
    Descriptor sub = Descriptor::of_string(static_cast<uint32_t>(sv->length), current->chars() + sv->position - 1);
    write_string_image(f, sub);
  }
}

void write_table_elem_var_image(FILE* f, const Descriptor& d, int r) {
  const TableElemVarBlock* tv = d.block<TableElemVarBlock>();
  // The block's type field can differ from the descriptor's type. When it says table element, the
  // value is shown in place of the subscript form.
  if (tv->type == static_cast<word_t>(TypeTableElem)) {
    outimage(f, &tv->value, r);
    return;
  }
  outimage(f, &tv->link, r);
  std::fputc('[', f);
  outimage(f, &tv->key, r);
  std::fputc(']', f);
}

void write_proc_image(FILE* f, const Descriptor& d) {
  const ProcBlock* p = d.block<ProcBlock>();
  // Negative values of local_count mark the kind: -2 a record constructor, -1 a function; others
  // print as a procedure.
  const char* kind = p->local_count == -2 ? "record constructor" : p->local_count == -1 ? "function" : "procedure";
  std::fprintf(f, "%s ", kind);
  write_name(f, p->name);
}

}  // namespace

void write_name(FILE* f, const Descriptor& name) { put_chars(f, name.char_ptr(), name.length(), 0); }

void write_list_image(FILE* f, const Descriptor* list, int restrict_level) {
  const ListBlock* lb = list->block<ListBlock>();
  word_t n = lb->count;
  // An empty list is written as [] at any level.
  if (restrict_level >= 1 && n > 0) {
    std::fprintf(f, "list(%" PRId32 ")", n);
    return;
  }
  std::fputc('[', f);
  // Counts elements from 1 across all the element blocks, not within one.
  word_t i = 0;
  for (Descriptor e = lb->first; !e.is_null(); e = e.block<ListElemBlock>()->next) {
    const ListElemBlock* eb = e.block<ListElemBlock>();
    for (word_t k = 0; k < eb->used; ++k) {
      ++i;
      // With n = 10, elements 1 to 3 and 8 to 10 are written; 4 to 7 are skipped, and element 4
      // leaves the dots with their own comma.
      if (n > IMAGE_MAX_LIST && i > 3 && i <= n - 3) {
        if (i == 4) std::fputs("...,", f);
        continue;
      }
      // The slots form a ring: with first = 6 and 8 slots, k = 3 wraps to slot 1.
      outimage(f, &eb->slot[(eb->first + k) % eb->slots], restrict_level + 1);
      if (i != n) std::fputc(',', f);
    }
  }
  std::fputc(']', f);
}

void outimage(FILE* f, const Descriptor* d, int restrict_level) {
  const int r = restrict_level;
  if (d->is_string()) {
    write_string_image(f, *d);
    return;
  }
  // Trapped variables are excluded here and reach the switch, where they have their own cases.
  if (d->is_variable() && !d->is_trapped()) {
    std::fputs("(variable = ", f);
    outimage(f, d->target(), r);
    std::fputc(')', f);
    return;
  }
  char buf[CONV_BUF_LEN];
  switch (d->type()) {
    case TypeNull:
      // Inside a structure a null leaves its place empty: a list of &null and 1 prints as [,1].
      if (r == 0) std::fputs("&null", f);
      break;
    case TypeInteger: std::fprintf(f, "%" PRId32, d->integer()); break;
    case TypeReal: {
      double v;
      // Copying the bytes puts no alignment demand on the stored double.
      std::memcpy(&v, at(d->value + offsetof(RealBlock, value)), sizeof v);
      std::fprintf(f, "%s", format_real(v, buf).data());
      break;
    }
    case TypeCset: write_cset_image(f, *d); break;
    case TypeFile: write_file_image(f, *d); break;
    case TypeProc: write_proc_image(f, *d); break;
    case TypeList: write_list_image(f, d, r); break;
    case TypeTable: std::fprintf(f, "table(%" PRId32 ")", d->block<TableBlock>()->count); break;
    case TypeRecord: write_record_image(f, *d, r); break;
    case TypeSubstrVar: write_substr_var_image(f, *d, r); break;
    case TypeKeywordVar: {
      const KeywordVarBlock* kv = d->block<KeywordVarBlock>();
      write_name(f, kv->name);
      std::fputs(" = ", f);
      outimage(f, &kv->value, r);
      break;
    }
    case TypeTableElemVar: write_table_elem_var_image(f, *d, r); break;
    case TypeSet: std::fprintf(f, "set(%" PRId32 ")", d->block<SetBlock>()->count); break;
    case TypeCoexpr: std::fprintf(f, "co-expression #%" PRId32, d->block<CoexprBlock>()->id); break;
    case TypeExternal: std::fprintf(f, "external(%d)", static_cast<int>(d->block<ExternalBlock>()->data[0])); break;
    case 2:
    case TypeTableElem:
    case TypeListElem:
    case TypeSetElem:
    case TypeRefresh: std::fprintf(f, "%s", block_names[d->type()]); break;
    default: system_error("outimage: unknown type");
  }
}

// ---- Printable form of one character, shared by the written and string images.

int char_image(int c, int q, char* out) {
  // Taken as a signed byte: codes 128-255 fall among the controls.
  int s = static_cast<int8_t>(c);
  // Code 200 becomes -56 as a signed byte, so it takes the escape path even though it is above
  // 127.
  if (s < 32 || s == 127) {
    char e = 0;
    switch (s) {
      case 8: e = 'b'; break;
      case 127: e = 'd'; break;
      case 27: e = 'e'; break;
      case 12: e = 'f'; break;
      case 10: e = 'n'; break;
      case 13: e = 'r'; break;
      case 9: e = 't'; break;
      case 11: e = 'v'; break;
    }
    out[0] = '\\';
    // Zero means that no letter was found, and the octal form follows.
    if (e) {
      out[1] = e;
      return 2;
    }
    // Goes back to the unsigned value for three octal digits: 200 gives 3, 1 and 0, written \310.
    // With the backslash this fills all of CHAR_IMAGE_MAX.
    unsigned b = static_cast<uint8_t>(c);
    out[1] = static_cast<char>('0' + (b >> 6));
    out[2] = static_cast<char>('0' + ((b >> 3) & 7));
    out[3] = static_cast<char>('0' + (b & 7));
    return 4;
  }
  // A backslash is doubled even in names; with q = 0 no quote is escaped.
  if (c == '\\' || (q && c == q)) {
    out[0] = '\\';
    out[1] = static_cast<char>(c);
    return 2;
  }
  out[0] = static_cast<char>(c);
  return 1;
}

// The string image of a value: the body of image(). A string's image is
// measured, reserved and then written into the string region; any other
// image is short and is built in host memory first, so nothing points into
// a region across the reservation.
#include <cinttypes>
#include <cstring>
#include <string>

#include "convert/convert.h"
#include "diag/errors.h"
#include "diag/value_image.h"
#include "startup/static_values.h"
#include "values/regions.h"

namespace {

void append_chars(std::string& out, const uint8_t* s, uint32_t n, int q) {
  char buf[CHAR_IMAGE_MAX];
  for (uint32_t i = 0; i < n; ++i) out.append(buf, char_image(s[i], q, buf));
}

void append_name(std::string& out, const Descriptor& name) {
  out.append(reinterpret_cast<const char*>(name.char_ptr()), name.length());
}

void append_count(std::string& out, const char* format, word_t n) {
  char buf[48];
  std::snprintf(buf, sizeof buf, format, n);
  out += buf;
}

// The image of a standard file or keyword cset, or nullptr.
const char* static_object_name(const Descriptor& x) {
  if (x.has_type(TypeFile)) {
    if (x.value == file_input) return "&input";
    if (x.value == file_output) return "&output";
    if (x.value == file_errout) return "&errout";
  } else if (x.has_type(TypeCset)) {
    if (x.value == cset_ascii) return "&ascii";
    if (x.value == cset_all) return "&cset";
    if (x.value == cset_digits) return "&digits";
    if (x.value == cset_lcase) return "&lcase";
    if (x.value == cset_ucase) return "&ucase";
  }
  return nullptr;
}

const char* proc_kind(const ProcBlock* p) {
  return p->local_count == -2 ? "record constructor " : p->local_count == -1 ? "function " : "procedure ";
}

// The image of string x, written straight into the string region: up to
// four bytes a character, so its length is known and checked before any
// memory is taken for it.
Status string_value_image(const Descriptor* x, Descriptor* out) {
  char buf[CHAR_IMAGE_MAX];
  uint64_t n = 2;
  for (uint32_t i = 0; i < x->length(); ++i) n += uint64_t(char_image(x->char_ptr()[i], '"', buf));
  if (n > MAX_STRING_LENGTH) {
    record_error(306);
    return ST_ERROR;
  }
  if (reserve_string(n) != ST_OK) return ST_ERROR;
  // The reservation may have moved x's characters: read them after it.
  const uint8_t* s = x->char_ptr();
  const uint32_t length = x->length();
  const addr_t chars = alloc_string(nullptr, static_cast<uint32_t>(n));
  char* o = at<char>(chars);
  *o++ = '"';
  for (uint32_t i = 0; i < length; ++i) o += char_image(s[i], '"', o);
  *o = '"';
  *out = Descriptor::of_string(static_cast<uint32_t>(n), chars);
  return ST_OK;
}

Descriptor null_image() {
  static addr_t chars = 0;
  if (!chars) {
    chars = static_data_alloc(5);
    std::memcpy(at(chars), "&null", 5);
  }
  return Descriptor::of_string(5, chars);
}

}  // namespace

Status string_image(const Descriptor* x, Descriptor* out) {
  if (x->is_null()) {
    *out = null_image();
    return ST_OK;
  }
  if (x->is_string()) return string_value_image(x, out);
  std::string text;
  char buf[CONV_BUF_LEN];
  if (const char* name = static_object_name(*x)) {
    text = name;
  } else {
    switch (x->is_variable() ? 0xff : x->type()) {
      case TypeInteger: text = format_integer(x->integer(), buf); break;
      case TypeReal: {
        double v;
        std::memcpy(&v, at(x->value + offsetof(RealBlock, value)), sizeof v);
        text = format_real(v, buf);
        break;
      }
      case TypeCset: {
        const CsetBlock* cs = x->block<CsetBlock>();
        text += '\'';
        for (unsigned c = 0; c < 256; ++c) {
          if (!cset_has(cs->bits, c)) continue;
          uint8_t ch = static_cast<uint8_t>(c);
          append_chars(text, &ch, 1, '\'');
        }
        text += '\'';
        break;
      }
      case TypeFile:
        text = "file(";
        append_name(text, x->block<FileBlock>()->name);
        text += ')';
        break;
      case TypeProc: {
        const ProcBlock* p = x->block<ProcBlock>();
        text = proc_kind(p);
        append_name(text, p->name);
        break;
      }
      case TypeList: append_count(text, "list(%" PRId32 ")", x->block<ListBlock>()->count); break;
      case TypeTable: append_count(text, "table(%" PRId32 ")", x->block<TableBlock>()->count); break;
      case TypeSet: append_count(text, "set(%" PRId32 ")", x->block<SetBlock>()->count); break;
      case TypeRecord: {
        const RecordBlock* rec = x->block<RecordBlock>();
        text = "record ";
        append_name(text, rec->constructor.block<ProcBlock>()->name);
        append_count(text, "(%" PRId32 ")", (rec->size - static_cast<word_t>(RECORD_FIXED)) / 8);
        break;
      }
      case TypeCoexpr: {
        const CoexprBlock* co = x->block<CoexprBlock>();
        std::snprintf(buf, sizeof buf, "co-expression #%" PRId32 " (%" PRId32 ")", co->id, co->results);
        text = buf;
        break;
      }
      case TypeExternal: append_count(text, "external(%" PRId32 ")", x->block<ExternalBlock>()->data[0]); break;
      default: system_error("image: unknown type.");
    }
  }
  if (text.size() > MAX_STRING_LENGTH) {  // a file's name may be as long as a string
    record_error(306);
    return ST_ERROR;
  }
  uint32_t n = static_cast<uint32_t>(text.size());
  if (reserve_string(n) != ST_OK) return ST_ERROR;
  *out = Descriptor::of_string(n, alloc_string(text.data(), n));
  return ST_OK;
}

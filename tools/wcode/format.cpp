// Encoding and decoding of whole wcode files.
#include <algorithm>
#include <cstring>

#include "wcode/wcode.h"

namespace wcode {

// Converts between a Module and the bytes of a wcode file: header words, version text, code, then
// the tables and strings. Words are stored low byte first and handled byte by byte, so the byte
// order of the host does not matter. encode() takes the offsets from header_of(), which adds up
// section_sizes(), and writes the sections in that same order. decode() checks these offsets
// against the file size before it reads a section. A change to the sections therefore has to be
// made in all of these places together.
int header_field_by_name(std::string_view name) {
  for (int i = 0; i < HEADER_WORDS; ++i)
    if (name == wcode_header_field_names[i]) return i;
  return -1;
}

Version make_version(std::string_view text) {
  // The zero fill pads a short text; a text longer than VERSION_SIZE is cut, with no terminator
  // kept.
  Version v{};
  std::memcpy(v.data(), text.data(), std::min<size_t>(text.size(), VERSION_SIZE));
  return v;
}

// Does no range check: at + 3 must lie inside b. The casts come before the shifts so that a high
// byte of 0x80 or more does not run into the sign bit of an int. The bytes 6c 00 00 00 give 108.
uint32_t get_word(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t get_half(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
// Overwrites four bytes that must already exist; append_word is the one that grows the buffer.
void put_word(std::vector<uint8_t>& b, size_t at, uint32_t w) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(w >> (8 * i));
}
void append_word(std::vector<uint8_t>& b, uint32_t w) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (8 * i)));
}
void append_half(std::vector<uint8_t>& b, uint16_t h) {
  b.push_back(uint8_t(h));
  b.push_back(uint8_t(h >> 8));
}

namespace {
// Section sizes in file order, from "records" to the end of the strings.
std::array<uint32_t, HEADER_WORDS - H_RECORDS> section_sizes(const Module& m) {
  // Element 0 belongs to H_RECORDS and the rest follow the header fields, so the order here must
  // match theirs. The 4 is the single word of the record count.
  return {4,
          uint32_t(4 * m.field_table.size()),
          uint32_t(8 * m.field_names.size()),
          uint32_t(8 * m.globals.size()),
          uint32_t(8 * m.global_names.size()),
          uint32_t(8 * m.statics.size()),
          uint32_t(FILE_ENTRY_SIZE * m.files.size()),
          uint32_t(LINE_ENTRY_SIZE * m.lines.size()),
          uint32_t(m.strings.size())};
}

void append_descs(std::vector<uint8_t>& out, const std::vector<Descriptor>& ds) {
  for (const Descriptor& d : ds) {
    append_word(out, d.tag);
    append_word(out, d.value);
  }
}

std::vector<Descriptor> read_descs(std::span<const uint8_t> b, uint32_t from, uint32_t to) {
  std::vector<Descriptor> ds;
  // The range must be a whole number of 8-byte entries, or the last pair would be read past its
  // end; decode() checks this first.
  for (uint32_t p = from; p < to; p += 8) ds.push_back({get_word(b, p), get_word(b, p + 4)});
  return ds;
}
}  // namespace

std::array<uint32_t, HEADER_WORDS> header_of(const Module& m) {
  std::array<uint32_t, HEADER_WORDS> h{};
  h[H_TRACE] = uint32_t(m.trace);
  // Offsets count from the start of the code, not of the file. With 40 bytes of code and two
  // field_table words, the records are at 40, the field table at 44 and the field names at 52.
  uint32_t at = uint32_t(m.code.size());
  auto sizes = section_sizes(m);
  for (int i = H_RECORDS; i < HEADER_WORDS; ++i) {
    h[i] = at;
    at += sizes[i - H_RECORDS];
  }
  // After the last section, at is the size of all that follows the header, strings included.
  h[H_CODE_SIZE] = at;
  return h;
}

std::vector<uint8_t> encode(const Module& m) {
  std::vector<uint8_t> out;
  auto h = header_of(m);
  out.reserve(HEADER_SIZE + h[H_CODE_SIZE]);
  for (uint32_t w : h) append_word(out, w);
  out.insert(out.end(), m.version.begin(), m.version.end());
  out.insert(out.end(), m.code.begin(), m.code.end());
  append_word(out, uint32_t(m.record_count));
  for (int32_t w : m.field_table) append_word(out, uint32_t(w));
  append_descs(out, m.field_names);
  append_descs(out, m.globals);
  append_descs(out, m.global_names);
  append_descs(out, m.statics);
  for (const FileEntry& f : m.files) {
    append_word(out, f.position);
    append_word(out, f.name_offset);
  }
  for (const LineEntry& l : m.lines) {
    append_word(out, l.position);
    append_half(out, l.line);
  }
  out.insert(out.end(), m.strings.begin(), m.strings.end());
  return out;
}

bool decode(std::span<const uint8_t> file, Module& out, std::string& error) {
  if (file.size() < HEADER_SIZE) {
    error = "file is " + std::to_string(file.size()) + " bytes, shorter than the 108-byte header";
    return false;
  }
  std::array<uint32_t, HEADER_WORDS> h;
  for (int i = 0; i < HEADER_WORDS; ++i) h[i] = get_word(file, 4 * i);
  uint64_t code_size = h[H_CODE_SIZE];
  // The subtraction cannot wrap, because a file shorter than the header was refused above.
  if (file.size() - HEADER_SIZE != code_size) {
    error = "code size is " + std::to_string(code_size) + " but the file holds " +
            std::to_string(file.size() - HEADER_SIZE) + " bytes after the header";
    return false;
  }
  // Offsets must ascend through the code section; each section holds whole entries.
  const auto& entry_size = wcode_section_entry_bytes;
  for (int i = H_RECORDS; i < HEADER_WORDS; ++i) {
    // The last section has no following field and ends at code_size. Once the loop is through, the
    // sections ascend and stay inside the file, so the reads below need no checks of their own.
    uint64_t end = i + 1 < HEADER_WORDS ? h[i + 1] : code_size;
    if (h[i] > end || end > code_size) {
      error = std::string("header field ") + wcode_header_field_names[i] + " (" + std::to_string(h[i]) +
              ") is out of order or beyond the code section";
      return false;
    }
    if ((end - h[i]) % entry_size[i] != 0) {
      error = std::string("section ") + wcode_header_field_names[i] + " is " + std::to_string(end - h[i]) +
              " bytes, not a whole number of " + std::to_string(entry_size[i]) + "-byte entries";
      return false;
    }
  }
  // The offsets are known to ascend by now, so these unsigned differences cannot wrap. The record
  // count is read as one word, which needs exactly 4 bytes.
  if (h[H_FIELD_TABLE] - h[H_RECORDS] != 4) {
    error = "record count section is " + std::to_string(h[H_FIELD_TABLE] - h[H_RECORDS]) + " bytes, not 4";
    return false;
  }
  // Globals and their names both have 8-byte entries, so equal sizes mean one name for each
  // global: three globals need 24 bytes in both sections.
  if (h[H_STATICS] - h[H_GLOBAL_NAMES] != h[H_GLOBAL_NAMES] - h[H_GLOBALS]) {
    error = "section global_names is " + std::to_string(h[H_STATICS] - h[H_GLOBAL_NAMES]) + " bytes, not the " +
            std::to_string(h[H_GLOBAL_NAMES] - h[H_GLOBALS]) + " that the globals need";
    return false;
  }
  // Starting after the header lets the header's offsets index body directly.
  auto body = file.subspan(HEADER_SIZE);
  Module m;
  m.trace = int32_t(h[H_TRACE]);
  std::memcpy(m.version.data(), file.data() + 4 * HEADER_WORDS, VERSION_SIZE);
  m.code.assign(body.begin(), body.begin() + h[H_RECORDS]);
  m.record_count = int32_t(get_word(body, h[H_RECORDS]));
  for (uint32_t p = h[H_FIELD_TABLE]; p < h[H_FIELD_NAMES]; p += 4) m.field_table.push_back(int32_t(get_word(body, p)));
  m.field_names = read_descs(body, h[H_FIELD_NAMES], h[H_GLOBALS]);
  m.globals = read_descs(body, h[H_GLOBALS], h[H_GLOBAL_NAMES]);
  m.global_names = read_descs(body, h[H_GLOBAL_NAMES], h[H_STATICS]);
  m.statics = read_descs(body, h[H_STATICS], h[H_FILE_NAMES]);
  for (uint32_t p = h[H_FILE_NAMES]; p < h[H_LINE_NUMBERS]; p += FILE_ENTRY_SIZE)
    m.files.push_back({get_word(body, p), get_word(body, p + 4)});
  // encode() writes an entry as a word and a half, 6 bytes, so later entries may not be aligned;
  // reading byte by byte allows that.
  for (uint32_t p = h[H_LINE_NUMBERS]; p < h[H_STRINGS]; p += LINE_ENTRY_SIZE)
    m.lines.push_back({get_word(body, p), get_half(body, p + 4)});
  m.strings.assign(body.begin() + h[H_STRINGS], body.end());
  // Filled in last, so that a refused file leaves out as it was.
  out = std::move(m);
  return true;
}

CodeToVerify verifier_input(const Module& m) {
  CodeToVerify in;
  in.code = m.code;
  in.globals = m.globals;
  in.statics = m.statics;
  in.strings = m.strings;
  in.field_count = uint32_t(m.field_names.size());
  // A negative count turns into a large one here: -1 becomes 4294967295.
  in.record_count = uint32_t(m.record_count);
  return in;
}

}  // namespace wcode

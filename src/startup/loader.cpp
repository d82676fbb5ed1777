// Finding, reading and relocating the wcode file, and the two lookups from
// an instruction position to its source line and file.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_set>

#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/site_forms.h"
#include "interp/verifier.h"
#include "startup/program.h"

// Filled by open_program_file; its words are raw file contents until check_layout has accepted
// them.
WcodeHeader program_header;
LoadedProgram program;

namespace {
VerifyResult verified;  // the accepted instruction starts, for the fetch checks
}

namespace {
constexpr long CODE_PIECE = 32767;
// Counts the name, an added ".wcx" and the closing NUL, so a name without extension may have at
// most 95 characters.
constexpr size_t NAME_LIMIT = 100;

// The length test keeps name + n - 4 inside the string and refuses a bare ".wcx". Mixed case such
// as ".Wcx" does not count as the extension.
bool has_code_extension(const char* name, size_t n) {
  return n > 4 && (std::strcmp(name + n - 4, ".wcx") == 0 || std::strcmp(name + n - 4, ".WCX") == 0);
}

bool inside_code(addr_t position) { return position >= program.code_base && position < program.records; }

[[noreturn]] void malformed() { startup_error("malformed interpreter file"); }

// A stored string Descriptor must name characters inside the identifier strings.
void relocate_string(addr_t desc) {
  // Going through uint32_t into 64 bits turns a negative word into a large value and keeps offset
  // + length from wrapping, so one comparison covers both.
  const uint64_t length = static_cast<uint32_t>(read_word(desc));
  const uint64_t offset = static_cast<uint32_t>(read_word(desc + 4));
  const uint64_t strings_size = static_cast<uint32_t>(program_header.code_size - program_header.strings);
  if ((length & NotStringFlag) || offset + length > strings_size) malformed();
  // The offset is overwritten by an image address, so a Descriptor must pass through here only
  // once.
  write_word(desc + 4, static_cast<word_t>(offset + program.strings));
}

// Source file names are read as terminated text: each must start inside the
// identifier strings and end there with a NUL.
void check_file_names() {
  const uint32_t strings_size = static_cast<uint32_t>(program_header.code_size - program_header.strings);
  const char* strings = at<char>(program.strings);
  for (word_t k = 0; k < program.file_name_count; ++k) {
    const uint32_t offset = static_cast<uint32_t>(read_word(program.file_names + FILE_ENTRY_BYTES * k + 4));
    if (offset >= strings_size || !std::memchr(strings + offset, 0, strings_size - offset)) malformed();
  }
}

// A record constructor's record number selects its column of the field
// table, whose entries must stay inside its records.
void check_record_fields(addr_t block) {
  // In a constructor's Block, static_count holds the record number, counted from 1, and
  // param_count the number of fields.
  const word_t record = read_word(block + offsetof(ProcBlock, static_count));
  const word_t fields = read_word(block + offsetof(ProcBlock, param_count));
  if (record < 1 || record > program.record_count || fields < 0) malformed();
  for (word_t f = 0; f < program.field_count; ++f) {
    // The table has one row per field and one column per record. With 3 records, field 2 of record
    // 1 is entry 2 * 3 + 1 - 1 = 6, at byte 24.
    const addr_t entry = program.field_table + 4 * static_cast<addr_t>(f * program.record_count + record - 1);
    if (read_word(entry) >= fields) malformed();
  }
}

void relocate_procedure(addr_t block) {
  // The Block and its names must lie inside the code part.
  auto fits = [block](uint64_t bytes) { return block - program.code_base + bytes <= uint64_t(program_header.records); };
  // The fixed part must fit before any of its members is read; the name list is measured
  // afterwards, from the counts found there.
  if (!fits(PROC_BLOCK_FIXED)) malformed();
  relocate_string(block + offsetof(ProcBlock, name));
  if (read_word(block + offsetof(ProcBlock, local_count)) == -2) {  // record constructor
    check_record_fields(block);
    write_word(block + offsetof(ProcBlock, entry), ROUTINE_CONSTRUCT_RECORD);
    return;
  }
  write_word(block + offsetof(ProcBlock, entry),
             read_word(block + offsetof(ProcBlock, entry)) + static_cast<word_t>(program.code_base));
  // A negative param_count still counts names by its magnitude: -2 parameters, 1 local and 3
  // statics give 6 names, 48 bytes after the fixed part. The sum is made in 64 bits so that it
  // cannot overflow.
  int64_t params = read_word(block + offsetof(ProcBlock, param_count));
  int64_t names = (params < 0 ? -params : params) + int64_t(read_word(block + offsetof(ProcBlock, local_count))) +
                  int64_t(read_word(block + offsetof(ProcBlock, static_count)));
  if (names < 0 || !fits(PROC_BLOCK_FIXED + 8 * uint64_t(names))) malformed();
  for (int64_t i = 0; i < names; ++i) relocate_string(block + PROC_BLOCK_FIXED + 8 * static_cast<addr_t>(i));
}
}  // namespace

// Leaves the file positioned just after the header, where read_code goes on. A name without the
// extension is tried with ".wcx" added first, then as given.
FILE* open_program_file(const char* name) {
  size_t n = std::strlen(name);
  FILE* f = nullptr;
  if (has_code_extension(name, n)) {
    f = std::fopen(name, "rb");
  } else {
    if (n + 5 > NAME_LIMIT) startup_error("code file name too long");
    std::string with_extension = std::string(name) + ".wcx";
    f = std::fopen(with_extension.c_str(), "rb");
    if (!f) f = std::fopen(name, "rb");
  }
  if (!f) startup_error("can't open interpreter file");
  if (std::fread(&program_header, 1, HEADER_BYTES, f) != HEADER_BYTES)
    startup_error("can't read interpreter file header");
  return f;
}

// Returns the number of bytes read, which is below size when the file ends early or a read fails.
// A size of 70000 is asked for as 32767, 32767 and 4466 bytes.
long read_code(FILE* f, addr_t base, long size) {
  long total = 0;
  while (total < size) {
    long piece = size - total < CODE_PIECE ? size - total : CODE_PIECE;
    size_t got = std::fread(at(base + static_cast<addr_t>(total)), 1, static_cast<size_t>(piece), f);
    if (got == 0) break;
    total += static_cast<long>(got);
  }
  return total;
}

// Turns header offsets into image addresses and derives each count from the distance to the next
// section: globals at 800 and global_names at 840 make 40 / 8 = 5 globals.
void set_section_pointers(addr_t base) {
  const WcodeHeader& h = program_header;
  auto section = [base](word_t offset) { return base + static_cast<addr_t>(offset); };
  // The words are checked only later (check_layout), so their difference
  // may not fit 32 bits; the count is then refused before any use.
  auto entries = [](word_t from, word_t to, int entry_bytes) {
    return static_cast<word_t>((int64_t{to} - from) / entry_bytes);
  };
  site_forms::forget();  // the forms read from the code loaded before
  program.code_base = base;
  program.records = section(h.records);
  // Stays 0 until read_record_count fetches the real count from the loaded code.
  program.record_count = 0;
  program.field_table = section(h.field_table);
  program.field_names = section(h.field_names);
  program.field_count = entries(h.field_names, h.globals, 8);
  program.globals = section(h.globals);
  program.global_count = entries(h.globals, h.global_names, 8);
  program.global_names = section(h.global_names);
  program.statics = section(h.statics);
  program.static_count = entries(h.statics, h.file_names, 8);
  program.file_names = section(h.file_names);
  program.file_name_count = entries(h.file_names, h.line_numbers, FILE_ENTRY_BYTES);
  program.line_numbers = section(h.line_numbers);
  program.line_count = entries(h.line_numbers, h.strings, LINE_ENTRY_BYTES);
  program.strings = section(h.strings);
}

void check_layout() {
  // The sections follow one another in header order inside the code
  // section, each of whole entries; the globals and their names pair up.
  const WcodeHeader& h = program_header;
  // Viewing the header as an array lets one loop compare each section with its neighbours; the
  // last one ends at code_size.
  word_t words[WCODE_HEADER_WORDS];
  std::memcpy(words, &h, sizeof words);
  for (int i = WH_RECORDS; i < WCODE_HEADER_WORDS; ++i) {
    const word_t end = i + 1 < WCODE_HEADER_WORDS ? words[i + 1] : h.code_size;
    if (words[i] < (i == WH_RECORDS ? 0 : words[i - 1]) || end < words[i] ||
        (end - words[i]) % wcode_section_entry_bytes[i])
      malformed();
  }
  // The records section is exactly one word, the record count.
  if (h.field_table - h.records != 4 || h.statics - h.global_names != h.global_names - h.globals) malformed();
}

// Needs check_layout first, since it reads through program.records and relies on field_count. The
// field table must hold one word per field and record: 3 fields and 2 records take 24 bytes.
void read_record_count() {
  program.record_count = read_word(program.records);
  const int64_t entries = int64_t(program.field_count) * program.record_count;
  if (program.record_count < 0 || program_header.field_names - program_header.field_table != 4 * entries) malformed();
}

void verify_program() {
  CodeToVerify in;
  in.code = {at(program.code_base), static_cast<size_t>(program_header.records)};
  in.globals = {global_desc(0), static_cast<size_t>(program.global_count)};
  in.statics = {static_desc(0), static_cast<size_t>(program.static_count)};
  in.strings = {at(program.strings), static_cast<size_t>(program_header.code_size - program_header.strings)};
  in.field_count = static_cast<uint32_t>(program.field_count);
  in.record_count = static_cast<uint32_t>(program.record_count);
#if WRUN_MEASURE_WITHOUT_VERIFIER
  // A build for measuring the verifier's share of start-up, never for use:
  // every offset counts as an instruction.
  VerifyResult r;
  // One bit per code offset, 64 to a word; the extra word covers a remainder, so 100 bytes take 2
  // words.
  r.starts.assign(in.code.size() / 64 + 1, ~uint64_t(0));
#else
  VerifyResult r = verify_code(in);
#endif
  if (!r.ok) startup_error(("malformed interpreter file\n" + r.reason).c_str());
  // Reached only for accepted code, because startup_error does not return.
  verified = std::move(r);
}

bool verified_instruction(addr_t position) { return verified.starts_at(position - program.code_base); }

// Replaces file offsets by image addresses in place, so it must run only once on a loaded program.
void relocate_image() {
  // Two globals may name one procedure Block: it is relocated once.
  std::unordered_set<addr_t> relocated;
  for (word_t i = 0; i < program.global_count; ++i) {
    Descriptor* g = global_desc(i);
    if (g->tag != ProcTag) continue;
    int64_t v = static_cast<word_t>(g->value);
    if (v < 0) {
      // A negative value is a built-in's number negated: -3 selects built-in 3. A number above
      // builtin_count, or one without a Block, makes the global null.
      addr_t block = -v <= builtin_count ? builtin_block_addr(static_cast<int>(-v)) : 0;
      *g = block ? Descriptor::of_block(TypeProc, block) : Descriptor::null();
    } else {
      if (v >= program_header.records) malformed();
      g->value = program.code_base + static_cast<addr_t>(v);
      // A second pass over a shared Block would add the base to its entry and name offsets again.
      if (relocated.insert(g->value).second) relocate_procedure(g->value);
    }
  }
  for (word_t i = 0; i < program.field_count; ++i) relocate_string(program.field_names + 8 * i);
  for (word_t i = 0; i < program.global_count; ++i) relocate_string(program.global_names + 8 * i);
  check_file_names();
}

// Finds the last line entry at or before the position by halving, which relies on entries sorted
// by offset. Returns 0 outside the code.
int find_line(addr_t position) {
  if (!inside_code(position) || program.line_count <= 0) return 0;
  addr_t offset = position - program.code_base;
  auto entry_position = [](word_t k) {
    return static_cast<addr_t>(read_word(program.line_numbers + LINE_ENTRY_BYTES * k));
  };
  // The answer stays within count entries from first. With entries at 0, 10, 20 and 30, offset 25
  // moves first to 2, then cuts count to 1, leaving the entry at 20.
  word_t first = 0, count = program.line_count;
  while (count > 1) {
    word_t half = count / 2;
    if (offset < entry_position(first + half)) {
      count = half;
    } else {
      first += half;
      count -= half;
    }
  }
  return read_half(program.line_numbers + LINE_ENTRY_BYTES * first + 4);
}

// Scans backwards, so the last entry starting at or before the position wins. A position outside
// the code gives "?", while nullptr means that no entry covers it, which find_file reports as a
// system error.
const char* lookup_file(addr_t position) {
  if (!inside_code(position)) return "?";
  addr_t offset = position - program.code_base;
  for (word_t k = program.file_name_count - 1; k >= 0; --k) {
    addr_t e = program.file_names + FILE_ENTRY_BYTES * k;
    if (static_cast<addr_t>(read_word(e)) <= offset)
      return reinterpret_cast<const char*>(at(program.strings + static_cast<addr_t>(read_word(e + 4))));
  }
  return nullptr;
}

const char* find_file(addr_t position) {
  const char* name = lookup_file(position);
  if (!name) system_error("bad ipc/file name table");
  return name;
}

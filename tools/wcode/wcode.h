// The wcode file format: its in-memory model, the one encoder and decoder,
// and the emitters that tools use to build the code section (instructions,
// procedure / cset / real Blocks, labels, identifier strings, line and file
// tables). The assembler, the disassembler and the translator all go through
// this library, so there is exactly one writer and one reader of the format.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/routines.h"
#include "interp/opcodes.h"
#include "interp/verifier.h"
#include "startup/wcode_header.h"
#include "values/descriptor.h"

namespace wcode {

constexpr uint32_t HEADER_SIZE = HEADER_BYTES;
constexpr uint32_t VERSION_SIZE = VERSION_BYTES;
constexpr const char* VERSION = WCODE_VERSION;

// Header words in file order (startup/wcode_header.h). The version string
// follows them at byte 44.
enum HeaderField : int {
#define WCODE_TOOL_FIELD(FIELD, field, entry) H_##FIELD = WH_##FIELD,
  WCODE_HEADER_FIELDS(WCODE_TOOL_FIELD)
#undef WCODE_TOOL_FIELD
      HEADER_WORDS = WCODE_HEADER_WORDS
};
// Field of that name ("code_size", "trace", ... as used by the assembler), or -1.
int header_field_by_name(std::string_view name);

struct FileEntry {
  uint32_t position;     // code offset from which the file applies
  uint32_t name_offset;  // offset of the NUL-terminated name in the strings
  bool operator==(const FileEntry&) const = default;
};
constexpr uint32_t FILE_ENTRY_SIZE = FILE_ENTRY_BYTES;

struct LineEntry {
  uint32_t position;
  uint16_t line;
  bool operator==(const LineEntry&) const = default;
};
constexpr uint32_t LINE_ENTRY_SIZE = LINE_ENTRY_BYTES;

using Version = std::array<char, VERSION_SIZE>;
Version make_version(std::string_view text);  // text then NULs (cut at 64)

// A whole wcode file. Descriptors and procedure Blocks are held in their
// stored forms (offsets, negative built-in numbers), exactly as in the file.
struct Module {
  std::vector<uint8_t> code;  // code part: instructions and Blocks, ends at "records"
  int32_t trace = 0;
  int32_t record_count = 0;
  std::vector<int32_t> field_table;  // field x record_count + (record - 1)
  std::vector<Descriptor> field_names;
  std::vector<Descriptor> globals;
  std::vector<Descriptor> global_names;
  std::vector<Descriptor> statics;
  std::vector<FileEntry> files;
  std::vector<LineEntry> lines;
  std::vector<uint8_t> strings;  // identifier strings
  Version version = make_version(VERSION);

  bool operator==(const Module&) const = default;
};

// Header words that encode() writes for this module (offsets computed from
// the section sizes).
std::array<uint32_t, HEADER_WORDS> header_of(const Module& m);

// The file image: header followed by the code section.
std::vector<uint8_t> encode(const Module& m);

// Reads a file image. Accepts exactly the images encode() can produce:
// the sections in order, each a whole number of entries, the file exactly
// 108 + code size bytes long. On failure returns false with a message.
bool decode(std::span<const uint8_t> file, Module& out, std::string& error);

// What the run-time's verifier reads of a module (spans into it).
CodeToVerify verifier_input(const Module& m);

// ---- Little-endian access to byte vectors -------------------------------
uint32_t get_word(std::span<const uint8_t> b, size_t at);
uint16_t get_half(std::span<const uint8_t> b, size_t at);
void put_word(std::vector<uint8_t>& b, size_t at, uint32_t w);
void append_word(std::vector<uint8_t>& b, uint32_t w);
void append_half(std::vector<uint8_t>& b, uint16_t h);

// ---- Stored forms of Descriptors ----------------------------------------
inline Descriptor proc_desc(uint32_t block_offset) { return {ProcTag, block_offset}; }
inline Descriptor builtin_desc(int64_t n) { return {ProcTag, static_cast<uint32_t>(-n)}; }
inline Descriptor string_desc(uint32_t length, uint32_t offset) { return {length, offset}; }

// Built-in function numbers 1..76 of the file format ("abs" is 1, "write"
// 65), as builtins/routines.h numbers them.
constexpr int BUILTIN_COUNT = BUILTINS_ALL;
extern const char* const builtin_names[BUILTIN_COUNT + 1];  // [0] unused
int builtin_number(std::string_view name);                  // 0 if none

// ---- Identifier strings ---------------------------------------------------
// Every string is stored once followed by a NUL; entering a string that is
// already present (all its bytes equal) returns the earlier offset.
class StringPool {
 public:
  StringPool() = default;
  explicit StringPool(std::vector<uint8_t> initial);  // starts from given bytes
  uint32_t intern(std::string_view s);
  Descriptor name(std::string_view s) { return string_desc(uint32_t(s.size()), intern(s)); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::map<std::string, uint32_t, std::less<>> index_;
};

// ---- Cset and real Blocks -------------------------------------------------
using CsetBits = std::array<uint16_t, CSET_WORDS>;
CsetBits cset_of(std::string_view members);
int cset_size(const CsetBits& bits);

// ---- Procedure Blocks -----------------------------------------------------
// A procedure or record-constructor Block in stored form.
struct ProcSpec {
  Descriptor name{};
  int32_t param_count = 0;   // negative: list parameter
  int32_t local_count = 0;   // -2: record constructor
  int32_t static_count = 0;  // record number for a record constructor
  int32_t first_static = 0;
  std::vector<Descriptor> names;  // parameters, locals, statics (fields)
  uint32_t size() const { return PROC_BLOCK_FIXED + 8 * uint32_t(names.size()); }
};

// Reads the Block at offset; false if it does not fit in the code.
bool read_proc_block(std::span<const uint8_t> code, uint32_t offset, ProcSpec& out, uint32_t& entry);

// ---- Instructions ---------------------------------------------------------
struct Instruction {
  uint16_t opcode = 0;
  int operand_count = 0;
  int32_t operand[MAX_OPERANDS] = {};
  uint32_t length = 0;
};
// Decodes the instruction at offset; false if the opcode is not accepted or
// the instruction runs past the end of the code.
bool read_instruction(std::span<const uint8_t> code, uint32_t offset, Instruction& out);
int opcode_by_name(std::string_view mnemonic);  // -1 if none
// Target offset of a rel operand (relative to the byte after the operand).
inline int64_t rel_target(uint32_t instr_offset, int operand_index, int32_t value) {
  return int64_t(instr_offset) + 2 + 4 * (operand_index + 1) + value;
}

// ---- Code emitter ---------------------------------------------------------
// Builds the code part with labels and rel fixups, and the line and file
// tables that go with it.
class CodeBuilder {
 public:
  using Label = int;

  uint32_t offset() const { return uint32_t(code_.size()); }
  void align4();  // zero bytes up to a multiple of 4

  Label new_label();
  void bind(Label l);  // the label is the current offset
  void bind_at(Label l, uint32_t off);
  bool is_bound(Label l) const;
  uint32_t label_offset(Label l) const;  // only once bound

  // Instructions. Operands are given in order; use rel() for rel operands.
  void op(Opcode op);
  void op(Opcode op, int32_t a);
  void op(Opcode op, int32_t a, int32_t b);
  void op_rel(Opcode op, Label target);
  void push_str(uint32_t length, uint32_t stroff) { op(OP_PUSH_STR_REL, int32_t(length), int32_t(stroff)); }

  // Blocks. proc_block aligns to 4 first and returns the Block's offset; its
  // entry is the offset of `entry` once bound.
  uint32_t proc_block(const ProcSpec& p, Label entry);
  uint32_t proc_block_at(const ProcSpec& p, uint32_t entry_offset);
  uint32_t cset_block(const CsetBits& bits, int32_t size);  // size: member count
  uint32_t real_block(double value);

  // Raw data.
  void byte(uint8_t b) { code_.push_back(b); }
  void half(uint16_t h) { append_half(code_, h); }
  void word(int32_t w) { append_word(code_, uint32_t(w)); }
  void desc(Descriptor d) {
    word(int32_t(d.tag));
    word(int32_t(d.value));
  }
  void rel_word(Label target);  // a word holding target - (offset after the word)
  void abs_word(Label target);  // a word holding the target's offset

  // Line mark of the instruction just emitted (the translator's rule): an
  // entry at the end of the instruction, and for a CALL whose previous
  // instruction was not marked also one at its start; an entry repeating
  // the line of the last entry is omitted; lines above 65535 become 65535.
  void mark_line(int64_t line);
  // A line-table entry at the current offset, exactly as given.
  void line_entry(uint32_t position, uint16_t line);
  // A file-table entry: from `position` on, code comes from that file.
  void file_entry(uint32_t position, uint32_t name_offset) { files_.push_back({position, name_offset}); }

  // Ends the code part (padding to 4, then one zero word).
  void finish_code();

  // Patches every fixup; false with a message naming an unbound label or an
  // out-of-range value.
  bool resolve(std::string& error);

  std::vector<uint8_t>& code() { return code_; }
  const std::vector<uint8_t>& code() const { return code_; }
  const std::vector<LineEntry>& lines() const { return lines_; }
  const std::vector<FileEntry>& files() const { return files_; }

 private:
  struct Fixup {
    uint32_t at;    // where the word goes
    uint32_t base;  // rel: target - base; abs: base is 0
    Label target;
  };
  void note_instruction(Opcode op, uint32_t start);

  std::vector<uint8_t> code_;
  std::vector<int64_t> labels_;  // -1 while unbound
  std::vector<Fixup> fixups_;
  std::vector<LineEntry> lines_;
  std::vector<FileEntry> files_;
  // For the CALL rule of mark_line.
  uint32_t last_start_ = 0;
  Opcode last_op_ = Opcode(0);
  bool last_marked_ = false;
  bool prev_marked_ = false;
};

// ---- Field table ------------------------------------------------------------
// Field table for records given as lists of field numbers (record r at index
// r - 1): entry f x R + (r - 1) is the position of f in r, or -1.
std::vector<int32_t> field_table_of(const std::vector<std::vector<int>>& record_fields, int field_count);

}  // namespace wcode

// Descriptors, type codes and Block layouts: the representation of every
// value. All layouts are byte-exact 32-bit word layouts inside the image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "diag/assertions.h"
#include "values/memory_image.h"

// ---- Tag-word flags -------------------------------------------------------
constexpr uint32_t NotStringFlag = 0x80000000u;
constexpr uint32_t VariableFlag = 0x40000000u;
constexpr uint32_t TrappedFlag = 0x20000000u;
constexpr uint32_t PointerFlag = 0x10000000u;
constexpr uint32_t TypeMask = 0x3fu;
constexpr uint32_t OffsetMask = 0x0fffffffu;

// ---- Type codes -----------------------------------------------------------
enum TypeCode : uint32_t {
  TypeNull = 0,
  TypeInteger = 1,
  TypeReal = 3,
  TypeCset = 4,
  TypeFile = 5,
  TypeProc = 6,
  TypeList = 7,
  TypeTable = 8,
  TypeRecord = 9,
  TypeTableElem = 10,
  TypeListElem = 11,
  TypeSubstrVar = 12,
  TypeKeywordVar = 13,
  TypeTableElemVar = 14,
  TypeSet = 15,
  TypeSetElem = 16,
  TypeRefresh = 17,
  TypeCoexpr = 18,
  TypeExternal = 19,
};
constexpr uint32_t MAX_TYPE_CODE = 19;

// ---- Exact tag words ------------------------------------------------------
constexpr uint32_t NullTag = 0x80000000u;
constexpr uint32_t IntegerTag = 0x80000001u;
constexpr uint32_t BlockTag = NotStringFlag | PointerFlag;  // + type code
constexpr uint32_t VarTag = 0xD0000000u;                    // + offset in words
constexpr uint32_t SubstrVarTag = 0xF000000Cu;
constexpr uint32_t KeywordVarTag = 0xF000000Du;
constexpr uint32_t TableElemVarTag = 0xF000000Eu;
constexpr uint32_t block_tag(uint32_t type) { return BlockTag | type; }
constexpr uint32_t ProcTag = block_tag(TypeProc);      // 0x90000006
constexpr uint32_t CoexprTag = block_tag(TypeCoexpr);  // 0x90000012

// The longest string: the tag word's top bit marks non-strings.
constexpr uint32_t MAX_STRING_LENGTH = NotStringFlag - 1;

// ---- Descriptor -----------------------------------------------------------
// True when p lies where Blocks and variables live: the allocated part of
// the block region, the code area and static region, or the static data
// (values/collector.cpp). Pointer Descriptors point nowhere else.
bool allocated_place(addr_t p);

struct Descriptor {
  uint32_t tag;
  uint32_t value;

  bool is_string() const { return (tag & NotStringFlag) == 0; }
  bool is_pointer() const { return (tag & PointerFlag) != 0; }
  bool is_variable() const { return (tag & VariableFlag) != 0; }
  bool is_trapped() const { return (tag & (VariableFlag | TrappedFlag)) == (VariableFlag | TrappedFlag); }
  bool is_null() const { return tag == NullTag; }
  bool is_integer() const { return tag == IntegerTag; }
  uint32_t type() const { return tag & TypeMask; }  // meaningful for non-strings
  bool has_type(uint32_t t) const { return tag == block_tag(t); }

  // String view.
  uint32_t length() const { return tag; }
  addr_t chars() const { return value; }
  uint8_t* char_ptr() const { return at(value); }

  word_t integer() const { return static_cast<word_t>(value); }

  // The Block a Block value points at.
  template <class B>
  B* block() const {
    WRUN_ASSERT(allocated_place(value));
    return at<B>(value);
  }

  // Variable view: the designated Descriptor and the Block containing it.
  Descriptor* target() const {
    WRUN_ASSERT(allocated_place(value));
    return at<Descriptor>(value);
  }
  uint32_t var_offset() const { return tag & OffsetMask; }
  addr_t var_block() const { return value - 4 * var_offset(); }

  static Descriptor null() { return {NullTag, 0}; }
  static Descriptor of_integer(word_t i) { return {IntegerTag, static_cast<uint32_t>(i)}; }
  static Descriptor of_string(uint32_t len, addr_t p) { return {len, p}; }
  static Descriptor of_block(uint32_t type, addr_t b) { return {block_tag(type), b}; }
  static Descriptor of_var(addr_t target, uint32_t offset_words = 0) { return {VarTag + offset_words, target}; }

  bool operator==(const Descriptor& o) const { return tag == o.tag && value == o.value; }
};
static_assert(sizeof(Descriptor) == 8);

// ---- Block layouts --------------------------------------------------------
// Packed to 4 bytes: the image has 32-bit words and no 8-byte alignment.
#pragma pack(push, 4)

struct RealBlock {  // 3
  word_t type;
  double value;
};

constexpr int CSET_WORDS = 16;  // sixteen 16-bit words
struct CsetBlock {              // 4
  word_t type;
  word_t size;  // members, or -1 while not counted
  uint16_t bits[CSET_WORDS];
};

struct FileBlock {  // 5
  word_t type;
  word_t stream;  // index into the platform's stream table
  word_t status;
  Descriptor name;
};
constexpr word_t FS_READ = 1, FS_WRITE = 2, FS_CREATE = 4, FS_APPEND = 8;

struct ProcBlock {  // 6
  word_t type;
  word_t size;
  word_t entry;  // code address, or native routine index
  word_t param_count;
  word_t local_count;  // -1 built-in or operator, -2 record constructor
  word_t static_count;
  word_t first_static;
  Descriptor name;
  Descriptor names[1];  // |param_count| + local_count + static_count; absent for built-ins
};
constexpr uint32_t PROC_BLOCK_FIXED = offsetof(ProcBlock, names);  // 36

struct ListBlock {  // 7
  word_t type;
  word_t count;
  Descriptor first;
  Descriptor last;
};

struct ListElemBlock {  // 11
  word_t type;
  word_t size;
  word_t slots;
  word_t first;
  word_t used;
  Descriptor prev;
  Descriptor next;
  Descriptor slot[1];
};
constexpr uint32_t LIST_ELEM_FIXED = offsetof(ListElemBlock, slot);  // 36

constexpr int BUCKETS = 37;
struct TableBlock {  // 8
  word_t type;
  word_t count;
  Descriptor defvalue;  // "default"
  Descriptor bucket[BUCKETS];
};

struct TableElemBlock {  // 10, and 14 (TableElemVarBlock has the same layout)
  word_t type;
  word_t hash;
  Descriptor link;
  Descriptor key;
  Descriptor value;
};
using TableElemVarBlock = TableElemBlock;

struct SetBlock {  // 15
  word_t type;
  word_t count;
  Descriptor bucket[BUCKETS];
};

struct SetElemBlock {  // 16
  word_t type;
  word_t hash;
  Descriptor link;
  Descriptor member;
};

struct RecordBlock {  // 9
  word_t type;
  word_t size;
  Descriptor constructor;
  Descriptor field[1];
};
constexpr uint32_t RECORD_FIXED = offsetof(RecordBlock, field);  // 16

struct SubstrVarBlock {  // 12
  word_t type;
  word_t length;
  word_t position;
  Descriptor var;
};

struct KeywordVarBlock {  // 13, static data only
  word_t type;
  word_t assign;  // index of the keyword's assignment routine
  Descriptor value;
  Descriptor name;
};

constexpr int REFRESH_MARKER_WORDS = 10;
struct RefreshBlock {  // 17
  word_t type;
  word_t size;
  word_t entry;
  word_t local_count;
  word_t marker[REFRESH_MARKER_WORDS];
  Descriptor saved[1];
};
constexpr uint32_t REFRESH_FIXED = offsetof(RefreshBlock, saved);  // 56

constexpr int CONTEXT_WORDS = 15;
struct CoexprBlock {  // 18, static region
  word_t type;
  word_t results;
  word_t id;
  addr_t next;
  // saved interpreter registers
  addr_t proc_frame;
  addr_t expr_frame;
  addr_t gen_frame;
  addr_t arg_base;
  addr_t ipc;
  word_t interp_depth;
  addr_t stack_top;
  addr_t transmit;
  Descriptor refresh;
  addr_t activators;
  word_t context[CONTEXT_WORDS];  // word 0: initial machine-stack pointer
};

struct ExternalBlock {  // 19
  word_t type;
  word_t size;
  word_t data[1];
};
constexpr uint32_t EXTERNAL_FIXED = offsetof(ExternalBlock, data);

#pragma pack(pop)

#pragma pack(push, 2)
constexpr int ACTIVATION_ENTRIES = 100;
struct ActivationEntry {
  word_t repeat;
  addr_t activator;
};
struct ActivationStackBlock {  // static region, no type word
  int16_t count;
  addr_t older;
  ActivationEntry entry[ACTIVATION_ENTRIES];
};
#pragma pack(pop)

// ---- Layout checks --------------------------------------------------------
static_assert(sizeof(RealBlock) == 12 && offsetof(RealBlock, value) == 4);
static_assert(sizeof(CsetBlock) == 40 && offsetof(CsetBlock, bits) == 8);
static_assert(sizeof(FileBlock) == 20 && offsetof(FileBlock, name) == 12);
static_assert(PROC_BLOCK_FIXED == 36 && offsetof(ProcBlock, name) == 28 && offsetof(ProcBlock, entry) == 8);
static_assert(sizeof(ListBlock) == 24 && offsetof(ListBlock, first) == 8 && offsetof(ListBlock, last) == 16);
static_assert(LIST_ELEM_FIXED == 36 && offsetof(ListElemBlock, prev) == 20 && offsetof(ListElemBlock, next) == 28);
static_assert(sizeof(TableBlock) == 312 && offsetof(TableBlock, defvalue) == 8 && offsetof(TableBlock, bucket) == 16);
static_assert(sizeof(TableElemBlock) == 32 && offsetof(TableElemBlock, link) == 8 &&
              offsetof(TableElemBlock, key) == 16 && offsetof(TableElemBlock, value) == 24);
static_assert(sizeof(SetBlock) == 304 && offsetof(SetBlock, bucket) == 8);
static_assert(sizeof(SetElemBlock) == 24 && offsetof(SetElemBlock, member) == 16);
static_assert(RECORD_FIXED == 16 && offsetof(RecordBlock, constructor) == 8);
static_assert(sizeof(SubstrVarBlock) == 20 && offsetof(SubstrVarBlock, var) == 12);
static_assert(sizeof(KeywordVarBlock) == 24 && offsetof(KeywordVarBlock, value) == 8 &&
              offsetof(KeywordVarBlock, name) == 16);
static_assert(REFRESH_FIXED == 56 && offsetof(RefreshBlock, marker) == 16);
static_assert(sizeof(CoexprBlock) == 120 && offsetof(CoexprBlock, proc_frame) == 16 &&
              offsetof(CoexprBlock, transmit) == 44 && offsetof(CoexprBlock, refresh) == 48 &&
              offsetof(CoexprBlock, activators) == 56 && offsetof(CoexprBlock, context) == 60);
static_assert(sizeof(ActivationStackBlock) == 806 && offsetof(ActivationStackBlock, entry) == 6);
static_assert(EXTERNAL_FIXED == 8);

// ---- Per-type tables (indexed by type code) -------------------------------
constexpr int32_t SIZE_FIELD = -1;  // block_size_table: take the Block's size field
constexpr int32_t NO_BLOCK = 0;     // never in the block region
extern const int32_t block_size_table[MAX_TYPE_CODE + 1];
extern const int32_t first_desc_table[MAX_TYPE_CODE + 1];  // byte offset; 0 = none
extern const char* const block_names[MAX_TYPE_CODE + 1];
extern const char* const type_names[MAX_TYPE_CODE + 1];  // type() results; nullptr for internal codes

// Size of a Block of the block region at address b, from its (unmarked)
// type code. Inline: the collector's walks size every Block.
inline uint32_t block_size(addr_t b, uint32_t type) {
  int32_t s = block_size_table[type];
  if (s == SIZE_FIELD) return static_cast<uint32_t>(read_word(b + 4));
  return static_cast<uint32_t>(s);
}

// ---- Constant Descriptors (static data) -----------------------------------
extern Descriptor null_desc, zero_desc, one_desc, empty_desc, blank_desc, letter_r_desc, lcase_desc, ucase_desc;

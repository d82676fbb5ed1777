// The header of a wcode file, as the loader reads it and the tools write it:
// eleven words in this order (offsets from the start of the code section,
// except the first two), then the version string.
#pragma once
#include <cstdint>

constexpr int HEADER_BYTES = 108;
constexpr int VERSION_BYTES = 64;
constexpr const char* WCODE_VERSION = "W7.0.000";

// Entries of the file-name and line-number sections.
constexpr int FILE_ENTRY_BYTES = 8;  // {position, name offset}
constexpr int LINE_ENTRY_BYTES = 6;  // {position, 16-bit line}

// X(FIELD, field, entry_bytes): the header words in file order. From
// "records" on each names a section that runs to the next one (the last to
// the end of the code section) and holds whole entries of entry_bytes.
#define WCODE_HEADER_FIELDS(X)                    \
  X(CODE_SIZE, code_size, 0)                      \
  X(TRACE, trace, 0)                              \
  X(RECORDS, records, 4)                          \
  X(FIELD_TABLE, field_table, 4)                  \
  X(FIELD_NAMES, field_names, 8)                  \
  X(GLOBALS, globals, 8)                          \
  X(GLOBAL_NAMES, global_names, 8)                \
  X(STATICS, statics, 8)                          \
  X(FILE_NAMES, file_names, FILE_ENTRY_BYTES)     \
  X(LINE_NUMBERS, line_numbers, LINE_ENTRY_BYTES) \
  X(STRINGS, strings, 1)

enum WcodeHeaderField : int {
#define WCODE_FIELD_ENUM(FIELD, field, entry) WH_##FIELD,
  WCODE_HEADER_FIELDS(WCODE_FIELD_ENUM)
#undef WCODE_FIELD_ENUM
      WCODE_HEADER_WORDS
};

// "code_size", "trace", "records", ... by field.
constexpr const char* wcode_header_field_names[WCODE_HEADER_WORDS] = {
#define WCODE_FIELD_NAME(FIELD, field, entry) #field,
    WCODE_HEADER_FIELDS(WCODE_FIELD_NAME)
#undef WCODE_FIELD_NAME
};

// Entry size of the section a field starts (0 for the first two words).
constexpr int wcode_section_entry_bytes[WCODE_HEADER_WORDS] = {
#define WCODE_FIELD_ENTRY(FIELD, field, entry) entry,
    WCODE_HEADER_FIELDS(WCODE_FIELD_ENTRY)
#undef WCODE_FIELD_ENTRY
};

// The header as it lies in the file (little-endian words).
struct WcodeHeader {
#define WCODE_FIELD_MEMBER(FIELD, field, entry) int32_t field;
  WCODE_HEADER_FIELDS(WCODE_FIELD_MEMBER)
#undef WCODE_FIELD_MEMBER
  char version[VERSION_BYTES];
};
static_assert(sizeof(WcodeHeader) == HEADER_BYTES);
static_assert(4 * WCODE_HEADER_WORDS + VERSION_BYTES == HEADER_BYTES);

/*
 * Tables indexed by type code let the collector size and scan a Block without code for each kind.
 * A walk takes the Block's size from the first table to reach the next one, and the second tells
 * where its Descriptors begin. Both must stay in step with the layouts and type codes in the
 * header.
 */
#include "values/descriptor.h"

// SIZE_FIELD sends block_size to the word at offset 4, so such Blocks must store their size before
// a walk. NO_BLOCK is 0, which walk_size rejects because the walk could not advance.
const int32_t block_size_table[MAX_TYPE_CODE + 1] = {
    NO_BLOCK,
    NO_BLOCK,
    NO_BLOCK,
    sizeof(RealBlock),       // 3
    sizeof(CsetBlock),       // 4
    sizeof(FileBlock),       // 5
    SIZE_FIELD,              // 6 procedure
    sizeof(ListBlock),       // 7
    sizeof(TableBlock),      // 8
    SIZE_FIELD,              // 9 record
    sizeof(TableElemBlock),  // 10
    SIZE_FIELD,              // 11 list element
    sizeof(SubstrVarBlock),  // 12
    NO_BLOCK,                // 13 keyword variable: static data only
    sizeof(TableElemBlock),  // 14
    sizeof(SetBlock),        // 15
    sizeof(SetElemBlock),    // 16
    SIZE_FIELD,              // 17 refresh
    NO_BLOCK,                // 18 co-expression: static region
    SIZE_FIELD,              // 19 external
};

// Scanning runs from this offset to the Block's end, so plain words must come before it: a list,
// 24 bytes with offset 8, yields Descriptors at 8 and 16. Offset 0 can mean none because the type
// word lies there.
const int32_t first_desc_table[MAX_TYPE_CODE + 1] = {
    0,
    0,
    0,
    0,                                   // 3 real
    0,                                   // 4 cset
    offsetof(FileBlock, name),           // 5
    offsetof(ProcBlock, name),           // 6
    offsetof(ListBlock, first),          // 7
    offsetof(TableBlock, defvalue),      // 8
    offsetof(RecordBlock, constructor),  // 9
    offsetof(TableElemBlock, link),      // 10
    offsetof(ListElemBlock, prev),       // 11
    offsetof(SubstrVarBlock, var),       // 12
    0,                                   // 13
    offsetof(TableElemBlock, link),      // 14
    offsetof(SetBlock, bucket),          // 15
    offsetof(SetElemBlock, link),        // 16
    offsetof(RefreshBlock, saved),       // 17
    0,                                   // 18
    0,                                   // 19 external
};

const char* const block_names[MAX_TYPE_CODE + 1] = {
    "illegal object",
    "illegal object",
    "illegal object",
    "real number",
    "cset",
    "file",
    "procedure",
    "list",
    "table",
    "record",
    "table element",
    "list element",
    "substring trapped variable",
    "keyword trapped variable",
    "table element trapped variable",
    "set",
    "set elememt",
    "refresh block",
    "co-expression",
    "external block",
};

// Entries can be nullptr, so test before using one as text.
const char* const type_names[MAX_TYPE_CODE + 1] = {
    "null",  "integer",   nullptr, "real",          "cset",
    "file",  "procedure", "list",  "table",         nullptr /* record: its constructor's name */,
    nullptr, nullptr,     nullptr, nullptr,         nullptr,
    "set",   nullptr,     nullptr, "co-expression", "external",
};

Descriptor null_desc = Descriptor::null();
Descriptor zero_desc = Descriptor::of_integer(0);
Descriptor one_desc = Descriptor::of_integer(1);
// A string's tag is its length, so tag 0 is the empty string, distinct from null's 0x80000000.
Descriptor empty_desc{0, 0};
Descriptor blank_desc{1, 0};
Descriptor letter_r_desc{1, 0};
Descriptor lcase_desc{26, 0};
Descriptor ucase_desc{26, 0};

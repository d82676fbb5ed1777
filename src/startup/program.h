// The loaded program: the wcode header and the section pointers of the code
// area, set by the loader and read by the interpreter and the diagnostics.
#pragma once
#include <cstdint>
#include <cstdio>

#include "startup/wcode_header.h"
#include "values/descriptor.h"

extern WcodeHeader program_header;

// Section pointers of the loaded image (addresses), set by set_section_pointers.
struct LoadedProgram {
  addr_t code_base;     // start of the code section
  addr_t records;       // record-count word; instructions lie in [code_base, records)
  word_t record_count;  // number of record types (read after the code is loaded)
  addr_t field_table;   // words: field * record_count + (record - 1)
  addr_t field_names;   // string Descriptors, one per field
  word_t field_count;
  addr_t globals;  // Descriptors; the first is the main procedure
  word_t global_count;
  addr_t global_names;  // string Descriptors, one per global
  addr_t statics;       // Descriptors
  word_t static_count;
  addr_t file_names;  // 8-byte entries {position, name offset}
  word_t file_name_count;
  addr_t line_numbers;  // 6-byte entries {position, 16-bit line}
  word_t line_count;
  addr_t strings;  // identifier strings
};
extern LoadedProgram program;

inline Descriptor* global_desc(int i) { return at<Descriptor>(program.globals + 8 * i); }
inline Descriptor* global_name(int i) { return at<Descriptor>(program.global_names + 8 * i); }
inline Descriptor* static_desc(int i) { return at<Descriptor>(program.statics + 8 * i); }
inline Descriptor* field_name(int i) { return at<Descriptor>(program.field_names + 8 * i); }

// ---- Loader -------------------------------------------------------------------
// Resolves the name (".wcx" rule), opens the file and reads the header into
// program_header. Start-up errors on every failure.
FILE* open_program_file(const char* name);
// Reads size bytes into the image at base in pieces of at most 32767 bytes;
// returns the number of bytes read.
long read_code(FILE* f, addr_t base, long size);
// Sets the section pointers from program_header for a code section at base.
void set_section_pointers(addr_t base);
// Reads the record count word (once the code is in memory).
// Ends start-up with "malformed interpreter file" unless the header's
// sections are in order and of whole entries.
void check_layout();
void read_record_count();
// Runs the code verifier over the stored forms; "malformed interpreter
// file" with the verifier's reason on the next line when it refuses.
void verify_program();
// Whether the verifier accepted an instruction starting at this position
// of the code.
bool verified_instruction(addr_t position);
// Turns the stored offsets of globals, procedure Blocks and name Descriptors
// into addresses; "malformed interpreter file" for a name outside the
// identifier strings or a source file name without its NUL.
void relocate_image();

// Source line of an instruction position, 0 outside the code.
int find_line(addr_t position);
// Source file name (NUL-terminated) of an instruction position, "?" outside
// the code; system error when no table entry precedes the position.
const char* find_file(addr_t position);
// Like find_file, but nullptr where find_file reports a system error; for
// reports that must not re-enter themselves.
const char* lookup_file(addr_t position);

inline word_t program_global_count() { return program.global_count; }

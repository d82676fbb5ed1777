// The fixed objects of static data and their start-up values.
#include "startup/static_values.h"

#include <cstring>

#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "platform/streams.h"
#include "values/regions.h"

// Builds the fixed objects of static data and gives them their start-up values. init_static_values
// creates the blocks, strings and error messages on its first call only, then resets the
// changeable values on each call, so the objects keep their addresses when a process starts
// afresh. Until that first call the addresses are 0, so it has to come before anything that reads
// or sets a keyword; load_program keeps to that order.
bool trace_on = false;
addr_t keyword_pos = 0, keyword_random = 0, keyword_subject = 0, keyword_trace = 0, keyword_error = 0;
addr_t file_errout = 0, file_input = 0, file_output = 0;
Descriptor errout_desc = Descriptor::null(), input_desc = Descriptor::null();
addr_t cset_ascii = 0, cset_all = 0, cset_digits = 0, cset_lcase = 0, cset_ucase = 0;
Descriptor map_cache_from = Descriptor::null(), map_cache_to = Descriptor::null();

namespace {
const char LCASE[] = "abcdefghijklmnopqrstuvwxyz";
const char UCASE[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

addr_t make_file(int stream, word_t status, const char* name) {
  addr_t a = static_data_alloc(sizeof(FileBlock));
  FileBlock* f = at<FileBlock>(a);
  f->type = TypeFile;
  f->stream = stream;
  f->status = status;
  f->name = static_string(name);
  return a;
}

addr_t make_keyword(KeywordAssign assign, const char* name) {
  addr_t a = static_data_alloc(sizeof(KeywordVarBlock));
  KeywordVarBlock* k = at<KeywordVarBlock>(a);
  k->type = TypeKeywordVar;
  k->assign = assign;
  // Only a placeholder: init_static_values stores the start-up value of each keyword.
  k->value = Descriptor::null();
  k->name = static_string(name);
  return a;
}

// A cset of the characters first..last (inclusive), its size counted.
addr_t make_cset(int first, int last) {
  addr_t a = static_data_alloc(sizeof(CsetBlock));
  CsetBlock* c = at<CsetBlock>(a);
  c->type = TypeCset;
  // Each 16-bit word covers 16 characters, the lowest code in the lowest bit. Bits are only ORed
  // in, so the block has to start zeroed. For '0' to '9', codes 48 to 57 set bits 0 to 9 of
  // bits[3], and the size becomes 10.
  for (int ch = first; ch <= last; ++ch) c->bits[ch / 16] |= static_cast<uint16_t>(1u << (ch % 16));
  c->size = last - first + 1;
  return a;
}

bool made = false;

void make_static_objects() {
  file_errout = make_file(STDERR_STREAM, FS_WRITE, "&errout");
  file_input = make_file(STDIN_STREAM, FS_READ, "&input");
  file_output = make_file(STDOUT_STREAM, FS_WRITE, "&output");
  keyword_pos = make_keyword(KEYWORD_ASSIGN_POS, "&pos");
  keyword_random = make_keyword(KEYWORD_ASSIGN_RANDOM, "&random");
  keyword_subject = make_keyword(KEYWORD_ASSIGN_SUBJECT, "&subject");
  keyword_trace = make_keyword(KEYWORD_ASSIGN_TRACE, "&trace");
  keyword_error = make_keyword(KEYWORD_ASSIGN_ERROR, "&error");
  cset_ascii = make_cset(0, 127);
  cset_all = make_cset(0, 255);
  cset_digits = make_cset('0', '9');
  cset_lcase = make_cset('a', 'z');
  cset_ucase = make_cset('A', 'Z');
  lcase_desc = static_string(LCASE);
  ucase_desc = static_string(UCASE);
  blank_desc = static_string(" ");
  letter_r_desc = static_string("r");
  // Length 0 with the address of the lowercase letters gives the empty string a real address
  // without storage of its own; lcase_desc must therefore be set first.
  empty_desc = Descriptor{0, lcase_desc.value};
  init_procedure_blocks();
  init_boot_code();
}
}  // namespace

Descriptor static_string(const char* s, uint32_t len) {
  // An empty string still reserves one byte. No NUL is added, since the length is kept in the
  // Descriptor.
  addr_t a = static_data_alloc(len ? len : 1);
  std::memcpy(at(a), s, len);
  return Descriptor::of_string(len, a);
}

Descriptor static_string(const char* s) { return static_string(s, static_cast<uint32_t>(std::strlen(s))); }

void init_static_values() {
  if (!made) {
    make_static_objects();
    make_error_messages();
    made = true;
  }
  // Values a run may have changed; set again so that tests can start afresh.
  at<FileBlock>(file_errout)->status = FS_WRITE;
  at<FileBlock>(file_input)->status = FS_READ;
  at<FileBlock>(file_output)->status = FS_WRITE;
  errout_desc = Descriptor::of_block(TypeFile, file_errout);
  input_desc = Descriptor::of_block(TypeFile, file_input);
  keyword_value(keyword_pos) = Descriptor::of_integer(1);
  keyword_value(keyword_random) = Descriptor::of_integer(0);
  keyword_value(keyword_subject) = empty_desc;
  // Goes through set_keyword_int so that trace_on is cleared along with &trace; load_program then
  // replaces the 0 with the header's value.
  set_keyword_int(keyword_trace, 0);
  keyword_value(keyword_error) = Descriptor::of_integer(0);
  null_desc = Descriptor::null();
  zero_desc = Descriptor::of_integer(0);
  one_desc = Descriptor::of_integer(1);
  error_value = Descriptor::null();
  // Strings remembered from an earlier run must not pass for map's last arguments.
  map_cache_from = Descriptor::null();
  map_cache_to = Descriptor::null();
}

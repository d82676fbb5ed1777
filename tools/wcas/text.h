// The assembler's text form: line tokens and string literals. Shared by the
// assembler (reading) and the disassembler (writing).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wcas {

struct Token {
  enum Kind { Word, String, Comma } kind;
  std::string text;  // String: the bytes after escape processing
};

// One source line, split: "label: head args... [line N] ; comment".
struct SourceLine {
  int number = 0;
  std::string label;        // without the colon; empty if none
  std::string head;         // directive (".proc") or mnemonic; empty for a blank line
  std::vector<Token> args;  // commas are dropped
  std::optional<int64_t> line_mark;
};

// Splits one line; false with a message on a malformed literal or mark.
bool split_line(std::string_view text, int number, SourceLine& out, std::string& error);

// A string literal in the form split_line reads back: quotes, \" \\ \n \t
// \r and \xHH for every other byte outside printable ASCII.
std::string quote(std::string_view bytes);

// Integer literal: decimal or 0x hex, optionally signed.
bool parse_integer(std::string_view text, int64_t& out);

}  // namespace wcas

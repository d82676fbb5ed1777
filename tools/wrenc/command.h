// The wrenc command: wrenc [-o output] [-t] [--] source-file ...
#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "command_line/command_line.h"

namespace wrenc {

// Largest source file read; a larger one (or an endless one) is refused.
constexpr size_t MAX_SOURCE_BYTES = size_t(64) << 20;

// action Work: translate.
struct Command : command_line::Request {
  std::string output;  // "-": standard output
  bool trace = false;
  std::vector<std::string> sources;  // "-": standard input
};

Command parse_command(const std::vector<std::string>& args);

// Reads a source file ("-": standard_input), up to MAX_SOURCE_BYTES; false
// with the reason if it cannot, or if there is more.
bool read_source(const std::string& name, std::istream& standard_input, std::string& text, std::string& problem);

// Carries the command out, reading standard input from in; returns the
// exit status: 0, or 1 on any error (then no output file is written).
int run_command(const Command& command, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace wrenc

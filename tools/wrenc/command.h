// The wrenc command: wrenc [-o output] [-t] source-file ...
#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace wrenc {

// "-" as a source file or output file: standard input or output.
constexpr const char* STANDARD_STREAM = "-";
// How standard input is named in messages and in the file table.
constexpr const char* STDIN_NAME = "<stdin>";
// Largest source file read; a larger one (or an endless one) is refused.
constexpr size_t MAX_SOURCE_BYTES = size_t(64) << 20;

struct Command {
  enum Action { Translate, Help, Version, Misuse } action = Translate;
  std::string output;  // empty: derived from the first source; "-": standard output
  bool trace = false;
  std::vector<std::string> sources;  // "-": standard input
  std::string problem;  // for Misuse
};

Command parse_command(const std::vector<std::string>& args);

// The first source's name with its last extension replaced by ".wcx", or
// with ".wcx" appended when it has none.
std::string default_output(const std::string& source);

// Carries the command out, reading standard input from in; returns the
// exit status: 0, or 1 on any error (then no output file is written).
int run_command(const Command& command, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace wrenc

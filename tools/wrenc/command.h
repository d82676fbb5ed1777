// The wrenc command: wrenc [-o output] [-t] source-file ...
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace wrenc {

struct Command {
  enum Action { Translate, Help, Version, Misuse } action = Translate;
  std::string output;  // empty: derived from the first source
  bool trace = false;
  std::vector<std::string> sources;
  std::string problem;  // for Misuse
};

Command parse_command(const std::vector<std::string>& args);

// The first source's name with its last extension replaced by ".wcx", or
// with ".wcx" appended when it has none.
std::string default_output(const std::string& source);

// Carries the command out; returns the exit status: 0, or 1 on any error
// (then no output file is written).
int run_command(const Command& command, std::ostream& out, std::ostream& err);

}  // namespace wrenc

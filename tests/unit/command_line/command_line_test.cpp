// What the commands share: how a command line is read, and the name of a
// default output file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "command_line/command_line.h"

namespace {

using command_line::Reader;

// Each word with its kind as the reader gives it: O an option, V its value,
// P an operand, H help, N version; "--" is not given.
std::string kinds(const std::vector<std::string>& words) {
  Reader r(words);
  std::string out;
  while (!r.done()) {
    Reader::Kind k = r.next();
    const char mark[] = {'P', 'O', 'H', 'N'};
    out += std::string(1, mark[k]) + r.word() + " ";
    std::string value;
    if (k == Reader::Option && r.word() == "-o" && r.value(value)) out += "V" + value + " ";
  }
  return out;
}

TEST(CommandLine, ReadsWords) {
  struct Case {
    std::vector<std::string> words;
    const char* kinds;
  } cases[] = {
      {{}, ""},
      {{"a", "-x", "-", "b"}, "Pa O-x P- Pb "},
      {{"-h", "--help", "--version", "-help"}, "H-h H--help N--version O-help "},
      {{"-o", "-h", "x"}, "O-o V-h Px "},  // a value is taken whatever it looks like
      {{"-o"}, "O-o "},                    // and may be missing
      {{"--", "-x", "--", "-h", "-"}, "P-x P-- P-h P- "},
      {{"a", "--"}, "Pa "},
      {{"--"}, ""},
      {{"---"}, "O--- "},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& w : c.words) joined += w + " ";
    EXPECT_EQ(kinds(c.words), c.kinds) << joined;
  }
}

TEST(CommandLine, RestIsEveryWordLeft) {
  std::vector<std::string> words{"--", "prog", "--", "-h"};
  Reader r(words);
  ASSERT_FALSE(r.done());
  EXPECT_EQ(r.next(), Reader::Operand);
  EXPECT_EQ(r.rest(), (std::vector<std::string>{"--", "-h"}));
}

TEST(CommandLine, ExtensionReplaced) {
  struct Case {
    const char* name;
    const char* output;
  } cases[] = {
      {"prog.wrn", "prog.wcx"},       {"prog", "prog.wcx"},       {"dir.v2/prog", "dir.v2/prog.wcx"},
      {"a.b.wrn", "a.b.wcx"},         {"dir/p.wrn", "dir/p.wcx"}, {".hidden", ".hidden.wcx"},
      {"d/.hidden", "d/.hidden.wcx"}, {"prog.", "prog.wcx"},
  };
  for (const Case& c : cases) EXPECT_EQ(command_line::with_extension(c.name, ".wcx"), c.output) << c.name;
}

}  // namespace

// A failed write names the system's reason, and removes a cut-short file
// only when it is a regular file: a device given as the output stays.
TEST(CommandLine, WriteFailuresGiveTheReason) {
  const auto dir = std::filesystem::temp_directory_path() / ("write_output_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ostringstream standard_output;
  struct Case {
    std::string name;
    const char* reason;
  } cases[] = {
      {dir.string(), "Is a directory"},
      {(dir / "no/such.wcx").string(), "No such file or directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(command_line::write_output(c.name, "bytes", standard_output, problem)) << c.name;
    EXPECT_EQ(problem, "cannot write " + c.name + ": " + c.reason);
  }
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));

  std::string problem;
  const auto good = (dir / "good.wcx").string();
  EXPECT_TRUE(command_line::write_output(good, "bytes", standard_output, problem));
  EXPECT_EQ(std::filesystem::file_size(good), 5u);
  EXPECT_TRUE(command_line::write_output("-", "bytes", standard_output, problem));
  EXPECT_EQ(standard_output.str(), "bytes");
  std::filesystem::remove_all(dir);
}

// What the commands wren, wrenc and wcas share: the reading of their command
// lines, the report of a wrong one, and their input and output files.
#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

// A wrong command line ends a command as its other errors do (and as wrun's).
constexpr int MISUSE_STATUS = 1;

// "-" as an input or output file: standard input or output.
constexpr const char* STANDARD_STREAM = "-";
// How standard input is named in messages.
constexpr const char* STDIN_NAME = "<stdin>";

// Reads a command line word by word. "--help", "-h" and "--version" are the
// requests every command answers; "--" ends the options, and every word
// after it is an operand, as "-" always is.
class Reader {
 public:
  enum Kind { Operand, Option, Help, Version };

  explicit Reader(const std::vector<std::string>& words) : words_(words) {}
  // The reader keeps a reference to the words.
  explicit Reader(std::vector<std::string>&&) = delete;
  // Whether every word is read (a "--" is read here).
  bool done();
  // Reads the next word (only when not done()); word() is its text.
  Kind next();
  const std::string& word() const { return words_[next_ - 1]; }
  // Takes the word after the option just read as its value; false if there
  // is none.
  bool value(std::string& out);
  // The words not read yet, whatever they look like.
  std::vector<std::string> rest() const;

 private:
  const std::vector<std::string>& words_;
  size_t next_ = 0;
  bool options_ended_ = false;
};

// What a command line asks of a command: its own work, its help, its
// version, or nothing, for the command line is wrong.
struct Request {
  enum Action { Work, Help, Version, Misuse } action = Work;
  std::string problem;  // for Misuse; may be empty

  // Records a word that asks for help or the version; false for any other.
  bool answer(Reader::Kind kind);
};

// The command c, refused for the reason why: return refused(c, "...").
template <class Command>
Command refused(Command c, std::string why) {
  c.action = Request::Misuse;
  c.problem = std::move(why);
  return c;
}

// Reports a wrong command line on err: "COMMAND: PROBLEM" (unless problem
// is empty), then the usage. Returns MISUSE_STATUS.
int misuse(std::ostream& err, std::string_view command, const std::string& problem, std::string_view usage);

// Reads all of the file name, or of standard_input for "-", into text. False
// with the reason in problem if it cannot, or if it holds more than limit
// bytes ("NAME is larger than N MiB, BEYOND").
bool read_input(const std::string& name, std::istream& standard_input, size_t limit, std::string_view beyond,
                std::string& text, std::string& problem);

// Writes the bytes to the file name, or to standard_output for "-". A file
// that is not written whole is removed. False with "cannot write NAME" and
// the system's reason in problem if it fails.
bool write_output(const std::string& name, std::string_view bytes, std::ostream& standard_output,
                  std::string& problem);

// The name with its last extension replaced by ext (".wcx"), or with ext
// appended when it has none.
std::string with_extension(const std::string& name, const char* ext);

// Whether writing the output would overwrite the input.
bool is_same_file(const std::string& output, const std::string& input);

}  // namespace command_line

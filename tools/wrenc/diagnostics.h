// Compile errors and warnings, written as "file:line:column: error: message"
// followed by the source line and a caret under the column.
#pragma once
#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wrenc {

// A place in a source file; column 0 stands for the line as a whole.
struct Pos {
  int line = 0;
  int column = 0;  // 1-based byte offset within the line
};

// Errors reported before translation stops.
constexpr int MAX_ERRORS = 20;

class Diagnostics {
 public:
  explicit Diagnostics(std::ostream* out = nullptr) : out_(out) {}

  // Makes the text of a file available for quoting its lines; it must
  // outlive the Diagnostics.
  void add_source(std::string_view file, std::string_view text) { sources_[std::string(file)] = {text, {}}; }

  void error(std::string_view file, Pos at, std::string_view message);
  void warning(std::string_view file, Pos at, std::string_view message);
  // Reports an error after which nothing more is read or reported.
  void stop(std::string_view file, Pos at, std::string_view message);

  int error_count() const { return errors_; }
  // True once translation was stopped (too many errors, an input that is
  // not text): the stages then read no further.
  bool stopped() const { return stopped_; }
  bool has_error_at(std::string_view file, int line) const {
    return errors_ && last_error_line_ == line && last_error_file_ == file;
  }
  // The first line of every message written so far, without a newline.
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  struct Source {
    std::string_view text;
    std::vector<size_t> line_starts;  // built when a line is first quoted
  };
  void report(std::string_view file, Pos at, std::string_view kind, std::string_view message);
  // The source line and the caret line, or "" if the line is not known or empty.
  std::string quote_line(std::string_view file, Pos at);

  std::ostream* out_;
  int errors_ = 0;
  bool stopped_ = false;
  std::string last_error_file_;
  int last_error_line_ = 0;
  std::vector<std::string> messages_;
  std::map<std::string, Source, std::less<>> sources_;
};

// How a piece of source text reads inside a message: cut to a few dozen
// bytes, so that a huge token does not make a huge message.
std::string excerpt(std::string_view text);

// Length of the UTF-8 sequence of several bytes at the start of s, or 0.
size_t utf8_length(std::string_view s);

}  // namespace wrenc

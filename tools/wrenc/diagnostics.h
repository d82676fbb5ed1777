// Compile errors and warnings, written as "file:line: error: message".
#pragma once
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace wrenc {

class Diagnostics {
 public:
  explicit Diagnostics(std::ostream* out = nullptr) : out_(out) {}

  void error(std::string_view file, int line, std::string_view message);
  void warning(std::string_view file, int line, std::string_view message);

  int error_count() const { return errors_; }
  bool has_error_at(std::string_view file, int line) const {
    return errors_ && last_error_line_ == line && last_error_file_ == file;
  }
  // Every message written so far, without a trailing newline.
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  void report(std::string_view file, int line, std::string_view kind, std::string_view message);

  std::ostream* out_;
  int errors_ = 0;
  std::string last_error_file_;
  int last_error_line_ = 0;
  std::vector<std::string> messages_;
};

}  // namespace wrenc

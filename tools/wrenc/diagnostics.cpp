#include "wrenc/diagnostics.h"

#include <ostream>

namespace wrenc {

void Diagnostics::report(std::string_view file, int line, std::string_view kind, std::string_view message) {
  std::string text;
  text.append(file).append(":").append(std::to_string(line)).append(": ");
  text.append(kind).append(": ").append(message);
  if (out_) *out_ << text << '\n';
  messages_.push_back(std::move(text));
}

void Diagnostics::error(std::string_view file, int line, std::string_view message) {
  ++errors_;
  last_error_file_ = file;
  last_error_line_ = line;
  report(file, line, "error", message);
}

void Diagnostics::warning(std::string_view file, int line, std::string_view message) {
  report(file, line, "warning", message);
}

}  // namespace wrenc

/*
 * Formats errors and warnings, prints them with the source line and a caret, and decides when
 * reporting ends. error, warning and stop all go through report, which also keeps the first line
 * of each message. Once stopped_ is set, later calls do nothing, so the message that ends the
 * translation is the last. Quoting works only for files registered with add_source, and splits a
 * file into lines when one is first needed.
 */
#include "wrenc/diagnostics.h"

#include <algorithm>
#include <ostream>

namespace wrenc {

namespace {

// Widest part of a long line that is quoted, around the column.
constexpr size_t QUOTE_WIDTH = 120;
constexpr size_t EXCERPT_BYTES = 40;

bool is_utf8_continuation(unsigned char c) { return c >= 0x80 && c < 0xC0; }

}  // namespace

// Returns 0 for plain ASCII too, so callers must handle single bytes themselves. The bytes C3 A9
// give 2; a lone C3 gives 0.
size_t utf8_length(std::string_view s) {
  if (s.empty()) return 0;
  unsigned char c = (unsigned char)s[0];
  // The lead byte sets the length. C0, C1 and bytes above F4 never begin valid UTF-8, and a
  // continuation byte cannot begin a sequence.
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (n == 0 || s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i)
    if (!is_utf8_continuation((unsigned char)s[i])) return 0;
  return n;
}

std::string excerpt(std::string_view text) {
  if (text.size() <= EXCERPT_BYTES) return std::string(text);
  // Moves the cut back to the start of a character. If a two-byte character fills bytes 39 and 40,
  // the cut goes from 40 to 39 and the whole character is left out.
  size_t cut = EXCERPT_BYTES;
  while (cut > 0 && is_utf8_continuation((unsigned char)text[cut])) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

std::string Diagnostics::quote_line(std::string_view file, Pos at) {
  auto found = sources_.find(file);
  if (found == sources_.end() || at.line < 1 || at.column < 1) return "";
  Source& s = found->second;
  if (s.line_starts.empty()) {
    s.line_starts.push_back(0);
    for (size_t i = 0; i < s.text.size(); ++i)
      if (s.text[i] == '\n') s.line_starts.push_back(i + 1);
  }
  // A line past the end of the text has no quote; the message itself is still printed.
  if (size_t(at.line) > s.line_starts.size()) return "";
  size_t start = s.line_starts[size_t(at.line) - 1];
  size_t end = s.text.find('\n', start);
  std::string_view line = s.text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  if (line.find_first_not_of(" \t\r\v\f") == std::string_view::npos) return "";

  // A column beyond the line puts the caret just after its last byte.
  size_t caret = std::min(size_t(at.column) - 1, line.size());
  size_t from = 0, to = line.size();
  if (line.size() > QUOTE_WIDTH) {
    // Starts the window 60 bytes before the caret. In a line of 300 bytes with the caret at offset
    // 200, bytes 140 to 259 are shown.
    from = caret > QUOTE_WIDTH / 2 ? caret - QUOTE_WIDTH / 2 : 0;
    to = std::min(line.size(), from + QUOTE_WIDTH);
    while (from > 0 && is_utf8_continuation((unsigned char)line[from])) --from;
  }
  std::string shown = from > 0 ? "..." : "";
  // The marker begins as wide as the leading dots, or the caret would stand too far left.
  std::string marker(shown.size(), ' ');
  // One shown character per byte, or per UTF-8 sequence; what a terminal
  // would not show as one character is shown as a blank or a "?".
  for (size_t i = from; i < to;) {
    unsigned char c = (unsigned char)line[i];
    size_t n = c >= 0x80 ? utf8_length(line.substr(i)) : 1;
    if (n > 1)
      shown.append(line.substr(i, n));
    else
      shown.push_back(c >= 0x80 ? '?' : (c < 32 && c != '\t') || c == 127 ? ' ' : char(c));
    // A tab is repeated in the marker, so both lines advance to the same stop whatever the tab
    // width.
    if (i < caret) marker.push_back(c == '\t' ? '\t' : ' ');
    // An invalid byte has length 0 and must still advance by one, or the loop would not end.
    i += std::max<size_t>(n, 1);
  }
  while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\r')) shown.pop_back();
  if (to < line.size()) shown += "...";
  return shown + "\n" + marker + "^\n";
}

void Diagnostics::report(std::string_view file, Pos at, std::string_view kind, std::string_view message) {
  std::string text(file);
  text.append(":").append(std::to_string(at.line));
  if (at.column > 0) text.append(":").append(std::to_string(at.column));
  text.append(": ").append(kind).append(": ").append(message);
  // Without a stream the message is only collected in messages_.
  if (out_) *out_ << text << '\n' << quote_line(file, at);
  messages_.push_back(std::move(text));
}

void Diagnostics::error(std::string_view file, Pos at, std::string_view message) {
  if (stopped_) return;
  // The twentieth error is still printed in full; the next is replaced by this notice, which
  // counts as an error itself.
  if (errors_ == MAX_ERRORS) return stop(file, {at.line, 0}, "too many errors; translation stopped");
  ++errors_;
  last_error_file_ = file;
  last_error_line_ = at.line;
  report(file, at, "error", message);
}

void Diagnostics::stop(std::string_view file, Pos at, std::string_view message) {
  if (stopped_) return;
  ++errors_;
  report(file, at, "error", message);
  // Set after the report, so that this last message still gets out.
  stopped_ = true;
}

void Diagnostics::warning(std::string_view file, Pos at, std::string_view message) {
  if (!stopped_) report(file, at, "warning", message);
}

}  // namespace wrenc

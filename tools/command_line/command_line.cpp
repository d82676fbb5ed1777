/*
 * Walks the words of a command line, reports a wrong one, and reads or writes whole files, with
 * "-" standing for the standard streams. A Reader moves one index through the words: done() must
 * be false before next(), and value() then takes an option's argument. The file functions neither
 * print nor exit; they return false with a finished message in problem, which the caller can
 * report.
 */
#include "command_line/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace command_line {

bool Reader::done() {
  // Only the first "--" is dropped; a later one is an ordinary operand.
  if (!options_ended_ && next_ < words_.size() && words_[next_] == "--") {
    options_ended_ = true;
    ++next_;
  }
  return next_ == words_.size();
}

Reader::Kind Reader::next() {
  done();
  const std::string& w = words_[next_++];
  // "-" and the empty word are too short to be options.
  if (options_ended_ || w.size() < 2 || w[0] != '-') return Operand;
  if (w == "--help" || w == "-h") return Help;
  if (w == "--version") return Version;
  return Option;
}

bool Reader::value(std::string& out) {
  // A "--" before the value is skipped and ends the options; the value itself may begin with "-".
  if (done()) return false;
  out = words_[next_++];
  return true;
}

std::vector<std::string> Reader::rest() const {
  // A "--" not yet passed by done() or next() is still among these words.
  return std::vector<std::string>(words_.begin() + static_cast<long>(next_), words_.end());
}

bool Request::answer(Reader::Kind kind) {
  if (kind == Reader::Help) action = Help;
  if (kind == Reader::Version) action = Version;
  return kind == Reader::Help || kind == Reader::Version;
}

int misuse(std::ostream& err, std::string_view command, const std::string& problem, std::string_view usage) {
  if (!problem.empty()) err << command << ": " << problem << "\n";
  err << usage;
  return MISUSE_STATUS;
}

namespace {

bool read_all(std::istream& in, const std::string& name, size_t limit, std::string_view beyond, std::string& text,
              std::string& problem) {
  text.clear();
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    // The limit is tested before appending, so text never outgrows it; exactly limit bytes are
    // accepted.
    if (text.size() + size_t(in.gcount()) > limit) {
      problem = name + " is larger than " + std::to_string(limit >> 20) + " MiB, " + std::string(beyond);
      return false;
    }
    text.append(buffer, size_t(in.gcount()));
  }
  // The end of the input sets failbit too, so only badbit means a failed read.
  if (in.bad()) {
    problem = "cannot read " + name;
    return false;
  }
  return true;
}

}  // namespace

bool read_input(const std::string& name, std::istream& standard_input, size_t limit, std::string_view beyond,
                std::string& text, std::string& problem) {
  if (name == STANDARD_STREAM) return read_all(standard_input, STDIN_NAME, limit, beyond, text, problem);
  std::error_code ec;
  // Opening a directory can succeed and fail only at the first read, without a clear reason.
  if (std::filesystem::is_directory(name, ec)) {
    problem = "cannot read " + name + ": it is a directory";
    return false;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    problem = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  return read_all(in, name, limit, beyond, text, problem);
}

bool write_output(const std::string& name, std::string_view bytes, std::ostream& standard_output,
                  std::string& problem) {
  if (name == STANDARD_STREAM) {
    standard_output.write(bytes.data(), std::streamsize(bytes.size()));
    // Buffered bytes must go out now, or a failure would come after the test below.
    standard_output.flush();
    if (standard_output) return true;
    problem = "cannot write standard output";
    return false;
  }
  // POSIX calls, so that the reason is the errno of the call that failed.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  int reason = errno;
  if (fd >= 0) {
    struct stat st;
    // Only a regular file is removed when cut short: never a device or a pipe.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    size_t done = 0;
    errno = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    // A write that returns 0 sets no errno, so a full device is reported.
    reason = done < bytes.size() ? (errno ? errno : ENOSPC) : 0;
    // close can report a delayed write error, but an earlier reason is kept.
    if (::close(fd) != 0 && reason == 0) reason = errno;
    if (reason == 0) return true;
    if (regular) std::remove(name.c_str());
  }
  problem = "cannot write " + name + ": " + std::strerror(reason);
  return false;
}

std::string with_extension(const std::string& name, const char* ext) {
  size_t slash = name.find_last_of('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = name.find_last_of('.');
  // A leading dot (".hidden") starts a name, not an extension.
  if (dot == std::string::npos || dot <= base) return name + ext;
  return name.substr(0, dot) + ext;
}

bool is_same_file(const std::string& output, const std::string& input) {
  if (output == STANDARD_STREAM || input == STANDARD_STREAM) return false;
  std::error_code ec;
  // Equal names match even if no file exists; equivalent() finds links and other spellings, and an
  // error counts as different.
  return output == input || std::filesystem::equivalent(input, output, ec);
}

}  // namespace command_line

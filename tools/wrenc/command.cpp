#include "wrenc/command.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>

#include "wcode/wcode.h"
#include "wrenc/translator.h"
#include "wrun_version.h"

namespace wrenc {

namespace {

void usage(std::ostream& out) {
  out << "usage: wrenc [-o output] [-t] source-file ...\n"
         "Translates Wren source files into one wcode file, which wrun runs.\n"
         "  -o output   the wcode file to write (default: the first source file's name\n"
         "              with .wcx in place of its extension); - writes standard output\n"
         "  -t          start the program with &trace = -1 (trace every call)\n"
         "  --help      show this text\n"
         "  --version   show the translator's and the wcode version\n"
         "A source file - is standard input (then -o is needed); a first line that\n"
         "begins with #! is a comment. Errors and warnings go to standard error as\n"
         "file:line:column: error: message, with the source line; on any error no\n"
         "file is written and the exit status is 1.\n"
         "Documentation: man wrenc; the guides in share/doc/wrun of the installation.\n";
}

// Reads all of a stream, up to MAX_SOURCE_BYTES; false with the reason
// if it cannot, or if there is more.
bool read_all(std::istream& in, const std::string& name, std::string& text, std::string& problem) {
  text.clear();
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    if (text.size() + size_t(in.gcount()) > MAX_SOURCE_BYTES) {
      problem = name + " is larger than " + std::to_string(MAX_SOURCE_BYTES >> 20) + " MiB, the most a source may be";
      return false;
    }
    text.append(buffer, size_t(in.gcount()));
  }
  if (in.bad()) {
    problem = "cannot read " + name;
    return false;
  }
  return true;
}

bool read_source(const std::string& name, std::istream& stdin_stream, std::string& text, std::string& problem) {
  if (name == STANDARD_STREAM) return read_all(stdin_stream, STDIN_NAME, text, problem);
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) {
    problem = "cannot read " + name + ": it is a directory";
    return false;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    problem = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  return read_all(in, name, text, problem);
}

bool write_output(const std::string& name, const std::vector<uint8_t>& bytes, std::ostream& out) {
  const char* data = reinterpret_cast<const char*>(bytes.data());
  if (name == STANDARD_STREAM) {
    out.write(data, std::streamsize(bytes.size()));
    out.flush();
    return bool(out);
  }
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file.write(data, std::streamsize(bytes.size()));
  file.close();
  if (file) return true;
  std::remove(name.c_str());
  return false;
}

}  // namespace

Command parse_command(const std::vector<std::string>& args) {
  Command c;
  auto misuse = [&](std::string problem) {
    c.action = Command::Misuse;
    c.problem = std::move(problem);
    return c;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      c.action = Command::Help;
      return c;
    }
    if (a == "--version") {
      c.action = Command::Version;
      return c;
    }
    if (a == "-o") {
      if (++i == args.size()) return misuse("-o needs a file name");
      c.output = args[i];
    } else if (a == "-t") {
      c.trace = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return misuse("unknown option " + a);
    } else {
      c.sources.push_back(a);
    }
  }
  if (c.sources.empty()) return misuse("no source file");
  if (std::count(c.sources.begin(), c.sources.end(), STANDARD_STREAM) > 1)
    return misuse("standard input (-) can be read only once");
  if (c.output.empty()) {
    if (c.sources[0] == STANDARD_STREAM) return misuse("-o is needed when the first source is standard input");
    c.output = default_output(c.sources[0]);
  }
  return c;
}

std::string default_output(const std::string& source) {
  size_t slash = source.find_last_of('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = source.find_last_of('.');
  // A leading dot (".hidden") starts a name, not an extension.
  if (dot == std::string::npos || dot <= base) return source + ".wcx";
  return source.substr(0, dot) + ".wcx";
}

int run_command(const Command& command, std::istream& in, std::ostream& out, std::ostream& err) {
  switch (command.action) {
    case Command::Help:
      usage(out);
      return 0;
    case Command::Version:
      out << "wrenc " << WRUN_VERSION << " (wcode version " << wcode::VERSION << ")\n";
      return 0;
    case Command::Misuse:
      err << "wrenc: " << command.problem << "\n";
      usage(err);
      return 1;
    case Command::Translate:
      break;
  }
  std::vector<Source> sources;
  for (const std::string& name : command.sources) {
    std::error_code ec;
    if (command.output != STANDARD_STREAM && name != STANDARD_STREAM &&
        (name == command.output || std::filesystem::equivalent(name, command.output, ec))) {
      err << "wrenc: the output file " << command.output << " is also a source file\n";
      return 1;
    }
    sources.push_back({name == STANDARD_STREAM ? STDIN_NAME : name, {}});
    std::string problem;
    if (!read_source(name, in, sources.back().text, problem)) {
      err << "wrenc: " << problem << "\n";
      return 1;
    }
  }
  Diagnostics diag(&err);
  wcode::Module module;
  if (!translate(sources, command.trace, diag, module)) return 1;
  if (!write_output(command.output, wcode::encode(module), out)) {
    err << "wrenc: cannot write " << (command.output == STANDARD_STREAM ? "standard output" : command.output) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace wrenc

#include "wrenc/command.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "wcode/wcode.h"
#include "wrenc/translator.h"

namespace wrenc {

namespace {

constexpr const char* WRENC_VERSION = "1.0";

void usage(std::ostream& out) {
  out << "usage: wrenc [-o output] [-t] source-file ...\n"
         "  -o output   name of the wcode file (default: the first source file with .wcx)\n"
         "  -t          start the program with &trace = -1 (trace every call)\n"
         "  --help      show this text\n"
         "  --version   show the translator's and the wcode version\n";
}

bool read_file(const std::string& name, std::string& text) {
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) return false;
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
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
    if (a == "--help") {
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
  if (c.output.empty()) c.output = default_output(c.sources[0]);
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

int run_command(const Command& command, std::ostream& out, std::ostream& err) {
  switch (command.action) {
    case Command::Help:
      usage(out);
      return 0;
    case Command::Version:
      out << "wrenc " << WRENC_VERSION << ", wcode version " << wcode::VERSION << "\n";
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
    if (name == command.output || std::filesystem::equivalent(name, command.output, ec)) {
      err << "wrenc: the output file " << command.output << " is also a source file\n";
      return 1;
    }
    sources.push_back({name, {}});
    if (!read_file(name, sources.back().text)) {
      err << "wrenc: cannot read " << name << "\n";
      return 1;
    }
  }
  Diagnostics diag(&err);
  wcode::Module module;
  if (!translate(sources, command.trace, diag, module)) return 1;
  std::vector<uint8_t> bytes = wcode::encode(module);
  std::ofstream file(command.output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  file.close();
  if (!file) {
    err << "wrenc: cannot write " << command.output << "\n";
    std::remove(command.output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace wrenc

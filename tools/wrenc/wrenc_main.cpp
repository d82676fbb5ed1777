// wrenc [-o output] [-t] source-file ...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "wrenc/translator.h"

namespace {

constexpr const char* WRENC_VERSION = "1.0";

void usage(std::ostream& out) {
  out << "usage: wrenc [-o output] [-t] source-file ...\n"
         "  -o output   name of the wcode file (default: the first source with .wcx)\n"
         "  -t          start the program with &trace = -1 (trace every call)\n"
         "  --help      show this text\n"
         "  --version   show the translator's and the wcode version\n";
}

// The first source file's name with its last extension replaced by .wcx.
std::string default_output(const std::string& source) {
  size_t slash = source.find_last_of('/');
  size_t dot = source.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return source + ".wcx";
  return source.substr(0, dot) + ".wcx";
}

bool read_file(const std::string& name, std::string& text) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  bool trace = false;
  std::vector<wrenc::Source> sources;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      usage(std::cout);
      return 0;
    }
    if (arg == "--version") {
      std::cout << "wrenc " << WRENC_VERSION << ", wcode version " << wcode::VERSION << "\n";
      return 0;
    }
    if (arg == "-o") {
      if (++i == argc) {
        std::cerr << "wrenc: -o needs a file name\n";
        usage(std::cerr);
        return 1;
      }
      output = argv[i];
    } else if (arg == "-t") {
      trace = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::cerr << "wrenc: unknown option " << arg << "\n";
      usage(std::cerr);
      return 1;
    } else {
      sources.push_back({arg, {}});
    }
  }
  if (sources.empty()) {
    usage(std::cerr);
    return 1;
  }
  for (wrenc::Source& s : sources)
    if (!read_file(s.name, s.text)) {
      std::cerr << "wrenc: cannot read " << s.name << "\n";
      return 1;
    }
  if (output.empty()) output = default_output(sources[0].name);

  wrenc::Diagnostics diag(&std::cerr);
  wcode::Module module;
  if (!wrenc::translate(sources, trace, diag, module)) return 1;
  std::vector<uint8_t> bytes = wcode::encode(module);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "wrenc: cannot write " << output << "\n";
    std::remove(output.c_str());
    return 1;
  }
  return 0;
}

// wcas: the wcode assembler and disassembler.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "wcas/assembler.h"
#include "wcas/disassembler.h"
#include "wcode/wcode.h"
#include "wrun_version.h"

namespace {

const char usage[] =
    "usage: wcas [-o output.wcx] file.wcs     assemble (default output: file.wcx)\n"
    "       wcas -d [-o output.wcs] file.wcx  disassemble (default output: standard output)\n"
    "       wcas --help | --version\n";

const char help[] =
    "Assembles the text form of wcode into a wcode file that wrun runs, or with -d\n"
    "prints a wcode file back as text.\n"
    "  -d          disassemble\n"
    "  -o output   the file to write (not the input file); - is standard output\n"
    "  --help      show this text\n"
    "  --version   show the version and the wcode version\n"
    "An input file - is standard input. Errors go to standard error as\n"
    "file:line: error: message; on any error no file is written and the exit\n"
    "status is 1, except that -d still lists a file that wrun refuses, and then\n"
    "says why.\n"
    "Documentation: man wcas; the guides in share/doc/wrun of the installation.\n";

// "-" as the input or output file: standard input or output.
constexpr const char* STANDARD_STREAM = "-";
// Largest input read; a larger one (or an endless one) is refused.
constexpr size_t MAX_INPUT_BYTES = size_t(256) << 20;

// Reads the whole input; "" with the reason in problem if it cannot.
bool read_input(const std::string& name, std::string& out, std::string& problem) {
  bool standard = name == STANDARD_STREAM;
  FILE* f = standard ? stdin : std::fopen(name.c_str(), "rb");
  if (!f) {
    problem = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  out.clear();
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (out.size() + n > MAX_INPUT_BYTES) {
      problem = name + " is larger than " + std::to_string(MAX_INPUT_BYTES >> 20) + " MiB, the most wcas reads";
      break;
    }
    out.append(buffer, n);
  }
  if (problem.empty() && std::ferror(f)) problem = "cannot read " + name + ": " + std::strerror(errno);
  if (!standard) std::fclose(f);
  return problem.empty();
}

bool write_output(const std::string& name, const void* data, size_t size) {
  if (name == STANDARD_STREAM) return std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0;
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(name.c_str());
  return ok;
}

// Output name: the input's last extension replaced (or appended).
std::string default_output(const std::string& input, const char* ext) {
  size_t slash = input.rfind('/');
  size_t dot = input.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return input + ext;
  return input.substr(0, dot) + ext;
}

int fail(const std::string& msg) {
  std::fprintf(stderr, "wcas: %s\n", msg.c_str());
  return 1;
}

// Writing the output over the input would lose the input.
bool is_input_file(const std::string& output, const std::string& input) {
  if (output == STANDARD_STREAM || input == STANDARD_STREAM) return false;
  std::error_code ec;
  return output == input || std::filesystem::equivalent(input, output, ec);
}

}  // namespace

int main(int argc, char** argv) {
  bool disasm = false;
  std::string output, input;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      std::fputs(help, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("wcas %s (wcode version %s)\n", WRUN_VERSION, wcode::VERSION);
      return 0;
    } else if (a == "-d") {
      disasm = true;
    } else if (a == "-o") {
      if (++i >= argc) return fail("-o needs a file name\n" + std::string(usage));
      output = argv[i];
    } else if (a.size() > 1 && a[0] == '-') {
      return fail("unknown option " + a + "\n" + usage);
    } else if (!input.empty()) {
      return fail("more than one input file\n" + std::string(usage));
    } else {
      input = a;
    }
  }
  if (input.empty()) return fail("no input file\n" + std::string(usage));
  std::string text, problem;
  if (!read_input(input, text, problem)) return fail(problem);
  std::string shown_input = input == STANDARD_STREAM ? "<stdin>" : input;

  if (disasm) {
    std::string error;
    std::string listing;
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (!wcas::disassemble(bytes, listing, error) && error.empty()) error = "cannot disassemble";
    // A malformed file is still listed, byte for byte, but it is no program.
    if (output.empty()) output = STANDARD_STREAM;
    if (is_input_file(output, input)) return fail("the output file " + output + " is also the input file");
    if (!write_output(output, listing.data(), listing.size())) return fail("cannot write " + output);
    return error.empty() ? 0 : fail(shown_input + ": " + error);
  }

  std::vector<uint8_t> image;
  std::vector<wcas::Diagnostic> errors;
  if (!wcas::assemble(text, image, errors)) {
    for (const auto& d : errors) std::fprintf(stderr, "%s\n", wcas::format_diagnostic(shown_input, d).c_str());
    return 1;
  }
  if (output.empty()) {
    if (input == STANDARD_STREAM) return fail("-o is needed when the input is standard input");
    output = default_output(input, ".wcx");
  }
  if (is_input_file(output, input)) return fail("the output file " + output + " is also the input file");
  if (!write_output(output, image.data(), image.size())) return fail("cannot write " + output + ": " + std::strerror(errno));
  return 0;
}

// wcas: the wcode assembler and disassembler.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "wcode/assembler.h"
#include "wcode/disassembler.h"
#include "wcode/wcode.h"
#include "wrun_version.h"

namespace {

// Turns the command line into one run of the assembler or the disassembler. All arguments are
// scanned before the input is opened; the whole file is then loaded into memory and becomes either
// a listing or a byte image. The output is opened only after that step, so source text with errors
// leaves an existing output file as it was. Errors go to standard error and give exit status 1.
const char usage[] =
    "usage: wcas [-o output.wcx] file.wcs     assemble\n"
    "       wcas -d [-o output.wcs] file.wcx  disassemble\n"
    "       wcas --help | --version\n";

// Binary mode keeps the bytes as they are on disk, which the disassembler needs because it works
// on the exact image.
bool read_file(const std::string& name, std::string& out) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool write_file(const std::string& name, const void* data, size_t size) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose stands left of && so that the file is closed even after a short write; buffered data
  // may also fail to reach the disk only here.
  ok = std::fclose(f) == 0 && ok;
  // Removes a partly written file, so that a cut-off image is not left under the output name.
  if (!ok) std::remove(name.c_str());
  return ok;
}

// Output name: the input's last extension replaced (or appended).
std::string default_output(const std::string& input, const char* ext) {
  size_t slash = input.rfind('/');
  size_t dot = input.rfind('.');
  // A dot before the last slash belongs to a directory: with ".wcx", "out.d/prog" gives
  // "out.d/prog.wcx", and "a/prog.wcs" gives "a/prog.wcx".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return input + ext;
  return input.substr(0, dot) + ext;
}

int fail(const std::string& msg) {
  std::fprintf(stderr, "wcas: %s\n", msg.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool disasm = false;
  std::string output, input;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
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
  std::string text;
  if (!read_file(input, text)) return fail("cannot read " + input + ": " + std::strerror(errno));

  if (disasm) {
    std::string error;
    std::string listing;
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // The exit status below depends on error alone, so a failure without a message is given one.
    if (!wcode::disassemble(bytes, listing, error) && error.empty()) error = "cannot disassemble";
    // A malformed file is still listed, byte for byte, but it is no program.
    if (output.empty()) {
      std::fwrite(listing.data(), 1, listing.size(), stdout);
    } else if (!write_file(output, listing.data(), listing.size())) {
      return fail("cannot write " + output);
    }
    return error.empty() ? 0 : fail(input + ": " + error);
  }

  std::vector<uint8_t> image;
  std::vector<wcode::Diagnostic> errors;
  if (!wcode::assemble(text, image, errors)) {
    for (const auto& d : errors) std::fprintf(stderr, "%s\n", wcode::format_diagnostic(input, d).c_str());
    return 1;
  }
  if (output.empty()) output = default_output(input, ".wcx");
  if (!write_file(output, image.data(), image.size())) return fail("cannot write " + output + ": " + std::strerror(errno));
  return 0;
}

// wcas: the wcode assembler and disassembler.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "wcas/assembler.h"
#include "wcas/disassembler.h"
#include "wcode/wcode.h"
#include "wrun_version.h"

namespace {

// Runs the assembler or the disassembler once, as the command line asks. The words are read one by
// one through command_line::Reader, and input is read only when they have all been accepted. The
// text then becomes a listing or an image in memory, and write_output is reached only after that
// succeeded or, for a malformed image, after its listing was made. Before each write the output
// name is compared with the input, so that a run does not replace its own source.
const char usage[] =
    "usage: wcas [-o output.wcx] [--] file.wcs     assemble (default output: file.wcx)\n"
    "       wcas -d [-o output.wcs] [--] file.wcx  disassemble (default output: standard output)\n"
    "       wcas -h | --help | --version\n";

const char help[] =
    "Assembles the text form of wcode into a wcode file that wrun runs, or with -d\n"
    "prints a wcode file back as text.\n"
    "  -d          disassemble\n"
    "  -o output   the file to write (not the input file); - is standard output\n"
    "  -h, --help  show this text\n"
    "  --version   show the version and the wcode version\n"
    "  --          end of the options: the next word is the input file\n"
    "An input file - is standard input. Errors go to standard error as\n"
    "file:line: error: message; on any error, a wrong command line too, no file\n"
    "is written and the exit status is 1, except that -d still lists a file that\n"
    "wrun refuses, and then says why.\n"
    "Documentation: man wcas; the guides in share/doc/wrun of the installation.\n";

// Largest input read; a larger one (or an endless one) is refused.
constexpr size_t MAX_INPUT_BYTES = size_t(256) << 20;

// Returns the exit status, so that a caller reports the problem and leaves main in one statement.
int fail(const std::string& msg) {
  std::cerr << "wcas: " << msg << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the first use of the streams. Output through stdio would no longer keep its
  // order with std::cout, so stay with the streams here.
  std::ios::sync_with_stdio(false);
  bool disasm = false;
  std::string output, input;
  std::vector<std::string> args(argv + 1, argv + argc);
  command_line::Reader words(args);
  auto misuse = [](const std::string& problem) { return command_line::misuse(std::cerr, "wcas", problem, usage); };
  while (!words.done()) {
    switch (words.next()) {
      case command_line::Reader::Help: std::cout << usage << help; return 0;
      case command_line::Reader::Version:
        std::cout << "wcas " << WRUN_VERSION << " (wcode version " << wcode::VERSION << ")\n";
        return 0;
      case command_line::Reader::Operand:
        // An empty string stands for no input yet, so an empty operand on its own ends in "no
        // input file".
        if (!input.empty()) return misuse("more than one input file");
        input = words.word();
        // continue goes on to the next word, while the break of the Option case leaves just the
        // switch and reaches the option tests below it.
        continue;
      case command_line::Reader::Option: break;
    }
    if (words.word() == "-d") {
      disasm = true;
    } else if (words.word() == "-o") {
      if (!words.value(output)) return misuse("-o needs a file name");
    } else {
      return misuse("unknown option " + words.word());
    }
  }
  if (input.empty()) return misuse("no input file");
  std::string text, problem;
  if (!command_line::read_input(input, std::cin, MAX_INPUT_BYTES, "the most wcas reads", text, problem))
    return fail(problem);
  const bool standard_input = input == command_line::STANDARD_STREAM;
  // Used in messages alone; file access and the comparison with the output keep the word as it was
  // given.
  std::string shown_input = standard_input ? command_line::STDIN_NAME : input;

  if (disasm) {
    std::string error;
    std::string listing;
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // A message must be present here, because the return below takes an empty error for success.
    if (!wcas::disassemble(bytes, listing, error) && error.empty()) error = "cannot disassemble";
    // A malformed file is still listed, byte for byte, but it is no program.
    if (output.empty()) output = command_line::STANDARD_STREAM;
    if (command_line::is_same_file(output, input)) return fail("the output file " + output + " is also the input file");
    if (std::string problem; !command_line::write_output(output, listing, std::cout, problem)) return fail(problem);
    // Comes after the listing is written, so a malformed file gives both its text and exit status
    // 1.
    return error.empty() ? 0 : fail(shown_input + ": " + error);
  }

  std::vector<uint8_t> image;
  std::vector<wcas::Diagnostic> errors;
  if (!wcas::assemble(text, image, errors)) {
    for (const auto& d : errors) std::cerr << wcas::format_diagnostic(shown_input, d) << "\n";
    return 1;
  }
  if (output.empty()) {
    // Standard input has no file name from which a default output name could be made.
    if (standard_input) return fail("-o is needed when the input is standard input");
    output = command_line::with_extension(input, ".wcx");
  }
  // Stands after the default is filled in, so that a derived name equal to the input is refused as
  // well.
  if (command_line::is_same_file(output, input)) return fail("the output file " + output + " is also the input file");
  // A view into image, which must stay unchanged until the write is done.
  std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  if (std::string problem; !command_line::write_output(output, bytes, std::cout, problem)) return fail(problem);
  return 0;
}

/*
 * Reads the command line into a Command and carries it out. parse_command settles the action, the
 * sources and the output name without opening a file, and turns bad usage into a refusal.
 * run_command then answers help, version and misuse at once, or loads all the sources, translates
 * them together into one module, encodes it in memory and writes it. Each step returns 1 on
 * failure before the next begins, so the output is written only after everything else has
 * succeeded.
 */
#include "wrenc/command.h"

#include <algorithm>
#include <ostream>

#include "command_line/command_line.h"
#include "wcode/wcode.h"
#include "wrenc/translator.h"
#include "wrun_version.h"

namespace wrenc {

namespace {

const char USAGE[] =
    "usage: wrenc [-o output] [-t] [--] source-file ...\n"
    "Translates Wren source files into one wcode file, which wrun runs.\n"
    "  -o output   the wcode file to write (default: the first source file's name\n"
    "              with .wcx in place of its extension); - writes standard output\n"
    "  -t          start the program with &trace = -1 (trace every call)\n"
    "  -h, --help  show this text\n"
    "  --version   show the translator's and the wcode version\n"
    "  --          end of the options: every later word is a source file\n"
    "A source file - is standard input (then -o is needed); a first line that\n"
    "begins with #! is a comment. Errors and warnings go to standard error as\n"
    "file:line:column: error: message, with the source line; on any error,\n"
    "a wrong command line too, no file is written and the exit status is 1.\n"
    "Documentation: man wrenc; the guides in share/doc/wrun of the installation.\n";

}  // namespace

// Binds the size limit and its wording to the shared reader, so an oversized source is reported in
// the translator's terms.
bool read_source(const std::string& name, std::istream& standard_input, std::string& text, std::string& problem) {
  return command_line::read_input(name, standard_input, MAX_SOURCE_BYTES, "the most a source may be", text, problem);
}

Command parse_command(const std::vector<std::string>& args) {
  Command c;
  command_line::Reader words(args);
  while (!words.done()) {
    command_line::Reader::Kind kind = words.next();
    // Once the word read settles the command, the remaining words are not looked at.
    if (c.answer(kind)) return c;
    if (kind == command_line::Reader::Operand) {
      c.sources.push_back(words.word());
    } else if (words.word() == "-o") {
      // The value is stored straight into the output name, so a repeated -o replaces the earlier
      // one.
      if (!words.value(c.output)) return command_line::refused(c, "-o needs a file name");
    } else if (words.word() == "-t") {
      c.trace = true;
    } else {
      return command_line::refused(c, "unknown option " + words.word());
    }
  }
  if (c.sources.empty()) return command_line::refused(c, "no source file");
  // The first read would use up the stream and leave nothing for a second source.
  if (std::count(c.sources.begin(), c.sources.end(), command_line::STANDARD_STREAM) > 1)
    return command_line::refused(c, "standard input (-) can be read only once");
  // The default comes from the first source alone: prog.wren followed by lib.wren gives prog.wcx.
  // Standard input has no name to build on.
  if (c.output.empty()) {
    if (c.sources[0] == command_line::STANDARD_STREAM)
      return command_line::refused(c, "-o is needed when the first source is standard input");
    c.output = command_line::with_extension(c.sources[0], ".wcx");
  }
  return c;
}

int run_command(const Command& command, std::istream& in, std::ostream& out, std::ostream& err) {
  switch (command.action) {
    case Command::Help: out << USAGE; return 0;
    case Command::Version: out << "wrenc " << WRUN_VERSION << " (wcode version " << wcode::VERSION << ")\n"; return 0;
    case Command::Misuse: return command_line::misuse(err, "wrenc", command.problem, USAGE);
    case Command::Work: break;
  }
  std::vector<Source> sources;
  for (const std::string& name : command.sources) {
    // Checked before the source is read, since writing the result would otherwise replace the
    // user's program.
    if (command_line::is_same_file(command.output, name)) {
      err << "wrenc: the output file " << command.output << " is also a source file\n";
      return 1;
    }
    // Messages show the display name of standard input, while the reader below still gets the
    // original "-".
    sources.push_back({name == command_line::STANDARD_STREAM ? command_line::STDIN_NAME : name, {}});
    std::string problem;
    if (!read_source(name, in, sources.back().text, problem)) {
      err << "wrenc: " << problem << "\n";
      return 1;
    }
  }
  Diagnostics diag(&err);
  wcode::Module module;
  // Translation errors have already gone to err through diag, so nothing is added here.
  if (!translate(sources, command.trace, diag, module)) return 1;
  std::vector<uint8_t> bytes = wcode::encode(module);
  std::string problem;
  // The view carries an explicit length, so zero bytes in the wcode are written like others. It
  // points into bytes, which must live until the call returns.
  if (!command_line::write_output(command.output, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, out,
                                  problem)) {
    err << "wrenc: " << problem << "\n";
    return 1;
  }
  return 0;
}

}  // namespace wrenc

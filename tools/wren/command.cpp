#include "wren/command.h"

namespace wren {

std::string usage_text() {
  const std::string main_words = DEFAULT_STACK_SETTINGS[1][1];
  const std::string coexpr_words = DEFAULT_STACK_SETTINGS[2][1];
  return "usage: wren program.wrn [arguments...]\n"
         "       wren - [arguments...]\n"
         "       wren -c 'statements' [arguments...]\n"
         "Translates a Wren program and runs it as wrun does; its arguments reach its\n"
         "main procedure as a list of strings.\n"
         "  -            read the program from the standard input\n"
         "  -c text      run text as the body of main (\"args\" holds the arguments)\n"
         "  --help       show this text\n"
         "  --version    show the version of wren and of the wcode format\n"
         "Translations are cached in $XDG_CACHE_HOME/wren (default ~/.cache/wren).\n"
         "Settings (environment):\n"
         "  MSTKSIZE        main stack, in words (default here " + main_words + ": recursion\n"
         "                  about 170,000 calls deep)\n"
         "  COEXPSIZE       each co-expression's stacks, in words (default here " + coexpr_words + ":\n"
         "                  a recursive generator about 1,000 levels deep)\n"
         "  WREN_CACHE_DIR  the cache directory\n"
         "  WREN_NO_CACHE   if not empty, translations are not kept\n"
         "  and every setting of wrun (wrun --help).\n"
         "Exit status: the program's; 1 after a translation or run-time error;\n"
         "2 for a wrong command line.\n"
         "Documentation: man wren; the guides in share/doc/wrun of the installation.\n";
}

Command parse_command(const std::vector<std::string>& args) {
  Command c;
  auto misuse = [&](std::string problem) {
    c.action = Command::Misuse;
    c.problem = std::move(problem);
    return c;
  };
  if (args.empty()) return misuse("");
  const std::string& first = args[0];
  size_t rest = 1;
  if (first == "--help") {
    c.action = Command::Help;
    return c;
  }
  if (first == "--version") {
    c.action = Command::Version;
    return c;
  }
  if (first == "-") {
    c.origin = Command::StandardInput;
  } else if (first == "-c") {
    if (args.size() < 2) return misuse("-c needs the statements to run");
    c.origin = Command::Statements;
    c.program = args[1];
    rest = 2;
  } else if (first.size() > 1 && first[0] == '-') {
    return misuse("unknown option " + first);
  } else {
    c.program = first;
  }
  c.arguments.assign(args.begin() + static_cast<long>(rest), args.end());
  return c;
}

std::string statements_program(const std::string& statements) {
  return "procedure main(args); " + statements + "\nend\n";
}

}  // namespace wren

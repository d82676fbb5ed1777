/*
 * Turns the words of the wren command line into a Command, and supplies the two texts that go with
 * it: the usage message and the source wrapped round -c statements. Parsing only records the
 * statements as given; the caller sees the Statements origin and passes them to statements_program
 * before translating.
 */
#include "wren/command.h"

#include "command_line/command_line.h"

namespace wren {

std::string usage_text() {
  // Rows 1 and 2 must remain MSTKSIZE and COEXPSIZE, or the help shows the wrong defaults.
  const std::string main_words = DEFAULT_STACK_SETTINGS[1][1];
  const std::string coexpr_words = DEFAULT_STACK_SETTINGS[2][1];
  return "usage: wren [--] program.wrn [arguments...]\n"
         "       wren - [arguments...]\n"
         "       wren -c 'statements' [arguments...]\n"
         "Translates a Wren program and runs it as wrun does; its arguments reach its\n"
         "main procedure as a list of strings.\n"
         "  -            read the program from the standard input\n"
         "  -c text      run text as the body of main (\"args\" holds the arguments)\n"
         "  -h, --help   show this text\n"
         "  --version    show the version of wren and of the wcode format\n"
         "  --           end of the options: the next word is the program file\n"
         "Options come before the program; every word after it is an argument.\n"
         "Translations are cached in $XDG_CACHE_HOME/wren (default ~/.cache/wren).\n"
         "Settings (environment):\n"
         "  MSTKSIZE        main stack, in words (default here " +
         main_words +
         ": recursion\n"
         "                  about 170,000 calls deep)\n"
         "  COEXPSIZE       each co-expression's stacks, in words (default here " +
         coexpr_words +
         ":\n"
         "                  a recursive generator about 1,000 levels deep)\n"
         "  WREN_CACHE_DIR  the cache directory\n"
         "  WREN_NO_CACHE   if not empty, translations are not kept\n"
         "  and every setting of wrun (wrun --help).\n"
         "Exit status: the program's; 1 after a translation or run-time error, or\n"
         "for a wrong command line.\n"
         "Documentation: man wren; the guides in share/doc/wrun of the installation.\n";
}

Command parse_command(const std::vector<std::string>& args) {
  Command c;
  command_line::Reader words(args);
  if (words.done()) return command_line::refused(c, "");
  command_line::Reader::Kind kind = words.next();
  if (c.answer(kind)) return c;
  // The origin stays File here, also for "-", which the caller recognises by comparing the program
  // name.
  if (kind == command_line::Reader::Operand) {
    c.program = words.word();
  } else if (words.word() != "-c") {
    return command_line::refused(c, "unknown option " + words.word());
  } else if (!words.value(c.program)) {
    return command_line::refused(c, "-c needs the statements to run");
  } else {
    c.origin = Command::Statements;
  }
  // These words are not examined as options: after "p.wrn", a "-c" is simply the first argument.
  c.arguments = words.rest();
  return c;
}

std::string statements_program(const std::string& statements) {
  return "procedure main(args); " + statements + "\nend\n";
}

}  // namespace wren

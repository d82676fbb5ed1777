// The wren command line: wren ([--] file | - | -c statements) [arguments...]
#pragma once
#include <string>
#include <vector>

#include "command_line/command_line.h"

namespace wren {

// action Work: run the program.
struct Command : command_line::Request {
  enum Origin { File, Statements } origin = File;
  std::string program;                 // the file name ("-": standard input), or the statements of -c
  std::vector<std::string> arguments;  // for the program's main procedure
};

// Options are read only before the program; everything after it belongs to
// the program.
Command parse_command(const std::vector<std::string>& args);

// Stacks deep enough for the recursion people write, each set unless the
// user has set it.
constexpr const char* DEFAULT_STACK_SETTINGS[][2] = {
    {"WRUN_MAX_STACK", "2G"}, {"MSTKSIZE", "4000000"}, {"COEXPSIZE", "40000"}};

// The usage text, complete in itself.
std::string usage_text();

// The name recorded for a program given with -c, as messages show it (one
// from the standard input is named as wrenc names it).
constexpr const char* STATEMENTS_NAME = "<command line>";

// The source of a -c program: the statements become the body of main, on
// its first line so that line numbers are those of the statements.
std::string statements_program(const std::string& statements);

}  // namespace wren

// Built-in function numbers of the file format.
#include "wcode/wcode.h"

namespace wcode {

const char* const builtin_names[BUILTIN_COUNT + 1] = {
    nullptr,   "abs",     "any",     "bal",     "center",  "char",   "close",   "collect", "copy",
    "cset",    "delete",  "detab",   "display", "entab",   "errorclear", "exit", "find", "get",
    "getenv",  "iand",    "icom",    "image",   "insert",  "integer", "ior",    "ishift",  "ixor",
    "left",    "list",    "many",    "map",     "match",   "member", "move",    "numeric", "open",
    "ord",     "pop",     "pos",     "proc",    "pull",    "push",   "put",     "read",    "reads",
    "real",    "remove",  "rename",  "repl",    "reverse", "right",  "runerr",  "seek",    "seq",
    "set",     "sort",    "stop",    "string",  "system",  "tab",    "table",   "trim",    "type",
    "upto",    "where",   "write",   "writes",  "getch",   "getche", "kbhit",   "Int86",   "Peek",
    "Poke",    "GetSpace", "FreeSpace", "InPort", "OutPort",
};

int builtin_number(std::string_view name) {
  for (int n = 1; n <= BUILTIN_COUNT; ++n)
    if (name == builtin_names[n]) return n;
  return 0;
}

}  // namespace wcode

#include "wrenc/translator.h"

#include "wrenc/codegen.h"
#include "wrenc/layout.h"
#include "wrenc/lexer.h"
#include "wrenc/parser.h"
#include "wrenc/program.h"

namespace wrenc {

bool translate(const std::vector<Source>& sources, bool trace, Diagnostics& diag, wcode::Module& out) {
  SyntaxTree tree;
  for (const Source& s : sources) {
    tree.files.push_back(s.name);
    diag.add_source(s.name, s.text);
  }
  for (size_t f = 0; f < sources.size() && !diag.stopped(); ++f) {
    std::vector<Token> tokens = lex(sources[f].text, sources[f].name, diag);
    parse(tokens, int(f), tree, diag);
  }
  // Later errors would mostly follow from earlier ones.
  if (diag.error_count()) return false;
  // Procedures are translated after declaration errors too, to report
  // their errors, but not without a main procedure to number the globals.
  ProgramNames names;
  bool declared = names.build(tree, diag);
  if (!names.has_main()) return false;
  ProgramCode code;
  if (!generate(tree, names, diag, code) || !declared) return false;
  std::string error;
  if (!lay_out(tree, names, code, trace, out, error)) {
    diag.error(sources.empty() ? "" : sources[0].name, {}, "internal error: " + error);
    return false;
  }
  return true;
}

}  // namespace wrenc

// The syntax tree of a Wren program: expressions as Nodes, procedures,
// records and globals as plain declarations.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "interp/opcodes.h"
#include "wrenc/diagnostics.h"

namespace wrenc {

enum class NK : uint8_t {
  // Operands
  Ident,    // text
  Int,      // int_value
  Real,     // real_value
  Str,      // text: the bytes
  Cset,     // text: the members
  Keyword,  // int_value: keyword number (never &fail or &null)
  Null,     // &null, (), an omitted argument
  FailKw,   // &fail
  // Operators
  Binary,     // op; kids e1, e2
  Unary,      // op; kid e
  Augmented,  // op (0 for @:= and ?:=, see aug_kind); kids e1, e2
  ToBy,       // kids e1, e2 [, e3]
  Alt,        // kids e1, e2
  RepAlt,     // kid e
  Not,        // kid e
  Conj,       // kids e1, e2
  Limit,      // kids e1 (limited), e2 (limit)
  Scan,       // kids e1 (subject), e2
  Activate,   // kids e1 (transmitted), e2 (co-expression); e1 is null for unary @
  Call,       // kids e0, args...
  Mutual,     // kids e1..en
  List,       // kids elements
  Subscript,  // kids e, i
  Section,    // op: 0 for e[i:j], OP_ADD for +:, OP_SUBTRACT for -:; kids e, i, j
  Field,      // text: field name; kid e
  // Control structures
  Compound,  // kids items (nullptr for an empty item), item_lines
  If,        // kids cond, then [, else]
  Case,      // kids control, clauses (kind Clause); dflt
  Clause,    // kids selector, branch; line of the ":"
  While,     // kids cond [, body]
  Until,     // kids cond [, body]
  Every,     // kids gen [, body]
  Repeat,    // kid body
  Next,
  Break,   // [kid e]
  Return,  // [kid e]
  Fail,
  Suspend,  // kid e [, do]
  Create,   // kid e
};

enum class AugKind : uint8_t { Operator, Activate, Scan };

struct Node {
  NK kind;
  AugKind aug_kind = AugKind::Operator;
  bool negatable = false;  // a literal straight from its token: unary minus folds into it
  bool two_to_31 = false;  // Real: the digit string 2147483648, which negates to an integer
  int line = 0;            // the token that marks the node's instructions
  int column = 0;          // and where that token is, for messages
  Opcode op = Opcode(0);
  int height = 1;  // longest path to a leaf, bounded to keep recursion shallow
  int32_t int_value = 0;
  double real_value = 0;
  std::string text;
  std::vector<Node*> kids;
  Pos pos() const { return {line, column}; }
  std::vector<int> item_lines;  // Compound: line of each item's first token
  Node* dflt = nullptr;         // Case: the default branch
};

// Owns every Node of a program.
class NodePool {
 public:
  Node* make(NK kind, Pos at) {
    Node& n = nodes_.emplace_back();
    n.kind = kind;
    n.line = at.line;
    n.column = at.column;
    return &n;
  }

 private:
  std::deque<Node> nodes_;
};

struct Name {
  std::string text;
  int line = 0;
  int column = 0;
  Pos pos() const { return {line, column}; }
};

struct Statement {
  Node* expr;
  int line;  // first token
};

struct Procedure {
  int order = 0;  // position among the program's declarations
  Name name;
  int file = 0;  // index into the source files
  std::vector<Name> params;
  bool list_param = false;
  std::vector<Name> locals;
  std::vector<Name> statics;
  Node* initial = nullptr;
  int initial_line = 0;
  std::vector<Statement> body;
  int end_line = 0;
};

struct Record {
  int order = 0;
  Name name;
  int file = 0;
  std::vector<Name> fields;
};

struct GlobalDecl {
  Name name;
  int file = 0;
};

// Declarations of every source file, in command-line order, each file top to bottom.
struct SyntaxTree {
  NodePool nodes;
  std::vector<std::string> files;
  std::vector<Procedure> procedures;
  std::vector<Record> records;
  std::vector<GlobalDecl> globals;
  int declarations = 0;  // procedures and records so far
};

}  // namespace wrenc

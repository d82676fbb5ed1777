/*
 * Builds the syntax tree of one file by recursive descent, with roughly one function per grammar
 * rule. Precedence lies in the call chain: expr() calls the next tighter rule, and so on down to
 * primary(), whose brackets and clauses call expr() again. Nodes come from tree_.nodes, and
 * finished declarations are appended to the shared SyntaxTree. The first syntax error sets
 * failed_, which makes the remaining tokens look like the end of the file, so the calls unwind
 * without checks of their own; program() then resumes at the next declaration.
 */
#include "wrenc/parser.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "wrenc/keywords.h"

namespace wrenc {

namespace {

// Opcode(0) marks a kind without an infix opcode. "@" and "?" can also come with ":=", but
// expr_assign() sorts them out before it calls this.
Opcode infix_opcode(T k) {
  switch (k) {
    case T::Assign: return OP_ASSIGN;
    case T::RevAssign: return OP_REV_ASSIGN;
    case T::Swap: return OP_EXCHANGE;
    case T::RevSwap: return OP_REV_EXCHANGE;
    case T::ListConcat: return OP_LIST_CONCAT;
    case T::Concat: return OP_CONCAT;
    case T::Union: return OP_UNION;
    case T::Diff: return OP_DIFFERENCE;
    case T::Inter: return OP_INTERSECT;
    case T::Plus: return OP_ADD;
    case T::Minus: return OP_SUBTRACT;
    case T::Star: return OP_MULTIPLY;
    case T::Slash: return OP_DIVIDE;
    case T::Percent: return OP_REMAINDER;
    case T::Caret: return OP_POWER;
    case T::NumLt: return OP_NUM_LT;
    case T::NumLe: return OP_NUM_LE;
    case T::NumEq: return OP_NUM_EQ;
    case T::NumGe: return OP_NUM_GE;
    case T::NumGt: return OP_NUM_GT;
    case T::NumNe: return OP_NUM_NE;
    case T::StrLt: return OP_STR_LT;
    case T::StrLe: return OP_STR_LE;
    case T::StrEq: return OP_STR_EQ;
    case T::StrGe: return OP_STR_GE;
    case T::StrGt: return OP_STR_GT;
    case T::StrNe: return OP_STR_NE;
    case T::Equiv: return OP_EQUIV;
    case T::NotEquiv: return OP_NOT_EQUIV;
    default: return Opcode(0);
  }
}

// The left-associative binary operators, loosest level first; the
// operands of the tightest level are power expressions.
constexpr T relational_ops[] = {T::NumLt, T::NumLe, T::NumEq, T::NumGe, T::NumGt, T::NumNe, T::StrLt,
                                T::StrLe, T::StrEq, T::StrGe, T::StrGt, T::StrNe, T::Equiv, T::NotEquiv};
constexpr T concatenation_ops[] = {T::Concat, T::ListConcat};
constexpr T additive_ops[] = {T::Plus, T::Minus, T::Union, T::Diff};
constexpr T multiplicative_ops[] = {T::Star, T::Slash, T::Percent, T::Inter};
// The index is the level that expr_binary() counts up, so the order of this array is the
// precedence.
constexpr std::span<const T> binary_levels[] = {relational_ops, concatenation_ops, additive_ops, multiplicative_ops};
constexpr int BINARY_LEVELS = int(std::size(binary_levels));

// The level of each token kind in binary_levels, or -1.
constexpr auto binary_level_of = [] {
  // Indexed by the number of the token kind, so every kind must stay below 256. Kinds outside the
  // levels keep -1, which matches no level that expr_binary() asks for.
  std::array<int8_t, 256> level{};
  level.fill(-1);
  for (int l = 0; l < BINARY_LEVELS; ++l)
    for (T k : binary_levels[l]) level[size_t(k)] = int8_t(l);
  return level;
}();

bool at_level(int level, T k) { return binary_level_of[size_t(k)] == level; }

// Operators that are binary in intent when they begin a line: read as the
// prefix operators they split into, they are almost never meant.
bool is_continuation_op(T k) {
  switch (k) {
    case T::Plus:
    case T::Minus:
    case T::Bar:
    case T::Concat:
    case T::ListConcat:
    case T::Union:
    case T::Diff:
    case T::Inter:
    case T::StrEq:
    case T::Equiv:
    case T::NumNe:
    case T::StrNe:
    case T::NotEquiv: return true;
    default: return false;
  }
}

bool is_number(const Node* n) { return n && (n->kind == NK::Int || n->kind == NK::Real); }

// The opcode of prefix operator c.
Opcode prefix_opcode(char c) {
  // "|" and "@" are absent because prefix() makes other node kinds of them.
  switch (c) {
    case '!': return OP_ELEMENTS;
    case '*': return OP_SIZE;
    case '+': return OP_NUMERIC;
    case '-': return OP_NEGATE;
    case '.': return OP_DEREF;
    case '/': return OP_NULL_TEST;
    case '\\': return OP_NONNULL_TEST;
    case '=': return OP_TAB_MATCH;
    case '?': return OP_RANDOM;
    case '~': return OP_COMPLEMENT;
    case '^': return OP_REFRESH;
    default: return Opcode(0);
  }
}

// Keeps references to the tokens, the tree and the diagnostics, which must outlive it. The tokens
// must end with EndOfFile: pos_ is not checked against the size of the vector.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, int file, SyntaxTree& tree, Diagnostics& diag)
      : toks_(tokens), file_(file), tree_(tree), diag_(diag) {
    eof_.kind = T::EndOfFile;
  }

  // program ::= { declaration | ";" }
  // declaration ::= global_decl | record_decl | procedure
  bool program() {
    bool ok = true;
    while (at_token().kind != T::EndOfFile && !diag_.stopped()) {
      switch (cur().kind) {
        case T::Semi: advance(); break;
        case T::Global: global_decl(); break;
        case T::Record: record_decl(); break;
        case T::Procedure: procedure(); break;
        default: syntax_error("expected \"procedure\", \"record\" or \"global\"");
      }
      // Only syntax errors make the result false. Errors reported through error_at(), such as a
      // second default clause, are recorded in diag_ alone, so a caller must look there too.
      if (failed_) {
        ok = false;
        recover();
      }
    }
    return ok;
  }

 private:
  // ---- token access ----
  // After a syntax error every token reads as end of file, so that all the
  // parsing functions return promptly; program() then recovers.
  const Token& cur() const { return failed_ ? eof_ : toks_[pos_]; }
  const Token& at_token() const { return toks_[pos_]; }
  T kind() const { return cur().kind; }
  Pos here() const { return cur().pos(); }
  void advance() {
    // Stays put after an error, so that recover() starts at the offending token, and at EndOfFile,
    // so that pos_ remains in range.
    if (!failed_ && toks_[pos_].kind != T::EndOfFile) ++pos_;
  }
  bool accept(T k) {
    if (kind() != k) return false;
    advance();
    return true;
  }
  const std::string& file_name() const { return tree_.files[size_t(file_)]; }
  // A syntax error on a line that already has an error mostly follows from
  // that one, and is not reported. At the end of the file, the construct
  // left open is what the error is about.
  void syntax_error(const std::string& message) {
    if (failed_) return;
    // Fetched before failed_ is set, because cur() would then return eof_ instead of the offending
    // token.
    const Token& t = cur();
    failed_ = true;
    // Comes after failed_ is set: parsing has to unwind even when the message is held back.
    if (diag_.has_error_at(file_name(), t.line)) return;
    std::string text = message;
    if (t.kind == T::EndOfFile && !open_.empty()) {
      const Open& o = open_.back();
      text = "end of file before the \"" + std::string(kind_text(o.closer)) + "\" ";
      if (o.procedure)
        text += "of procedure " + excerpt(*o.procedure);
      else
        text += "matching \"" + std::string(kind_text(o.opener)) + "\"";
      text += " at line " + std::to_string(o.at.line);
    } else if (starts_declaration(t.kind) && !open_.empty() && open_.back().procedure) {
      // The "end" of the procedure before is most likely missing.
      const Open& o = open_.back();
      // Used when the procedure itself is the innermost open construct; inside an open bracket the
      // caller's message stands.
      text = "expected \"end\" of procedure " + excerpt(*o.procedure) + " at line " + std::to_string(o.at.line) +
             ", found " + describe(t);
    } else if (message.starts_with("expected")) {
      text += ", found " + describe(t);
    }
    diag_.error(file_name(), t.pos(), text);
  }
  void error_at(Pos at, const std::string& message) { diag_.error(file_name(), at, message); }
  void warning_at(Pos at, const std::string& message) { diag_.warning(file_name(), at, message); }
  void expect(T k) {
    if (!accept(k)) syntax_error("expected \"" + std::string(kind_text(k)) + "\"");
  }
  Name ident() {
    Name n{cur().text, cur().line, cur().column};
    // On a mismatch nothing is consumed and the returned name is a filler. Records and procedures
    // test failed_ before they enter the tree, so it does not reach them.
    if (kind() != T::Ident) {
      syntax_error("expected identifier");
      return n;
    }
    advance();
    return n;
  }
  static bool starts_declaration(T k) { return k == T::Procedure || k == T::Record || k == T::Global; }
  // Skips to the next token that can only begin a declaration.
  void recover() {
    // The offending token may itself begin a declaration and is then not skipped. Progress is
    // still certain: each declaration function first consumes its keyword, and a token that begins
    // no declaration is passed over here.
    failed_ = false;
    while (at_token().kind != T::EndOfFile && !starts_declaration(at_token().kind)) ++pos_;
  }
  // Accepts a statement separator. When the line-end rule made it and the
  // next line begins with an operator that is binary in intent, the
  // programmer most likely meant to continue the statement.
  bool accept_separator() {
    if (kind() != T::Semi) return false;
    // Read before advance(), after which cur() is the first token of the next statement.
    bool inserted = cur().inserted;
    advance();
    if (inserted && is_continuation_op(kind()))
      warning_at(here(), "\"" + cur().text +
                             "\" begins a new statement (the line before ends one); to continue, "
                             "end that line with \"" +
                             cur().text + "\"");
    return true;
  }

  // A construct that a token must close: what a syntax error at the end of
  // the file names. Opened for as long as the guard lives.
  struct Open {
    T opener, closer;
    const std::string* procedure;  // the name, for a procedure's "end"
    Pos at;
  };
  // The destructor pops the entry on every way out, early returns included, so open_ always
  // mirrors the constructs being parsed. Guards must end in reverse order of their creation, as
  // scopes ensure.
  struct Opening {
    Parser& p;
    Opening(Parser& parser, Open open) : p(parser) { p.open_.push_back(open); }
    ~Opening() { p.open_.pop_back(); }
  };
  Opening opening(T opener, Pos at) {
    T closer = opener == T::LParen ? T::RParen : opener == T::LBrack ? T::RBrack : T::RBrace;
    // Returned as a temporary, so the caller's guard is this very object; a named copy would pop
    // the entry twice.
    return Opening(*this, {opener, closer, nullptr, at});
  }

  // ---- declarations ----
  // global_decl ::= "global" ident { "," ident }
  void global_decl() {
    advance();
    // Each name enters the tree as it is read, so names before a syntax error stay there, unlike a
    // record or procedure, which is added whole or not at all.
    do tree_.globals.push_back({ident(), file_});
    while (accept(T::Comma));
  }

  // record_decl ::= "record" ident "(" [ ident { "," ident } ] ")"
  void record_decl() {
    advance();
    Record r;
    // Procedures draw from the same counter, which gives the source order across both. A
    // declaration dropped after an error leaves a gap.
    r.order = tree_.declarations++;
    r.name = ident();
    r.file = file_;
    Pos open = here();
    expect(T::LParen);
    {
      Opening fields = opening(T::LParen, open);
      if (kind() != T::RParen) {
        do r.fields.push_back(ident());
        while (accept(T::Comma));
      }
      // Inside the guard's block, so that an error at the end of the file can still name the open
      // parenthesis.
      expect(T::RParen);
    }
    if (!failed_) tree_.records.push_back(std::move(r));
  }

  // procedure ::= "procedure" ident "(" [ ident { "," ident } [ "[" "]" ] ] ")"
  //               { ( declaration | "initial" expr | expr ) ";" } "end"
  // declaration ::= ( "local" | "static" ) ident { "," ident }
  // Declarations come first, then at most one initial clause, then the
  // statements; each item may be empty.
  void procedure() {
    Pos start = here();
    advance();
    Procedure p;
    p.order = tree_.declarations++;
    p.name = ident();
    p.file = file_;
    // The guard points to the name inside p. As p is declared first, it is destroyed after the
    // guard.
    Opening whole(*this, {T::Procedure, T::End, &p.name.text, start});
    Pos open = here();
    expect(T::LParen);
    {
      Opening params = opening(T::LParen, open);
      if (kind() != T::RParen) {
        do p.params.push_back(ident());
        while (accept(T::Comma));
        if (accept(T::LBrack)) {
          expect(T::RBrack);
          p.list_param = true;
        }
      }
      expect(T::RParen);
    }
    // Tracks the order of the items. An empty item leaves it unchanged, so a stray ";" between
    // declarations does no harm.
    enum { Declarations, Initial, Statements } phase = Declarations;
    for (;;) {
      const Token& t = cur();
      Pos at = t.pos();
      if (t.kind == T::Local || t.kind == T::Static) {
        // error_at() does not set failed_, so the names are still read and parsing goes on.
        if (phase != Declarations) error_at(at, "declaration after initial clause or statements");
        std::vector<Name>& names = t.kind == T::Local ? p.locals : p.statics;
        advance();
        do names.push_back(ident());
        while (accept(T::Comma));
      } else if (t.kind == T::Initial) {
        if (phase != Declarations) error_at(at, "initial clause must precede the statements and occur once");
        phase = Initial;
        advance();
        p.initial = expr();
        p.initial_line = at.line;
      } else if (t.kind != T::Semi && t.kind != T::End && t.kind != T::EndOfFile) {
        phase = Statements;
        p.body.push_back({expr(), at.line});
      }
      // An empty item comes straight here. After a syntax error kind() is EndOfFile: neither test
      // below succeeds, the repeated syntax_error() does nothing, and the procedure is not added.
      if (accept_separator()) continue;
      if (kind() == T::End) {
        p.end_line = cur().line;
        advance();
        break;
      }
      syntax_error("expected \";\" or \"end\"");
      return;
    }
    if (!failed_) tree_.procedures.push_back(std::move(p));
  }

  // ---- expressions ----
  Node* node(NK k, Pos at, std::initializer_list<Node*> kids = {}) {
    Node* n = tree_.nodes.make(k, at);
    for (Node* kid : kids) add(n, kid);
    return n;
  }
  void add(Node* n, Node* kid) {
    // A null kid is kept, because positions carry meaning: an empty item of a compound or the
    // missing left operand of a prefix "@".
    n->kids.push_back(kid);
    if (kid && kid->height + 1 > n->height) {
      n->height = kid->height + 1;
      // Nesting cannot catch this case: "1+1+1+..." is read by a loop without deeper recursion,
      // yet each operator puts one more level on top of the tree.
      if (n->height > MAX_HEIGHT) syntax_error("expression nested too deeply");
    }
  }
  Node* binary(Opcode op, Pos at, Node* a, Node* b) {
    // Only for two numeric literals, as in "2 ** 3"; the types of other operands are not known
    // here.
    if (op == OP_INTERSECT && is_number(a) && is_number(b))
      warning_at(at, "\"**\" is the intersection of csets; did you mean \"^\" (power)?");
    Node* n = node(NK::Binary, at, {a, b});
    n->op = op;
    return n;
  }

  // Bounds the recursion of the parser, and so its use of the stack. A guard stands in expr() and
  // at each place where a rule calls itself directly, since those calls do not pass through
  // expr(). Past the limit, the syntax error makes the calls return.
  struct Nesting {
    Parser& p;
    explicit Nesting(Parser& parser) : p(parser) {
      if (++p.depth_ > MAX_NESTING) p.syntax_error("expression nested too deeply");
    }
    ~Nesting() { --p.depth_; }
  };

  // expr ::= expr_scan { "&" expr_scan }
  Node* expr() {
    Nesting guard(*this);
    Node* e = expr_scan();
    while (kind() == T::Amp) {
      Pos at = here();
      advance();
      // The loop makes it left-associative: "a & b & c" becomes Conj(Conj(a, b), c).
      e = node(NK::Conj, at, {e, expr_scan()});
    }
    return e;
  }

  // expr_scan ::= expr_assign { "?" expr_assign }
  Node* expr_scan() {
    Node* e = expr_assign();
    while (kind() == T::Query) {
      Pos at = here();
      advance();
      e = node(NK::Scan, at, {e, expr_assign()});
    }
    return e;
  }

  // expr_assign ::= expr_to [ ( ":=" | "<-" | ":=:" | "<->" | op ":=" ) expr_assign ]
  Node* expr_assign() {
    Node* e = expr_to();
    const Token& t = cur();
    Pos at = t.pos();
    if (t.kind == T::AugAssign) {
      T base = t.aug;
      advance();
      Node* n = node(NK::Augmented, at, {e});
      if (base == T::At)
        n->aug_kind = AugKind::Activate;
      else if (base == T::Query)
        n->aug_kind = AugKind::Scan;
      else
        n->op = infix_opcode(base);
      Nesting guard(*this);
      // The recursion makes assignment right-associative: "a := b +:= c" is a := (b +:= c).
      add(n, expr_assign());
      return n;
    }
    if (t.kind == T::Assign || t.kind == T::RevAssign || t.kind == T::Swap || t.kind == T::RevSwap) {
      Opcode op = infix_opcode(t.kind);
      advance();
      Nesting guard(*this);
      return binary(op, at, e, expr_assign());
    }
    return e;
  }

  // expr_to ::= expr_alt [ "to" expr_alt [ "by" expr_alt ] ]
  Node* expr_to() {
    Node* e = expr_alt();
    if (kind() != T::To) return e;
    Pos at = here();
    advance();
    // Two kids, or three with "by". There is no loop, so a second "to" needs parentheses.
    Node* n = node(NK::ToBy, at, {e, expr_alt()});
    if (accept(T::By)) add(n, expr_alt());
    return n;
  }

  // expr_alt ::= expr_binary(0) [ "|" expr_alt ]
  Node* expr_alt() {
    Node* e = expr_binary(0);
    if (kind() != T::Bar) return e;
    Pos at = here();
    advance();
    Nesting guard(*this);
    // Groups to the right: "a | b | c" becomes Alt(a, Alt(b, c)).
    return node(NK::Alt, at, {e, expr_alt()});
  }

  // expr_binary(l) ::= expr_binary(l + 1) { op_l expr_binary(l + 1) }
  // with the operators op_l of binary_levels[l]; past the last level,
  // expr_binary is expr_power.
  Node* expr_binary(int level) {
    if (level == BINARY_LEVELS) return expr_power();
    Node* e = expr_binary(level + 1);
    while (at_level(level, kind())) {
      Opcode op = infix_opcode(kind());
      Pos at = here();
      advance();
      // The right operand is read one level tighter. In "1 + 2 * 3" level 2 takes 1 and "+", and
      // level 3 returns 2 * 3 as a whole; in "1 - 2 - 3" the right operand is just 2, so the loop
      // forms (1 - 2) - 3.
      e = binary(op, at, e, expr_binary(level + 1));
    }
    return e;
  }

  // expr_power ::= expr_limit [ "^" expr_power ]
  Node* expr_power() {
    Node* e = expr_limit();
    if (kind() != T::Caret) return e;
    Pos at = here();
    advance();
    Nesting guard(*this);
    // Right-associative: "2^3^2" is 2^(3^2). Prefix operators bind tighter, so "-2^2" is (-2)^2.
    return binary(OP_POWER, at, e, expr_power());
  }

  // expr_limit ::= expr_prefix { ( "\" | "@" ) expr_prefix }
  Node* expr_limit() {
    Node* e = expr_prefix();
    while (kind() == T::Backslash || kind() == T::At) {
      bool limit = kind() == T::Backslash;
      Pos at = here();
      advance();
      e = node(limit ? NK::Limit : NK::Activate, at, {e, expr_prefix()});
    }
    return e;
  }

  // expr_prefix ::= ( "not" | prefix_ops ) expr_prefix | postfix
  // A compound symbol such as "||" or "~==" is one prefix operator per character.
  Node* expr_prefix() {
    const Token& t = cur();
    Pos at = t.pos();
    if (t.kind == T::Not) {
      advance();
      Nesting guard(*this);
      return node(NK::Not, at, {expr_prefix()});
    }
    if (!is_prefix(t.kind)) return postfix();
    std::string ops = t.text;
    advance();
    Nesting guard(*this);
    Node* e = expr_prefix();
    // From the last character to the first, since the operator nearest the operand applies first:
    // "~==x" becomes ~(=(=x)).
    for (auto c = ops.rbegin(); c != ops.rend(); ++c) e = prefix(*c, at, e);
    return e;
  }

  Node* prefix(char c, Pos at, Node* e) {
    if (c == '|') return node(NK::RepAlt, at, {e});
    if (c == '@') return node(NK::Activate, at, {nullptr, e});
    // Folds the sign into a literal. primary() sets negatable on number literals, and it is
    // cleared by the first fold and by parentheses, so "--5" is a Unary over -5 and "-(5)" a Unary
    // over 5.
    if (c == '-' && e->negatable) {
      e->negatable = false;
      if (e->kind == NK::Int) {
        e->int_value = -e->int_value;
      } else if (e->two_to_31) {
        // The literal 2147483648 arrives as a Real because it exceeds the int32 maximum, but its
        // negative is exactly INT32_MIN.
        e->kind = NK::Int;
        e->int_value = INT32_MIN;
      } else {
        // Keeps zero positive; plain negation would make it -0.0.
        e->real_value = e->real_value == 0 ? 0.0 : -e->real_value;
      }
      return e;
    }
    Node* n = node(NK::Unary, at, {e});
    n->op = prefix_opcode(c);
    return n;
  }

  // postfix ::= primary { "(" arguments ")" | "[" subscript { "," subscript } "]" | "." ident }
  Node* postfix() {
    Node* e = primary();
    for (;;) {
      Pos at = here();
      if (kind() == T::LParen) {
        advance();
        Node* call = node(NK::Call, at, {e});
        arguments(call, T::RParen, at);
        e = call;
      } else if (kind() == T::LBrack) {
        advance();
        Opening brackets = opening(T::LBrack, at);
        // Each subscript wraps the result so far: "x[i, j]" builds the same tree as "x[i][j]".
        do e = subscript(e, at);
        while (accept(T::Comma));
        expect(T::RBrack);
      } else if (kind() == T::Dot) {
        advance();
        Node* f = node(NK::Field, at, {e});
        f->text = ident().text;
        e = f;
      } else {
        return e;
      }
    }
  }

  // subscript ::= expr [ ( ":" | "+:" | "-:" ) expr ]
  Node* subscript(Node* e, Pos at) {
    Node* i = expr();
    T k = kind();
    if (k != T::Colon && k != T::PlusColon && k != T::MinusColon) return node(NK::Subscript, at, {e, i});
    advance();
    Node* n = node(NK::Section, at, {e, i, expr()});
    // The opcode tells the forms apart: 0 for "i:j", OP_ADD for "i+:n" and OP_SUBTRACT for "i-:n".
    n->op = k == T::PlusColon ? OP_ADD : k == T::MinusColon ? OP_SUBTRACT : Opcode(0);
    return n;
  }

  // arguments ::= [ [ expr ] { "," [ expr ] } ] close
  // An omitted argument is &null. The opening token, at `at`, is already read.
  void arguments(Node* n, T close, Pos at) {
    Opening brackets = opening(close == T::RParen ? T::LParen : T::LBrack, at);
    // A call already holds its callee as kid 0, which must not count towards the limit.
    size_t first = n->kids.size();
    if (!accept(close)) {
      for (;;) {
        // "f()" has no arguments because accept(close) took the parenthesis, but "f(a,)" has two,
        // the second a Null node, since an argument is read after each comma.
        add(n, kind() == T::Comma || kind() == close ? node(NK::Null, here()) : expr());
        if (!accept(T::Comma)) break;
      }
      expect(close);
    }
    if (n->kids.size() - first > size_t(MAX_ARGUMENTS)) error_at(at, "more than 32767 arguments or list elements");
  }

  // primary ::= ident | literal | keyword | "(" arguments ")" | "[" arguments "]"
  //           | compound | "if" expr "then" expr [ "else" expr ] | case_expr
  //           | ( "while" | "until" | "every" ) expr [ "do" expr ] | "repeat" expr
  //           | "next" | "fail" | ( "break" | "return" ) [ expr ]
  //           | "suspend" expr [ "do" expr ] | "create" expr
  Node* primary() {
    const Token& t = cur();
    Pos at = t.pos();
    switch (t.kind) {
      case T::Ident: {
        Node* n = node(NK::Ident, at);
        n->text = t.text;
        advance();
        return n;
      }
      case T::Int: {
        Node* n = node(NK::Int, at);
        n->int_value = t.int_value;
        n->negatable = true;
        advance();
        return n;
      }
      case T::Real: {
        Node* n = node(NK::Real, at);
        n->real_value = t.real_value;
        n->two_to_31 = t.two_to_31;
        n->negatable = true;
        advance();
        return n;
      }
      case T::String:
      case T::Cset: {
        Node* n = node(t.kind == T::String ? NK::Str : NK::Cset, at);
        n->text = t.text;
        advance();
        return n;
      }
      case T::Keyword: {
        int k = t.int_value;
        advance();
        if (k == KEYWORD_FAIL) return node(NK::FailKw, at);
        // Number 0 is an unknown keyword, which the lexer has already reported.
        if (k == KEYWORD_NULL || k == 0) return node(NK::Null, at);
        Node* n = node(NK::Keyword, at);
        n->int_value = k;
        return n;
      }
      case T::LParen: {
        advance();
        Node* m = node(NK::Mutual, at);
        arguments(m, T::RParen, at);
        // The Mutual node is kept only for two or more expressions: "()" is &null, and "(e)" is e
        // itself, barred from taking in a minus sign.
        if (m->kids.empty()) return node(NK::Null, at);
        if (m->kids.size() == 1) {
          m->kids[0]->negatable = false;
          return m->kids[0];
        }
        return m;
      }
      case T::LBrack: {
        advance();
        Node* l = node(NK::List, at);
        arguments(l, T::RBrack, at);
        return l;
      }
      case T::LBrace: return compound();
      case T::If: {
        advance();
        Node* n = node(NK::If, at, {expr()});
        expect(T::Then);
        add(n, expr());
        // An inner "if" reads its branch first and so takes the "else": in "if a then if b then c
        // else d", d belongs to b.
        if (accept(T::Else)) add(n, expr());
        return n;
      }
      case T::Case: return case_expr();
      case T::While:
      case T::Until:
      case T::Every: {
        NK k = t.kind == T::While ? NK::While : t.kind == T::Until ? NK::Until : NK::Every;
        advance();
        Node* n = node(k, at, {expr()});
        if (accept(T::Do)) add(n, expr());
        return n;
      }
      case T::Repeat: advance(); return node(NK::Repeat, at, {expr()});
      case T::Next: advance(); return node(NK::Next, at);
      case T::Fail: advance(); return node(NK::Fail, at);
      case T::Break:
      case T::Return: {
        NK k = t.kind == T::Break ? NK::Break : NK::Return;
        advance();
        Node* n = node(k, at);
        if (begins_expression(kind())) add(n, expr());
        return n;
      }
      case T::Suspend: {
        advance();
        Node* n = node(NK::Suspend, at, {expr()});
        if (accept(T::Do)) add(n, expr());
        return n;
      }
      case T::Create: advance(); return node(NK::Create, at, {expr()});
      // Returns a node even on an error, so callers can link the result and read its fields
      // without a null test.
      default: syntax_error("expression expected"); return node(NK::Null, at);
    }
  }

  // compound ::= "{" [ expr ] { ";" [ expr ] } "}"
  Node* compound() {
    Pos at = here();
    advance();
    Opening braces = opening(T::LBrace, at);
    Node* n = node(NK::Compound, at);
    for (;;) {
      // Runs parallel to kids, one line for each item. An empty item is a null kid, so "{}" has
      // one kid and "{a;}" two, the last of them null.
      n->item_lines.push_back(cur().line);
      add(n, kind() == T::Semi || kind() == T::RBrace ? nullptr : expr());
      if (!accept_separator()) break;
    }
    expect(T::RBrace);
    return n;
  }

  // case_expr ::= "case" expr "of" "{" [ clause ] { ";" [ clause ] } "}"
  // clause ::= "default" ":" expr | expr ":" expr
  Node* case_expr() {
    Pos at = here();
    advance();
    // Kid 0 is the value to be compared and the kids after it are Clause nodes. The default body
    // is held in dflt, outside kids, wherever it stands among the clauses.
    Node* n = node(NK::Case, at, {expr()});
    expect(T::Of);
    Pos open = here();
    expect(T::LBrace);
    Opening braces = opening(T::LBrace, open);
    for (;;) {
      if (kind() == T::Default) {
        Pos dflt = here();
        advance();
        expect(T::Colon);
        Node* body = expr();
        if (n->dflt)
          error_at(dflt, "more than one default clause");
        else
          n->dflt = body;
        // add() is bypassed for the default body, so the height has to be raised by hand.
        if (body && body->height + 1 > n->height) n->height = body->height + 1;
      } else if (kind() != T::Semi && kind() != T::RBrace) {
        Node* selector = expr();
        Pos colon = here();
        expect(T::Colon);
        add(n, node(NK::Clause, colon, {selector, expr()}));
      }
      if (!accept(T::Semi)) break;
    }
    expect(T::RBrace);
    return n;
  }

  Token eof_;
  const std::vector<Token>& toks_;
  int file_;
  SyntaxTree& tree_;
  Diagnostics& diag_;
  size_t pos_ = 0;
  bool failed_ = false;
  // Nesting guards now alive; back to 0 between declarations.
  int depth_ = 0;
  std::vector<Open> open_;  // innermost last
};

}  // namespace

// Can be called once per file on the same tree: declarations are appended, and those read before
// or after a syntax error remain even when the result is false.
bool parse(const std::vector<Token>& tokens, int file, SyntaxTree& tree, Diagnostics& diag) {
  return Parser(tokens, file, tree, diag).program();
}

}  // namespace wrenc

#include "wrenc/parser.h"

#include <algorithm>
#include <string>

#include "wrenc/keywords.h"

namespace wrenc {

namespace {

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

bool is_relop(T k) {
  switch (k) {
    case T::NumLt: case T::NumLe: case T::NumEq: case T::NumGe: case T::NumGt: case T::NumNe:
    case T::StrLt: case T::StrLe: case T::StrEq: case T::StrGe: case T::StrGt: case T::StrNe:
    case T::Equiv: case T::NotEquiv:
      return true;
    default:
      return false;
  }
}

// Tokens that, where an operand is expected, stand for one prefix operator
// per character.
bool is_prefix(T k) {
  switch (k) {
    case T::Bar: case T::Bang: case T::Star: case T::Plus: case T::Minus: case T::Dot:
    case T::Slash: case T::Backslash: case T::NumEq: case T::Query: case T::Tilde: case T::At:
    case T::Caret: case T::Concat: case T::ListConcat: case T::Inter: case T::Union:
    case T::Diff: case T::StrEq: case T::Equiv: case T::NumNe: case T::StrNe: case T::NotEquiv:
      return true;
    default:
      return false;
  }
}

Opcode prefix_opcode(char c) {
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

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, int file, SyntaxTree& tree, Diagnostics& diag)
      : toks_(tokens), file_(file), tree_(tree), diag_(diag) {
    eof_.kind = T::EndOfFile;
  }

  bool program() {
    bool ok = true;
    while (at_token().kind != T::EndOfFile) {
      switch (cur().kind) {
        case T::Semi: advance(); break;
        case T::Global: global_decl(); break;
        case T::Record: record_decl(); break;
        case T::Procedure: procedure(); break;
        default: syntax_error("expected \"procedure\", \"record\" or \"global\"");
      }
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
  void advance() {
    if (!failed_ && toks_[pos_].kind != T::EndOfFile) ++pos_;
  }
  bool accept(T k) {
    if (kind() != k) return false;
    advance();
    return true;
  }
  // A syntax error on a line that already has an error mostly follows from
  // that one, and is not reported.
  void syntax_error(const std::string& message) {
    if (failed_) return;
    const Token& t = cur();
    failed_ = true;
    const std::string& file = tree_.files[file_];
    if (diag_.has_error_at(file, t.line)) return;
    std::string text = message;
    if (message.starts_with("expected")) text += ", found " + describe(t);
    diag_.error(file, t.line, text);
  }
  void error_at(int line, const std::string& message) { diag_.error(tree_.files[file_], line, message); }
  void expect(T k) {
    if (!accept(k)) syntax_error("expected \"" + std::string(kind_text(k)) + "\"");
  }
  Name ident() {
    Name n{cur().text, cur().line};
    if (kind() != T::Ident) {
      syntax_error("expected identifier");
      return n;
    }
    advance();
    return n;
  }
  // Skips to the next token that can only begin a declaration.
  void recover() {
    failed_ = false;
    while (at_token().kind != T::EndOfFile && at_token().kind != T::Procedure &&
           at_token().kind != T::Record && at_token().kind != T::Global)
      ++pos_;
  }

  // ---- declarations ----
  void global_decl() {
    advance();
    do tree_.globals.push_back({ident(), file_});
    while (accept(T::Comma));
  }

  void record_decl() {
    advance();
    Record r;
    r.order = tree_.declarations++;
    r.name = ident();
    r.file = file_;
    expect(T::LParen);
    if (kind() != T::RParen) {
      do r.fields.push_back(ident());
      while (accept(T::Comma));
    }
    expect(T::RParen);
    if (!failed_) tree_.records.push_back(std::move(r));
  }

  void procedure() {
    advance();
    Procedure p;
    p.order = tree_.declarations++;
    p.name = ident();
    p.file = file_;
    expect(T::LParen);
    if (kind() != T::RParen) {
      do p.params.push_back(ident());
      while (accept(T::Comma));
      if (accept(T::LBrack)) {
        expect(T::RBrack);
        p.list_param = true;
      }
    }
    expect(T::RParen);
    enum { Declarations, Initial, Statements } phase = Declarations;
    for (;;) {
      const Token& t = cur();
      int line = t.line;
      if (t.kind == T::Local || t.kind == T::Static) {
        if (phase != Declarations) error_at(line, "declaration after initial clause or statements");
        std::vector<Name>& names = t.kind == T::Local ? p.locals : p.statics;
        advance();
        do names.push_back(ident());
        while (accept(T::Comma));
      } else if (t.kind == T::Initial) {
        if (phase != Declarations) error_at(line, "initial clause must precede the statements and occur once");
        phase = Initial;
        advance();
        p.initial = expr();
        p.initial_line = line;
      } else if (t.kind != T::Semi && t.kind != T::End && t.kind != T::EndOfFile) {
        phase = Statements;
        p.body.push_back({expr(), line});
      }
      if (accept(T::Semi)) continue;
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
  Node* node(NK k, int line, std::initializer_list<Node*> kids = {}) {
    Node* n = tree_.nodes.make(k, line);
    for (Node* kid : kids) add(n, kid);
    return n;
  }
  void add(Node* n, Node* kid) {
    n->kids.push_back(kid);
    if (kid && kid->height + 1 > n->height) {
      n->height = kid->height + 1;
      if (n->height > MAX_HEIGHT) syntax_error("expression nested too deeply");
    }
  }
  Node* binary(Opcode op, int line, Node* a, Node* b) {
    Node* n = node(NK::Binary, line, {a, b});
    n->op = op;
    return n;
  }

  struct Nesting {
    Parser& p;
    explicit Nesting(Parser& parser) : p(parser) {
      if (++p.depth_ > MAX_NESTING) p.syntax_error("expression nested too deeply");
    }
    ~Nesting() { --p.depth_; }
  };

  Node* expr() {
    Nesting guard(*this);
    Node* e = expr_scan();
    while (kind() == T::Amp) {
      int line = cur().line;
      advance();
      e = node(NK::Conj, line, {e, expr_scan()});
    }
    return e;
  }

  Node* expr_scan() {
    Node* e = expr_assign();
    while (kind() == T::Query) {
      int line = cur().line;
      advance();
      e = node(NK::Scan, line, {e, expr_assign()});
    }
    return e;
  }

  Node* expr_assign() {
    Node* e = expr_to();
    const Token& t = cur();
    int line = t.line;
    if (t.kind == T::AugAssign) {
      T base = t.aug;
      advance();
      Node* n = node(NK::Augmented, line, {e});
      if (base == T::At) n->aug_kind = AugKind::Activate;
      else if (base == T::Query) n->aug_kind = AugKind::Scan;
      else n->op = infix_opcode(base);
      Nesting guard(*this);
      add(n, expr_assign());
      return n;
    }
    if (t.kind == T::Assign || t.kind == T::RevAssign || t.kind == T::Swap || t.kind == T::RevSwap) {
      Opcode op = infix_opcode(t.kind);
      advance();
      Nesting guard(*this);
      return binary(op, line, e, expr_assign());
    }
    return e;
  }

  Node* expr_to() {
    Node* e = expr_alt();
    if (kind() != T::To) return e;
    int line = cur().line;
    advance();
    Node* n = node(NK::ToBy, line, {e, expr_alt()});
    if (accept(T::By)) add(n, expr_alt());
    return n;
  }

  Node* expr_alt() {
    Node* e = expr_rel();
    if (kind() != T::Bar) return e;
    int line = cur().line;
    advance();
    Nesting guard(*this);
    return node(NK::Alt, line, {e, expr_alt()});
  }

  Node* expr_rel() {
    Node* e = expr_concat();
    while (is_relop(kind())) {
      Opcode op = infix_opcode(kind());
      int line = cur().line;
      advance();
      e = binary(op, line, e, expr_concat());
    }
    return e;
  }

  Node* expr_concat() {
    Node* e = expr_add();
    while (kind() == T::Concat || kind() == T::ListConcat) {
      Opcode op = infix_opcode(kind());
      int line = cur().line;
      advance();
      e = binary(op, line, e, expr_add());
    }
    return e;
  }

  Node* expr_add() {
    Node* e = expr_mul();
    while (kind() == T::Plus || kind() == T::Minus || kind() == T::Union || kind() == T::Diff) {
      Opcode op = infix_opcode(kind());
      int line = cur().line;
      advance();
      e = binary(op, line, e, expr_mul());
    }
    return e;
  }

  Node* expr_mul() {
    Node* e = expr_power();
    while (kind() == T::Star || kind() == T::Slash || kind() == T::Percent || kind() == T::Inter) {
      Opcode op = infix_opcode(kind());
      int line = cur().line;
      advance();
      e = binary(op, line, e, expr_power());
    }
    return e;
  }

  Node* expr_power() {
    Node* e = expr_limit();
    if (kind() != T::Caret) return e;
    int line = cur().line;
    advance();
    Nesting guard(*this);
    return binary(OP_POWER, line, e, expr_power());
  }

  Node* expr_limit() {
    Node* e = expr_prefix();
    while (kind() == T::Backslash || kind() == T::At) {
      bool limit = kind() == T::Backslash;
      int line = cur().line;
      advance();
      e = node(limit ? NK::Limit : NK::Activate, line, {e, expr_prefix()});
    }
    return e;
  }

  Node* expr_prefix() {
    const Token& t = cur();
    int line = t.line;
    if (t.kind == T::Not) {
      advance();
      Nesting guard(*this);
      return node(NK::Not, line, {expr_prefix()});
    }
    if (!is_prefix(t.kind)) return postfix();
    std::string ops = t.text;
    advance();
    Nesting guard(*this);
    Node* e = expr_prefix();
    for (auto c = ops.rbegin(); c != ops.rend(); ++c) e = prefix(*c, line, e);
    return e;
  }

  Node* prefix(char c, int line, Node* e) {
    if (c == '|') return node(NK::RepAlt, line, {e});
    if (c == '@') return node(NK::Activate, line, {nullptr, e});
    if (c == '-' && e->negatable) {
      e->negatable = false;
      if (e->kind == NK::Int) {
        e->int_value = -e->int_value;
      } else if (e->two_to_31) {
        e->kind = NK::Int;
        e->int_value = INT32_MIN;
      } else {
        e->real_value = e->real_value == 0 ? 0.0 : -e->real_value;
      }
      return e;
    }
    Node* n = node(NK::Unary, line, {e});
    n->op = prefix_opcode(c);
    return n;
  }

  Node* postfix() {
    Node* e = primary();
    for (;;) {
      int line = cur().line;
      if (kind() == T::LParen) {
        advance();
        Node* call = node(NK::Call, line, {e});
        arguments(call, T::RParen, line);
        e = call;
      } else if (kind() == T::LBrack) {
        advance();
        do e = subscript(e, line);
        while (accept(T::Comma));
        expect(T::RBrack);
      } else if (kind() == T::Dot) {
        advance();
        Node* f = node(NK::Field, line, {e});
        f->text = ident().text;
        e = f;
      } else {
        return e;
      }
    }
  }

  Node* subscript(Node* e, int line) {
    Node* i = expr();
    T k = kind();
    if (k != T::Colon && k != T::PlusColon && k != T::MinusColon) return node(NK::Subscript, line, {e, i});
    advance();
    Node* n = node(NK::Section, line, {e, i, expr()});
    n->op = k == T::PlusColon ? OP_ADD : k == T::MinusColon ? OP_SUBTRACT : Opcode(0);
    return n;
  }

  // Arguments up to the closing token; an omitted one is &null.
  void arguments(Node* n, T close, int line) {
    size_t first = n->kids.size();
    if (!accept(close)) {
      for (;;) {
        add(n, kind() == T::Comma || kind() == close ? node(NK::Null, cur().line) : expr());
        if (!accept(T::Comma)) break;
      }
      expect(close);
    }
    if (n->kids.size() - first > size_t(MAX_ARGUMENTS)) error_at(line, "more than 32767 arguments or list elements");
  }

  Node* primary() {
    const Token& t = cur();
    int line = t.line;
    switch (t.kind) {
      case T::Ident: {
        Node* n = node(NK::Ident, line);
        n->text = t.text;
        advance();
        return n;
      }
      case T::Int: {
        Node* n = node(NK::Int, line);
        n->int_value = t.int_value;
        n->negatable = true;
        advance();
        return n;
      }
      case T::Real: {
        Node* n = node(NK::Real, line);
        n->real_value = t.real_value;
        n->two_to_31 = t.two_to_31;
        n->negatable = true;
        advance();
        return n;
      }
      case T::String:
      case T::Cset: {
        Node* n = node(t.kind == T::String ? NK::Str : NK::Cset, line);
        n->text = t.text;
        advance();
        return n;
      }
      case T::Keyword: {
        int k = t.int_value;
        advance();
        if (k == KEYWORD_FAIL) return node(NK::FailKw, line);
        if (k == KEYWORD_NULL || k == 0) return node(NK::Null, line);
        Node* n = node(NK::Keyword, line);
        n->int_value = k;
        return n;
      }
      case T::LParen: {
        advance();
        Node* m = node(NK::Mutual, line);
        arguments(m, T::RParen, line);
        if (m->kids.empty()) return node(NK::Null, line);
        if (m->kids.size() == 1) {
          m->kids[0]->negatable = false;
          return m->kids[0];
        }
        return m;
      }
      case T::LBrack: {
        advance();
        Node* l = node(NK::List, line);
        arguments(l, T::RBrack, line);
        return l;
      }
      case T::LBrace: return compound();
      case T::If: {
        advance();
        Node* n = node(NK::If, line, {expr()});
        expect(T::Then);
        add(n, expr());
        if (accept(T::Else)) add(n, expr());
        return n;
      }
      case T::Case: return case_expr();
      case T::While:
      case T::Until:
      case T::Every: {
        NK k = t.kind == T::While ? NK::While : t.kind == T::Until ? NK::Until : NK::Every;
        advance();
        Node* n = node(k, line, {expr()});
        if (accept(T::Do)) add(n, expr());
        return n;
      }
      case T::Repeat:
        advance();
        return node(NK::Repeat, line, {expr()});
      case T::Next:
        advance();
        return node(NK::Next, line);
      case T::Fail:
        advance();
        return node(NK::Fail, line);
      case T::Break:
      case T::Return: {
        NK k = t.kind == T::Break ? NK::Break : NK::Return;
        advance();
        Node* n = node(k, line);
        if (begins_expression(kind())) add(n, expr());
        return n;
      }
      case T::Suspend: {
        advance();
        Node* n = node(NK::Suspend, line, {expr()});
        if (accept(T::Do)) add(n, expr());
        return n;
      }
      case T::Create:
        advance();
        return node(NK::Create, line, {expr()});
      default:
        syntax_error("expression expected");
        return node(NK::Null, line);
    }
  }

  Node* compound() {
    int line = cur().line;
    advance();
    Node* n = node(NK::Compound, line);
    for (;;) {
      n->item_lines.push_back(cur().line);
      add(n, kind() == T::Semi || kind() == T::RBrace ? nullptr : expr());
      if (!accept(T::Semi)) break;
    }
    expect(T::RBrace);
    return n;
  }

  Node* case_expr() {
    int line = cur().line;
    advance();
    Node* n = node(NK::Case, line, {expr()});
    expect(T::Of);
    expect(T::LBrace);
    for (;;) {
      if (kind() == T::Default) {
        int dline = cur().line;
        advance();
        expect(T::Colon);
        Node* body = expr();
        if (n->dflt) error_at(dline, "more than one default clause");
        else n->dflt = body;
        if (body && body->height + 1 > n->height) n->height = body->height + 1;
      } else if (kind() != T::Semi && kind() != T::RBrace) {
        Node* selector = expr();
        int cline = cur().line;
        expect(T::Colon);
        add(n, node(NK::Clause, cline, {selector, expr()}));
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
  int depth_ = 0;
};

}  // namespace

bool parse(const std::vector<Token>& tokens, int file, SyntaxTree& tree, Diagnostics& diag) {
  return Parser(tokens, file, tree, diag).program();
}

}  // namespace wrenc

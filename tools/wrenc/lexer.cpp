/*
 * Turns source bytes into tokens in one left-to-right pass. Each round of Lexer::run() skips
 * blanks and comments, lets next_token() choose a reader by the first character, and then checks
 * the token before it to decide on an inserted semicolon or a warning. The readers share pos_,
 * line_ and line_start_, so a reader that crosses a line end has to call new_line(), or later
 * positions are wrong. Errors go to the Diagnostics object and reading goes on, until too many
 * non-text bytes stop it.
 */
#include "wrenc/lexer.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "wrenc/keywords.h"
#include "wrenc/numbers.h"

namespace wrenc {

namespace {

// These tests take the int that peek() returns: end of input (-1) and bytes from 0x80 up belong to
// none of the classes.
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_ident_char(int c) { return is_letter(c) || is_digit(c) || c == '_'; }
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }
int hex_value(int c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A spelling and the token it makes: symbols and reserved words.
struct Spelling {
  std::string_view text;
  T kind;
};
#define WRENC_SPELLING(k, s) {s, T::k},
constexpr Spelling symbols[] = {WRENC_SYMBOLS(WRENC_SPELLING)};
constexpr Spelling reserved[] = {WRENC_RESERVED(WRENC_SPELLING)};
#undef WRENC_SPELLING
// Operators that may be followed by ":=" to form an augmented assignment.
constexpr std::array augmentable = {
    T::ListConcat, T::Concat, T::Union, T::Diff,  T::Inter, T::Plus,  T::Minus,    T::Star,  T::Slash,
    T::Percent,    T::Caret,  T::NumLt, T::NumLe, T::NumEq, T::NumGe, T::NumGt,    T::NumNe, T::StrLt,
    T::StrLe,      T::StrEq,  T::StrGe, T::StrGt, T::StrNe, T::Equiv, T::NotEquiv, T::At,    T::Query,
};

// Operators that, written just before "=", look like an augmented
// assignment without its colon: "x +=3" is x + (=3).
constexpr std::array colonless_augmentable = {
    T::ListConcat, T::Concat, T::Union, T::Diff, T::Inter, T::Plus, T::Minus, T::Star, T::Slash, T::Percent, T::Caret,
};

// Illegal bytes outside printable text after which the input is taken for
// something other than source text.
constexpr int NON_TEXT_LIMIT = 3;

// Characters that a terminal shows as nothing or as a blank: a message
// names them and gives their bytes, since quoting them would show nothing.
struct Invisible {
  std::string_view bytes;
  std::string_view name;
};
constexpr Invisible invisible_characters[] = {
    {"\xef\xbb\xbf", "a byte-order mark"},
    {"\xc2\xa0", "a no-break space"},
    {"\xe2\x80\x8b", "a zero-width space"},
};

// "\xNN" for each byte.
std::string escaped(std::string_view bytes) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) out.append("\\x").append(1, hex[b >> 4]).append(1, hex[b & 15]);
  return out;
}

// Good for one run(), which moves the tokens out. It keeps views of the source and the file name,
// so both must outlive it.
class Lexer {
 public:
  Lexer(std::string_view src, std::string_view file, Diagnostics& diag) : src_(src), file_(file), diag_(diag) {}

  std::vector<Token> run() {
    bool line_end = false;
    Pos last_end;  // just after the last token
    for (;;) {
      // Accumulated with |=, since an illegal character restarts the loop before line_end is
      // cleared: a line end in front of a skipped character still counts for the next token.
      line_end |= skip_space();
      Token t;
      if (diag_.stopped()) {
        t.line = line_;
        t.column = column();
      } else if (!next_token(t)) {
        continue;  // an illegal character, reported and skipped
      }
      bool after_ender = !out_.empty() && is_ender(out_.back().kind);
      if (line_end && after_ender && is_beginner(t.kind)) {
        Token semi;
        semi.kind = T::Semi;
        // Just after the last token, which may end on a later line than it
        // began (a continued string literal).
        semi.line = last_end.line;
        semi.column = last_end.column;
        semi.text = ";";
        semi.inserted = true;
        out_.push_back(std::move(semi));
      } else if (after_ender && peek() == '=' &&
                 std::find(colonless_augmentable.begin(), colonless_augmentable.end(), t.kind) !=
                     colonless_augmentable.end()) {
        // Token t has been read, so peek() is the byte directly after it. Requiring an ender
        // before t limits the warning to operators in infix position.
        diag_.warning(
            file_, t.pos(),
            "\"" + t.text + "=\" is \"" + t.text + "\" followed by \"=\"; did you mean \"" + t.text + ":=\"?");
      }
      last_end = {line_, column()};
      line_end = false;
      bool end = t.kind == T::EndOfFile;
      out_.push_back(std::move(t));
      if (end) return std::move(out_);
    }
  }

 private:
  // The cast keeps bytes from 0x80 up positive, so that none is mistaken for the -1 that marks the
  // end of input.
  int peek(size_t ahead = 0) const { return pos_ + ahead < src_.size() ? (unsigned char)src_[pos_ + ahead] : -1; }
  int column() const { return int(pos_ - line_start_) + 1; }
  // Errors of a token are reported at its start, errors of an escape at its
  // backslash.
  void error(std::string_view message) { diag_.error(file_, token_start_, message); }
  void error_at(size_t offset, std::string_view message) {
    diag_.error(file_, {line_, int(offset - line_start_) + 1}, message);
  }
  void new_line(size_t start) {
    ++line_;
    line_start_ = start;
  }

  // Skips white space and comments; true if a line end was among them.
  bool skip_space() {
    bool line_end = false;
    for (;;) {
      int c = peek();
      if (c == '\n') {
        // Tested before is_space(), which also accepts '\n' and would skip it uncounted. A comment
        // stops in front of its '\n', so this branch sees that one too.
        line_end = true;
        ++pos_;
        new_line(pos_);
      } else if (is_space(c)) {
        ++pos_;
      } else if (c == '#') {
        while (peek() != -1 && peek() != '\n') ++pos_;
      } else {
        return line_end;
      }
    }
  }

  // False only for an illegal character, which is skipped by then. An "&" directly before a letter
  // starts a keyword, so "a&b" reads as a and &b, not as a conjunction; likewise ".5" is a number,
  // while the dot of ".x" is left to symbol().
  bool next_token(Token& t) {
    t.line = line_;
    t.column = column();
    token_start_ = t.pos();
    int c = peek();
    if (c == -1) {
      t.kind = T::EndOfFile;
    } else if (is_letter(c) || c == '_') {
      identifier(t);
    } else if (is_digit(c) || (c == '.' && is_digit(peek(1)))) {
      number(t);
    } else if (c == '"' || c == '\'') {
      quoted(t);
    } else if (c == '&' && is_letter(peek(1))) {
      keyword(t);
    } else if (!symbol(t)) {
      illegal_character();
      return false;
    }
    return true;
  }

  // Reports the character at pos_ and skips it. An input with several
  // bytes that no text has is not read further.
  void illegal_character() {
    unsigned char c = (unsigned char)src_[pos_];
    size_t n = c >= 0x80 ? utf8_length(src_.substr(pos_)) : 1;
    std::string_view character = src_.substr(pos_, std::max<size_t>(n, 1));
    const Invisible* invisible = nullptr;
    for (const Invisible& i : invisible_characters)
      if (character == i.bytes) invisible = &i;
    std::string shown;
    if (invisible) {
      shown = escaped(character) + " (" + std::string(invisible->name) + ")";
    } else if ((c > 32 && c < 127) || n > 1) {
      shown = "'" + std::string(character) + "'";
    } else {
      shown = escaped(character);
      // n can be 0 here; without a step of 1, run() would meet the same byte forever.
      n = 1;
      ++non_text_;
    }
    error("illegal character " + shown);
    pos_ += n;
    if (non_text_ == NON_TEXT_LIMIT) diag_.stop(file_, {line_, 0}, "this is not Wren source text; translation stopped");
  }

  void identifier(Token& t) {
    size_t start = pos_;
    while (is_ident_char(peek())) ++pos_;
    t.text = std::string(src_.substr(start, pos_ - start));
    t.kind = T::Ident;
    for (const Spelling& r : reserved)
      if (r.text == t.text) t.kind = r.kind;
  }

  void keyword(Token& t) {
    ++pos_;  // &
    size_t start = pos_;
    while (is_ident_char(peek())) ++pos_;
    t.kind = T::Keyword;
    t.text = std::string(src_.substr(start, pos_ - start));
    t.int_value = keyword_number(t.text);
    // The token stays a Keyword with int_value 0, which the parser reads as &null.
    if (t.int_value == 0) error("unknown keyword &" + excerpt(t.text));
  }

  bool symbol(Token& t) {
    std::string_view rest = src_.substr(pos_);
    size_t best = 0;
    for (const Spelling& s : symbols)
      if (s.text.size() > best && rest.starts_with(s.text)) {
        best = s.text.size();
        t.kind = s.kind;
      }
    for (T op : augmentable) {
      std::string_view s = kind_text(op);
      // Both tables compete on length, the ":=" adding two bytes. In "+:=" the symbol "+:" has 2
      // bytes, but "+" with ":=" has 3 and wins.
      if (s.size() + 2 > best && rest.starts_with(s) && rest.substr(s.size()).starts_with(":=")) {
        best = s.size() + 2;
        t.kind = T::AugAssign;
        t.aug = op;
      }
    }
    if (best == 0) return false;
    t.text = std::string(rest.substr(0, best));
    pos_ += best;
    return true;
  }

  // ---- numeric literals ----
  void malformed(Token& t) {
    while (is_ident_char(peek())) t.text.push_back(char(src_[pos_++]));
    // The loop has swallowed the rest of the word, so "12abc" gives one error and an Int 0, not a
    // number followed by an identifier.
    error("malformed numeric literal");
    t.kind = T::Int;
    t.int_value = 0;
  }

  void number(Token& t) {
    size_t start = pos_;
    while (is_digit(peek())) ++pos_;
    if ((peek() == 'r' || peek() == 'R') && pos_ > start) {
      radix(t, src_.substr(start, pos_ - start));
      if (t.text.empty()) t.text = std::string(src_.substr(start, pos_ - start));
      return;
    }
    if (peek() == '.' && is_digit(peek(1))) {
      ++pos_;
      while (is_digit(peek())) ++pos_;
    }
    // Without a digit after it the "e" stays unread, and the is_ident_char() test below finds it:
    // "1e+" is malformed, "1e+5" is not.
    if ((peek() == 'e' || peek() == 'E') &&
        (is_digit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && is_digit(peek(2))))) {
      pos_ += is_digit(peek(1)) ? 1 : 2;
      while (is_digit(peek())) ++pos_;
    }
    std::string_view text = src_.substr(start, pos_ - start);
    t.text = std::string(text);
    if (is_ident_char(peek())) return malformed(t);
    NumberValue v = decimal_value(text);
    if (v.kind == NumberKind::Integer) {
      t.kind = T::Int;
      t.int_value = v.integer;
    } else if (v.kind == NumberKind::Real) {
      t.kind = T::Real;
      t.real_value = v.real;
      // 2147483648 is one above the int32 maximum and therefore a Real; the flag lets the parser
      // make an integer of it under a minus sign. "2147483648.0" does not get the flag.
      bool digits_only = text.find_first_not_of("0123456789") == std::string_view::npos;
      t.two_to_31 = digits_only && v.real == 2147483648.0;
    } else {
      error("real literal out of range");
      t.kind = T::Real;
    }
  }

  void radix(Token& t, std::string_view base_text) {
    ++pos_;  // r
    int64_t base = 0;
    // Stops growing once above 1000, so a long digit string cannot overflow and still fails the
    // 2..36 test.
    for (char c : base_text) base = base > 1000 ? base : base * 10 + (c - '0');
    size_t first = pos_;
    uint32_t v = 0;
    std::string bad;
    while (is_digit(peek()) || is_letter(peek())) {
      int c = peek();
      int d = is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      if (d >= base && bad.empty()) bad = char(c);
      // Unsigned, so that overflow wraps modulo 2^32: 16rFF gives 15, then 15 * 16 + 15 = 255,
      // while 16rFFFFFFFF becomes -1 in the cast below.
      v = v * uint32_t(base) + uint32_t(d);
      ++pos_;
    }
    t.kind = T::Int;
    t.int_value = int32_t(v);
    if (peek() == '_') {
      // Offset first - 1 is the "r": for "16rF_0" this stores "16rF", and malformed() appends
      // "_0".
      t.text = std::string(base_text) + std::string(src_.substr(first - 1, pos_ - first + 1));
      return malformed(t);
    }
    size_t nz = base_text.find_first_not_of('0');
    std::string shown = nz == std::string_view::npos ? "0" : std::string(base_text.substr(nz));
    if (base < 2 || base > 36)
      error("radix " + shown + " not in 2..36");
    else if (pos_ == first)
      error("radix literal without digits");
    else if (!bad.empty())
      error("digit " + bad + " not allowed in radix " + shown);
  }

  // ---- string and cset literals ----
  void quoted(Token& t) {
    char quote = char(peek());
    t.kind = quote == '"' ? T::String : T::Cset;
    ++pos_;
    std::string value;
    for (;;) {
      int c = peek();
      // The line end is left unread, so skip_space() still counts it and the line-end rule
      // applies. The text so far becomes the token's value.
      if (c == -1 || c == '\n') {
        diag_.error(file_, t.pos(), quote == '"' ? "unclosed string literal" : "unclosed cset literal");
        break;
      }
      ++pos_;
      if (c == quote) break;
      if (c == '_' && continuation()) continue;
      if (c == '\\') {
        if (!escape(value)) break;
        continue;
      }
      value.push_back(char(c));
    }
    t.text = std::move(value);
  }

  // After "_": if only blanks, tabs and CRs follow up to the line end, drop
  // them, the line end and the next line's leading blanks and tabs.
  bool continuation() {
    // Scans with p, so that a "_" that continues nothing leaves pos_ alone and is kept as a
    // character of the literal.
    size_t p = pos_;
    while (p < src_.size() && (src_[p] == ' ' || src_[p] == '\t' || src_[p] == '\r')) ++p;
    if (p >= src_.size() || src_[p] != '\n') return false;
    pos_ = p + 1;
    new_line(pos_);
    while (peek() == ' ' || peek() == '\t') ++pos_;
    return true;
  }

  // After "\": appends the escaped character; false at a line end (the
  // literal is then abandoned).
  bool escape(std::string& value) {
    size_t backslash = pos_ - 1;
    auto error = [&](std::string_view message) { error_at(backslash, message); };
    int c = peek();
    if (c == -1 || c == '\n') {
      error("backslash at end of line in literal");
      return false;
    }
    ++pos_;
    switch (c) {
      case 'b': value.push_back(8); return true;
      case 'd': value.push_back(127); return true;
      case 'e': value.push_back(27); return true;
      case 'f': value.push_back(12); return true;
      case 'l':
      case 'n': value.push_back(10); return true;
      case 'r': value.push_back(13); return true;
      case 't': value.push_back(9); return true;
      case 'v': value.push_back(11); return true;
      case 'x': {
        int v = 0, n = 0;
        // At most two digits are taken: "\x4a1" is the byte 0x4a followed by "1". With none, the
        // error is reported and a zero byte stored.
        while (n < 2 && hex_value(peek()) >= 0) {
          v = v * 16 + hex_value(peek());
          ++pos_;
          ++n;
        }
        if (n == 0) error("\\x without hexadecimal digit");
        value.push_back(char(v));
        return true;
      }
      case '^': {
        int d = peek();
        if (d == -1 || d == '\n') {
          error("\\^ at end of line");
          return false;
        }
        ++pos_;
        // Keeps the low five bits: "A" is 65, and 65 & 31 = 1.
        value.push_back(char(d & 31));
        return true;
      }
      default: break;
    }
    if (c >= '0' && c <= '7') {
      int v = c - '0', n = 1;
      // At most three digits: "\101" is 1 * 64 + 0 * 8 + 1 = 65. "\400" is 256, which is reported
      // and stored as 0 by the cast.
      while (n < 3 && peek() >= '0' && peek() <= '7') {
        v = v * 8 + (peek() - '0');
        ++pos_;
        ++n;
      }
      if (v > 255) error("octal escape above \\377");
      value.push_back(char(v));
      return true;
    }
    // Other characters stand for themselves, among them the quotes, the backslash and "_", which
    // after a backslash does not continue the line.
    value.push_back(char(c));
    return true;
  }

  std::string_view src_;
  std::string_view file_;
  Diagnostics& diag_;
  size_t pos_ = 0;
  // Changes together with line_start_ in new_line(); column() and error_at() rely on the pair
  // matching.
  int line_ = 1;
  size_t line_start_ = 0;  // offset of the current line's first byte
  Pos token_start_;
  int non_text_ = 0;  // illegal bytes outside printable text so far
  std::vector<Token> out_;
};

}  // namespace

std::vector<Token> lex(std::string_view source, std::string_view file, Diagnostics& diag) {
  return Lexer(source, file, diag).run();
}

}  // namespace wrenc

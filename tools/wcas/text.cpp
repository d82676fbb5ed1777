// Tokens and string literals of the assembler's text form.
#include "wcas/text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace wcas {

namespace {
// Splits a line of assembler text into its parts and writes string literals in the form it reads.
// split_line scans from left to right, gives each opening quote to read_string and the number of
// each line mark to parse_integer, and collects words and commas as tokens; a second pass picks
// the label, head and arguments from them. Reading and quoting share the escapes table, which
// keeps the two in step.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The escapes of a string literal besides \xHH, each with its byte: quote()
// writes them and read_string() reads them.
struct Escape {
  char letter;
  char byte;
};
// The zero escape is a single digit, not an octal number: \01 reads as a zero byte followed by the
// character 1.
constexpr Escape escapes[] = {{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'0', '\0'}, {'\\', '\\'}, {'"', '"'}};

// A colon, a dot or a closing bracket may be part of a word; white space and the five characters
// tested here end it.
bool is_word_char(char c) {
  return !std::isspace(static_cast<unsigned char>(c)) && c != ',' && c != ';' && c != '"' && c != '[';
}

// Reads a literal starting at the quote text[i]; i ends after the closing quote.
bool read_string(std::string_view text, size_t& i, std::string& out, std::string& error) {
  ++i;
  while (i < text.size() && text[i] != '"') {
    char c = text[i++];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character leaves the loop and is reported as an unclosed literal.
    if (i >= text.size()) break;
    char e = text[i++];
    auto escape = std::find_if(std::begin(escapes), std::end(escapes), [&](const Escape& x) { return x.letter == e; });
    if (escape != std::end(escapes)) {
      out += escape->byte;
      continue;
    }
    if (e != 'x') {
      error = std::string("unknown escape \\") + e;
      return false;
    }
    // Takes exactly two digits, so \x414 is the byte 0x41 followed by the character 4. A line that
    // ends too early counts as a bad digit.
    int hi = i < text.size() ? hex_digit(text[i]) : -1;
    int lo = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
    if (hi < 0 || lo < 0) {
      error = "\\x needs two hexadecimal digits";
      return false;
    }
    out += char(hi * 16 + lo);
    i += 2;
  }
  if (i >= text.size()) {
    error = "unclosed string literal";
    return false;
  }
  ++i;
  return true;
}
}  // namespace

bool parse_integer(std::string_view text, int64_t& out) {
  if (text.empty()) return false;
  bool neg = false;
  size_t i = 0;
  if (text[0] == '-' || text[0] == '+') {
    neg = text[0] == '-';
    i = 1;
  }
  int base = 10;
  if (text.size() > i + 1 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Refuses a lone sign and a bare 0x.
  if (i >= text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    int d = hex_digit(text[i]);
    // hex_digit also accepts a to f, so the comparison with base is what refuses 1a as a decimal
    // number.
    if (d < 0 || d >= base) return false;
    v = v * base + d;
    // Checked after each digit: v is at most 2^40 before the next one, so v * 16 + 15 cannot
    // overflow. 2^40 itself is accepted.
    if (v > (int64_t(1) << 40)) return false;
  }
  out = neg ? -v : v;
  return true;
}

bool split_line(std::string_view text, int number, SourceLine& out, std::string& error) {
  out = SourceLine{};
  out.number = number;
  std::vector<Token> toks;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == ';') {
      // A semicolon inside a string literal does not get here, since read_string has already
      // consumed it.
      break;
    } else if (c == ',') {
      toks.push_back({Token::Comma, ","});
      ++i;
    } else if (c == '"') {
      Token t{Token::String, {}};
      if (!read_string(text, i, t.text, error)) return false;
      toks.push_back(std::move(t));
    } else if (c == '[') {
      size_t close = text.find(']', i);
      if (close == std::string_view::npos) {
        error = "unclosed line mark";
        return false;
      }
      std::string_view inner = text.substr(i + 1, close - i - 1);
      while (!inner.empty() && inner.front() == ' ') inner.remove_prefix(1);
      while (!inner.empty() && inner.back() == ' ') inner.remove_suffix(1);
      if (inner.substr(0, 4) == "line") inner.remove_prefix(4);
      while (!inner.empty() && inner.front() == ' ') inner.remove_prefix(1);
      int64_t v;
      if (!parse_integer(inner, v) || v < 0) {
        error = "line mark must be [line N] with N a line number";
        return false;
      }
      if (out.line_mark) {
        error = "more than one line mark";
        return false;
      }
      out.line_mark = v;
      i = close + 1;
    } else {
      size_t j = i;
      while (j < text.size() && is_word_char(text[j])) ++j;
      // The branches above take each character that ends a word, so this one has at least one
      // character and the scan moves on.
      toks.push_back({Token::Word, std::string(text.substr(i, j - i))});
      i = j;
    }
  }
  size_t k = 0;
  // "loop:" gives the label loop, while a lone colon stays a word and becomes the head.
  if (k < toks.size() && toks[k].kind == Token::Word && toks[k].text.size() > 1 && toks[k].text.back() == ':') {
    out.label = toks[k].text.substr(0, toks[k].text.size() - 1);
    ++k;
  }
  if (k < toks.size()) {
    if (toks[k].kind != Token::Word) {
      error = "expected a directive or an instruction";
      return false;
    }
    out.head = toks[k++].text;
  }
  for (; k < toks.size(); ++k)
    if (toks[k].kind != Token::Comma) out.args.push_back(std::move(toks[k]));
  if (out.line_mark && out.head.empty()) {
    error = "line mark without an instruction";
    return false;
  }
  return true;
}

std::string quote(std::string_view bytes) {
  static const char hex[] = "0123456789abcdef";
  std::string s = "\"";
  // The unsigned type keeps c >> 4 within 0 to 15, as the index into hex requires; byte 0xe9
  // becomes \xe9.
  for (unsigned char c : bytes) {
    auto escape =
        std::find_if(std::begin(escapes), std::end(escapes), [&](const Escape& x) { return x.byte == char(c); });
    if (escape != std::end(escapes)) {
      s += '\\';
      s += escape->letter;
    } else if (c >= 32 && c < 127) {
      s += char(c);
    } else {
      s += "\\x";
      s += hex[c >> 4];
      s += hex[c & 15];
    }
  }
  return s + "\"";
}

}  // namespace wcas

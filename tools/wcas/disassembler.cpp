// The disassembler. It prints the code part procedure by procedure (Blocks
// found through the globals), with labels for rel targets and names for
// operands, and the tables as directives. Line and file entries are printed
// as .line / .file at their positions. The text is assembled again and
// compared with the input; a file the text form cannot express exactly is
// printed as a raw .image instead, so that the round trip always holds.
#include "wcas/disassembler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "wcas/assembler.h"
#include "wcas/text.h"
#include "wcode/wcode.h"

namespace wcas {

using namespace wcode;

namespace {
// Blanks up to column col, and at least one.
void pad_to(std::string& s, size_t col) { s.append(s.size() < col ? col - s.size() : 1, ' '); }
}  // namespace

namespace {

// The casts to unsigned char are needed because isalpha and isalnum are undefined for negative
// char values. An empty name is not plain, so name_token prints it quoted.
bool is_plain_name(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}
std::string name_token(std::string_view s) { return is_plain_name(s) ? std::string(s) : quote(s); }

// A reason as comment text: it may quote names from the file, and a line
// break there would end the comment.
std::string comment_text(std::string_view why) {
  std::string out;
  for (char c : why) out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
  return out;
}

// Needs nothing but the bytes, so it also serves images that decode refuses. The reason goes
// through comment_text, so a line break in it cannot spill into the listing as a directive. An
// empty image gives the header and .image with no .byte rows.
std::string raw_image(std::span<const uint8_t> image, const std::string& why) {
  std::string out = "; " + comment_text(why) + "\n; the file is given byte for byte\n.image\n";
  char buf[8];
  for (size_t i = 0; i < image.size(); i += 16) {
    out += ".byte";
    for (size_t j = i; j < std::min(image.size(), i + 16); ++j) {
      std::snprintf(buf, sizeof buf, " 0x%02x", image[j]);
      out += buf;
    }
    out += "\n";
  }
  return out;
}

// One procedure or record constructor. The names lie in a single vector in the order parameters,
// locals, statics, so a local's name is found at param count + index, and a static's after both
// groups.
struct ProcInfo {
  uint32_t block;
  ProcSpec spec;
  uint32_t entry;
  std::string name;
  std::vector<std::string> names;  // parameters, locals, statics (fields)
};

// One object serves one run: the output text and the table cursors only move forward and are not
// reset. The module is held by reference and must outlive the object.
class Disassembler {
 public:
  // With marks (instruction start -> line), line entries are printed as
  // [line N] marks on instructions instead of .line directives.
  Disassembler(const Module& m, std::map<uint32_t, uint16_t> marks)
      : m_(m), pool_(m.strings), marks_(std::move(marks)) {}
  bool run(std::string& out, std::string& why);
  // Instructions printed by run(): start -> (opcode, length).
  const std::map<uint32_t, Instruction>& instructions() const { return printed_; }

 private:
  // Text of a string Descriptor if it is an entered identifier string.
  bool string_of(Descriptor d, std::string& s) const;
  void line(const std::string& s) { out_ += s + "\n"; }
  // Raw data in the code, with its offset as instructions have it, so that
  // a refusal can point at it.
  void data_line(std::string s, uint32_t at) {
    // show_refusal later searches for "; " + offset + newline, so the offset has to be the last
    // thing on the line.
    pad_to(s, 64);
    line(s + "; " + std::to_string(at));
  }
  void pending_tables(uint32_t at);
  bool region(uint32_t from, uint32_t to, const ProcInfo* p);
  bool constants(uint32_t from, uint32_t to, const ProcInfo& p);
  std::string operand(const Instruction& in, int i, uint32_t at, const ProcInfo* p);

  const Module& m_;
  StringPool pool_;
  std::string out_;
  std::string why_;
  // Keyed by the Block's offset in the code. The map's order gives run() the Blocks in ascending
  // code order, which the region bounds depend on.
  std::map<uint32_t, ProcInfo> procs_;
  // Cursors into the module's line and file tables. They advance only when an entry's position
  // equals an offset being printed, so an entry that is never met stops its cursor, and run()
  // reports that at the end.
  size_t next_line_ = 0, next_file_ = 0;
  std::map<uint32_t, std::string> labels_;  // of the region being printed
  // Holds the first index of each global name; a later global with the same name is not entered.
  std::map<std::string, size_t> global_index_;
  std::map<uint32_t, uint16_t> marks_;
  std::map<uint32_t, Instruction> printed_;
};

// Line marks that give exactly the module's line table under the
// translator's rule (an entry at the end of a marked instruction, or at the
// start of a marked CALL); false if some entry cannot come from a mark.
bool marks_for(const Module& m, const std::map<uint32_t, Instruction>& printed, std::map<uint32_t, uint16_t>& marks) {
  // Maps the end of each printed instruction back to its start. An instruction at 10 of length 3
  // is entered as 13 -> 10, so a line entry at 13 puts its mark on the instruction at 10.
  std::map<uint32_t, uint32_t> by_end;
  for (const auto& [start, in] : printed) by_end[start + in.length] = start;
  for (const LineEntry& e : m.lines) {
    auto end = by_end.find(e.position);
    // Each instruction can carry one mark. A second entry at the same position must therefore go
    // to a CALL starting there, or the table cannot be expressed with marks.
    if (end != by_end.end() && !marks.count(end->second)) {
      marks[end->second] = e.line;
      continue;
    }
    auto call = printed.find(e.position);
    if (call != printed.end() && call->second.opcode == OP_CALL && !marks.count(e.position)) {
      marks[e.position] = e.line;
      continue;
    }
    return false;
  }
  return true;
}

// Interning the text into a pool built from the module's strings must give back the same offset
// without growing the pool. Text that is only a slice of the pool, or whose entered copy lies
// elsewhere, fails, because printing it by value would lose its offset. The contents of s matter
// only when the result is true.
bool Disassembler::string_of(Descriptor d, std::string& s) const {
  // The sum is taken in 64 bits, since offset plus length could wrap in 32 bits and pass the
  // check.
  if (!d.is_string() || uint64_t(d.value) + d.tag > m_.strings.size()) return false;
  s.assign(m_.strings.begin() + d.value, m_.strings.begin() + d.value + d.tag);
  // intern may add the string, so the trial runs on a copy and pool_ stays as the file has it.
  StringPool probe = pool_;
  size_t before = probe.bytes().size();
  return probe.intern(s) == d.value && probe.bytes().size() == before;
}

// Called with each offset before the text there is printed, so directives come ahead of what they
// apply to. Files are printed before lines at the same offset. Entries are taken in table order:
// one whose position has already been passed blocks all that follow it.
void Disassembler::pending_tables(uint32_t at) {
  while (next_file_ < m_.files.size() && m_.files[next_file_].position == at) {
    const FileEntry& f = m_.files[next_file_++];
    const char* start = reinterpret_cast<const char*>(m_.strings.data()) + f.name_offset;
    // The name runs to its zero byte or to the end of the pool, whichever comes first.
    std::string name =
        f.name_offset < m_.strings.size() ? std::string(start, strnlen(start, m_.strings.size() - f.name_offset)) : "";
    line(".file " + quote(name));
  }
  while (next_line_ < m_.lines.size() && m_.lines[next_line_].position == at) {
    uint16_t l = m_.lines[next_line_++].line;
    // With marks the entry is still consumed, though not printed. Otherwise the final check in
    // run() would take it for an unplaced one.
    if (marks_.empty()) line("        .line " + std::to_string(l));
  }
}

std::string Disassembler::operand(const Instruction& in, int i, uint32_t at, const ProcInfo* p) {
  int32_t v = in.operand[i];
  Operand kind = opcode_info[in.opcode].operands[i];
  // Looks up idx within one group of names. A name that already occurs earlier in the group would
  // denote the earlier variable, so the operand stays a number: with locals x, y, x, index 2
  // prints as 2, not x.
  auto find = [](const std::vector<std::string>& names, size_t from, size_t count, int64_t idx) -> const std::string* {
    if (idx < 0 || uint64_t(idx) >= count) return nullptr;
    const std::string& n = names[from + size_t(idx)];
    for (size_t j = 0; j < size_t(idx); ++j)
      if (names[from + j] == n) return nullptr;
    return &n;
  };
  if (kind == Operand::Rel) {
    // A target without a label, such as one in the middle of an instruction, is printed as the raw
    // displacement.
    auto it = labels_.find(uint32_t(rel_target(at, i, v)));
    return it != labels_.end() ? it->second : std::to_string(v);
  }
  const std::string* name = nullptr;
  if (in.opcode == OP_GLOBAL_VAR_N && v >= 0 && size_t(v) < m_.globals.size()) {
    std::string g;
    // Only the first global of a given name may be printed by name. Later duplicates fall through
    // to the number at the end.
    if (string_of(m_.global_names[size_t(v)], g) && global_index_[g] == size_t(v)) return name_token(g);
  } else if (p && p->spec.local_count != -2) {
    // Widened before abs, because the most negative 32-bit value has no positive counterpart in 32
    // bits.
    size_t np = size_t(std::abs(int64_t(p->spec.param_count)));
    size_t nl = size_t(p->spec.local_count);
    if (in.opcode == OP_ARG_VAR) name = find(p->names, 0, np, v);
    if (in.opcode == OP_LOCAL_VAR) name = find(p->names, np, nl, v);
    // Static operands count across the file, so first_static is subtracted to get the index within
    // the procedure: operand 7 with first_static 5 is its static number 2, counting from 0.
    if (in.opcode == OP_STATIC_VAR_N)
      name = find(p->names, np + nl, size_t(p->spec.static_count), int64_t(v) - p->spec.first_static);
  }
  if (in.opcode == OP_FIELD && v >= 0 && size_t(v) < m_.field_names.size()) {
    std::string f;
    // As with the other names, a field name can stand for the operand only at its first occurrence
    // in the field table.
    bool first = true;
    if (string_of(m_.field_names[size_t(v)], f)) {
      for (size_t j = 0; j < size_t(v); ++j) {
        std::string g;
        if (string_of(m_.field_names[j], g) && g == f) first = false;
      }
      if (first) return name_token(f);
    }
  }
  if (name) return name_token(*name);
  return std::to_string(v);
}

// Prints the data between a procedure's Block and its entry. A constant gets .cset or .real only
// if an instruction pushes it (run() has then labelled its offset) and its stored form can be
// rebuilt from the directive. Everything else goes out as words, then as bytes for a tail shorter
// than four.
bool Disassembler::constants(uint32_t from, uint32_t to, const ProcInfo& p) {
  uint32_t at = from;
  (void)p;
  while (at < to) {
    pending_tables(at);
    auto lab = labels_.find(at);
    std::string name = lab != labels_.end() ? lab->second : "";
    uint32_t type = at + 4 <= to ? get_word(m_.code, at) : 0;
    if (!name.empty() && type == TypeCset && at + sizeof(CsetBlock) <= to) {
      CsetBits bits;
      for (int i = 0; i < CSET_WORDS; ++i) bits[size_t(i)] = get_half(m_.code, at + 8 + 2 * uint32_t(i));
      std::string members;
      // Character c is bit c % 16 of half-word c / 16. For example, 'A' (65) is bit 1 of half-word
      // 4.
      for (int c = 0; c < 256; ++c)
        if (bits[size_t(c / 16)] & (1u << (c % 16))) members += char(c);
      // The size stored in the block must agree with the bits, since .cset states only the
      // members. If it differs, the block is printed word by word.
      if (int32_t(get_word(m_.code, at + 4)) == cset_size(bits)) {
        line("        .cset " + name + " " + quote(members));
        at += sizeof(CsetBlock);
        continue;
      }
    }
    if (!name.empty() && type == TypeReal && at + sizeof(RealBlock) <= to) {
      uint64_t bits = uint64_t(get_word(m_.code, at + 4)) | uint64_t(get_word(m_.code, at + 8)) << 32;
      double r;
      std::memcpy(&r, &bits, sizeof r);
      // Infinities and NaNs are left to the .word lines, which keep their exact bits.
      if (std::isfinite(r)) {
        char buf[40];
        // Seventeen significant digits are enough for any finite double to read back as the same
        // value.
        std::snprintf(buf, sizeof buf, "%.17g", r);
        line("        .real " + name + " " + buf);
        at += sizeof(RealBlock);
        continue;
      }
    }
    if (!name.empty()) line(name + ":");
    if (at + 4 <= to) {
      data_line("        .word " + std::to_string(int32_t(get_word(m_.code, at))), at);
      at += 4;
    } else {
      data_line("        .byte " + std::to_string(m_.code[at]), at);
      at += 1;
    }
  }
  return true;
}

// Instructions from `from` up to `to` (the next Block or the end of the
// code part); zero padding up to `to` is left to the assembler.
bool Disassembler::region(uint32_t from, uint32_t to, const ProcInfo* p) {
  // Labels: every rel target on an instruction start within the region.
  std::set<uint32_t> starts, targets;
  // First pass: collect instruction starts and rel targets, so that forward jumps already have
  // labels when the second pass prints them. The span ends at `to`, so an instruction may not run
  // into the next Block. The pass stops at the first bytes that do not decode.
  for (uint32_t at = from; at < to;) {
    Instruction in;
    if (!read_instruction(std::span(m_.code).first(to), at, in)) break;
    starts.insert(at);
    for (int i = 0; i < in.operand_count; ++i)
      if (opcode_info[in.opcode].operands[i] == Operand::Rel)
        targets.insert(uint32_t(rel_target(at, i, in.operand[i])));
    at += in.length;
  }
  // The end of the region counts as a start, so a jump just past the last instruction gets a label
  // too. It is printed after the loop.
  starts.insert(to);
  int n = 0;
  // The set is sorted, so L1, L2 and so on follow code order. Labels run() has already given to
  // constants are kept.
  for (uint32_t t : targets)
    if (starts.count(t) && !labels_.count(t)) labels_[t] = "L" + std::to_string(++n);

  uint32_t at = from;
  while (at < to) {
    pending_tables(at);
    if (auto lab = labels_.find(at); lab != labels_.end()) line(lab->second + ":");
    Instruction in;
    if (read_instruction(std::span(m_.code).first(to), at, in)) {
      std::string s = "        " + std::string(opcode_info[in.opcode].name);
      if (in.operand_count) pad_to(s, 26);
      bool literal = false;
      if (in.opcode == OP_PUSH_STR_REL) {
        std::string text;
        // The sign is tested before the cast to unsigned. When the string is entered, one quoted
        // literal replaces both operands; otherwise they are printed as numbers.
        if (in.operand[0] >= 0 && string_of({uint32_t(in.operand[0]), uint32_t(in.operand[1])}, text)) {
          s += quote(text);
          literal = true;
        }
      }
      for (int i = 0; i < in.operand_count && !literal; ++i) s += (i ? ", " : "") + operand(in, i, at, p);
      if (auto mark = marks_.find(at); mark != marks_.end()) {
        pad_to(s, 48);
        s += "[line " + std::to_string(mark->second) + "]";
      }
      pad_to(s, 64);
      line(s + "; " + std::to_string(at));
      // Recorded for marks_for, which needs the starts, lengths and opcodes of exactly the
      // instructions that were printed.
      printed_[at] = in;
      at += in.length;
      continue;
    }
    bool zeros = std::all_of(m_.code.begin() + at, m_.code.begin() + to, [](uint8_t b) { return b == 0; });
    // Only zeros that merely fill up to the next multiple of four are dropped. At 13 with `to` 16,
    // (13 + 3) & ~3 is 16 and the three bytes are skipped. At 12 the result is 12, so four zero
    // bytes are printed as data.
    if (zeros && ((at + 3) & ~3u) == to) {
      at = to;
      break;
    }
    // Undecodable data advances by a half-word and decoding is tried again there, so instructions
    // after the data are still listed.
    if (at + 2 <= to) {
      data_line("        .half " + std::to_string(get_half(m_.code, at)), at);
      at += 2;
    } else {
      data_line("        .byte " + std::to_string(m_.code[at]), at);
      at += 1;
    }
  }
  // Entries at the very end of the region are printed here, before the next Block's header.
  pending_tables(at);
  if (auto lab = labels_.find(at); lab != labels_.end() && at == to) line(lab->second + ":");
  return true;
}

// Prints the module's header values, strings, fields and globals, then the code Block by Block. On
// failure it sets why and leaves out untouched. The globals must come before the code, because
// operand() relies on the index built while printing them.
bool Disassembler::run(std::string& out, std::string& why) {
  if (m_.trace) line(".trace " + std::to_string(m_.trace));
  if (m_.version != make_version(VERSION)) {
    size_t len = VERSION_SIZE;
    while (len > 0 && m_.version[len - 1] == 0) --len;
    line(".version " + quote(std::string_view(m_.version.data(), len)));
  }
  line(".strings " + quote(std::string_view(reinterpret_cast<const char*>(m_.strings.data()), m_.strings.size())));
  // Procedure Blocks reached from the globals.
  for (const Descriptor& g : m_.globals) {
    // A negative value denotes a builtin, which has no Block. Several globals may share one
    // procedure, and it is entered once.
    if (g.tag != ProcTag || int32_t(g.value) < 0 || procs_.count(g.value)) continue;
    ProcInfo p;
    p.block = g.value;
    if (!read_proc_block(m_.code, g.value, p.spec, p.entry) || !string_of(p.spec.name, p.name)) continue;
    // Negative counts would turn into huge sizes when cast to size_t below. The -2 of record
    // constructors is the one negative local_count accepted.
    if (p.spec.local_count != -2 && (p.spec.local_count < 0 || p.spec.static_count < 0)) continue;
    bool ok = true;
    for (const Descriptor& d : p.spec.names) {
      std::string s;
      ok = ok && string_of(d, s);
      p.names.push_back(s);
    }
    // A Block with any name that is not an entered string is left out. Its global then prints as
    // desc, and its bytes are listed as part of the region around them.
    if (ok) procs_[p.block] = std::move(p);
  }
  // Record constructors follow one another; find those no global names.
  for (auto it = procs_.begin(); it != procs_.end(); ++it) {
    if (it->second.spec.local_count != -2) continue;
    // Blocks start on multiples of four: a constructor at 100 of size 42 ends at 142, so the next
    // is looked for at 144.
    uint32_t after = (it->first + it->second.spec.size() + 3) & ~3u;
    if (procs_.count(after)) continue;
    ProcInfo p;
    p.block = after;
    if (!read_proc_block(m_.code, after, p.spec, p.entry) || p.spec.local_count != -2 ||
        !string_of(p.spec.name, p.name))
      continue;
    bool ok = true;
    for (const Descriptor& d : p.spec.names) {
      std::string s;
      ok = ok && string_of(d, s);
      p.names.push_back(s);
    }
    if (ok) procs_[after] = std::move(p);
  }
  std::vector<std::string> fields;
  for (const Descriptor& d : m_.field_names) {
    std::string f;
    if (!string_of(d, f)) {
      why = "a field name is not an identifier string";
      return false;
    }
    fields.push_back(name_token(f));
  }
  if (!fields.empty()) {
    std::string s = ".field";
    for (const auto& f : fields) s += " " + f;
    line(s);
  }
  for (size_t i = 0; i < m_.globals.size(); ++i) {
    std::string name;
    if (!string_of(m_.global_names[i], name)) {
      why = "a global name is not an identifier string";
      return false;
    }
    // emplace does nothing when the key exists, which keeps the first index for a repeated name.
    global_index_.emplace(name, i);
    const Descriptor& g = m_.globals[i];
    std::string s = ".global " + name_token(name) + " ", text;
    if (g.tag == ProcTag && int32_t(g.value) >= 0 && procs_.count(g.value)) {
      const std::string& pn = procs_[g.value].name;
      s += pn == name ? "proc" : "proc " + name_token(pn);
    } else if (g.tag == ProcTag && int32_t(g.value) < 0) {
      int64_t n = -int64_t(int32_t(g.value));
      // Builtin n is stored as -n. The bare word is printed only if the global has that builtin's
      // own name; otherwise the number is given.
      s += n <= BUILTIN_COUNT && name == wcode::builtin_names[n] ? "builtin" : "builtin " + std::to_string(n);
    } else if (g.is_null() && g.value == 0) {
      s += "null";
    } else if (g.is_integer()) {
      s += "int " + std::to_string(int32_t(g.value));
    } else if (string_of(g, text)) {
      s += "string " + quote(text);
    } else {
      // Whatever no other form can state exactly is printed as raw tag and value.
      s += "desc " + std::to_string(g.tag) + " " + std::to_string(int32_t(g.value));
    }
    line(s);
  }
  // Must come before the subtraction below, which would wrap around for a shorter code part.
  if (m_.code.size() < 4) {
    why = "the code part is too short";
    return false;
  }
  uint32_t code_end = uint32_t(m_.code.size()) - 4;  // before the final zero word
  std::vector<uint32_t> blocks;
  for (auto& [b, p] : procs_)
    if (b < code_end) blocks.push_back(b);
  uint32_t at = 0;
  // The first_static expected next if statics are numbered in code order. Procedures with 2 and 3
  // statics start at 0 and 2, and the next is expected at 5. The directive is printed only when
  // the file differs.
  int32_t statics = 0;
  // The loop runs at least once. The first round prints the code before the first Block, or all of
  // the code if there are no Blocks.
  for (size_t k = 0; k <= blocks.size(); ++k) {
    uint32_t next = k < blocks.size() ? blocks[k] : code_end;
    if (at > next) {
      why = "procedure Blocks overlap";
      return false;
    }
    // Labels belong to one Block, so their numbering starts again for each.
    labels_.clear();
    if (k == 0) {
      region(0, next, nullptr);
    }
    if (k == blocks.size()) break;
    ProcInfo& p = procs_[next];
    uint32_t end = k + 1 < blocks.size() ? blocks[k + 1] : code_end;
    out_ += "\n";
    if (p.spec.local_count == -2) {
      std::string s = ".record " + name_token(p.name);
      for (const auto& f : p.names) s += " " + name_token(f);
      line(s);
      region(next + p.spec.size(), end, nullptr);
      at = end;
      continue;
    }
    line(".proc " + name_token(p.name));
    size_t np = size_t(std::abs(int64_t(p.spec.param_count)));
    auto decl = [&](const char* d, size_t from, size_t count) {
      for (size_t i = from; i < from + count; ++i) line(std::string("        ") + d + " " + name_token(p.names[i]));
    };
    // A negative param_count means the last parameter takes the rest as a list: -3 gives two
    // .param lines and one .listparam.
    bool list = p.spec.param_count < 0 && np > 0;
    decl(".param", 0, list ? np - 1 : np);
    if (list) decl(".listparam", np - 1, 1);
    decl(".local", np, size_t(p.spec.local_count));
    decl(".static", np + size_t(p.spec.local_count), size_t(p.spec.static_count));
    if (p.spec.first_static != statics) line("        .first_static " + std::to_string(p.spec.first_static));
    statics += p.spec.static_count;
    // The entry divides the constants from the instructions, so it has to lie between the end of
    // the Block's header and the start of the next Block.
    if (p.entry < next + p.spec.size() || p.entry > end) {
      why = "the entry of procedure " + p.name + " is outside its code";
      return false;
    }
    // Constants are labelled by the instructions that push them.
    int csets = 0, reals = 0;
    // The constants are printed before the code but are known only from the instructions that push
    // them, so the code is scanned ahead of time. Only targets in the constant area are labelled,
    // and the first instruction to push one decides between C and R.
    for (uint32_t i = p.entry; i < end;) {
      Instruction in;
      if (!read_instruction(std::span(m_.code).first(end), i, in)) break;
      if (in.opcode == OP_PUSH_CSET_REL || in.opcode == OP_PUSH_REAL_REL) {
        uint32_t t = uint32_t(rel_target(i, 0, in.operand[0]));
        if (t >= next + p.spec.size() && t < p.entry && !labels_.count(t))
          labels_[t] = in.opcode == OP_PUSH_CSET_REL ? "C" + std::to_string(++csets) : "R" + std::to_string(++reals);
      }
      i += in.length;
    }
    constants(next + p.spec.size(), p.entry, p);
    region(p.entry, end, &p);
    at = end;
  }
  // Catches entries left behind by the cursors, for instance one inside an instruction or in a
  // Block's header.
  if (next_line_ != m_.lines.size() || next_file_ != m_.files.size()) {
    why = "a line or file entry is not at an instruction boundary";
    return false;
  }
  out = out_;
  return true;
}

}  // namespace

// A file the run-time's verifier refuses: its reason heads the listing and
// marks the instruction at its offset.
static void show_refusal(const Module& m, std::string& text, std::string& error) {
  // Works on the finished text, after the round trip has been checked. If no printed line carries
  // the offset, the reason appears only at the head.
  const VerifyResult r = verify_code(verifier_input(m));
  if (r.ok) return;
  error = "refused by the verifier: " + r.reason;
  const std::string mark = "; " + std::to_string(r.offset) + "\n";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    const size_t line_start = text.rfind('\n', at) + 1;
    // Lines that are wholly comment are passed over; the offset belongs to a line of code or data.
    if (text.compare(line_start, 1, ";") == 0) continue;
    text.insert(at + mark.size() - 1, "  <-- " + comment_text(r.reason));
    break;
  }
  text = "; " + comment_text(error) + "\n" + text;
}

// Returns true on every path, since raw_image can print any input. A non-empty error tells that
// the image did not decode or that the verifier refused it. Falling back to the raw form for other
// reasons puts the reason only in the text.
bool disassemble(std::span<const uint8_t> image, std::string& text, std::string& error) {
  Module m;
  std::string why;
  error.clear();
  if (!decode(image, m, why)) {
    error = "not a well-formed wcode file: " + why;
    text = raw_image(image, error);
    return true;
  }
  // Line entries as .line directives first; then, if marks can give the
  // same table, as [line N] marks, which read like the translator's listings.
  auto reproduces = [&](const std::string& out) {
    std::vector<uint8_t> again;
    std::vector<Diagnostic> errors;
    // The form of std::equal with both ends given also compares the lengths, so a longer or
    // shorter image does not pass.
    bool same = assemble(out, again, errors) && std::equal(again.begin(), again.end(), image.begin(), image.end());
    if (!same)
      why = errors.empty() ? "the text form does not reproduce this file exactly"
                           : "the text form cannot express this file: " + errors[0].message;
    return same;
  };
  Disassembler plain(m, {});
  std::string out;
  // reproduces is tried only after a successful run, because a failed one leaves out empty. Either
  // failure leaves its reason in why for the raw listing.
  if (!plain.run(out, why) || !reproduces(out)) {
    text = raw_image(image, why);
    return true;
  }
  text = out;
  std::map<uint32_t, uint16_t> marks;
  // The plain run has to come first, since its instructions are what the marks are placed on.
  if (!m.lines.empty() && marks_for(m, plain.instructions(), marks)) {
    Disassembler marked(m, marks);
    std::string with_marks;
    // Marks that fail the round trip are dropped and the .line text, already proved, stays.
    if (marked.run(with_marks, why) && reproduces(with_marks)) text = with_marks;
  }
  show_refusal(m, text, error);
  return true;
}

}  // namespace wcas

/*
 * Runs the translator's stages on a source text and turns tokens, procedure code and finished
 * modules into short text that a test can compare. generate() stops before layout and fills a
 * Generated, whose listing() and statement() look a procedure up through find() and print it
 * through ir_text(). translate() goes on to a module, which code_listing() decodes from its bytes
 * and check_module() tests for consistency. Both of these take the places of Blocks from the
 * procedure descriptors among the globals, so a Block that no global names is not recognized as
 * one.
 */
#include "wrenc_support.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "wrenc/codegen.h"
#include "wrenc/diagnostics.h"
#include "wrenc/lexer.h"
#include "wrenc/parser.h"

namespace wrenc_test {

namespace {
// A word that would run past the code reads as 0, so check_module can look inside a Block before
// read_proc_block has judged it readable.
uint32_t get_word_or(const wcode::Module& m, uint32_t at) {
  return at + 4 <= m.code.size() ? wcode::get_word(m.code, at) : 0;
}
}  // namespace

std::string token_text(std::string_view source) {
  wrenc::Diagnostics diag;
  std::string out;
  for (const wrenc::Token& t : wrenc::lex(source, "t.wrn", diag)) {
    if (t.kind == wrenc::T::EndOfFile) break;
    if (!out.empty()) out += ' ';
    // The "&" tells a keyword from another token with the same spelling. Errors from the lexer
    // stay in the local diag and do not show in the result.
    out += t.kind == wrenc::T::Keyword ? "&" + t.text : t.text;
  }
  return out;
}

Translation translate(const std::vector<wrenc::Source>& sources, bool trace) {
  Translation t;
  wrenc::Diagnostics diag;
  t.ok = wrenc::translate(sources, trace, diag, t.module);
  t.messages = diag.messages();
  return t;
}

Translation translate(std::string_view source) { return translate({{"t.wrn", std::string(source)}}); }

Generated generate(std::string_view source) {
  Generated g;
  wrenc::Diagnostics diag;
  g.tree.files.push_back("t.wrn");
  std::vector<wrenc::Token> tokens = wrenc::lex(source, "t.wrn", diag);
  // Each stage runs only if those before it succeeded. lex has no result but its tokens, so its
  // errors are caught by the error count; after a failure the later members of g stay as they
  // were.
  g.ok = wrenc::parse(tokens, 0, g.tree, diag) && diag.error_count() == 0 && g.names.build(g.tree, diag) &&
         wrenc::generate(g.tree, g.names, diag, g.code);
  g.messages = diag.messages();
  return g;
}

namespace {
std::string ir_text(const wrenc::ProcCode& pc, size_t from, size_t to, bool marks) {
  std::map<int, int> number;  // label -> shown number
  // Numbers a label when it first appears, as a target or as a definition. Labels 7, 3, 7 show as
  // L1, L2, L1, so a listing does not depend on the generator's own label numbers.
  auto name = [&](int label) {
    auto [it, added] = number.emplace(label, int(number.size()) + 1);
    return "L" + std::to_string(it->second);
  };
  std::multimap<int, int> bound;  // instruction index -> label
  for (size_t l = 0; l < pc.label_at.size(); ++l) bound.emplace(pc.label_at[l], int(l));
  std::vector<std::string> parts;
  for (size_t i = from; i <= to; ++i) {
    auto [b, e] = bound.equal_range(int(i));
    std::vector<int> here;
    for (auto it = b; it != e; ++it) here.push_back(it->second);
    std::sort(here.begin(), here.end());
    for (int l : here) parts.push_back(name(l) + ":");
    // The loop takes one step past the last instruction: labels bound at the end are printed, but
    // there is no instruction to print there.
    if (i == to) break;
    const wrenc::Ins& ins = pc.code[i];
    std::string s = opcode_info[ins.op].name;
    switch (ins.fix) {
      case wrenc::Fix::Label: s += " " + name(ins.operand[0]); break;
      case wrenc::Fix::Constant: s += " C" + std::to_string(ins.operand[0]); break;
      case wrenc::Fix::Builtin: s += " " + std::string(wcode::builtin_names[ins.operand[0]]); break;
      case wrenc::Fix::Literal:
        s += " " + std::to_string(ins.operand[0]) + ",#" + std::to_string(ins.operand[1]);
        break;
      case wrenc::Fix::None:
        for (int k = 0; k < opcode_info[ins.op].operand_count; ++k) s += " " + std::to_string(ins.operand[k]);
        break;
    }
    // A line of 0 means that the instruction carries no mark.
    if (marks && ins.line) s += " [" + std::to_string(ins.line) + "]";
    parts.push_back(s);
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
  return out;
}

// The tree and the code hold procedures in the same order, so one index serves both. The code may
// be the shorter list when generation failed; a procedure without code counts as not found. The
// pointer lasts only as long as g.
const wrenc::ProcCode* find(const Generated& g, const std::string& procedure) {
  for (size_t p = 0; p < g.tree.procedures.size(); ++p)
    if (g.tree.procedures[p].name.text == procedure && p < g.code.procedures.size()) return &g.code.procedures[p];
  return nullptr;
}
}  // namespace

std::string Generated::listing(const std::string& procedure, bool marks) const {
  const wrenc::ProcCode* pc = find(*this, procedure);
  return pc ? ir_text(*pc, 0, pc->code.size(), marks) : "no procedure " + procedure;
}

std::string Generated::statement(const std::string& procedure) const {
  const wrenc::ProcCode* pc = find(*this, procedure);
  if (!pc || pc->code.empty() || pc->code[0].op != OP_EXPR_BEGIN_REL) return "no statement";
  // The statement ends at its failure label, just after its EXPR_END.
  size_t end = size_t(pc->label_at[size_t(pc->code[0].operand[0])]);
  // Starting at 1 drops the EXPR_BEGIN_REL and ending at end - 1 drops the EXPR_END. With the
  // failure label at 6, instructions 1 to 4 are printed.
  return ir_text(*pc, 1, end - 1, false);
}

std::string code_listing(const wcode::Module& m) {
  std::set<uint32_t> blocks;
  for (const Descriptor& d : m.globals)
    if (d.tag == ProcTag && int32_t(d.value) >= 0) blocks.insert(d.value);
  std::ostringstream out;
  uint32_t pos = 0;
  while (pos + 4 <= m.code.size()) {
    if (blocks.count(pos)) {
      // The second word of a Block is its size in bytes and the third its entry offset.
      uint32_t size = wcode::get_word(m.code, pos + 4);
      uint32_t entry = wcode::get_word(m.code, pos + 8);
      out << "block " << pos << ":";
      for (uint32_t w = 0; w < size; w += 4) out << " " << int32_t(wcode::get_word(m.code, pos + w));
      out << "\n";
      pos += size;
      // Constant Blocks lie between a procedure Block and its entry.
      while (entry > pos && pos + 8 <= m.code.size()) {
        // A cset Block takes ten words; whatever else stands here is read as a real Block of
        // three.
        uint32_t csize = wcode::get_word(m.code, pos) == TypeCset ? 40 : 12;
        out << "const " << pos << ":";
        for (uint32_t w = 0; w < csize; w += 4) out << " " << int32_t(wcode::get_word(m.code, pos + w));
        out << "\n";
        pos += csize;
      }
      continue;
    }
    if (wcode::get_half(m.code, pos) == 0) {  // padding
      pos += 2;
      continue;
    }
    wcode::Instruction ins;
    // Without a decoded length the next instruction cannot be found, so the listing ends here.
    if (!wcode::read_instruction(m.code, pos, ins)) {
      out << pos << " ?\n";
      break;
    }
    out << pos << " " << opcode_info[ins.opcode].name;
    for (int k = 0; k < ins.operand_count; ++k) out << " " << ins.operand[k];
    out << "\n";
    pos += ins.length;
  }
  return out.str();
}

std::string check_module(const wcode::Module& m) {
  std::ostringstream bad;
  uint32_t code_end = uint32_t(m.code.size());
  // Procedure Blocks to check, and every Block as a boundary of the code before it.
  std::vector<uint32_t> procs;
  // Holding code_end ensures that upper_bound finds a boundary for the last Block too.
  std::set<uint32_t> boundaries{code_end};
  for (const Descriptor& d : m.globals)
    if (d.tag == ProcTag && int32_t(d.value) >= 0) {
      boundaries.insert(d.value);
      // A word of -2 at this place marks a record, which has no code to check but still ends the
      // code before it.
      if (int32_t(get_word_or(m, d.value + 16)) != -2) procs.push_back(d.value);
    }
  for (uint32_t block : procs) {
    uint32_t entry = wcode::get_word(m.code, block + 8);
    // With Blocks at 0 and 120 in 300 bytes of code, the first procedure ends at 120 and the
    // second at 300.
    uint32_t end = *boundaries.upper_bound(block);
    wcode::ProcSpec spec;
    uint32_t e;
    if (!wcode::read_proc_block(m.code, block, spec, e)) return "unreadable Block at " + std::to_string(block);
    std::set<uint32_t> starts;
    std::vector<std::pair<uint32_t, wcode::Instruction>> code;
    uint32_t pos = entry;
    while (pos < end) {
      wcode::Instruction ins;
      if (!wcode::read_instruction(m.code, pos, ins)) break;  // padding after the last instruction
      starts.insert(pos);
      code.push_back({pos, ins});
      pos += ins.length;
    }
    // Decoding stops silently at the first bytes that are no instruction, so a stop in the middle
    // of the code shows up here.
    if (code.empty() || code.back().second.opcode != OP_PROC_FAIL)
      bad << "procedure at " << block << " does not end in PROC_FAIL\n";
    // A second pass, because a forward jump can be judged only once every start in the procedure
    // is known.
    for (auto& [at, ins] : code) {
      const OpcodeInfo& info = opcode_info[ins.opcode];
      for (int k = 0; k < ins.operand_count; ++k) {
        int32_t v = ins.operand[k];
        switch (info.operands[k]) {
          case Operand::Rel: {
            int64_t target = wcode::rel_target(at, k, v);
            if (ins.opcode == OP_PUSH_CSET_REL || ins.opcode == OP_PUSH_REAL_REL) {
              uint32_t type = ins.opcode == OP_PUSH_CSET_REL ? TypeCset : TypeReal;
              // Constants must lie between their procedure's Block and its entry, and begin with
              // the matching type word.
              if (target < block || target >= entry || wcode::get_word(m.code, size_t(target)) != type)
                bad << at << ": constant target " << target << "\n";
            } else if (!starts.count(uint32_t(target))) {
              bad << at << ": " << info.name << " to " << target << " is no instruction of its procedure\n";
            }
            break;
          }
          case Operand::Index: {
            size_t limit = ins.opcode == OP_GLOBAL_VAR_N ? m.globals.size() : m.statics.size();
            if (v < 0 || size_t(v) >= limit) bad << at << ": index " << v << "\n";
            break;
          }
          case Operand::Stroff:
            // Operand 0 is the length. In a pool of 10 bytes a string of 4 may start at 6 but not
            // at 7.
            if (v < 0 || size_t(v) + size_t(ins.operand[0]) > m.strings.size()) bad << at << ": string " << v << "\n";
            break;
          default: break;
        }
      }
      if (ins.opcode == OP_LOCAL_VAR && (ins.operand[0] < 0 || ins.operand[0] >= spec.local_count))
        bad << at << ": local " << ins.operand[0] << "\n";
      // A negative count marks a list parameter: -3 still means three parameters.
      if (ins.opcode == OP_ARG_VAR && (ins.operand[0] < 0 || ins.operand[0] >= std::abs(spec.param_count)))
        bad << at << ": argument " << ins.operand[0] << "\n";
      if (ins.opcode == OP_FIELD && (ins.operand[0] < 0 || size_t(ins.operand[0]) >= m.field_names.size()))
        bad << at << ": field " << ins.operand[0] << "\n";
      // Being inside the table is not enough: with first_static 4 and two statics, only 4 and 5
      // belong to this procedure.
      if (ins.opcode == OP_STATIC_VAR_N &&
          (ins.operand[0] < spec.first_static || ins.operand[0] >= spec.first_static + spec.static_count))
        bad << at << ": static " << ins.operand[0] << " of another procedure\n";
    }
  }
  // Line entries may share a position; file entries may not.
  for (size_t i = 1; i < m.lines.size(); ++i)
    if (m.lines[i].position < m.lines[i - 1].position) bad << "line table out of order at entry " << i << "\n";
  for (size_t i = 1; i < m.files.size(); ++i)
    if (m.files[i].position <= m.files[i - 1].position) bad << "file table out of order at entry " << i << "\n";
  if (!m.lines.empty() && m.lines.back().position > code_end) bad << "line entry past the code\n";
  return bad.str();
}

}  // namespace wrenc_test

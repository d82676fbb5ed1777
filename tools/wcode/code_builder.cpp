// The code emitter: instructions, Blocks, labels and fixups, line marks.
#include <cstring>

#include "wcode/wcode.h"

namespace wcode {

// Appends instructions and Blocks to one byte buffer and collects line entries beside it. A label
// may be used before it is bound, so rel_word and abs_word write a zero word and record a fixup,
// which resolve() fills in once the labels are bound. mark_line works on the instruction emitted
// last, so a mark has to follow its instruction directly.
void CodeBuilder::align4() {
  while (code_.size() % 4) code_.push_back(0);
}

CodeBuilder::Label CodeBuilder::new_label() {
  // -1 means not bound yet; is_bound tests for it.
  labels_.push_back(-1);
  return Label(labels_.size() - 1);
}

void CodeBuilder::bind(Label l) { bind_at(l, offset()); }
void CodeBuilder::bind_at(Label l, uint32_t off) { labels_.at(size_t(l)) = off; }
bool CodeBuilder::is_bound(Label l) const { return labels_.at(size_t(l)) >= 0; }
uint32_t CodeBuilder::label_offset(Label l) const { return uint32_t(labels_.at(size_t(l))); }

void CodeBuilder::note_instruction(Opcode op, uint32_t start) {
  prev_marked_ = last_marked_;
  last_marked_ = false;
  last_op_ = op;
  last_start_ = start;
}

void CodeBuilder::op(Opcode o) {
  // Noted before the opcode is appended, while offset() is still the start of the instruction.
  note_instruction(o, offset());
  half(o);
}
void CodeBuilder::op(Opcode o, int32_t a) {
  note_instruction(o, offset());
  half(o);
  word(a);
}
void CodeBuilder::op(Opcode o, int32_t a, int32_t b) {
  note_instruction(o, offset());
  half(o);
  word(a);
  word(b);
}
void CodeBuilder::op_rel(Opcode o, Label target) {
  note_instruction(o, offset());
  half(o);
  rel_word(target);
}

void CodeBuilder::rel_word(Label target) {
  // The distance counts from the end of the operand: a word at 10 has base 14, so a label at 30
  // gives 16 and one at 4 gives -10.
  fixups_.push_back({offset(), offset() + 4, target});
  word(0);
}
void CodeBuilder::abs_word(Label target) {
  fixups_.push_back({offset(), 0, target});
  word(0);
}

uint32_t CodeBuilder::proc_block_at(const ProcSpec& p, uint32_t entry_offset) {
  align4();
  uint32_t at = offset();
  word(TypeProc);
  word(int32_t(p.size()));
  word(int32_t(entry_offset));
  word(p.param_count);
  word(p.local_count);
  word(p.static_count);
  word(p.first_static);
  desc(p.name);
  for (const Descriptor& d : p.names) desc(d);
  return at;
}

uint32_t CodeBuilder::proc_block(const ProcSpec& p, Label entry) {
  uint32_t at = proc_block_at(p, 0);
  // proc_block_at wrote 0 for the entry; the order of its words must match ProcBlock for this
  // offset to hit it.
  fixups_.push_back({at + uint32_t(offsetof(ProcBlock, entry)), 0, entry});
  return at;
}

uint32_t CodeBuilder::cset_block(const CsetBits& bits, int32_t size) {
  align4();  // a Block is read in words
  uint32_t at = offset();
  word(TypeCset);
  word(size);
  for (uint16_t h : bits) half(h);
  return at;
}

uint32_t CodeBuilder::real_block(double value) {
  align4();
  uint32_t at = offset();
  word(TypeReal);
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Low word first: 1.0 gives 0, then 0x3ff00000.
  word(int32_t(uint32_t(bits)));
  word(int32_t(uint32_t(bits >> 32)));
  return at;
}

void CodeBuilder::line_entry(uint32_t position, uint16_t line) { lines_.push_back({position, line}); }

void CodeBuilder::mark_line(int64_t line) {
  // A line entry holds 16 bits, so 70000 becomes 65535 and -3 becomes 0.
  uint16_t l = line > 65535 ? 65535 : line < 0 ? 0 : uint16_t(line);
  auto add = [&](uint32_t pos) {
    if (lines_.empty() || lines_.back().line != l) lines_.push_back({pos, l});
  };
  if (last_op_ == OP_CALL && !prev_marked_) add(last_start_);
  add(offset());
  last_marked_ = true;
}

void CodeBuilder::finish_code() {
  align4();
  word(0);
}

bool CodeBuilder::resolve(std::string& error) {
  for (const Fixup& f : fixups_) {
    if (!is_bound(f.target)) {
      error = "label used at offset " + std::to_string(f.at) + " is never defined";
      return false;
    }
    int64_t v = int64_t(label_offset(f.target)) - int64_t(f.base);
    put_word(code_, f.at, uint32_t(int32_t(v)));
  }
  return true;
}

}  // namespace wcode

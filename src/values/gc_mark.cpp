// Marking. A Block of the block region is marked by threading every
// Descriptor that refers to it through its type word: the type word holds
// the address of the last such Descriptor, whose value word holds the
// previous content, down to the Descriptor holding the original type code.
// No mark bits and no recursion on the machine stack: Blocks reached for
// the first time queue their Descriptor fields on a work list, so long
// chains of Blocks need no deep native stack.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "diag/assertions.h"
#include "interp/registers.h"
#include "platform/memory.h"
#include "values/gc_internal.h"

QualifierList qualifiers;

namespace {
// A run of Descriptors still to be marked, or (to == 0) a co-expression
// whose stack and activators are still to be swept.
struct Work {
  addr_t from;
  addr_t to;
};
std::vector<Work> work;

// A co-expression Block (static region, never moved) is marked by storing
// in its type word the address through which it was first reached.
void mark_coexpr(addr_t c, addr_t via) {
  if (!c || type_word(c) > MAX_TYPE_CODE) return;
  set_type_word(c, via);
  work.push_back({c, 0});
}

uint32_t gen_frame_words(addr_t gf) {
  if (!gf) return GenFrame::words;
  const word_t kind = frame_word(gf, GenFrame::kind);
  WRUN_ASSERT(is_gen_frame_kind(kind));
  return kind == GEN_PROC ? GenFrame::proc_words : GenFrame::words;
}

// The frames a frame saved are null, older ones lower on its stack, or (for
// the frames a co-expression's stack starts with) frames of another stack:
// never the frame itself or one above it, up to the stack's top.
[[maybe_unused]] bool older_frames(addr_t frame, addr_t stack_top, std::initializer_list<word_t> saved) {
  for (word_t w : saved)
    if (addr_t f = static_cast<addr_t>(w); f >= frame && f <= stack_top) return false;
  return true;
}

void sweep_coexpr(addr_t c) {
  sweep_stack(c);
  auto* cb = at<CoexprBlock>(c);
  for (addr_t a = cb->activators; a; a = at<ActivationStackBlock>(a)->older) {
    auto* ab = at<ActivationStackBlock>(a);
    for (int i = 0; i < ab->count && i < ACTIVATION_ENTRIES; ++i) {
      mark_coexpr(ab->entry[i].activator, addr_of(&ab->entry[i].activator));
    }
  }
  mark_reachable(&cb->refresh);
}
}  // namespace

void mark_descriptor(Descriptor* d) {
  if (d->is_string()) {
    record_qualifier(d);
  } else if (d->is_pointer()) {
    mark_reachable(d);
  }
}

void mark_reachable(Descriptor* d) {
  addr_t p = d->value;
  if (p >= block_region.base && p < block_region.free) {
    addr_t b = p;
    if (d->is_variable() && !d->is_trapped()) {
      if (d->var_offset() == 0) return;  // designates a place outside any Block
      b = d->var_block();
    }
    uint32_t t = type_word(b);
    d->value = t;
    set_type_word(b, addr_of(d));
    if (t <= MAX_TYPE_CODE && first_desc_table[t] != 0) {
      work.push_back({b + static_cast<addr_t>(first_desc_table[t]), b + block_size(b, t)});
    }
  } else if (d->tag == CoexprTag) {
    mark_coexpr(p, addr_of(d));
  }
}

void record_qualifier(Descriptor* d) {
  if (!string_region.holds(d->value)) return;
  if (qualifiers.next >= qualifier_limit) {
    uint64_t raised = uint64_t{qualifier_limit} + QUALIFIER_STEP;
    if (program_break() != break_end || !set_program_break(raised)) {
      qualifiers.overflow = true;
      return;
    }
    qualifier_limit = static_cast<addr_t>(raised);
    break_end = program_break();
  }
  write_word(qualifiers.next, static_cast<word_t>(addr_of(d)));
  qualifiers.next += 4;
}

// Walks a co-expression's interpreter stack down from its saved top,
// skipping frame markers, to the arguments of its oldest procedure frame.
void sweep_stack(addr_t coexpr) {
  auto* cb = at<CoexprBlock>(coexpr);
  addr_t pf = cb->proc_frame, ef = cb->expr_frame, gf = cb->gen_frame, top = cb->stack_top;
  addr_t bottom = coexpr + sizeof(CoexprBlock);  // first word of the stack
  uint32_t g = gen_frame_words(gf);
  word_t pending = 0;
  while ((pf || pending) && top >= bottom) {
    if (pf && top == pf + 4 * (ProcFrame::words - 1)) {
      WRUN_ASSERT(older_frames(pf, cb->stack_top,
                               {frame_word(pf, ProcFrame::saved_proc), frame_word(pf, ProcFrame::saved_expr),
                                frame_word(pf, ProcFrame::saved_gen)}));
      ef = frame_word(pf, ProcFrame::saved_expr);
      gf = frame_word(pf, ProcFrame::saved_gen);
      g = gen_frame_words(gf);
      top = pf - 4;
      pending = frame_word(pf, ProcFrame::nargs);
      pf = frame_word(pf, ProcFrame::saved_proc);
    } else if (gf && top == gf + 4 * (g - 1)) {
      WRUN_ASSERT(
          older_frames(gf, cb->stack_top, {frame_word(gf, GenFrame::saved_expr), frame_word(gf, GenFrame::saved_gen)}));
      WRUN_ASSERT(g != GenFrame::proc_words || older_frames(gf, cb->stack_top, {frame_word(gf, GenFrame::saved_proc)}));
      if (g == GenFrame::proc_words) pf = frame_word(gf, GenFrame::saved_proc);
      top = gf - 4;
      ef = frame_word(gf, GenFrame::saved_expr);
      gf = frame_word(gf, GenFrame::saved_gen);
      g = gen_frame_words(gf);
      pending = 1;
    } else if (ef && top == ef + 4 * (ExprFrame::words - 1)) {
      WRUN_ASSERT(older_frames(ef, cb->stack_top,
                               {frame_word(ef, ExprFrame::saved_expr), frame_word(ef, ExprFrame::saved_gen)}));
      gf = frame_word(ef, ExprFrame::saved_gen);
      g = gen_frame_words(gf);
      ef = frame_word(ef, ExprFrame::saved_expr);
      top -= 4 * ExprFrame::words;
    } else {
      if (top < bottom + 4) break;
      mark_descriptor(at<Descriptor>(top - 4));
      top -= 8;
      if (pending) --pending;
    }
  }
}

void finish_marking() {
  // Several runs at a time, the Blocks their first Descriptors refer to
  // fetched ahead: the elements of a long chain (a table's bucket) are met
  // one cache miss after another, and the misses of different chains can
  // overlap.
  constexpr size_t BATCH = 16, AHEAD = 4;
  Work batch[BATCH];
  while (!work.empty()) {
    const size_t n = std::min(work.size(), BATCH);
    std::copy(work.end() - static_cast<std::ptrdiff_t>(n), work.end(), batch);
    work.resize(work.size() - n);
    for (size_t i = 0; i < n; ++i)
      for (addr_t a = batch[i].from, k = 0; batch[i].to && k < AHEAD && a + 8 <= batch[i].to; a += 8, ++k)
        if (const Descriptor* d = at<Descriptor>(a); d->is_pointer()) __builtin_prefetch(at(d->value));
    for (size_t i = n; i-- > 0;) {
      const Work w = batch[i];
      if (w.to == 0) {
        sweep_coexpr(w.from);
        continue;
      }
      for (addr_t a = w.from; a + 8 <= w.to; a += 8) mark_descriptor(at<Descriptor>(a));
    }
  }
  if (work.capacity() > 4096) std::vector<Work>().swap(work);
}

// Generators whose results the interpreter loop produces itself: their
// state lives in their argument slots, below their generator frame, so that
// resuming one needs no nested activation. Each takes the common case only
// and leaves every other (conversions, errors) to its routine.
#pragma once
#include <cstdint>

#include "interp/registers.h"
#include "interp/stack.h"

namespace loop_generator {

enum Start : int8_t { NOT_TAKEN, EMPTY, FIRST };

// i to j by k, slots 1..3 dereferenced. With three integers and k not 0:
// FIRST with i in slot 0, or EMPTY when the range is. Else NOT_TAKEN.
inline Start to_by_start(Descriptor* slot) {
  const Descriptor i = load_desc(&slot[1]), j = load_desc(&slot[2]), k = load_desc(&slot[3]);
  if (!i.is_integer() || !j.is_integer() || !k.is_integer() || k.integer() == 0) return NOT_TAKEN;
  if (k.integer() > 0 ? i.integer() > j.integer() : i.integer() < j.integer()) return EMPTY;
  store_desc(&slot[0], i);
  return FIRST;
}

// The next value of a started i to j by k into slots 0 and 1 (slot 1 holds
// the current value); false when the range is exhausted or the next value
// leaves the 32-bit integers.
[[gnu::always_inline]] inline bool to_by_next(Descriptor* slot) {
  const int64_t k = load_desc(&slot[3]).integer(), j = load_desc(&slot[2]).integer();
  const int64_t i = int64_t(load_desc(&slot[1]).integer()) + k;
  if (i > INT32_MAX || i < INT32_MIN || (k > 0 ? i > j : i < j)) return false;
  const Descriptor next = Descriptor::of_integer(static_cast<word_t>(i));
  store_desc(&slot[0], next);
  store_desc(&slot[1], next);
  return true;
}

}  // namespace loop_generator

// ---- Built-in generators the loop resumes --------------------------------
// A routine the loop called suspends its slot 0 by returning
// suspend_in_loop(r, state): the loop pushes a GEN_BUILTIN frame right
// above the routine's slots, as interp(GEN_NATIVE) would, and counts it in
// interp_depth. Failure into that frame calls r's resume function on the
// same slots with the state, as the routine would go on after RC_RESUME;
// it returns a routine's code, and may suspend again either way. The
// state (what the routine kept in locals) rides in the frame's kind word,
// so that the stack is laid out exactly as with a nested activation.
// X(name, slots of its routine including slot 0, resume function)
#define WRUN_LOOP_RESUMERS(X)                   \
  X(UPTO, 5, resume_upto)                       \
  X(FIND, 5, resume_find)                       \
  X(BAL, 7, resume_bal)                         \
  X(MOVE, 2, resume_move)                       \
  X(TAB_MATCH, 2, resume_tab_match)             \
  X(SEQ, 3, resume_seq)                         \
  X(REV_ASSIGN, 3, resume_rev_assign)           \
  X(REV_EXCHANGE, 4, resume_rev_exchange)       \
  X(STRING_ELEMENTS, 3, resume_string_elements) \
  X(FILE_ELEMENTS, 3, resume_file_elements)     \
  X(LIST_ELEMENTS, 3, resume_list_elements)     \
  X(TABLE_ELEMENTS, 3, resume_table_elements)   \
  X(SET_ELEMENTS, 3, resume_set_elements)       \
  X(RECORD_ELEMENTS, 3, resume_record_elements) \
  X(KEYWORD, 1, resume_keyword)

#define WRUN_LOOP_RESUMER_ENUM(name, slots, fn) LOOP_##name,
enum LoopResumer : uint8_t { WRUN_LOOP_RESUMERS(WRUN_LOOP_RESUMER_ENUM) LOOP_RESUMER_COUNT };
#undef WRUN_LOOP_RESUMER_ENUM
static_assert(LOOP_RESUMER_COUNT <= 16, "the resumer takes 4 bits of the kind word");

#define WRUN_LOOP_RESUMER_DECLARE(name, slots, fn) RoutineCode fn(Descriptor* args, word_t state);
WRUN_LOOP_RESUMERS(WRUN_LOOP_RESUMER_DECLARE)
#undef WRUN_LOOP_RESUMER_DECLARE

struct LoopResumerEntry {
  int16_t slots;
  RoutineCode (*resume)(Descriptor* args, word_t state);
};
#define WRUN_LOOP_RESUMER_ENTRY(name, slots, fn) {slots, fn},
inline constexpr LoopResumerEntry loop_resumers[LOOP_RESUMER_COUNT] = {WRUN_LOOP_RESUMERS(WRUN_LOOP_RESUMER_ENTRY)};
#undef WRUN_LOOP_RESUMER_ENTRY

// States below this fit the kind word; a routine whose state does not fit
// suspends through interp instead.
constexpr word_t LOOP_STATE_LIMIT = word_t(1) << 24;
inline bool fits_loop_state(int64_t state) { return state >= 0 && state < LOOP_STATE_LIMIT; }

inline RoutineCode suspend_in_loop(LoopResumer r, word_t state) {
  loop_suspension = GEN_BUILTIN | word_t(r) << 4 | state << 8;
  return RC_LOOP_SUSPEND;
}
inline const LoopResumerEntry& loop_resumer_of(word_t kind_word) { return loop_resumers[(kind_word >> 4) & 15]; }
inline word_t loop_state_of(word_t kind_word) { return kind_word >> 8; }

// Suspends slot 0 of a routine: in the loop with state when it fits (and
// the routine may be resumed there), else through a nested activation.
// RC_RESUME means go on; any other code is the routine's to return.
inline RoutineCode suspend_result(Descriptor* args, bool in_loop, LoopResumer r, int64_t state) {
  if (in_loop && fits_loop_state(state)) return suspend_in_loop(r, static_cast<word_t>(state));
  return static_cast<RoutineCode>(interp(GEN_NATIVE, &args[0]));
}

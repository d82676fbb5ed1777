// String comparisons == ~== << <<= >> >>=. Operands are converted to
// strings; a comparison that holds produces its right operand as a string.
#include "builtins/arguments.h"
#include "builtins/routines.h"
#include <cstring>

#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/compare_relation.h"
#include "values/regions.h"

namespace {

// The length test comes first because memcmp reads a.length() bytes from both operands: "ab" and
// "abc" differ at 2 against 3 and no character is read.
bool strings_equal(const Descriptor& a, const Descriptor& b) {
  return a.length() == b.length() && std::memcmp(a.char_ptr(), b.char_ptr(), a.length()) == 0;
}

// Converts slots 1 and 2 in place, left before right, so when neither operand converts the error
// names the left one. Slot 0 is written here only once the relation holds.
int16_t lexical_comparison(Descriptor* args, Relation rel) {
  ConvBuffer left_buf, right_buf;
  if (conv_string(&args[1], left_buf) == CV_FAIL) return fail_with_error(103, &args[1]);
  int16_t right_status = conv_string(&args[2], right_buf);
  if (right_status == CV_FAIL) return fail_with_error(103, &args[2]);
  // Equality needs no ordering, so it skips lex_compare; NotEqual does not take this shortcut and
  // holds when the three-way result is nonzero.
  bool holds = rel == Relation::Equal ? strings_equal(args[1], args[2])
                                      : relation_holds(rel, lex_compare(args[1], args[2]));
  if (!holds) return RC_FAIL;

  // A converted right operand lives in the local buffer: keep a copy.
  Descriptor right = args[2];
  // With any other status the result shares the characters the operand already has, and nothing is
  // allocated.
  if (right_status == CV_NEW) {
    if (!reserve_string_or_report(right.length())) return RC_FAIL;
    right.value = alloc_string(right.char_ptr(), right.length());
  }
  // For "a" << "b" slot 0 becomes "b", so a chained comparison can go on from the right operand.
  args[0] = right;
  return RC_VALUE;
}

}  // namespace

int16_t op_str_eq(Descriptor* args) { return lexical_comparison(args, Relation::Equal); }
int16_t op_str_ne(Descriptor* args) { return lexical_comparison(args, Relation::NotEqual); }
int16_t op_str_lt(Descriptor* args) { return lexical_comparison(args, Relation::Less); }
int16_t op_str_le(Descriptor* args) { return lexical_comparison(args, Relation::LessEqual); }
int16_t op_str_gt(Descriptor* args) { return lexical_comparison(args, Relation::Greater); }
int16_t op_str_ge(Descriptor* args) { return lexical_comparison(args, Relation::GreaterEqual); }

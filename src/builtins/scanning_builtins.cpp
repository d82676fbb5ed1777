// The string-scanning built-ins: any, many, match, upto, find, bal, which
// analyse a string, and pos, move, tab, which work on &subject and &pos.
// Strings are re-read from their argument slots after every suspension (a
// collection may move them); cset maps are copied before any suspension.
#include <algorithm>
#include <cstring>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/constructs.h"
#include "interp/registers.h"
#include "startup/static_values.h"

namespace {
struct Range {
  word_t start, end;  // positions, start <= end
};

struct CsetArg {
  uint16_t map[CSET_WORDS];
  bool has(uint8_t c) const { return cset_has(map, c); }
};

bool cset_arg(Descriptor* d, CsetArg* out, const uint16_t* def) {
  uint16_t buf[CSET_WORDS];
  const uint16_t* m;
  if (!ok_or_report(default_cset(d, &m, buf, def))) return false;
  std::memcpy(out->map, m, sizeof out->map);
  return true;
}

bool cset_arg(Descriptor* d, CsetArg* out) {
  if (d->is_null()) {
    run_error(104, d);
    return false;
  }
  return cset_arg(d, out, nullptr);
}

// s, i, j at args[k], args[k+1], args[k+2]: defaults, conversions, range.
// Returns 1 when the range exists, 0 when a position is out of range, -1
// after a reported error.
int analysis_args(Descriptor* args, int k, ConvBuffer& buf, Range* r) {
  int16_t s = default_string(&args[k], buf, keyword_value(keyword_subject));
  if (!ok_or_report(s)) return -1;
  word_t i, j;
  if (!integer_arg_or(&args[k + 1], &i, s == ST_DEFAULTED ? keyword_int(keyword_pos) : 1) ||
      !integer_arg_or(&args[k + 2], &j, 0))
    return -1;
  const word_t n = static_cast<word_t>(args[k].length());
  i = conv_position(i, n);
  if (i == CV_FAIL) return 0;
  j = conv_position(j, n);
  if (j == CV_FAIL) return 0;
  *r = {std::min(i, j), std::max(i, j)};
  return 1;
}

const uint8_t* chars(const Descriptor& s) { return s.char_ptr(); }

RoutineCode produce(Descriptor* args, word_t p) {
  args[0] = Descriptor::of_integer(p);
  return RC_VALUE;
}

RoutineCode suspend_position(Descriptor* args, word_t p) {
  args[0] = Descriptor::of_integer(p);
  return suspend(&args[0]);
}

// move and tab: &pos to q, suspend the substring between p and q, and put
// p back when resumed.
RoutineCode move_to(Descriptor* args, word_t p, word_t q) {
  const Descriptor subject = keyword_value(keyword_subject);
  set_keyword_int(keyword_pos, q);
  const word_t from = std::min(p, q);
  args[0] = Descriptor::of_string(static_cast<uint32_t>(std::max(p, q) - from), subject.value + from - 1);
  RoutineCode rc = suspend(&args[0]);
  if (rc != RC_RESUME) return rc;
  return restore_scan_position(p);
}
}  // namespace

RoutineCode bi_any(Descriptor* args) {
  CsetArg c;
  if (!cset_arg(&args[1], &c)) return RC_FAIL;
  ConvBuffer buf;
  Range r;
  int a = analysis_args(args, 2, buf, &r);
  if (a <= 0 || r.start == r.end || !c.has(chars(args[2])[r.start - 1])) return RC_FAIL;
  return produce(args, r.start + 1);
}

RoutineCode bi_many(Descriptor* args) {
  CsetArg c;
  if (!cset_arg(&args[1], &c)) return RC_FAIL;
  ConvBuffer buf;
  Range r;
  if (analysis_args(args, 2, buf, &r) <= 0 || r.start == r.end) return RC_FAIL;
  const uint8_t* s = chars(args[2]);
  if (!c.has(s[r.start - 1])) return RC_FAIL;
  word_t p = r.start + 1;
  while (p < r.end && c.has(s[p - 1])) ++p;
  return produce(args, p);
}

RoutineCode bi_match(Descriptor* args) {
  ConvBuffer buf1, buf;
  if (!string_arg(&args[1], buf1)) return RC_FAIL;
  Range r;
  if (analysis_args(args, 2, buf, &r) <= 0) return RC_FAIL;
  const word_t len = static_cast<word_t>(args[1].length());
  if (r.end - r.start < len || std::memcmp(chars(args[1]), chars(args[2]) + r.start - 1, len) != 0) return RC_FAIL;
  return produce(args, r.start + len);
}

RoutineCode bi_upto(Descriptor* args) {
  CsetArg c;
  if (!cset_arg(&args[1], &c)) return RC_FAIL;
  ConvBuffer buf;
  Range r;
  if (analysis_args(args, 2, buf, &r) <= 0) return RC_FAIL;
  for (word_t p = r.start; p < r.end; ++p)
    if (c.has(chars(args[2])[p - 1])) {
      RoutineCode rc = suspend_position(args, p);
      if (rc != RC_RESUME) return rc;
    }
  return RC_FAIL;
}

RoutineCode bi_find(Descriptor* args) {
  ConvBuffer buf1, buf;
  if (!string_arg(&args[1], buf1)) return RC_FAIL;
  Range r;
  if (analysis_args(args, 2, buf, &r) <= 0) return RC_FAIL;
  const word_t len = static_cast<word_t>(args[1].length());
  for (word_t p = r.start; p <= r.end - len; ++p)
    if (std::memcmp(chars(args[1]), chars(args[2]) + p - 1, len) == 0) {
      RoutineCode rc = suspend_position(args, p);
      if (rc != RC_RESUME) return rc;
    }
  return RC_FAIL;
}

RoutineCode bi_bal(Descriptor* args) {
  static const uint16_t open_paren[CSET_WORDS] = {0, 0, 1u << ('(' - 32)};
  static const uint16_t close_paren[CSET_WORDS] = {0, 0, 1u << (')' - 32)};
  CsetArg c1, c2, c3;
  if (!cset_arg(&args[1], &c1, at<CsetBlock>(cset_all)->bits) || !cset_arg(&args[2], &c2, open_paren) ||
      !cset_arg(&args[3], &c3, close_paren))
    return RC_FAIL;
  ConvBuffer buf;
  Range r;
  if (analysis_args(args, 4, buf, &r) <= 0) return RC_FAIL;
  int16_t count = 0;
  for (word_t p = r.start; p < r.end; ++p) {
    uint8_t x = chars(args[4])[p - 1];
    if (count == 0 && c1.has(x)) {
      RoutineCode rc = suspend_position(args, p);
      if (rc != RC_RESUME) return rc;
      x = chars(args[4])[p - 1];
    }
    if (c2.has(x))
      ++count;
    else if (c3.has(x))
      --count;
    if (count < 0) return RC_FAIL;
  }
  return RC_FAIL;
}

RoutineCode bi_pos(Descriptor* args) {
  word_t i;
  if (!integer_arg(&args[1], &i)) return RC_FAIL;
  word_t p = conv_position(i, static_cast<word_t>(keyword_value(keyword_subject).length()));
  if (p == CV_FAIL || p != keyword_int(keyword_pos)) return RC_FAIL;
  return produce(args, p);
}

RoutineCode bi_move(Descriptor* args) {
  word_t i;
  if (!integer_arg(&args[1], &i)) return RC_FAIL;
  const word_t p = keyword_int(keyword_pos);
  const int64_t q = static_cast<int64_t>(p) + i;
  if (q <= 0 || q > static_cast<int64_t>(keyword_value(keyword_subject).length()) + 1) return RC_FAIL;
  return move_to(args, p, static_cast<word_t>(q));
}

RoutineCode bi_tab(Descriptor* args) {
  word_t i;
  if (!integer_arg(&args[1], &i)) return RC_FAIL;
  word_t q = conv_position(i, static_cast<word_t>(keyword_value(keyword_subject).length()));
  if (q == CV_FAIL) return RC_FAIL;
  return move_to(args, keyword_int(keyword_pos), q);
}

// The string-scanning built-ins: any, many, match, upto, find, bal, which
// analyse a string, and pos, move, tab, which work on &subject and &pos.
// Strings are re-read from their argument slots after every suspension (a
// collection may move them); cset maps are copied before any suspension.
// When every argument keeps its value in its slot (no converted string or
// cset), the loop resumes the generators: the next position is found from
// the last one, still in slot 0, and the end of the range in the state.
#include <algorithm>
#include <cstring>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/constructs.h"
#include "interp/loop_generators.h"
#include "interp/registers.h"
#include "startup/static_values.h"

namespace {
struct Range {
  word_t start, end;  // positions, start <= end
  bool converted;     // the string lives in the routine's buffer
};

// A cset argument's map: the cset's own bits, valid until a collection, or
// a converted or default map. keep() copies it before a suspension through
// a nested activation, during which a collection may move the cset.
struct CsetArg {
  const uint16_t* map;
  uint16_t buf[CSET_WORDS];
  bool has(uint8_t c) const { return cset_has(map, c); }
  void keep() {
    if (map != buf) std::memcpy(buf, map, sizeof buf);
    map = buf;
  }
};

bool cset_arg(Descriptor* d, CsetArg* out, const uint16_t* def) {
  if (d->has_type(TypeCset)) {
    out->map = d->block<CsetBlock>()->bits;
    return true;
  }
  return ok_or_report(default_cset(d, &out->map, out->buf, def));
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
[[gnu::always_inline]] inline int analysis_args(Descriptor* args, int k, ConvBuffer& buf, Range* r) {
  // All three defaulted, the common form in a scan: &pos to the end.
  if (args[k].is_null() && args[k + 1].is_null() && args[k + 2].is_null()) {
    const Descriptor subject = keyword_value(keyword_subject);
    const word_t p = keyword_int(keyword_pos), end = static_cast<word_t>(subject.length()) + 1;
    if (p >= 1 && p <= end) {
      args[k] = subject;
      *r = {p, end, false};
      return 1;
    }
  }
  int16_t s = CV_SAME;
  if (args[k].is_null()) {
    args[k] = keyword_value(keyword_subject);
    s = ST_DEFAULTED;
  } else if (!args[k].is_string()) {
    s = default_string(&args[k], buf, keyword_value(keyword_subject));
    if (!ok_or_report(s)) return -1;
  }
  word_t i, j;
  if (!integer_arg_or(&args[k + 1], &i, s == ST_DEFAULTED ? keyword_int(keyword_pos) : 1) ||
      !integer_arg_or(&args[k + 2], &j, 0))
    return -1;
  const word_t n = static_cast<word_t>(args[k].length());
  i = conv_position(i, n);
  if (i == CV_FAIL) return 0;
  j = conv_position(j, n);
  if (j == CV_FAIL) return 0;
  *r = {std::min(i, j), std::max(i, j), s == CV_NEW};
  return 1;
}

const uint8_t* chars(const Descriptor& s) { return s.char_ptr(); }

RoutineCode produce(Descriptor* args, word_t p) {
  args[0] = Descriptor::of_integer(p);
  return RC_VALUE;
}

// The map of a cset argument the loop may resume with: a cset kept in its
// slot, or the default for null. nullptr for any other value.
const uint16_t* kept_cset(const Descriptor& d, const uint16_t* def) {
  if (d.is_null()) return def;
  return d.has_type(TypeCset) ? d.block<CsetBlock>()->bits : nullptr;
}

// How far past a result a position generator looks for the next one. With
// none before the end of the range the result is returned plainly: it leaves
// no frame, and being resumed would only fail. The bound keeps the look-ahead
// to a constant when the next result is far or absent far away.
constexpr word_t LOOKAHEAD = 16;

// Suspends position p and each next(p) after it, while not 0; the last one,
// when seen to be last, is returned instead.
template <class Next>
RoutineCode suspend_positions(Descriptor* args, word_t p, word_t end, bool in_loop, LoopResumer resumer, Next next) {
  for (; p != 0; p = next(p)) {
    if (end - p <= LOOKAHEAD && next(p) == 0) return produce(args, p);
    args[0] = Descriptor::of_integer(p);
    RoutineCode rc = suspend_result(args, in_loop, resumer, end);
    if (rc != RC_RESUME) return rc;
  }
  return RC_FAIL;
}

// move and tab: &pos to q, suspend the substring between p and q, and put
// p back when resumed.
RoutineCode move_to(Descriptor* args, word_t p, word_t q) {
  const Descriptor subject = keyword_value(keyword_subject);
  set_keyword_int(keyword_pos, q);
  const word_t from = std::min(p, q);
  args[0] = Descriptor::of_string(static_cast<uint32_t>(std::max(p, q) - from), subject.value + from - 1);
  RoutineCode rc = suspend_result(args, true, LOOP_MOVE, p);
  if (rc != RC_RESUME) return rc;
  return restore_scan_position(p);
}

// The first position from p on, before end, whose character is in map; 0
// when there is none.
word_t upto_from(const uint16_t* map, const uint8_t* s, word_t p, word_t end) {
  for (; p < end; ++p)
    if (cset_has(map, s[p - 1])) return p;
  return 0;
}

word_t find_from(const Descriptor& s1, const Descriptor& s, word_t p, word_t end) {
  const word_t len = static_cast<word_t>(s1.length());
  if (len == 0) return p <= end ? p : 0;
  const uint8_t *t = chars(s1), *u = chars(s);
  // The first character rules out most positions without a call.
  for (; p + len <= end; ++p)
    if (u[p - 1] == t[0] && std::memcmp(t + 1, u + p, len - 1) == 0) return p;
  return 0;
}

// bal's search from p with count open parentheses: the next position
// where count is 0 and the character is in c1, or 0.
const uint16_t open_paren[CSET_WORDS] = {0, 0, 1u << ('(' - 32)};
const uint16_t close_paren[CSET_WORDS] = {0, 0, 1u << (')' - 32)};
struct BalMaps {
  const uint16_t *c1, *c2, *c3;
};
word_t bal_from(const BalMaps& m, const uint8_t* s, word_t p, word_t end, int16_t count) {
  for (; p < end; ++p) {
    const uint8_t x = s[p - 1];
    if (count == 0 && cset_has(m.c1, x)) return p;
    if (cset_has(m.c2, x))
      ++count;
    else if (cset_has(m.c3, x))
      --count;
    if (count < 0) return 0;
  }
  return 0;
}
// The next position after p, where bal was suspended (count 0 there).
word_t bal_next(const BalMaps& m, const uint8_t* s, word_t p, word_t end) {
  const uint8_t x = s[p - 1];
  if (cset_has(m.c2, x)) return bal_from(m, s, p + 1, end, 1);
  return cset_has(m.c3, x) ? 0 : bal_from(m, s, p + 1, end, 0);
}
BalMaps kept_bal_maps(const Descriptor* args) {
  return {kept_cset(args[1], at<CsetBlock>(cset_all)->bits), kept_cset(args[2], open_paren),
          kept_cset(args[3], close_paren)};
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
  const bool in_loop = args[1].has_type(TypeCset) && !r.converted && fits_loop_state(r.end);
  if (!in_loop) c.keep();
  auto next = [&](word_t p) { return upto_from(c.map, chars(args[2]), p, r.end); };
  return suspend_positions(args, next(r.start), r.end, in_loop, LOOP_UPTO, [&](word_t p) { return next(p + 1); });
}

RoutineCode resume_upto(Descriptor* args, word_t end) {
  auto next = [&](word_t p) { return upto_from(kept_cset(args[1], nullptr), chars(args[2]), p + 1, end); };
  return suspend_positions(args, next(args[0].integer()), end, true, LOOP_UPTO, next);
}

RoutineCode bi_find(Descriptor* args) {
  ConvBuffer buf1, buf;
  const bool kept = args[1].is_string();
  if (!string_arg(&args[1], buf1)) return RC_FAIL;
  Range r;
  if (analysis_args(args, 2, buf, &r) <= 0) return RC_FAIL;
  auto next = [&](word_t p) { return find_from(args[1], args[2], p, r.end); };
  return suspend_positions(args, next(r.start), r.end, kept && !r.converted, LOOP_FIND,
                           [&](word_t p) { return next(p + 1); });
}

RoutineCode resume_find(Descriptor* args, word_t end) {
  auto next = [&](word_t p) { return find_from(args[1], args[2], p + 1, end); };
  return suspend_positions(args, next(args[0].integer()), end, true, LOOP_FIND, next);
}

RoutineCode bi_bal(Descriptor* args) {
  CsetArg c1, c2, c3;
  if (!cset_arg(&args[1], &c1, at<CsetBlock>(cset_all)->bits) || !cset_arg(&args[2], &c2, open_paren) ||
      !cset_arg(&args[3], &c3, close_paren))
    return RC_FAIL;
  ConvBuffer buf;
  Range r;
  if (analysis_args(args, 4, buf, &r) <= 0) return RC_FAIL;
  const bool kept = kept_cset(args[1], c1.map) && kept_cset(args[2], c2.map) && kept_cset(args[3], c3.map);
  c1.keep();
  c2.keep();
  c3.keep();
  const BalMaps m{c1.map, c2.map, c3.map};
  return suspend_positions(args, bal_from(m, chars(args[4]), r.start, r.end, 0), r.end, kept && !r.converted, LOOP_BAL,
                           [&](word_t p) { return bal_next(m, chars(args[4]), p, r.end); });
}

RoutineCode resume_bal(Descriptor* args, word_t end) {
  auto next = [&](word_t p) { return bal_next(kept_bal_maps(args), chars(args[4]), p, end); };
  return suspend_positions(args, next(args[0].integer()), end, true, LOOP_BAL, next);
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

RoutineCode resume_move(Descriptor*, word_t p) { return restore_scan_position(p); }

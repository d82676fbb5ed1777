// The three worked programs must translate byte for byte to their known
// listings: every instruction at its offset, every Block word, the header,
// the tables and the identifier strings.
#include <gtest/gtest.h>

#include "wrenc_support.h"

namespace {

using wrenc_test::code_listing;

// Holds three complete programs with the module that each must become, and compares the
// translation with it part by part. A Worked object supplies one run of TranslatesToTheKnownFile,
// which gets it by pointer. The parts depend on each other: one more instruction shifts the later
// offsets in the listing, the positions in the line table and most header words, so they have to
// be changed together. A last test translates squares again with tracing on.
struct Worked {
  const char* file;
  const char* source;
  // One instruction per row with its code offset in front; a Block is a single row with its words
  // in decimal.
  const char* listing;
  // The words build on each other: in squares the eight line entries fill 388 to 436, and the 62
  // bytes of strings then reach 498, the first word.
  std::array<uint32_t, wcode::HEADER_WORDS> header;
  // The value is the code offset of the Block for a procedure of the program, and the negated
  // number for a built-in: write is 65, hence -65.
  std::vector<Descriptor> globals;
  std::vector<wcode::LineEntry> lines;
  // Built with an explicit length, because the text holds NUL bytes and would otherwise end at the
  // first one.
  std::string strings;
};

const Worked squares = {
    "squares.wrn",
    R"(# squares.wrn -- a generator procedure driven by every
procedure squares(limit)
   local i
   every i := 1 to limit do
      suspend i * i
end

procedure main()
   local total
   total := 0
   every total +:= squares(4)
   write("sum of squares: ", total)
   every write(squares(10) \ 3)
end
)",
    R"(block 0: 6 44 44 0 1 0 0 4 12 5 31
44 EXPR_BEGIN_REL 18
50 PUSH_NULL
52 LOCAL_VAR 0
58 PUSH_INT 0
64 ASSIGN
66 EXPR_END
68 EXPR_BEGIN_REL 38
74 EXPR_BEGIN_NOFAIL
76 PUSH_NULL
78 LOCAL_VAR 0
84 DUP_SLOT
86 GLOBAL_VAR_N 1
92 PUSH_INT 4
98 CALL 1
104 ADD
106 ASSIGN
108 FAIL
110 EXPR_END
112 EXPR_BEGIN_REL 30
118 GLOBAL_VAR_N 2
124 PUSH_STR_REL 16 45
134 LOCAL_VAR 0
140 CALL 2
146 EXPR_END
148 EXPR_BEGIN_REL 46
154 EXPR_BEGIN_NOFAIL
156 GLOBAL_VAR_N 2
162 PUSH_INT 3
168 LIMIT
170 GLOBAL_VAR_N 1
176 PUSH_INT 10
182 CALL 1
188 LIMIT_SUSPEND
190 CALL 1
196 FAIL
198 EXPR_END
200 PROC_FAIL
block 204: 6 52 256 1 1 0 0 7 17 5 37 1 43
256 EXPR_BEGIN_REL 58
262 EXPR_BEGIN_NOFAIL
264 PUSH_NULL
266 LOCAL_VAR 0
272 PUSH_NULL
274 PUSH_ONE
276 ARG_VAR 0
282 PUSH_ONE
284 TO_BY
286 ASSIGN
288 DROP
290 EXPR_BEGIN_NOFAIL
292 EXPR_BEGIN_NOFAIL
294 PUSH_NULL
296 LOCAL_VAR 0
302 LOCAL_VAR 0
308 MULTIPLY
310 PROC_SUSPEND
312 FAIL
314 EXPR_END
316 FAIL
318 EXPR_END
320 PROC_FAIL
)",
    {498, 0, 328, 332, 332, 332, 356, 380, 380, 388, 436},
    {{ProcTag, 0}, {ProcTag, 204}, {ProcTag, uint32_t(-65)}},
    {{50, 10}, {74, 11}, {118, 12}, {154, 13}, {202, 14}, {262, 4}, {310, 5}, {322, 6}},
    std::string("squares.wrn\0main\0squares\0write\0total\0limit\0i\0sum of squares: \0", 62),
};

// The loop has two ways back to its test at 126: JUMP_REL at 274 gives 280 - 154, and a failure
// inside the body goes through the EXPR_BEGIN_REL at 160, which gives 166 - 40. The built-ins
// stand in order of their numbers, not of their use, so GLOBAL_VAR_N 3 is tab and 4 is upto.
const Worked words = {
    "words.wrn",
    R"(# words.wrn -- string scanning
procedure main()
   local line, w, n
   line := "the quick brown fox"
   n := 0
   line ? while tab(upto(&lcase)) do {
      w := tab(many(&lcase))
      n +:= 1
      write(n, ": ", w)
   }
   write(line ? (move(4) & tab(0)))
end
)",
    R"(block 0: 6 60 60 0 3 0 0 4 10 4 40 1 45 1 47
60 EXPR_BEGIN_REL 22
66 PUSH_NULL
68 LOCAL_VAR 0
74 PUSH_STR_REL 19 49
84 ASSIGN
86 EXPR_END
88 EXPR_BEGIN_REL 18
94 PUSH_NULL
96 LOCAL_VAR 2
102 PUSH_INT 0
108 ASSIGN
110 EXPR_END
112 EXPR_BEGIN_REL 166
118 LOCAL_VAR 0
124 SCAN_BEGIN
126 EXPR_BEGIN_NOFAIL
128 GLOBAL_VAR_N 3
134 GLOBAL_VAR_N 4
140 KEYWORD 19
146 CALL 1
152 CALL 1
158 EXPR_END
160 EXPR_BEGIN_REL -40
166 EXPR_BEGIN_REL 42
172 PUSH_NULL
174 LOCAL_VAR 1
180 GLOBAL_VAR_N 3
186 GLOBAL_VAR_N 1
192 KEYWORD 19
198 CALL 1
204 CALL 1
210 ASSIGN
212 EXPR_END
214 EXPR_BEGIN_REL 18
220 PUSH_NULL
222 LOCAL_VAR 2
228 DUP_SLOT
230 PUSH_ONE
232 ADD
234 ASSIGN
236 EXPR_END
238 GLOBAL_VAR_N 5
244 LOCAL_VAR 2
250 PUSH_STR_REL 2 69
260 LOCAL_VAR 1
266 CALL 3
272 EXPR_END
274 JUMP_REL -154
280 SCAN_END
282 EXPR_END
284 EXPR_BEGIN_REL 62
290 GLOBAL_VAR_N 5
296 LOCAL_VAR 0
302 SCAN_BEGIN
304 GLOBAL_VAR_N 2
310 PUSH_INT 4
316 CALL 1
322 DROP
324 GLOBAL_VAR_N 3
330 PUSH_INT 0
336 CALL 1
342 SCAN_END
344 CALL 1
350 EXPR_END
352 PROC_FAIL
)",
    {594, 0, 360, 364, 364, 364, 412, 460, 460, 468, 522},
    {{ProcTag, 0},
     {ProcTag, uint32_t(-29)},
     {ProcTag, uint32_t(-33)},
     {ProcTag, uint32_t(-59)},
     {ProcTag, uint32_t(-63)},
     {ProcTag, uint32_t(-65)}},
    {{66, 4}, {94, 5}, {118, 6}, {172, 7}, {220, 8}, {266, 9}, {282, 6}, {290, 11}, {354, 12}},
    std::string("words.wrn\0main\0many\0move\0tab\0upto\0write\0line\0w\0n\0the quick brown fox\0: \0", 72),
};

// CO_CREATE 6 points past the jump behind it, to the body at 78, while the creating code takes
// that jump to 120 and assigns. When the body has no more results, its frame leads to CO_FAIL at
// 112, and the JUMP_REL after it gives 120 - 8 = 112 again, so that a further activation fails as
// well.
const Worked coexpr = {
    "coexpr.wrn",
    R"(# coexpr.wrn -- co-expressions
procedure main()
   local gen, label
   gen := create (1 to 3) * 10
   label := create "item " || (1 to 3)
   while write(@label, " = ", @gen)
   write("results so far: ", *gen)
   gen := ^gen
   write("after refresh: ", @gen)
end
)",
    R"(block 0: 6 52 52 0 2 0 0 4 11 3 22 5 26
52 EXPR_BEGIN_REL 66
58 PUSH_NULL
60 LOCAL_VAR 0
66 CO_CREATE 6
72 JUMP_REL 42
78 EXPR_BEGIN_REL 28
84 PUSH_NULL
86 PUSH_NULL
88 PUSH_ONE
90 PUSH_INT 3
96 PUSH_ONE
98 TO_BY
100 PUSH_INT 10
106 MULTIPLY
108 CO_RETURN
110 FAIL
112 CO_FAIL
114 JUMP_REL -8
120 ASSIGN
122 EXPR_END
124 EXPR_BEGIN_REL 70
130 PUSH_NULL
132 LOCAL_VAR 1
138 CO_CREATE 6
144 JUMP_REL 46
150 EXPR_BEGIN_REL 32
156 PUSH_NULL
158 PUSH_STR_REL 5 32
168 PUSH_NULL
170 PUSH_ONE
172 PUSH_INT 3
178 PUSH_ONE
180 TO_BY
182 CONCAT
184 CO_RETURN
186 FAIL
188 CO_FAIL
190 JUMP_REL -8
196 ASSIGN
198 EXPR_END
200 EXPR_BEGIN_REL 54
206 EXPR_BEGIN_NOFAIL
208 GLOBAL_VAR_N 1
214 PUSH_NULL
216 LOCAL_VAR 1
222 CO_ACTIVATE
224 PUSH_STR_REL 3 38
234 PUSH_NULL
236 LOCAL_VAR 0
242 CO_ACTIVATE
244 CALL 3
250 EXPR_END
252 JUMP_REL -52
258 EXPR_END
260 EXPR_BEGIN_REL 34
266 GLOBAL_VAR_N 1
272 PUSH_STR_REL 16 42
282 PUSH_NULL
284 LOCAL_VAR 0
290 SIZE
292 CALL 2
298 EXPR_END
300 EXPR_BEGIN_REL 22
306 PUSH_NULL
308 LOCAL_VAR 0
314 PUSH_NULL
316 LOCAL_VAR 0
322 REFRESH
324 ASSIGN
326 EXPR_END
328 EXPR_BEGIN_REL 34
334 GLOBAL_VAR_N 1
340 PUSH_STR_REL 15 59
350 PUSH_NULL
352 LOCAL_VAR 0
358 CO_ACTIVATE
360 CALL 2
366 EXPR_END
368 PROC_FAIL
)",
    {537, 0, 376, 380, 380, 380, 396, 412, 412, 420, 462},
    {{ProcTag, 0}, {ProcTag, uint32_t(-65)}},
    {{58, 4}, {130, 5}, {206, 6}, {266, 7}, {306, 8}, {334, 9}, {370, 10}},
    std::string("coexpr.wrn\0main\0write\0gen\0label\0item \0 = \0results so far: \0after refresh: \0", 75),
};

class WorkedProgram : public testing::TestWithParam<const Worked*> {};

TEST_P(WorkedProgram, TranslatesToTheKnownFile) {
  const Worked& w = *GetParam();
  wrenc_test::Translation t = wrenc_test::translate({{w.file, w.source}});
  ASSERT_TRUE(t.ok) << testing::PrintToString(t.messages);
  // The programs declare all their variables, so not even a warning may appear.
  EXPECT_TRUE(t.messages.empty()) << testing::PrintToString(t.messages);
  const wcode::Module& m = t.module;
  EXPECT_EQ(code_listing(m), w.listing);
  EXPECT_EQ(wcode::header_of(m), w.header);
  EXPECT_EQ(m.globals, w.globals);
  EXPECT_EQ(m.lines, w.lines);
  // One source file gives one entry, and both values are 0 because its name is also the first
  // string.
  EXPECT_EQ(m.files, (std::vector<wcode::FileEntry>{{0, 0}}));
  EXPECT_EQ(std::string(m.strings.begin(), m.strings.end()), w.strings);
  EXPECT_EQ(m.record_count, 0);
  EXPECT_TRUE(m.statics.empty());
  // The code part ends in a zero word after padding.
  ASSERT_GE(m.code.size(), 4u);
  // In squares the last instruction ends at 322; padding to 324 and this word lead to 328, the
  // third header word.
  EXPECT_EQ(wcode::get_word(m.code, m.code.size() - 4), 0u);
  // What the file holds is what the encoder writes for the module.
  std::vector<uint8_t> bytes = wcode::encode(m);
  // The encoder adds 108 bytes to the size in the header, so squares makes a file of 108 + 498 =
  // 606 bytes.
  EXPECT_EQ(bytes.size(), 108 + w.header[wcode::H_CODE_SIZE]);
}

INSTANTIATE_TEST_SUITE_P(Programs, WorkedProgram, testing::Values(&squares, &words, &coexpr),
                         [](const testing::TestParamInfo<const Worked*>& i) {
                           std::string f = i.param->file;
                           // gtest allows only letters, digits and underscores in these names, so
                           // the point and the ending have to go: squares.wrn becomes squares.
                           return f.substr(0, f.find('.'));
                         });

// The module holds the option as a signed -1, which has all bits set when written as an unsigned
// header word.
TEST(WorkedProgram, TraceOptionSetsTheHeaderWord) {
  wrenc_test::Translation t = wrenc_test::translate({{squares.file, squares.source}}, true);
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(t.module.trace, -1);
  EXPECT_EQ(wcode::header_of(t.module)[wcode::H_TRACE], 0xFFFFFFFFu);
}

}  // namespace

/*
 * Checks the two ways a value becomes readable text. outimage writes to a stream, shortens long
 * values and shows less detail below level 0, while string_image returns a string value with
 * strings and csets in full and structures as a size. Values are built directly in the image by
 * the fixture and compared with literal text. Keywords and static objects belong to a runtime
 * shared by the suite, so a test that assigns to a keyword has to put it back.
 */
#include "diag/value_image.h"

#include <vector>

#include "diag/value_image_fixture.h"
#include "values/regions.h"

namespace {

// Level 0 is the outermost value; a higher level asks for the form used inside another structure.
std::string written(const Descriptor& d, int level = 0) {
  return captured([&](FILE* f) { outimage(f, &d, level); });
}

class WrittenImage : public ImageValues {
 protected:
  static Descriptor real(double r) {
    EXPECT_EQ(reserve_block(sizeof(RealBlock)), ST_OK);
    return Descriptor::of_block(TypeReal, alloc_real(r));
  }
};

TEST_F(WrittenImage, Scalars) {
  struct Case {
    Descriptor d;
    int level;
    const char* image;
  };
  // Strings and csets are cut after 16 characters: the 17-character string keeps its first dot,
  // and the three added ones make four. Each kind escapes its own quote and leaves the other
  // alone. Cset members come out in character order, so "cab" gives 'abc' and the double quote
  // (34) precedes the apostrophe (39). Other unprintable characters become three octal digits,
  // 0xc8 being \310. Null is empty below level 0, and negative zero loses its sign.
  const std::vector<Case> cases = {
      {integer(42), 0, "42"},
      {integer(-2147483647 - 1), 0, "-2147483648"},
      {Descriptor::null(), 0, "&null"},
      {Descriptor::null(), 1, ""},
      {str(""), 0, "\"\""},
      {str("sixteen chars..."), 0, "\"sixteen chars...\""},
      {str("seventeen chars.."), 0, "\"seventeen chars....\""},
      {str("q\"s'b\\"), 0, "\"q\\\"s'b\\\\\""},
      {str("\b\x7f\x1b\f\n\r\t\v"), 0, "\"\\b\\d\\e\\f\\n\\r\\t\\v\""},
      {str("\x01\xc8\x80 ~"), 0, "\"\\001\\310\\200 ~\""},
      {cset("cab"), 0, "'abc'"},
      {cset("'\""), 0, "'\"\\''"},
      {cset("abcdefghijklmnop"), 0, "'abcdefghijklmnop'"},
      {cset("abcdefghijklmnopq"), 0, "'abcdefghijklmnop...'"},
      {cset(""), 0, "''"},
      {real(1.5), 0, "1.5"},
      {real(100000.0), 0, "1.e5"},
      {real(-0.0), 0, "0.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(written(c.d, c.level), c.image) << c.image;
}

// The wording follows local_count: zero or more is a procedure, -1 a function and -2 a record
// constructor.
TEST_F(WrittenImage, ProceduresByKind) {
  EXPECT_EQ(written(Descriptor::of_block(TypeProc, proc("main", 0, 2))), "procedure main");
  EXPECT_EQ(written(Descriptor::of_block(TypeProc, proc("write", -1, -1))), "function write");
  EXPECT_EQ(written(Descriptor::of_block(TypeProc, proc("point", 2, -2))), "record constructor point");
  // Names are not escaped for quotes.
  EXPECT_EQ(written(Descriptor::of_block(TypeProc, proc("a\"b", 0, 0))), "procedure a\"b");
}

// Up to six elements are written out; beyond that the first three and the last three remain, so
// seven elements lose just the fourth. The fixture spreads ten elements over Blocks of 3, 3, 3 and
// 1 with wrapped slots, which makes the walk cross Block ends both before and after the gap.
TEST_F(WrittenImage, ListsAbbreviate) {
  auto i = [](word_t v) { return Descriptor::of_integer(v); };
  EXPECT_EQ(written(list({})), "[]");
  EXPECT_EQ(written(list({i(1), i(2), i(3), i(4), i(5), i(6)})), "[1,2,3,4,5,6]");
  EXPECT_EQ(written(list({i(1), i(2), i(3), i(4), i(5), i(6), i(7)})), "[1,2,3,...,5,6,7]");
  EXPECT_EQ(written(list({i(1), i(2), i(3), i(4), i(5), i(6), i(7), i(8), i(9), i(10)})), "[1,2,3,...,8,9,10]");
  // Nested lists show their size; an empty nested list shows as [].
  EXPECT_EQ(written(list({list({i(1), i(2)}), list({}), Descriptor::null(), str("s")})), "[list(2),[],,\"s\"]");
  EXPECT_EQ(written(list({i(1)}), 1), "list(1)");
}

// Below the top a record shows its number of fields in place of their values, except that a record
// without fields keeps plain parentheses and not a 0.
TEST_F(WrittenImage, RecordsShowFieldsOnlyAtTheTop) {
  addr_t point = proc("point", 2, -2);
  addr_t empty = proc("empty", 0, -2);
  Descriptor p = record(point, {Descriptor::of_integer(1), str("y")});
  EXPECT_EQ(written(p), "record point(1,\"y\")");
  EXPECT_EQ(written(list({p})), "[record point(2)]");
  EXPECT_EQ(written(record(empty, {})), "record empty()");
  EXPECT_EQ(written(list({record(empty, {})})), "[record empty()]");
  // A record field holding a list is below level 0.
  EXPECT_EQ(written(record(point, {list({Descriptor::of_integer(1)}), Descriptor::null()})), "record point(list(1),)");
}

TEST_F(WrittenImage, CountedStructuresAndOtherBlocks) {
  // A lambda without captures converts to the plain function pointer that block() takes, which
  // alloc_table with its argument could not.
  Descriptor t = block(TypeTable, sizeof(TableBlock), [] { return alloc_table(Descriptor::null()); });
  // Set by hand with no element inserted, which shows that the image takes the number from the
  // header and does not count elements.
  t.block<TableBlock>()->count = 3;
  EXPECT_EQ(written(t), "table(3)");
  Descriptor s = block(TypeSet, sizeof(SetBlock), alloc_set);
  EXPECT_EQ(written(s), "set(0)");
  Descriptor te = block(TypeTableElem, sizeof(TableElemBlock), alloc_table_elem);
  EXPECT_EQ(written(te), "table element");

  addr_t co = static_data_alloc(sizeof(CoexprBlock));
  at<CoexprBlock>(co)->type = TypeCoexpr;
  at<CoexprBlock>(co)->id = 7;
  EXPECT_EQ(written(Descriptor::of_block(TypeCoexpr, co)), "co-expression #7");

  EXPECT_EQ(reserve_block(sizeof(FileBlock)), ST_OK);
  // The file name is written as it is: the quote inside it gets no backslash.
  Descriptor f = Descriptor::of_block(TypeFile, alloc_file(5, FS_READ, str("dir/x\"y")));
  EXPECT_EQ(written(f), "file(dir/x\"y)");
}

TEST_F(WrittenImage, Variables) {
  addr_t cell = static_data_alloc(sizeof(Descriptor));
  *at<Descriptor>(cell) = str("hello");
  // The variable refers to the cell and does not copy it, so later assignments to the cell show
  // through var and through the substrings built on it.
  Descriptor var = Descriptor::of_var(cell);
  EXPECT_EQ(written(var), "(variable = \"hello\")");

  EXPECT_EQ(reserve_block(2 * sizeof(SubstrVarBlock)), ST_OK);
  // Length 3 from position 2 covers characters 2 to 4 of "hello", which are "ell". Positions count
  // from 1.
  Descriptor sub{SubstrVarTag, alloc_substr_var(3, 2, var)};
  EXPECT_EQ(written(sub), "(variable = \"hello\")[2+:3] = \"ell\"");
  // A substring of one character is written with its position alone, [5] and not [5+:1].
  Descriptor one{SubstrVarTag, alloc_substr_var(1, 5, var)};
  EXPECT_EQ(written(one), "(variable = \"hello\")[5] = \"o\"");
  // The variable's string has shrunk: the substring no longer lies within it.
  *at<Descriptor>(cell) = str("hey");
  // The substring would end at 2 + 3 - 1 = 4, past the three characters of "hey", so its value is
  // left out and no characters beyond the string are read.
  EXPECT_EQ(written(sub), "(variable = \"hey\")[2+:3]");

  addr_t kw = static_data_alloc(sizeof(KeywordVarBlock));
  KeywordVarBlock* kb = at<KeywordVarBlock>(kw);
  kb->type = TypeKeywordVar;
  kb->value = Descriptor::of_integer(4);
  kb->name = str("&pos");
  EXPECT_EQ(written(Descriptor{KeywordVarTag, kw}), "&pos = 4");

  Descriptor t = block(TypeTable, sizeof(TableBlock), [] { return alloc_table(Descriptor::null()); });
  EXPECT_EQ(reserve_block(sizeof(TableElemVarBlock)), ST_OK);
  Descriptor tv{TableElemVarTag, alloc_table_elem_var(t, str("k"), 0)};
  EXPECT_EQ(written(tv), "table(0)[\"k\"]");
  // Once assigned through, the Block is an element: its value is shown.
  tv.block<TableElemBlock>()->type = TypeTableElem;
  // The tag in tv still says trapped variable; it is the type field inside the Block that makes
  // the image show a value instead of the table and key.
  tv.block<TableElemBlock>()->value = Descriptor::of_integer(9);
  EXPECT_EQ(written(tv), "9");
}

// These names go with the particular Blocks made at start-up, not with their contents.
TEST_F(WrittenImage, StaticObjectsByName) {
  EXPECT_EQ(written(Descriptor::of_block(TypeCset, cset_ascii)), "&ascii");
  EXPECT_EQ(written(Descriptor::of_block(TypeCset, cset_all)), "&cset");
  EXPECT_EQ(written(Descriptor::of_block(TypeCset, cset_digits)), "&digits");
  EXPECT_EQ(written(Descriptor::of_block(TypeCset, cset_lcase)), "&lcase");
  EXPECT_EQ(written(Descriptor::of_block(TypeCset, cset_ucase)), "&ucase");
  // A cset with the same members is not the keyword.
  EXPECT_EQ(written(cset("0123456789")), "'0123456789'");
  EXPECT_EQ(written(Descriptor::of_block(TypeFile, file_input)), "&input");
  EXPECT_EQ(written(Descriptor::of_block(TypeFile, file_output)), "&output");
  EXPECT_EQ(written(Descriptor::of_block(TypeFile, file_errout)), "&errout");
  EXPECT_EQ(written(keyword_variable(keyword_pos)), "&pos = 1");

  // A substring of &subject names the keyword and shows the substring
  // while it lies within the subject.
  keyword_value(keyword_subject) = str("abcd");
  EXPECT_EQ(reserve_block(sizeof(SubstrVarBlock)), ST_OK);
  // Built on the keyword variable, the substring is written with the keyword's name where an
  // ordinary variable would show its value. It ends at 3 + 2 - 1 = 4, which fits "abcd" but not
  // "abc".
  Descriptor sub{SubstrVarTag, alloc_substr_var(2, 3, keyword_variable(keyword_subject))};
  EXPECT_EQ(written(sub), "&subject[3+:2] = \"cd\"");
  keyword_value(keyword_subject) = str("abc");
  EXPECT_EQ(written(sub), "&subject[3+:2]");
  // Puts the subject back, since later tests in the suite use the same keywords.
  keyword_value(keyword_subject) = empty_desc;
}

class StringImage : public ImageValues {
 protected:
  // The result is a string value in the image, so its characters are copied out by length.
  static std::string image(const Descriptor& x) {
    Descriptor out;
    EXPECT_EQ(string_image(&x, &out), ST_OK);
    return std::string(reinterpret_cast<const char*>(out.char_ptr()), out.length());
  }
};

// The limit of 16 characters does not apply here, but lists and records give just their size even
// at the top.
TEST_F(StringImage, NeverAbbreviates) {
  EXPECT_EQ(image(str("a\"\xc8")), "\"a\\\"\\310\"");
  EXPECT_EQ(image(str("seventeen chars..")), "\"seventeen chars..\"");
  // The apostrophe is given last but comes first, because its code is below that of 'a'.
  EXPECT_EQ(image(cset("abcdefghijklmnopq'")), "'\\'abcdefghijklmnopq'");
  EXPECT_EQ(image(Descriptor::null()), "&null");
  EXPECT_EQ(image(Descriptor::of_block(TypeCset, cset_lcase)), "&lcase");
  EXPECT_EQ(image(Descriptor::of_block(TypeFile, file_errout)), "&errout");
  EXPECT_EQ(image(Descriptor::of_integer(-5)), "-5");
  auto i = [](word_t v) { return Descriptor::of_integer(v); };
  EXPECT_EQ(image(list({i(1), i(2), i(3), i(4), i(5), i(6), i(7)})), "list(7)");
  EXPECT_EQ(image(record(proc("point", 2, -2), {i(1), i(2)})), "record point(2)");
  EXPECT_EQ(image(Descriptor::of_block(TypeProc, proc("write", -1, -1))), "function write");
  addr_t co = static_data_alloc(sizeof(CoexprBlock));
  at<CoexprBlock>(co)->id = 3;
  at<CoexprBlock>(co)->results = 5;
  // The number in parentheses is the results field, which outimage leaves out.
  EXPECT_EQ(image(Descriptor::of_block(TypeCoexpr, co)), "co-expression #3 (5)");
}

}  // namespace

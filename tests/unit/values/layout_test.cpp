// Block layouts: sizes and field offsets as the image holds them, and the
// per-type tables the collector reads.
#include <gtest/gtest.h>

#include "values/descriptor.h"

namespace {
struct Layout {
  const char* name;
  size_t size;
  size_t expected;
};

TEST(BlockLayouts, SizesAndOffsets) {
  const Layout table[] = {
      {"Descriptor", sizeof(Descriptor), 8},
      {"RealBlock", sizeof(RealBlock), 12},
      {"CsetBlock", sizeof(CsetBlock), 40},
      {"FileBlock", sizeof(FileBlock), 20},
      {"ProcBlock fixed part", PROC_BLOCK_FIXED, 36},
      {"ProcBlock.name", offsetof(ProcBlock, name), 28},
      {"ListBlock", sizeof(ListBlock), 24},
      {"ListElemBlock fixed part", LIST_ELEM_FIXED, 36},
      {"ListElemBlock.prev", offsetof(ListElemBlock, prev), 20},
      {"TableBlock", sizeof(TableBlock), 312},
      {"TableBlock.bucket", offsetof(TableBlock, bucket), 16},
      {"TableElemBlock", sizeof(TableElemBlock), 32},
      {"SetBlock", sizeof(SetBlock), 304},
      {"SetElemBlock", sizeof(SetElemBlock), 24},
      {"RecordBlock fixed part", RECORD_FIXED, 16},
      {"SubstrVarBlock", sizeof(SubstrVarBlock), 20},
      {"KeywordVarBlock", sizeof(KeywordVarBlock), 24},
      {"RefreshBlock fixed part", REFRESH_FIXED, 56},
      {"CoexprBlock", sizeof(CoexprBlock), 120},
      {"CoexprBlock.context", offsetof(CoexprBlock, context), 60},
      {"ActivationStackBlock", sizeof(ActivationStackBlock), 806},
  };
  for (const Layout& l : table) EXPECT_EQ(l.size, l.expected) << l.name;
}

TEST(BlockLayouts, TablesByTypeCode) {
  // Fixed sizes, the size-field mark, and no entry for kinds outside the block region.
  EXPECT_EQ(block_size_table[TypeReal], 12);
  EXPECT_EQ(block_size_table[TypeSet], 304);
  EXPECT_EQ(block_size_table[TypeTableElemVar], 32);
  for (uint32_t t : {TypeProc, TypeRecord, TypeListElem, TypeRefresh, TypeExternal})
    EXPECT_EQ(block_size_table[t], SIZE_FIELD) << t;
  for (uint32_t t : {0u, 1u, 2u, uint32_t(TypeKeywordVar), uint32_t(TypeCoexpr)})
    EXPECT_EQ(block_size_table[t], NO_BLOCK) << t;
  // Descriptors begin at the named field; none for reals, csets and externals.
  EXPECT_EQ(first_desc_table[TypeList], 8);
  EXPECT_EQ(first_desc_table[TypeListElem], 20);
  EXPECT_EQ(first_desc_table[TypeRefresh], 56);
  for (uint32_t t : {TypeReal, TypeCset, TypeExternal}) EXPECT_EQ(first_desc_table[t], 0) << t;
  EXPECT_STREQ(block_names[TypeSetElem], "set elememt");
  EXPECT_STREQ(block_names[2], "illegal object");
}
}  // namespace

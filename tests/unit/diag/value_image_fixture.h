// Values built directly in the image for the image and trace tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/memory.h"
#include "runtime_setup.h"
#include "startup/static_values.h"
#include "values/descriptor.h"
#include "values/regions.h"

// Builders that put values straight into the regions, reserving room before each allocation. The
// runtime is started once for the whole suite, so what one test changes in it is still there for
// the next.
class ImageValues : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_runtime_for_tests(); }

  static Descriptor str(const std::string& s) {
    EXPECT_EQ(reserve_string(static_cast<uint32_t>(s.size())), ST_OK);
    return Descriptor::of_string(static_cast<uint32_t>(s.size()),
                                 alloc_string(s.data(), static_cast<uint32_t>(s.size())));
  }
  static Descriptor integer(word_t i) { return Descriptor::of_integer(i); }
  // The caller must keep type, bytes and make in step: bytes has to cover what make allocates, and
  // type has to name that kind of Block.
  static Descriptor block(uint32_t type, uint32_t bytes, addr_t (*make)()) {
    EXPECT_EQ(reserve_block(bytes), ST_OK);
    return Descriptor::of_block(type, make());
  }
  static Descriptor cset(const std::string& members) {
    Descriptor d = block(TypeCset, sizeof(CsetBlock), alloc_cset);
    // Each word holds 16 members: 'a' is 97, so it sets bit 1 of word 6. Reading the members as
    // unsigned char keeps codes from 128 up from giving a negative index.
    for (unsigned char c : members) d.block<CsetBlock>()->bits[c >> 4] |= static_cast<uint16_t>(1u << (c & 15));
    return d;
  }
  // A list whose elements are spread over element Blocks of at most 4 slots,
  // the first one starting mid-way, to exercise the walk.
  static Descriptor list(std::initializer_list<Descriptor> elems) {
    // One reservation covers the header and the element Blocks, so no other reservation comes
    // between while lb and b point into the region. A list needing more than 4096 bytes would not
    // fit it.
    EXPECT_EQ(reserve_block(4096), ST_OK);
    Descriptor l = Descriptor::of_block(TypeList, alloc_list(static_cast<word_t>(elems.size())));
    ListBlock* lb = l.block<ListBlock>();
    const Descriptor* e = elems.begin();
    size_t left = elems.size();
    while (left > 0) {
      // Fills three of the four slots, so seven elements take Blocks of 3, 3 and 1.
      word_t used = static_cast<word_t>(left < 3 ? left : 3);
      addr_t eb = alloc_list_elem(4, 2, used);
      ListElemBlock* b = at<ListElemBlock>(eb);
      // Counting from slot 2 wraps round the end: three elements go to slots 2, 3 and 0.
      for (word_t k = 0; k < used; ++k) b->slot[(2 + k) % 4] = *e++;
      Descriptor ed = Descriptor::of_block(TypeListElem, eb);
      // The first Block becomes the list's head; later ones are linked both ways to the Block
      // before.
      if (lb->last.is_null()) {
        lb->first = ed;
      } else {
        lb->last.block<ListElemBlock>()->next = ed;
        b->prev = lb->last;
      }
      lb->last = ed;
      left -= static_cast<size_t>(used);
    }
    return l;
  }
  // A procedure Block in static data; local_count -1 function, -2 record constructor.
  static addr_t proc(const char* name, word_t param_count, word_t local_count) {
    addr_t p = static_data_alloc(PROC_BLOCK_FIXED);
    ProcBlock* b = at<ProcBlock>(p);
    b->type = TypeProc;
    b->size = PROC_BLOCK_FIXED;
    b->param_count = param_count;
    b->local_count = local_count;
    uint32_t n = static_cast<uint32_t>(std::strlen(name));
    addr_t chars = static_data_alloc(n);
    std::memcpy(at(chars), name, n);
    b->name = Descriptor::of_string(n, chars);
    return p;
  }
  // The field count comes from the values given, not from the constructor's param_count, so
  // callers must keep the two equal.
  static Descriptor record(addr_t constructor, std::initializer_list<Descriptor> fields) {
    EXPECT_EQ(reserve_block(record_block_bytes(static_cast<uint32_t>(fields.size()))), ST_OK);
    Descriptor r = Descriptor::of_block(TypeRecord, alloc_record(static_cast<int16_t>(fields.size()), constructor));
    int i = 0;
    for (const Descriptor& f : fields) r.block<RecordBlock>()->field[i++] = f;
    return r;
  }
};

// Everything a function writes on a FILE*, as a string.
template <class F>
std::string captured(F&& write) {
  // The stream must be closed before buf and len are read, since closing flushes it and sets both.
  // The string is copied by length before the buffer is freed.
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  write(f);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

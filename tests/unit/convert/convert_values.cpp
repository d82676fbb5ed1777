/*
 * Builds descriptors for the conversion tests straight in static data, so they need no root slots.
 * Each builder makes sure the image exists before allocating, and may therefore be called first in
 * a test.
 */
#include "convert/convert_values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "convert/convert.h"
#include "platform/memory.h"
#include "values/regions.h"

void ensure_image() { ASSERT_TRUE(image_reserve()); }

Descriptor str(std::string_view s) {
  ensure_image();
  // The extra byte is for a NUL that the descriptor's length leaves out.
  addr_t a = static_data_alloc(static_cast<uint32_t>(s.size() + 1));
  std::memcpy(at(a), s.data(), s.size());
  return Descriptor::of_string(static_cast<uint32_t>(s.size()), a);
}

Descriptor real(double r) {
  ensure_image();
  addr_t a = static_data_alloc(sizeof(RealBlock));
  at<RealBlock>(a)->type = TypeReal;
  at<RealBlock>(a)->value = r;
  return Descriptor::of_block(TypeReal, a);
}

Descriptor cset(std::string_view members) {
  ensure_image();
  addr_t a = static_data_alloc(sizeof(CsetBlock));
  CsetBlock* b = at<CsetBlock>(a);
  b->type = TypeCset;
  b->size = -1;
  // Nothing clears the map first, so the members are right only because static data starts out
  // zeroed.
  for (unsigned char c : members) cset_add(b->bits, c);
  return Descriptor::of_block(TypeCset, a);
}

Descriptor block_value(uint32_t type) {
  ensure_image();
  addr_t a = static_data_alloc(64);
  write_word(a, static_cast<word_t>(type));
  return Descriptor::of_block(type, a);
}

std::string_view text(const Descriptor& s) { return {reinterpret_cast<const char*>(s.char_ptr()), s.length()}; }

// A small heap built by hand: fresh regions above the current break, a main
// co-expression with an empty interpreter stack, and a fake global area, so
// that collections can run without a loaded program.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interp/registers.h"
#include "platform/memory.h"
#include "values/gc_internal.h"
#include "values/regions.h"

class HeapTest : public ::testing::Test {
 protected:
  static constexpr uint32_t MAIN_STACK_BYTES = 4096;
  static constexpr int GLOBALS = 8;

  void SetUp() override { make_heap(10240, 10240); }

  void make_heap(uint32_t str_size, uint32_t heap_size, uint32_t stat_size = 4096) {
    ASSERT_TRUE(image_reserve());
    set_image_limit(UINT64_MAX);
    ASSERT_TRUE(init_regions(0, MAIN_STACK_BYTES, stat_size, str_size, heap_size));
    main_stack = static_alloc(MAIN_STACK_BYTES);
    ASSERT_NE(main_stack, 0u);
    std::memset(at(main_stack), 0, sizeof(CoexprBlock));
    at<CoexprBlock>(main_stack)->type = TypeCoexpr;
    at<CoexprBlock>(main_stack)->id = 1;
    at<CoexprBlock>(main_stack)->refresh = Descriptor::null();
    main_coexpr = current_coexpr = Descriptor::of_block(TypeCoexpr, main_stack);
    stack_top = main_stack + sizeof(CoexprBlock) - 4;  // empty stack
    proc_frame = expr_frame = gen_frame = 0;
    globals_area = static_alloc(8 * GLOBALS);
    for (int i = 0; i < GLOBALS; ++i) global(i) = Descriptor::null();
    program.globals = globals_area;
    program.global_count = GLOBALS;
    program.statics = 0;
    program.static_count = 0;
    if (!fake_proc) fake_proc = static_data_alloc(sizeof(ProcBlock));
    error_value = Descriptor::null();
    error_number = 0;
    root_slot_count = 0;
  }

  void TearDown() override {
    program.globals = program.statics = 0;
    program.global_count = program.static_count = 0;
    stack_top = 0;
    root_slot_count = 0;
    set_image_limit(UINT64_MAX);
  }

  Descriptor& global(int i) { return at<Descriptor>(globals_area)[i]; }

  // A string in the string region (reserving its length first).
  static Descriptor make_string(const std::string& s) {
    EXPECT_EQ(reserve_string(static_cast<uint32_t>(s.size())), ST_OK);
    addr_t p = alloc_string(s.data(), static_cast<uint32_t>(s.size()));
    return Descriptor::of_string(static_cast<uint32_t>(s.size()), p);
  }
  static std::string text(const Descriptor& d) {
    return std::string(reinterpret_cast<const char*>(d.char_ptr()), d.length());
  }

  // Unreachable Blocks, so that live ones move at the next collection.
  static void make_garbage(int blocks = 4) {
    ASSERT_EQ(reserve_block(blocks * sizeof(RealBlock)), ST_OK);
    for (int i = 0; i < blocks; ++i) alloc_real(i);
  }

  addr_t globals_area = 0;
  // A procedure Block in static data, for record constructors and argument 0.
  static inline addr_t fake_proc = 0;
};

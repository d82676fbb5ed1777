// Calling operator routines on an argument array held in the collection
// roots, with errors converted to failure so that they can be inspected.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "platform/fpe.h"
#include "platform/memory.h"
#include "runtime_setup.h"
#include "startup/static_values.h"
#include "values/descriptor.h"
#include "values/regions.h"

// An operand or an expected result.
struct Val {
  enum Kind { Int, Real, Str, Cset, List } kind;
  word_t i = 0;
  double r = 0;
  std::string s;
};
inline Val I(word_t i) { return {Val::Int, i, 0, {}}; }
inline Val R(double r) { return {Val::Real, 0, r, {}}; }
inline Val S(std::string s) { return {Val::Str, 0, 0, std::move(s)}; }
inline Val C(std::string members) { return {Val::Cset, 0, 0, std::move(members)}; }
inline Val L() { return {Val::List, 0, 0, {}}; }  // an empty list

inline std::string describe(const Val& v) {
  switch (v.kind) {
    case Val::Int: return std::to_string(v.i);
    case Val::Real: return std::to_string(v.r) + "r";
    case Val::Str: return "\"" + v.s + "\"";
    case Val::Cset: return "'" + v.s + "'";
    case Val::List: return "[]";
  }
  return "?";
}

using Operator = RoutineCode (*)(Descriptor*);

class OperatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_runtime_for_tests(); }

  // A running program whose &error converts every error to failure; the
  // procedure frame is an empty one in static data.
  void SetUp() override {
    static addr_t frame = static_data_alloc(8 + 4 * ProcFrame::words) + 8;
    proc_frame = frame;
    set_keyword_int(keyword_error, -1);
    error_number = 0;
    error_value = Descriptor::null();
    fpe_handler_installed = true;
    fpe_clear();
  }
  void TearDown() override {
    proc_frame = 0;
    set_keyword_int(keyword_error, 0);
    fpe_handler_installed = false;
    root_slot_count = 0;
  }

  // Slot 0 and the operands live in root_slots 1..3, so that a collection
  // during the call updates them as it would on the interpreter stack.
  static Descriptor* args() { return &root_slots[1]; }

  static Descriptor make(const Val& v) {
    switch (v.kind) {
      case Val::Int: return Descriptor::of_integer(v.i);
      case Val::Real:
        EXPECT_EQ(reserve_block(sizeof(RealBlock)), ST_OK);
        return Descriptor::of_block(TypeReal, alloc_real(v.r));
      case Val::Str: {
        uint32_t n = static_cast<uint32_t>(v.s.size());
        EXPECT_EQ(reserve_string(n), ST_OK);
        return Descriptor::of_string(n, alloc_string(v.s.data(), n));
      }
      case Val::Cset: {
        EXPECT_EQ(reserve_block(sizeof(CsetBlock)), ST_OK);
        Descriptor d = Descriptor::of_block(TypeCset, alloc_cset());
        for (unsigned char c : v.s) d.block<CsetBlock>()->bits[c >> 4] |= static_cast<uint16_t>(1u << (c & 15));
        return d;
      }
      case Val::List:
        EXPECT_EQ(reserve_block(sizeof(ListBlock)), ST_OK);
        return Descriptor::of_block(TypeList, alloc_list(0));
    }
    return Descriptor::null();
  }

  // Sets up slot 0 (null) and the operands, each made while the earlier ones are rooted.
  static void set_args(const std::vector<Val>& operands) {
    root_slot_count = 1 + static_cast<int>(operands.size());
    for (int k = 0; k < root_slot_count; ++k) args()[k] = Descriptor::null();
    int k = 1;
    for (const Val& v : operands) args()[k++] = make(v);
  }

  static int16_t call(Operator op, const std::vector<Val>& operands) {
    set_args(operands);
    return op(args());
  }

  static std::string chars(const Descriptor& d) {
    return std::string(reinterpret_cast<char*>(d.char_ptr()), d.length());
  }

  // Checks that d holds exactly the value v (an integer, a real or a string).
  static ::testing::AssertionResult holds(const Descriptor& d, const Val& v) {
    switch (v.kind) {
      case Val::Int:
        if (d.is_integer() && d.integer() == v.i) return ::testing::AssertionSuccess();
        break;
      case Val::Real:
        // 0.0 and -0.0 are told apart.
        if (d.has_type(TypeReal) && d.block<RealBlock>()->value == v.r &&
            std::signbit(d.block<RealBlock>()->value) == std::signbit(v.r))
          return ::testing::AssertionSuccess();
        break;
      case Val::List: break;
      case Val::Str:
      case Val::Cset:
        if (d.is_string() && chars(d) == v.s) return ::testing::AssertionSuccess();
        break;
    }
    std::string got = d.is_integer()         ? std::to_string(d.integer())
                      : d.has_type(TypeReal) ? std::to_string(d.block<RealBlock>()->value) + "r"
                      : d.is_string()        ? "\"" + chars(d) + "\""
                                             : "tag " + std::to_string(d.tag);
    return ::testing::AssertionFailure() << "got " << got << ", expected " << describe(v);
  }

  // The error converted to failure by the last call: its number (negative
  // without offending value) and the offending value.
  static ::testing::AssertionResult reported(int number, const Descriptor* value = nullptr) {
    if (error_number != number) return ::testing::AssertionFailure() << "error number " << error_number;
    if (value && !(error_value == *value))
      return ::testing::AssertionFailure()
             << "offending value tag " << error_value.tag << " value " << error_value.value;
    return ::testing::AssertionSuccess();
  }
};

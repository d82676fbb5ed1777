// The built-ins of the extension build: Peek, Poke, GetSpace, FreeSpace,
// Int86, getch, getche, kbhit, InPort and OutPort, on the simulated PC.
#if WRUN_EXTENSIONS
#include <cstdint>
#include <cstring>
#include <set>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/operators.h"
#include "platform/pc/simulated_pc.h"
#include "values/descriptor.h"
#include "values/regions.h"

// ---- Arguments of the extension built-ins: lists of 16-bit integers (the
// register list, a [segment, offset] pair) and memory addresses.

// The n elements of the list l as 16-bit values. l must have exactly n
// elements (else error 205 with l), each an integer (else error 101 with
// that element). False after a reported error.
bool list_halves(const Descriptor& l, word_t n, uint16_t* out) {
  if (l.block<ListBlock>()->count != n) {
    run_error(205, &l);
    return false;
  }
  for (word_t k = 0; k < n; ++k) {
    addr_t elem;
    word_t slot;
    locate_list_element(l, k + 1, &elem, &slot, "list_halves: list botch");
    const Descriptor& d = at<ListElemBlock>(elem)->slot[slot];
    if (!d.is_integer()) {
      run_error(101, &d);
      return false;
    }
    out[k] = static_cast<uint16_t>(d.value);
  }
  return true;
}

// The image address of a memory argument: an integer is a linear address,
// a list [segment, offset] is segment * 16 + offset. Anything else is error
// 101. False after a reported error.
bool memory_address(const Descriptor& a, addr_t* out) {
  if (a.is_integer()) {
    // Taken whole: the image reaches past 1 MiB, where GetSpace's memory lies.
    *out = a.value;
    return true;
  }
  if (a.has_type(TypeList)) {
    uint16_t pair[2];
    if (!list_halves(a, 2, pair)) return false;
    *out = linear_address(pair[0], pair[1]);
    return true;
  }
  run_error(101, &a);
  return false;
}

// ---- Peek, Poke, GetSpace and FreeSpace: the PC's memory, which is the image.
// An access that reaches past the used part of the image is error 205
// rather than a fault of the process.

namespace {
// Addresses GetSpace handed out and FreeSpace has not yet taken back: a
// stray FreeSpace would corrupt the static region's free list.
std::set<addr_t> space_given;

RoutineCode fail_with(int error, const Descriptor& value) { return fail_with_error(error, &value); }
}  // namespace

// A string of n bytes at the address; nothing is copied.
RoutineCode bi_Peek(Descriptor* args) {
  word_t n;
  if (!integer_arg_or(&args[2], &n, 1)) return RC_FAIL;
  addr_t a;
  if (!memory_address(args[1], &a)) return RC_FAIL;
  if (n < 0) return fail_with(205, Descriptor::of_integer(n));
  if (!image_range_mapped(a, static_cast<uint32_t>(n))) return fail_with(205, args[1]);
  args[0] = Descriptor::of_string(static_cast<uint32_t>(n), a);
  return RC_VALUE;
}

// Copies the characters of s (no conversion) to the address; slot 0 is left
// alone.
RoutineCode bi_Poke(Descriptor* args) {
  addr_t a;
  if (!memory_address(args[1], &a)) return RC_FAIL;
  if (!args[2].is_string()) return fail_with(103, args[2]);
  const uint32_t n = args[2].length();
  if (!image_range_mapped(a, n)) return fail_with(205, args[1]);
  std::memmove(at(a), args[2].char_ptr(), n);
  return RC_VALUE;
}

// Zeroed static-region memory of (n mod 65536) bytes; fails quietly when
// there is none.
RoutineCode bi_GetSpace(Descriptor* args) {
  if (!args[1].is_integer()) return fail_with(101, args[1]);
  const addr_t p = static_zalloc(args[1].value & 0xFFFF, 1);
  if (!p) return RC_FAIL;
  space_given.insert(p);
  args[0] = Descriptor::of_integer(static_cast<word_t>(p));
  return RC_VALUE;
}

RoutineCode bi_FreeSpace(Descriptor* args) {
  if (!args[1].is_integer()) return fail_with(102, args[1]);
  if (space_given.erase(args[1].value) == 0) return fail_with(205, args[1]);
  static_free(args[1].value);
  return RC_VALUE;
}

// ---- Int86(L): a software interrupt with the register list
// [number, AX, BX, CX, DX, SI, DI, ES, DS]; the result is a new list with
// FLAGS in place of the number.

namespace {
constexpr word_t REGISTER_LIST_SIZE = 9;

word_t sign_extended(uint16_t x) { return static_cast<int16_t>(x); }
}  // namespace

RoutineCode bi_Int86(Descriptor* args) {
  if (!args[1].has_type(TypeList)) return fail_with_error(108, &args[1]);
  uint16_t in[REGISTER_LIST_SIZE];
  if (!list_halves(args[1], REGISTER_LIST_SIZE, in)) return RC_FAIL;
  CpuRegisters r{in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8], 0};
  software_interrupt(static_cast<uint8_t>(in[0]), r);

  if (!reserve_block_or_report(sizeof(ListBlock) + list_elem_block_bytes(REGISTER_LIST_SIZE))) return RC_FAIL;
  addr_t list = alloc_list(REGISTER_LIST_SIZE);
  addr_t elems = alloc_list_elem(REGISTER_LIST_SIZE, 0, REGISTER_LIST_SIZE);
  at<ListBlock>(list)->first = at<ListBlock>(list)->last = Descriptor::of_block(TypeListElem, elems);
  const word_t out[REGISTER_LIST_SIZE] = {r.flags,
                                          sign_extended(r.ax),
                                          sign_extended(r.bx),
                                          sign_extended(r.cx),
                                          sign_extended(r.dx),
                                          sign_extended(r.si),
                                          sign_extended(r.di),
                                          sign_extended(r.es),
                                          sign_extended(r.ds)};
  for (word_t k = 0; k < REGISTER_LIST_SIZE; ++k) at<ListElemBlock>(elems)->slot[k] = Descriptor::of_integer(out[k]);
  args[0] = Descriptor::of_block(TypeList, list);
  return RC_VALUE;
}

// ---- getch, getche and kbhit: the console keyboard.

namespace {
// Fails at the end of the input.
RoutineCode console_char(Descriptor* args, bool echo) {
  uint8_t c;
  if (!console_read(echo, &c)) return RC_FAIL;
  if (!reserve_string_or_report(1)) return RC_FAIL;
  args[0] = Descriptor::of_string(1, alloc_string(&c, 1));
  return RC_VALUE;
}
}  // namespace

RoutineCode bi_getch(Descriptor* args) { return console_char(args, false); }
RoutineCode bi_getche(Descriptor* args) { return console_char(args, true); }

// Slot 0 is left alone: success gives the function itself.
RoutineCode bi_kbhit(Descriptor*) { return console_peek(nullptr) ? RC_VALUE : RC_FAIL; }

// ---- InPort and OutPort: the PC's I/O ports.

RoutineCode bi_InPort(Descriptor* args) {
  word_t p;
  if (!integer_arg(&args[1], &p)) return RC_FAIL;
  args[0] = Descriptor::of_integer(port_in(static_cast<uint16_t>(p)));
  return RC_VALUE;
}

// Values up to 255 are written as their low byte (so -1 writes 0xFF);
// slot 0 is left alone.
RoutineCode bi_OutPort(Descriptor* args) {
  word_t p, v;
  if (!integer_arg(&args[1], &p) || !integer_arg(&args[2], &v)) return RC_FAIL;
  if (v > 255) return fail_with_error(205, &args[2]);
  port_out(static_cast<uint16_t>(p), static_cast<uint8_t>(v));
  return RC_VALUE;
}
#endif

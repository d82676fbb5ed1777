// Int86(L): a software interrupt with the register list
// [number, AX, BX, CX, DX, SI, DI, ES, DS]; the result is a new list with
// FLAGS in place of the number.
#if WRUN_EXTENSIONS
#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "msdos/msdos_args.h"
#include "platform/pc/interrupts.h"
#include "values/regions.h"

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
  const word_t out[REGISTER_LIST_SIZE] = {r.flags,           sign_extended(r.ax), sign_extended(r.bx),
                                          sign_extended(r.cx), sign_extended(r.dx), sign_extended(r.si),
                                          sign_extended(r.di), sign_extended(r.es), sign_extended(r.ds)};
  for (word_t k = 0; k < REGISTER_LIST_SIZE; ++k) at<ListElemBlock>(elems)->slot[k] = Descriptor::of_integer(out[k]);
  args[0] = Descriptor::of_block(TypeList, list);
  return RC_VALUE;
}
#endif

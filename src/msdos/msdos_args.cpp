/*
 * Unpacks argument descriptors into machine values: a list address goes through list_halves for
 * its two halves while an integer address bypasses it, and a failure is reported where it is
 * found, so false needs no further report.
 */
#if WRUN_EXTENSIONS
#include "msdos/msdos_args.h"

#include "diag/errors.h"
#include "operators/operators.h"
#include "platform/pc/real_memory.h"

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
    // Keeps the low 16 bits: -1 becomes 0xFFFF and 65536 becomes 0.
    out[k] = static_cast<uint16_t>(d.value);
  }
  return true;
}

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
#endif

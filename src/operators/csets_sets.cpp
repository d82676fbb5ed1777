// Cset complement, and difference, intersection and union of csets or sets.
#include <algorithm>

#include "builtins/arguments.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/operators.h"
#include "values/hash_chains.h"
#include "values/regions.h"

// ---- Difference, intersection and union of sets, bucket by bucket: equivalent
// members hash alike, so bucket b of one set is compared only with bucket b
// of the other.

namespace {
SetBlock* set_of(const Descriptor& d) { return d.block<SetBlock>(); }

// Whether the chain starting at *chain holds a member equivalent to e's.
bool chain_contains(Descriptor chain, const SetElemBlock* e) {
  for (; chain.has_type(TypeSetElem); chain = chain.block<SetElemBlock>()->link) {
    const SetElemBlock* c = chain.block<SetElemBlock>();
    if (c->hash > e->hash) return false;
    if (c->hash == e->hash && values_equivalent(c->member, e->member)) return true;
  }
  return false;
}

// Reserves a SetBlock and n elements, and makes slot 0 the new empty set.
bool new_result_set(Descriptor* args, uint32_t n) {
  if (!reserve_block_or_report(sizeof(SetBlock) + n * sizeof(SetElemBlock))) return false;
  args[0] = Descriptor::of_block(TypeSet, alloc_set());
  return true;
}

// Appends a copy of e at the end of the result's chain *tail.
Descriptor* append_copy(SetBlock* result, Descriptor* tail, const SetElemBlock* e) {
  *tail = Descriptor::of_block(TypeSetElem, alloc_set_elem(e->member, e->hash));
  ++result->count;
  return &tail->block<SetElemBlock>()->link;
}

// Copies the members of from's chains that keep(e) accepts, in order.
template <class Keep>
void copy_chains(Descriptor* args, const Descriptor& from, Keep keep) {
  SetBlock* result = set_of(args[0]);
  for (int b = 0; b < BUCKETS; ++b) {
    Descriptor* tail = &result->bucket[b];
    while (tail->has_type(TypeSetElem)) tail = &tail->block<SetElemBlock>()->link;
    for (Descriptor c = set_of(from)->bucket[b]; c.has_type(TypeSetElem); c = c.block<SetElemBlock>()->link)
      if (keep(b, c.block<SetElemBlock>())) tail = append_copy(result, tail, c.block<SetElemBlock>());
  }
}
}  // namespace

// Operands are named by slot and read after the reservation, which may
// move them.
RoutineCode set_difference(Descriptor* args) {
  if (!new_result_set(args, static_cast<uint32_t>(set_of(args[1])->count))) return RC_FAIL;
  copy_chains(args, args[1],
              [&](int k, const SetElemBlock* e) { return !chain_contains(set_of(args[2])->bucket[k], e); });
  return RC_VALUE;
}

RoutineCode set_intersection(Descriptor* args) {
  const int small = set_of(args[1])->count <= set_of(args[2])->count ? 1 : 2;
  const int other = 3 - small;
  if (!new_result_set(args, static_cast<uint32_t>(set_of(args[small])->count))) return RC_FAIL;
  copy_chains(args, args[small],
              [&](int k, const SetElemBlock* e) { return chain_contains(set_of(args[other])->bucket[k], e); });
  return RC_VALUE;
}

RoutineCode set_union(Descriptor* args) {
  const int large = set_of(args[1])->count >= set_of(args[2])->count ? 1 : 2;
  const int small = 3 - large;
  uint32_t n = static_cast<uint32_t>(set_of(args[1])->count + set_of(args[2])->count);
  if (!new_result_set(args, n)) return RC_FAIL;
  copy_chains(args, args[large], [](int, const SetElemBlock*) { return true; });
  addr_t result = args[0].value;
  for (int b = 0; b < BUCKETS; ++b)
    for (Descriptor c = set_of(args[small])->bucket[b]; c.has_type(TypeSetElem); c = c.block<SetElemBlock>()->link) {
      const SetElemBlock* e = c.block<SetElemBlock>();
      Descriptor* link;
      if (!hash_lookup(result, e->member, e->hash, &link))
        hash_insert(result, Descriptor::of_block(TypeSetElem, alloc_set_elem(e->member, e->hash)), link);
    }
  return RC_VALUE;
}

// ---- Cset complement, and difference, intersection and union of csets or sets.

namespace {
enum class CsetOp { Complement, Difference, Intersection, Union };

RoutineCode cset_operation(Descriptor* args, CsetOp op) {
  if (!reserve_block_or_report(sizeof(CsetBlock))) return RC_FAIL;
  uint16_t buf1[CSET_WORDS], buf2[CSET_WORDS];
  const uint16_t* m1;
  const uint16_t* m2 = nullptr;
  if (conv_cset(&args[1], &m1, buf1) == CV_FAIL) return fail_with_error(op == CsetOp::Complement ? 104 : 120, &args[1]);
  if (op != CsetOp::Complement && conv_cset(&args[2], &m2, buf2) == CV_FAIL) return fail_with_error(120, &args[2]);
  // Maps may point into Blocks; the allocation below cannot collect (reserved).
  addr_t result = alloc_cset();
  uint16_t* bits = at<CsetBlock>(result)->bits;
  for (int w = 0; w < CSET_WORDS; ++w) {
    switch (op) {
      case CsetOp::Complement: bits[w] = static_cast<uint16_t>(~m1[w]); break;
      case CsetOp::Difference: bits[w] = static_cast<uint16_t>(m1[w] & ~m2[w]); break;
      case CsetOp::Intersection: bits[w] = static_cast<uint16_t>(m1[w] & m2[w]); break;
      case CsetOp::Union: bits[w] = static_cast<uint16_t>(m1[w] | m2[w]); break;
    }
  }
  args[0] = Descriptor::of_block(TypeCset, result);
  return RC_VALUE;
}

// Sets when both operands are non-strings and either is a set; else csets.
RoutineCode cset_or_set(Descriptor* args, CsetOp op, RoutineCode (*set_op)(Descriptor*)) {
  const Descriptor& a = args[1];
  const Descriptor& b = args[2];
  if (!a.is_string() && !b.is_string()) {
    bool a_set = a.has_type(TypeSet), b_set = b.has_type(TypeSet);
    if (a_set && !b_set) return fail_with_error(119, &args[2]);
    if (b_set && !a_set) return fail_with_error(119, &args[1]);
    if (a_set && b_set) return set_op(args);
  }
  return cset_operation(args, op);
}
}  // namespace

RoutineCode op_complement(Descriptor* args) { return cset_operation(args, CsetOp::Complement); }
RoutineCode op_difference(Descriptor* args) { return cset_or_set(args, CsetOp::Difference, set_difference); }
RoutineCode op_intersect(Descriptor* args) { return cset_or_set(args, CsetOp::Intersection, set_intersection); }
RoutineCode op_union(Descriptor* args) { return cset_or_set(args, CsetOp::Union, set_union); }

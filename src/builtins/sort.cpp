// sort(x, i): a new list of the elements of a list, set or table in the
// order of anycmp. One reservation covers every Block of the result, so the
// lists are filled and sorted through raw references.
#include <algorithm>
#include <cmath>

#include "builtins/arguments.h"
#include "builtins/routines.h"
#include "builtins/shell_sort.h"
#include "convert/convert.h"
#include "diag/errors.h"
#include "interp/registers.h"
#include "operators/operators.h"
#include "values/regions.h"

namespace {
// anycmp, with the common cases of two integers and two strings inline;
// forced inline because it is the sort's inner loop at every -O level.
[[gnu::always_inline]] inline int value_order(const Descriptor& a, const Descriptor& b) {
  if (a.is_integer() && b.is_integer()) return (a.integer() > b.integer()) - (a.integer() < b.integer());
  if (a.is_string() && b.is_string()) return lex_compare(a, b);
  return anycmp(a, b);
}

bool unordered(const Descriptor& d) { return d.has_type(TypeReal) && std::isnan(real_value(d)); }

const Descriptor& pair_slot(const Descriptor& pair, int k) {
  return pair.block<ListBlock>()->first.block<ListElemBlock>()->slot[k];
}

// A key and its value, side by side in the flat result.
struct FlatPair {
  Descriptor key, value;
};
static_assert(sizeof(FlatPair) == 2 * sizeof(Descriptor));

// Sorts items by a number that key gives for each, in the order of their values.
template <class Item, class Key>
void sort_by_number(Item* items, word_t n, Key key, bool ties_visible) {
  sort_items(
      items, n,
      [&](const Item& a, const Item& b) {
        auto x = key(a), y = key(b);
        return (x > y) - (x < y);
      },
      ties_visible, true);
}

// Sorts items by the value that value_of picks from each; ties between
// equal values can be seen only when sorting a table by its values.
// Values all integers, or all Blocks of one type ordered by address, are
// compared by that number alone, which is what value_order does for them.
template <class Item, class ValueOf>
void sort_by(Item* items, word_t n, ValueOf value_of, bool ties_visible) {
  if (n < 2) return;
  auto all = [&](auto pred) {
    return std::all_of(items, items + n, [&](const Item& it) { return pred(value_of(it)); });
  };
  if (all([](const Descriptor& d) { return d.is_integer(); })) {
    sort_by_number(
        items, n, [&](const Item& it) { return value_of(it).integer(); }, ties_visible);
    return;
  }
  const Descriptor& first = value_of(items[0]);
  if (!first.is_string() && order(first) >= FIRST_ADDRESS_ORDER_CLASS &&
      all([&](const Descriptor& d) { return d.tag == first.tag; })) {
    sort_by_number(
        items, n, [&](const Item& it) { return value_of(it).value; }, ties_visible);
    return;
  }
  bool consistent = std::none_of(items, items + n, [&](const Item& it) { return unordered(value_of(it)); });
  sort_items(
      items, n, [&](const Item& a, const Item& b) { return value_order(value_of(a), value_of(b)); }, ties_visible,
      consistent);
}

// A functor, not a function, so that sort_by's instance inlines it.
struct Itself {
  [[gnu::always_inline]] const Descriptor& operator()(const Descriptor& d) const { return d; }
};

// A new list of m elements in one Block of max(m, 8) slots (reserved).
Descriptor new_flat_list(word_t m, word_t slots) {
  addr_t l = alloc_list(m);
  Descriptor e = Descriptor::of_block(TypeListElem, alloc_list_elem(slots, 0, m));
  at<ListBlock>(l)->first = at<ListBlock>(l)->last = e;
  return Descriptor::of_block(TypeList, l);
}

Descriptor* slots_of(const Descriptor& list) { return list.block<ListBlock>()->first.block<ListElemBlock>()->slot; }

uint64_t list_bytes(word_t slots) { return sizeof(ListBlock) + list_elem_block_bytes(static_cast<uint32_t>(slots)); }

// Calls f(elem) for each element of a table or set in bucket and chain order.
template <class F>
void each_hashed(const Descriptor* buckets, F f) {
  for (int b = 0; b < BUCKETS; ++b)
    for (Descriptor e = buckets[b]; !e.is_null(); e = e.block<SetElemBlock>()->link) f(e.value);
}

RoutineCode sort_table(Descriptor* args) {
  if (default_integer_in_place(&args[2], 1) == ST_ERROR) return fail_recorded_error();
  const word_t i = args[2].integer();
  if (i < 1 || i > 4) return fail_with_error(205, &args[2]);
  const word_t n = args[1].block<TableBlock>()->count;
  if (i <= 2) {
    const word_t slots = std::max<word_t>(n, 8);
    if (!reserve_block_or_report(list_bytes(slots) + slots * list_bytes(2))) return RC_FAIL;
    Descriptor result = new_flat_list(n, slots);
    Descriptor* out = slots_of(result);
    each_hashed(args[1].block<TableBlock>()->bucket, [&](addr_t e) {
      Descriptor pair = new_flat_list(2, 2);
      slots_of(pair)[0] = at<TableElemBlock>(e)->key;
      slots_of(pair)[1] = at<TableElemBlock>(e)->value;
      *out++ = pair;
    });
    const int k = i == 1 ? 0 : 1;
    sort_by(
        slots_of(result), n, [k](const Descriptor& pair) -> const Descriptor& { return pair_slot(pair, k); }, k == 1);
    args[0] = result;
  } else {
    const word_t m = 2 * n, slots = std::max<word_t>(m, 8);
    if (!reserve_block_or_report(list_bytes(slots))) return RC_FAIL;
    Descriptor result = new_flat_list(m, slots);
    Descriptor* out = slots_of(result);
    each_hashed(args[1].block<TableBlock>()->bucket, [&](addr_t e) {
      *out++ = at<TableElemBlock>(e)->key;
      *out++ = at<TableElemBlock>(e)->value;
    });
    FlatPair* pairs = reinterpret_cast<FlatPair*>(slots_of(result));
    if (i == 3)
      sort_by(
          pairs, n, [](const FlatPair& p) -> const Descriptor& { return p.key; }, false);
    else
      sort_by(
          pairs, n, [](const FlatPair& p) -> const Descriptor& { return p.value; }, true);
    args[0] = result;
  }
  return RC_VALUE;
}
}  // namespace

RoutineCode bi_sort(Descriptor* args) {
  Descriptor& x = args[1];
  if (x.has_type(TypeList)) {
    const word_t n = x.block<ListBlock>()->count;
    if (copy_list_section(x, &args[0], 1, n + 1) == ST_ERROR) return fail_recorded_error();
    sort_by(slots_of(args[0]), n, Itself{}, false);
    return RC_VALUE;
  }
  if (x.has_type(TypeSet)) {
    const word_t n = x.block<SetBlock>()->count;
    if (!reserve_block_or_report(list_bytes(std::max<word_t>(n, 8)))) return RC_FAIL;
    Descriptor result = new_flat_list(n, std::max<word_t>(n, 8));
    Descriptor* out = slots_of(result);
    each_hashed(args[1].block<SetBlock>()->bucket, [&](addr_t e) { *out++ = at<SetElemBlock>(e)->member; });
    sort_by(slots_of(result), n, Itself{}, false);
    args[0] = result;
    return RC_VALUE;
  }
  if (x.has_type(TypeTable)) return sort_table(args);
  return fail_with_error(115, &args[1]);
}

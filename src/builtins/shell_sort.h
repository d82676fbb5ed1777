// Sorting the items of sort's result in place under a three-way comparison
// (positive: the first item belongs after the second).
#pragma once
#include <algorithm>
#include <vector>

// The Shell sort with gaps 1, 4, 13, 40, ...: the order it leaves equal
// items in is part of what programs see. Moving the item being inserted
// along its gap, instead of exchanging neighbours, leaves every item where
// the exchanges would.
template <class Item, class Compare>
void shell_sort(Item* items, long n, Compare compare) {
  long h = 1;
  while (h <= n) h = 3 * h + 1;
  for (h /= 3; h > 0; h /= 3) {
    for (long i = h; i < n; ++i) {
      if (compare(items[i - h], items[i]) <= 0) continue;
      Item moving = items[i];
      long j = i - h;
      do {
        items[j + h] = items[j];
        j -= h;
      } while (j >= 0 && compare(items[j], moving) > 0);
      items[j + h] = moving;
    }
  }
}

// Sorts items into exactly the order shell_sort gives, by a faster method
// wherever that order does not depend on the method: when no two items
// compare equal the sorted order is unique, and when ties_visible is false
// items that compare equal are indistinguishable. consistent says that
// compare is a total order over these items (no unordered reals), which the
// faster method needs.
template <class Item, class Compare>
void sort_items(Item* items, long n, Compare compare, bool ties_visible, bool consistent) {
  if (n < 2) {
    return;
  }
  if (!consistent) {
    shell_sort(items, n, compare);
    return;
  }
  auto less = [&](const Item& a, const Item& b) { return compare(a, b) < 0; };
  if (!ties_visible) {
    std::sort(items, items + n, less);
    return;
  }
  std::vector<Item> input(items, items + n);
  std::sort(items, items + n, less);
  for (long k = 1; k < n; ++k) {
    if (compare(items[k - 1], items[k]) == 0) {
      std::copy(input.begin(), input.end(), items);
      shell_sort(items, n, compare);
      return;
    }
  }
}

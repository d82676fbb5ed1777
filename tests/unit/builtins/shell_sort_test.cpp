#include "builtins/shell_sort.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

// An item with a sort value and an identity that shows where ties went.
struct Item {
  int value;
  int id;
  bool operator==(const Item&) const = default;
};

int by_value(const Item& a, const Item& b) { return (a.value > b.value) - (a.value < b.value); }

// The Shell sort as first written: exchanges of neighbours along the gap.
template <class Compare>
void reference_sort(std::vector<Item>& v, Compare compare) {
  const long n = static_cast<long>(v.size());
  long h = 1;
  while (h <= n) h = 3 * h + 1;
  for (h /= 3; h > 0; h /= 3)
    for (long i = h; i < n; ++i)
      for (long j = i - h; j >= 0 && compare(v[j], v[j + h]) > 0; j -= h) std::swap(v[j], v[j + h]);
}

std::vector<Item> random_items(std::mt19937& rng, int n, int distinct) {
  std::vector<Item> v;
  for (int k = 0; k < n; ++k) v.push_back({static_cast<int>(rng() % distinct), k});
  return v;
}

// Sizes around the gaps, value ranges from all ties to nearly none.
TEST(SortItems, GivesExactlyTheShellSortOrderWhereTiesAreVisible) {
  std::mt19937 rng(12);
  for (int n : {0, 1, 2, 3, 4, 5, 12, 13, 14, 40, 41, 100, 121, 365, 1000, 5000}) {
    for (int distinct : {1, 2, 3, 10, n / 2 + 1, 4 * n + 1}) {
      for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(testing::Message() << "n " << n << ", " << distinct << " values, round " << round);
        std::vector<Item> expected = random_items(rng, n, distinct);
        std::vector<Item> fast = expected, shell = expected;
        reference_sort(expected, by_value);
        sort_items(fast.data(), n, by_value, true, true);
        ASSERT_EQ(fast, expected);
        shell_sort(shell.data(), n, by_value);
        ASSERT_EQ(shell, expected);
      }
    }
  }
}

TEST(SortItems, InvisibleTiesNeedOnlyTheSameValues) {
  std::mt19937 rng(7);
  for (int n : {2, 13, 1000}) {
    std::vector<Item> expected = random_items(rng, n, 5);
    std::vector<Item> fast = expected;
    reference_sort(expected, by_value);
    sort_items(fast.data(), n, by_value, false, true);
    for (int k = 0; k < n; ++k) ASSERT_EQ(fast[k].value, expected[k].value);
  }
}

// Not a total order (as with unordered reals): only the Shell sort's own
// sequence of comparisons gives its result.
TEST(SortItems, InconsistentComparisonsGetTheShellSortItself) {
  auto odd = [](const Item& a, const Item& b) { return a.value % 3 == 0 || b.value % 3 == 0 ? 0 : by_value(a, b); };
  std::mt19937 rng(3);
  std::vector<Item> v = random_items(rng, 500, 50), expected = v;
  reference_sort(expected, odd);
  sort_items(v.data(), static_cast<long>(v.size()), odd, true, false);
  EXPECT_EQ(v, expected);
}

TEST(SortItems, ComparesNothingForFewerThanTwoAndOnceForTwo) {
  int calls = 0;
  auto counting = [&](const Item& a, const Item& b) {
    ++calls;
    return by_value(a, b);
  };
  Item two[2] = {{2, 0}, {1, 1}};
  shell_sort(two, 0, counting);
  shell_sort(two, 1, counting);
  EXPECT_EQ(calls, 0);
  shell_sort(two, 2, counting);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(two[0].value, 1);
}

}  // namespace

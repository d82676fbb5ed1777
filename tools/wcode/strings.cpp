// Identifier strings and cset membership maps.
#include "values/cset_members.h"

#include "wcode/wcode.h"

namespace wcode {

// Each NUL closes one string: the bytes "ab", NUL, "c", NUL index "ab" at 0 and "c" at 3. A
// repeated string keeps its first offset, and bytes after the last NUL stay in the pool without
// being indexed.
StringPool::StringPool(std::vector<uint8_t> initial) : bytes_(std::move(initial)) {
  // Make the NUL-terminated strings already present reusable.
  size_t start = 0;
  for (size_t i = 0; i < bytes_.size(); ++i) {
    if (bytes_[i] != 0) continue;
    index_.emplace(std::string(bytes_.begin() + start, bytes_.begin() + i), uint32_t(start));
    start = i + 1;
  }
}

uint32_t StringPool::intern(std::string_view s) {
  if (auto it = index_.find(s); it != index_.end()) return it->second;
  uint32_t at = uint32_t(bytes_.size());
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  bytes_.push_back(0);
  index_.emplace(std::string(s), at);
  return at;
}

CsetBits cset_of(std::string_view members) {
  CsetBits bits{};
  // For example 'A', 65, sets bit 1 of word 4. Repeating a member changes nothing.
  for (unsigned char c : members) bits[c / 16] |= uint16_t(1u << (c % 16));
  return bits;
}

int cset_size(const CsetBits& bits) {
  static_assert(sizeof bits == 32);
  return cset_member_count(bits.data());
}

std::vector<int32_t> field_table_of(const std::vector<std::vector<int>>& record_fields, int field_count) {
  size_t records = record_fields.size();
  std::vector<int32_t> table(size_t(field_count) * records, -1);
  // Rows are fields and columns are records: with 2 records, field 3 of the second lands at 3 * 2
  // + 1 = 7. Field numbers index directly, so they must be below field_count.
  for (size_t r = 0; r < records; ++r)
    for (size_t pos = 0; pos < record_fields[r].size(); ++pos)
      table[size_t(record_fields[r][pos]) * records + r] = int32_t(pos);
  return table;
}

}  // namespace wcode

// The chains of tables and sets, and the index beside the chains of a large
// one.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "values/descriptor.h"

// ---- The chains of tables and sets: 37 buckets, each chain in ascending order
// of hash number, equal hash numbers in insertion order.

// The bucket Descriptors of a TableBlock or SetBlock.
Descriptor* hash_buckets(addr_t block);

inline int bucket_of(word_t h) {
  int b = h % BUCKETS;
  return b < 0 ? b + BUCKETS : b;
}

// Result 1: *link designates the element holding key (read it, never store
// through it). Result 0: *link is the Descriptor (a bucket or an element's
// link) where an element for key belongs. Valid until the next allocation.
// Large blocks are looked up through an index (HashIndex, below).
int hash_lookup(addr_t block, const Descriptor& key, word_t h, Descriptor** link);
// The element holding key, designated as by a successful hash_lookup, or
// null: for lookups that insert nothing.
Descriptor* hash_find(addr_t block, const Descriptor& key, word_t h);
// As hash_find, with key's hash number computed only when it is needed: a
// null result sets *h to it.
Descriptor* hash_find_key(addr_t block, const Descriptor& key, word_t* h);
// Adds element (a Block whose link follows its hash word) at a link that
// hash_lookup gave for its key; count + 1.
void hash_insert(addr_t block, const Descriptor& element, Descriptor* link);
// Unlinks the element that a successful hash_lookup designated; count - 1.
void hash_remove(addr_t block, Descriptor* found);
// Whether lookups in block go through an index.
bool hash_indexed(addr_t block);
// False when block has an index that does not describe its chains exactly.
bool hash_index_agrees(addr_t block);

// ---- An index beside the chains of one large table or set, so that finding a
// key costs expected constant time however long the 37 chains grow. The
// chains stay the only record of the elements and of their order; the index
// only says where in them to look. It holds Block addresses: the collector
// relocates it after moving Blocks.

// A hash of a key that equivalent keys share (as hash numbers do) and that
// tells most distinct keys apart.
uint32_t key_hash(const Descriptor& key);

// Open addressing with linear probing; an Entry says whether it is empty()
// and gives the home() slot its probe starts from.
template <class Entry>
class ProbeTable {
 public:
  explicit ProbeTable(size_t expected) {
    size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;
    entries_.resize(capacity);
  }
  // The first entry from home on that match accepts, or null.
  template <class Match>
  Entry* find(uint32_t home, Match match) {
    const size_t mask = entries_.size() - 1;
    for (size_t i = home & mask; !entries_[i].empty(); i = (i + 1) & mask)
      if (match(entries_[i])) return &entries_[i];
    return nullptr;
  }
  size_t size() const { return used_; }
  template <class F>
  void for_each(F f) {
    for (Entry& e : entries_)
      if (!e.empty()) f(e);
  }
  void insert(const Entry& entry) {
    if (2 * (used_ + 1) > entries_.size()) grow();
    place(entry);
  }
  // Removes *entry by shifting later entries back, so that no probe
  // sequence is broken.
  void erase(Entry* entry) {
    const size_t mask = entries_.size() - 1;
    size_t i = static_cast<size_t>(entry - entries_.data());
    for (size_t j = (i + 1) & mask; !entries_[j].empty(); j = (j + 1) & mask) {
      size_t home = entries_[j].home() & mask;
      bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (!stays) {
        entries_[i] = entries_[j];
        i = j;
      }
    }
    entries_[i] = Entry{};
    --used_;
  }

 private:
  void place(const Entry& entry) {
    const size_t mask = entries_.size() - 1;
    size_t i = entry.home() & mask;
    while (!entries_[i].empty()) i = (i + 1) & mask;
    entries_[i] = entry;
    ++used_;
  }
  void grow() {
    std::vector<Entry> old(2 * entries_.size());
    old.swap(entries_);
    used_ = 0;
    for (const Entry& e : old)
      if (!e.empty()) place(e);
  }
  std::vector<Entry> entries_;
  size_t used_ = 0;
};

// The distinct hash numbers of one bucket in ascending order, in sorted
// chunks so that an insertion moves little.
class SortedHashes {
 public:
  void insert(word_t h);
  void erase(word_t h);
  // The greatest hash number below h; false when there is none.
  bool below(word_t h, word_t* result) const;

 private:
  std::vector<std::vector<word_t>> chunks_;
};

// Hash numbers 0 .. n - 1 of every bucket as bits (bit h / BUCKETS of
// bucket h % BUCKETS), with a summary bit per word, so that finding the
// greatest one of a bucket below another neither searches nor walks long
// stretches: the dense range of an index, where most integer keys lie.
class DenseHashes {
 public:
  void widen(size_t n);  // room for hash numbers 0 .. n - 1
  void set(word_t h);
  void clear(word_t h);
  // The greatest hash number held in bucket b below BUCKETS * j + b; false
  // when there is none.
  bool below(int b, size_t j, word_t* result) const;

 private:
  struct Bits {
    std::vector<uint64_t> words, summary;
  };
  Bits buckets_[BUCKETS];
};

class HashIndex {
 public:
  // Indexes the chains of the TableBlock or SetBlock as they stand.
  explicit HashIndex(addr_t block);

  // The element holding a key equivalent to key, or 0.
  addr_t find(const Descriptor& key);
  // Where an element of hash number h belongs that is not in the chains:
  // after the last element whose hash number is h or less in its bucket.
  Descriptor* insertion_link(Descriptor* buckets, word_t h);
  // The Descriptor that points to element: its bucket or its predecessor's link.
  Descriptor* link_to(Descriptor* buckets, addr_t element);

  // element has just been linked in after pred (0: at the head of its bucket).
  void inserted(addr_t element, addr_t pred);
  // element is about to be unlinked; link is link_to(element).
  void removing(addr_t element, Descriptor* link);

  // Whether the index holds count keys and describes the chain of h's
  // bucket exactly, with a run of h only when that chain holds h.
  bool agrees(Descriptor* buckets, word_t h, word_t count);
  // Whether it describes every chain exactly, and nothing more.
  bool agrees(Descriptor* buckets, word_t count);

  // How many Block addresses relocate changes.
  size_t addresses() const { return key_count() + 2 * run_count(); }
  // Every element has moved: moved gives each one's new address.
  template <class Moved>
  void relocate(Moved moved) {
    keys_.for_each([&](Key& k) { k.element = moved(k.element); });
    // The key i of the dense range and the run of hash number i are mostly
    // the same element: one search serves both.
    const size_t keys = by_integer_.size(), runs = runs_by_hash_.size();
    for (size_t i = 0; i < std::max(keys, runs); ++i) {
      const addr_t key = i < keys ? by_integer_[i] : 0;
      const addr_t key_now = key ? moved(key) : 0;
      if (key) by_integer_[i] = key_now;
      if (i < runs && !runs_by_hash_[i].empty())
        move_run(runs_by_hash_[i], [&](addr_t e) { return e == key ? key_now : moved(e); });
    }
    runs_.for_each([&](Run& r) { move_run(r, moved); });
    preds_.reset();  // keyed by address: built again when needed
    if (address_keys_) rehash_address_keys();
  }

 private:
  struct Key {
    uint32_t key_hash = 0;
    addr_t element = 0;
    bool empty() const { return element == 0; }
    uint32_t home() const { return key_hash; }
  };
  // The elements of one hash number: consecutive in their chain.
  struct Run {
    word_t hash = 0;
    addr_t head = 0, tail = 0;
    bool empty() const { return head == 0; }
    uint32_t home() const;
  };
  template <class Moved>
  static void move_run(Run& r, Moved moved) {
    const addr_t head = r.head;
    r.head = moved(head);
    // Most runs are one element: one search serves both ends.
    r.tail = r.tail == head ? r.head : moved(r.tail);
  }
  Run* run_of(word_t h);
  // The slot of runs_by_hash_ for h, or null when h is not in its range.
  Run* dense_run(word_t h);
  size_t run_count() const { return runs_.size() + dense_runs_; }
  // A run of a hash number not yet held, and its hash number.
  void add_run(const Run& run);
  // Removes the run and its hash number.
  void erase_run(Run* run);
  // The element before another in its chain (0: it heads its bucket).
  struct Pred {
    addr_t element = 0;
    addr_t pred = 0;
    bool empty() const { return element == 0; }
    uint32_t home() const;
  };
  // The link after the last element of a hash number below h in h's bucket.
  Descriptor* link_before_run(Descriptor* buckets, word_t h);
  // Whether h's bucket agrees (as agrees says); counts its runs.
  bool chain_agrees(Descriptor* buckets, word_t h, size_t* runs);
  Pred* pred_of(addr_t element);
  void set_pred(addr_t element, addr_t pred);

  size_t key_count() const { return keys_.size() + dense_count_; }
  // The slot of by_integer_ for key, or null when key is not an integer
  // in its range.
  addr_t* dense_slot(const Descriptor& key);
  void add_key(addr_t element);
  // The key hashes of Blocks compared by address change when they move:
  // the probe table is built again with the new ones.
  void rehash_address_keys();
  void widen_dense_range(size_t n);

  // Keys: the integers 0 .. by_integer_.size() - 1 by value (tables of
  // integer keys mostly use such a range, served without a probe), the
  // others through keys_.
  std::vector<addr_t> by_integer_;
  size_t dense_count_ = 0;
  ProbeTable<Key> keys_;
  size_t address_keys_ = 0;  // of keys_, those hashed by their Block's address
  // Runs likewise: by hash number in 0 .. runs_by_hash_.size() - 1 (an
  // integer's hash number is the integer), the others through runs_.
  std::vector<Run> runs_by_hash_;
  size_t dense_runs_ = 0;
  ProbeTable<Run> runs_;
  // The distinct hash numbers of each bucket: those of runs_by_hash_'s range
  // in dense_hashes_, the others in hashes_.
  DenseHashes dense_hashes_;
  SortedHashes hashes_[BUCKETS];
  // Predecessors, from the first removal of an element inside a run on, so
  // that a removal from a long run of one hash number need not walk it.
  std::unique_ptr<ProbeTable<Pred>> preds_;
};

/*
 * Keeps a host-side index over the bucket chains of one Block, so that a key, or the link to
 * change for an insertion or removal, is found without walking a chain. A chain runs in ascending
 * order of hash number, and neighbours with equal hash numbers form a run with a head and a tail.
 * Keys and runs live in a vector when their numbers are small and non-negative, otherwise in a
 * probe table. Callers link an element at insertion_link and then call inserted; for a removal
 * they pass the link from link_to to removing.
 */
#include "values/hash_chains.h"

#include <algorithm>
#include <cstring>

#include "convert/convert.h"

namespace {
// Each step can be undone (the multipliers are odd), so distinct inputs stay distinct in 64 bits;
// only the cut to 32 bits in the callers makes them collide. Zero maps to zero.
uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  return x ^ (x >> 33);
}

SetElemBlock* elem(addr_t e) { return at<SetElemBlock>(e); }

// Whether key_hash hashes the key's Block address (lists, records, tables,
// sets and the like: equivalent only to themselves).
bool hashed_by_address(const Descriptor& key) {
  return key.is_pointer() && !key.is_string() && !key.has_type(TypeReal) && !key.has_type(TypeCset);
}

constexpr size_t CHUNK = 64;
// Keys and hash numbers below this many times their count are held by
// value: a vector slot costs a few times less than a probe entry, and keys
// inserted in a scattered order then seldom move there from the probe
// tables later.
constexpr size_t DENSE_SPREAD = 8;

// Bits 0 .. k of a word.
uint64_t bits_to(size_t k) { return k == 63 ? ~uint64_t{0} : (uint64_t{2} << k) - 1; }
// w must not be zero, for which the builtin is undefined; callers test the word or its summary bit
// first.
size_t highest_bit(uint64_t w) { return 63 - static_cast<size_t>(__builtin_clzll(w)); }
}  // namespace

// Follows values_equivalent: strings by their characters, reals by value
// (so 0.0 and -0.0 agree), csets by their bits, everything else by the
// Descriptor itself.
uint32_t key_hash(const Descriptor& key) {
  if (key.is_string()) {
    // Words of the characters, the last ones overlapping, never read past
    // the end: most keys are short.
    const uint8_t* p = key.char_ptr();
    const uint32_t n = key.length();
    auto load = [p](uint32_t at, int bytes) {
      uint64_t w = 0;
      std::memcpy(&w, p + at, bytes);
      return w;
    };
    // The length goes into the seed because short strings can load alike: "a" and "aa" both give
    // three equal bytes below.
    uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    if (n >= 8) {
      // Stops before the last 8 bytes, which the next line loads. For n = 20 the loop takes
      // offsets 0 and 8, then the load at 12 overlaps by four bytes; for n = 8 it does not run at
      // all.
      for (uint32_t i = 0; i + 8 < n; i += 8) h = mix(h ^ load(i, 8));
      h ^= load(n - 8, 8);
    } else if (n >= 4) {
      h ^= load(0, 4) | load(n - 4, 4) << 32;
    } else if (n > 0) {
      // For n = 1 all three bytes are the same character, for n = 2 the second counts twice, for n
      // = 3 each counts once.
      h ^= p[0] | uint64_t{p[n / 2]} << 8 | uint64_t{p[n - 1]} << 16;
    }
    return static_cast<uint32_t>(mix(h));
  }
  if (key.has_type(TypeReal)) {
    double r = real_value(key);
    // -0.0 compares equal to 0, so this replaces its sign bit with that of 0.0 before the bits are
    // hashed.
    if (r == 0) r = 0;
    uint64_t bits;
    std::memcpy(&bits, &r, sizeof bits);
    return static_cast<uint32_t>(mix(bits));
  }
  if (key.has_type(TypeCset)) return static_cast<uint32_t>(mix(static_cast<uint32_t>(hash_number(key))));
  return static_cast<uint32_t>(mix(uint64_t{key.tag} << 32 | key.value));
}

// Expects an h that is not present: duplicates are not looked for. Appending in ascending order
// fills chunks to CHUNK and then starts a new one.
void SortedHashes::insert(word_t h) {
  if (chunks_.empty() || h > chunks_.back().back()) {
    if (chunks_.empty() || chunks_.back().size() >= CHUNK) chunks_.emplace_back().reserve(CHUNK);
    chunks_.back().push_back(h);
    return;
  }
  // The last chunk that starts at or below h, or the first.
  auto c = std::upper_bound(chunks_.begin(), chunks_.end(), h, [](word_t v, const auto& ch) { return v < ch.front(); });
  if (c != chunks_.begin()) --c;
  c->insert(std::upper_bound(c->begin(), c->end(), h), h);
  // A chunk of 129 splits into 64 and 65, which bounds the numbers shifted by one insertion.
  if (c->size() > 2 * CHUNK) {
    std::vector<word_t> upper(c->begin() + CHUNK, c->end());
    c->resize(CHUNK);
    chunks_.insert(c + 1, std::move(upper));
  }
}

// h must be present; there is no check, and stepping back from the first chunk would leave the
// vector.
void SortedHashes::erase(word_t h) {
  auto c = std::upper_bound(chunks_.begin(), chunks_.end(), h, [](word_t v, const auto& ch) { return v < ch.front(); });
  --c;
  c->erase(std::lower_bound(c->begin(), c->end(), h));
  // Empty chunks have to go, since the searches read front() and back() of the chunks they visit.
  if (c->empty()) chunks_.erase(c);
}

// Strictly below: with chunks {2, 5} and {9, 12}, h = 9 skips the chunk starting at 9 and yields
// 5. When nothing is below, *result is left alone, which link_before_run depends on.
bool SortedHashes::below(word_t h, word_t* result) const {
  // The last chunk that starts below h.
  auto c = std::lower_bound(chunks_.begin(), chunks_.end(), h, [](const auto& ch, word_t v) { return ch.front() < v; });
  if (c == chunks_.begin()) return false;
  --c;
  *result = *(std::lower_bound(c->begin(), c->end(), h) - 1);
  return true;
}

void DenseHashes::widen(size_t n) {
  // Room for bits 0 .. n / BUCKETS, rounded up to whole words: a quotient of 64 needs 65 bits and
  // so 2 words.
  const size_t words = (n / BUCKETS + 1 + 63) / 64;
  for (Bits& b : buckets_) {
    b.words.resize(words);
    b.summary.resize((words + 63) / 64);
  }
}

// Bit j of a bucket stands for hash number j * BUCKETS + bucket, and a summary bit says that a
// word is not empty. For j = 130 that is bit 2 of word 2, and bit 2 of summary word 0. h must lie
// within the widened range.
void DenseHashes::set(word_t h) {
  Bits& b = buckets_[h % BUCKETS];
  const size_t j = static_cast<size_t>(h / BUCKETS);
  b.words[j / 64] |= uint64_t{1} << (j % 64);
  b.summary[j / 4096] |= uint64_t{1} << (j / 64 % 64);
}

void DenseHashes::clear(word_t h) {
  Bits& b = buckets_[h % BUCKETS];
  const size_t j = static_cast<size_t>(h / BUCKETS);
  // The summary bit goes only with the last bit of its word, or below would miss the others.
  if ((b.words[j / 64] &= ~(uint64_t{1} << (j % 64))) == 0) b.summary[j / 4096] &= ~(uint64_t{1} << (j / 64 % 64));
}

bool DenseHashes::below(int bucket, size_t j, word_t* result) const {
  const Bits& b = buckets_[bucket];
  // Callers may pass SIZE_MAX to ask for the highest number in the bucket.
  j = std::min(j, 64 * b.words.size());
  if (j == 0) return false;
  // The word holding j - 1, then the nearest lower word that is not empty.
  size_t w = (j - 1) / 64;
  if (uint64_t m = b.words[w] & bits_to((j - 1) % 64)) {
    *result = static_cast<word_t>((64 * w + highest_bit(m)) * BUCKETS) + bucket;
    return true;
  }
  size_t s = w / 64;
  // Only summary bits of lower words count. With j = 200 and just bit 5 set, w is 3 and empty,
  // summary bits 0 .. 2 give word 0, and its highest bit is 5. A w that is a multiple of 64 has no
  // lower word here, so the loop steps down.
  uint64_t m = w % 64 ? b.summary[s] & bits_to(w % 64 - 1) : 0;
  while (!m) {
    if (s == 0) return false;
    m = b.summary[--s];
  }
  w = 64 * s + highest_bit(m);
  *result = static_cast<word_t>((64 * w + highest_bit(b.words[w])) * BUCKETS) + bucket;
  return true;
}

// Depends on the hash number alone, so run_of can probe with a Run whose head and tail are 0.
uint32_t HashIndex::Run::home() const { return static_cast<uint32_t>(mix(static_cast<uint32_t>(hash))); }
uint32_t HashIndex::Pred::home() const { return static_cast<uint32_t>(mix(element)); }

// Relies on equal hash numbers being neighbours in the chains: a number that came back later would
// be added as a second run.
HashIndex::HashIndex(addr_t block) : keys_(at<SetBlock>(block)->count), runs_(at<SetBlock>(block)->count) {
  Descriptor* buckets = hash_buckets(block);
  for (int b = 0; b < BUCKETS; ++b) {
    Run* run = nullptr;
    for (Descriptor d = buckets[b]; !d.is_null(); d = elem(d.value)->link) {
      SetElemBlock* e = elem(d.value);
      add_key(d.value);
      if (run && run->hash == e->hash) {
        run->tail = d.value;
        continue;
      }
      add_run(Run{e->hash, d.value, d.value});
      // add_run stores a copy, in either store, and may resize the vector, so the pointer is
      // fetched anew.
      run = run_of(e->hash);
    }
  }
}

HashIndex::Run* HashIndex::dense_run(word_t h) {
  return h >= 0 && static_cast<size_t>(h) < runs_by_hash_.size() ? &runs_by_hash_[static_cast<size_t>(h)] : nullptr;
}

// A number within the dense range is never sought in the probe table, because add_run moves such
// runs out whenever the range grows.
HashIndex::Run* HashIndex::run_of(word_t h) {
  if (Run* run = dense_run(h)) return run->empty() ? nullptr : run;
  return runs_.find(Run{h, 0, 0}.home(), [h](const Run& r) { return r.hash == h; });
}

void HashIndex::add_run(const Run& run) {
  const word_t h = run.hash;
  // Tests the spread before growing: with run_count() at 10, numbers below 144 are accepted. A
  // larger one goes to the probe table and may move later.
  if (h >= 0 && static_cast<size_t>(h) >= runs_by_hash_.size() && static_cast<size_t>(h) < DENSE_SPREAD * run_count() + 64) {
    // At least doubling keeps the cost of repeated growth low.
    runs_by_hash_.resize(std::max(static_cast<size_t>(h) + 1, 2 * runs_by_hash_.size()));
    dense_hashes_.widen(runs_by_hash_.size());
    // Runs now in the range leave the probe table, their hash numbers the
    // sorted ones.
    std::vector<Run> moving;
    // Collected first, so that the table is not changed while it is being walked.
    runs_.for_each([&](const Run& r) {
      if (dense_run(r.hash)) moving.push_back(r);
    });
    for (const Run& r : moving) {
      runs_.erase(runs_.find(r.home(), [&r](const Run& x) { return x.hash == r.hash; }));
      hashes_[bucket_of(r.hash)].erase(r.hash);
      *dense_run(r.hash) = r;
      dense_hashes_.set(r.hash);
      ++dense_runs_;
    }
  }
  if (Run* slot = dense_run(h)) {
    *slot = run;
    dense_hashes_.set(h);
    ++dense_runs_;
  } else {
    runs_.insert(run);
    hashes_[bucket_of(h)].insert(h);
  }
}

void HashIndex::erase_run(Run* run) {
  // Copied out because both branches below wipe or release *run.
  const word_t h = run->hash;
  if (dense_run(h) == run) {
    *run = Run{};
    dense_hashes_.clear(h);
    --dense_runs_;
  } else {
    runs_.erase(run);
    hashes_[bucket_of(h)].erase(h);
  }
}

// Null means that the key belongs in the probe table; a slot holding 0 means that the key is
// absent.
addr_t* HashIndex::dense_slot(const Descriptor& key) {
  if (!key.is_integer() || key.integer() < 0 || static_cast<size_t>(key.integer()) >= by_integer_.size())
    return nullptr;
  return &by_integer_[static_cast<size_t>(key.integer())];
}

// The key must not be indexed already, or the counts would drift.
void HashIndex::add_key(addr_t element) {
  const Descriptor& key = elem(element)->member;
  if (key.is_integer() && key.integer() >= 0) {
    const size_t v = static_cast<size_t>(key.integer());
    // With no keys yet the limit is 64, with 100 keys it is 864.
    if (v >= by_integer_.size() && v < DENSE_SPREAD * key_count() + 64) widen_dense_range(v + 1);
    if (addr_t* slot = dense_slot(key)) {
      *slot = element;
      ++dense_count_;
      return;
    }
  }
  keys_.insert(Key{key_hash(key), element});
  // Counts the keys whose hash goes stale when Blocks move. Dense keys are integers and do not
  // count.
  if (hashed_by_address(key)) ++address_keys_;
}

// For use after Blocks have moved. The element addresses must be up to date already, since each
// key is read through its element; hashes taken from contents are carried over.
void HashIndex::rehash_address_keys() {
  std::vector<Key> keys;
  keys.reserve(keys_.size());
  keys_.for_each([&](const Key& k) { keys.push_back(k); });
  keys_ = ProbeTable<Key>(keys.size());
  for (Key k : keys) {
    const Descriptor& key = elem(k.element)->member;
    if (hashed_by_address(key)) k.key_hash = key_hash(key);
    keys_.insert(k);
  }
}

void HashIndex::widen_dense_range(size_t n) {
  const size_t old = by_integer_.size();
  by_integer_.resize(std::max(n, 2 * old), 0);
  // Keys now in the range leave the probe table.
  std::vector<addr_t> moving;
  keys_.for_each([&](const Key& k) {
    if (dense_slot(elem(k.element)->member)) moving.push_back(k.element);
  });
  for (addr_t e : moving) {
    // Matched by element address, which needs no comparison of keys. Those moved are integers, so
    // address_keys_ stays right.
    keys_.erase(keys_.find(key_hash(elem(e)->member), [e](const Key& k) { return k.element == e; }));
    *dense_slot(elem(e)->member) = e;
    ++dense_count_;
  }
}

addr_t HashIndex::find(const Descriptor& key) {
  // An integer key in the dense range is there or nowhere.
  if (addr_t* slot = dense_slot(key)) return *slot;
  const uint32_t kh = key_hash(key);
  // Strings, the usual keys, are compared here without the general call.
  auto same = [&key](const Descriptor& m) {
    if (!key.is_string() || !m.is_string()) return values_equivalent(m, key) != 0;
    return m.length() == key.length() && same_chars(m.char_ptr(), key.char_ptr(), key.length());
  };
  // The stored hash is compared first, so that elements are seldom read for a mismatch.
  Key* k = keys_.find(kh, [&](const Key& k) { return k.key_hash == kh && same(elem(k.element)->member); });
  return k ? k->element : 0;
}

// Returns the link to overwrite; the new element takes over its old value. Going after the tail
// keeps elements of equal hash number in order of insertion.
Descriptor* HashIndex::insertion_link(Descriptor* buckets, word_t h) {
  if (Run* run = run_of(h)) return &elem(run->tail)->link;
  return link_before_run(buckets, h);
}

// The element must be in the chains. The predecessor table is built at the first removal that
// needs it, and from then on inserted and removing keep it current.
Descriptor* HashIndex::link_to(Descriptor* buckets, addr_t element) {
  if (!preds_) {
    // The head of a run follows the run below it in its bucket: no
    // predecessors are needed for it.
    const word_t h = elem(element)->hash;
    if (run_of(h)->head == element) return link_before_run(buckets, h);
    preds_ = std::make_unique<ProbeTable<Pred>>(key_count());
    for (int b = 0; b < BUCKETS; ++b) {
      addr_t p = 0;
      for (Descriptor d = buckets[b]; !d.is_null(); d = elem(d.value)->link) {
        preds_->insert(Pred{d.value, p});
        p = d.value;
      }
    }
  }
  const addr_t p = pred_of(element)->pred;
  // A predecessor of 0 marks the first element of a bucket, whose link is the bucket itself.
  return p ? &elem(p)->link : &buckets[bucket_of(elem(element)->hash)];
}

HashIndex::Pred* HashIndex::pred_of(addr_t element) {
  return preds_->find(Pred{element, 0}.home(), [element](const Pred& p) { return p.element == element; });
}

void HashIndex::set_pred(addr_t element, addr_t pred) {
  if (Pred* p = pred_of(element))
    p->pred = pred;
  else
    preds_->insert(Pred{element, pred});
}

Descriptor* HashIndex::link_before_run(Descriptor* buckets, word_t h) {
  // The sorted hash numbers below a dense h are all negative; those above
  // the dense range lie above every dense one.
  const int b = bucket_of(h);
  const bool dense = h >= 0 && static_cast<size_t>(h) < runs_by_hash_.size();
  word_t lower;
  if (dense && dense_hashes_.below(b, static_cast<size_t>(h / BUCKETS), &lower))
    return &elem(runs_by_hash_[static_cast<size_t>(lower)].tail)->link;
  const bool sorted = hashes_[b].below(h, &lower);
  // Above the dense range, a sorted number that is not negative wins, then the highest dense one.
  // Given -5 and 1000 sorted and 10 dense in one bucket, h = 2000 finds 1000 and h = 1000 finds
  // 10. If no dense one exists, lower still holds the sorted result for the next line.
  if (h >= 0 && !dense && (!sorted || lower < 0) && dense_hashes_.below(b, SIZE_MAX, &lower))
    return &elem(runs_by_hash_[static_cast<size_t>(lower)].tail)->link;
  if (sorted) return &elem(run_of(lower)->tail)->link;
  return &buckets[b];
}

// To be called once the element is linked in, as its link names the successor to update. pred is 0
// for the first in a bucket.
void HashIndex::inserted(addr_t element, addr_t pred) {
  const word_t h = elem(element)->hash;
  if (preds_) {
    set_pred(element, pred);
    if (addr_t next = elem(element)->link.value) set_pred(next, element);
  }
  add_key(element);
  if (Run* run = run_of(h)) {
    run->tail = element;
    return;
  }
  add_run(Run{h, element, element});
}

// link is the link that points to the element, and the element's own link must still name its
// successor.
void HashIndex::removing(addr_t element, Descriptor* link) {
  if (preds_) {
    Pred* p = pred_of(element);
    // Read before the erase, which gives up the entry.
    const addr_t pred = p->pred;
    preds_->erase(p);
    if (addr_t next = elem(element)->link.value) set_pred(next, pred);
  }
  if (addr_t* slot = dense_slot(elem(element)->member)) {
    *slot = 0;
    --dense_count_;
  } else {
    const Descriptor& key = elem(element)->member;
    keys_.erase(keys_.find(key_hash(key), [element](const Key& k) { return k.element == element; }));
    if (hashed_by_address(key)) --address_keys_;
  }
  const word_t h = elem(element)->hash;
  Run* run = run_of(h);
  if (run->head == element && run->tail == element) {
    erase_run(run);
  } else if (run->head == element) {
    run->head = elem(element)->link.value;
  } else if (run->tail == element) {
    // A tail that is not the head follows an element of its run, so link lies inside that element
    // and its address gives the new tail. An element in the middle changes neither end.
    run->tail = addr_of(link) - offsetof(SetElemBlock, link);
  }
}

// The cheaper check: only the bucket of h is walked, though the total of keys is compared too.
bool HashIndex::agrees(Descriptor* buckets, word_t h, word_t count) {
  size_t runs = 0;
  return key_count() == static_cast<size_t>(count) && chain_agrees(buckets, h, &runs);
}

bool HashIndex::agrees(Descriptor* buckets, word_t count) {
  size_t runs = 0;
  for (word_t b = 0; b < BUCKETS; ++b)
    if (!chain_agrees(buckets, b, &runs)) return false;
  // The totals catch keys and runs that the index holds but no chain does.
  return key_count() == static_cast<size_t>(count) && run_count() == runs;
}

bool HashIndex::chain_agrees(Descriptor* buckets, word_t h, size_t* runs) {
  const int b = bucket_of(h);
  Descriptor* link = &buckets[b];
  Descriptor* before_h = nullptr;  // the link after the last element below h
  addr_t pred = 0;
  while (!link->is_null()) {
    const addr_t head = link->value;
    const word_t rh = elem(head)->hash;
    // Strict ascent between runs also rules out a hash number that appears in two separate runs.
    if (bucket_of(rh) != b || (pred && elem(pred)->hash >= rh)) return false;
    if (!before_h && rh >= h) before_h = link;
    const Run* run = run_of(rh);
    if (!run || run->head != head || link_before_run(buckets, rh) != link) return false;
    ++*runs;
    for (addr_t e = head;; e = elem(e)->link.value) {
      // Fails as well when two elements hold equivalent keys, since find yields only one of them.
      if (find(elem(e)->member) != e) return false;
      if (preds_ && (!pred_of(e) || pred_of(e)->pred != pred)) return false;
      pred = e;
      const Descriptor next = elem(e)->link;
      if (next.is_null() || elem(next.value)->hash != rh) break;
    }
    if (run->tail != pred) return false;
    link = &elem(pred)->link;
  }
  // All elements are below h, so its place is the end of the chain.
  if (!before_h) before_h = link;
  // Without a run of h, an insertion of h goes after the elements below it.
  const bool holds_h = !before_h->is_null() && elem(before_h->value)->hash == h;
  return holds_h ? run_of(h) != nullptr : !run_of(h) && insertion_link(buckets, h) == before_h;
}

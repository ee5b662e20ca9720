// Copy-on-write containers whose copies share unchanged parts: snapshots of a
// large library can be published after a one-item change without copying it all.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "library/util/arena.h"

namespace util {

// Exclusive access to what `p` holds: made when missing, copied first when another
// handle shares it. As sole owner, an acquire fence makes the last reads of a copy
// released on another thread happen before the writes that follow.
template <typename T>
T& own_shared(std::shared_ptr<T>& p) {
  if (!p) {
    p = std::make_shared<T>();
  } else if (p.use_count() > 1) {
    p = std::make_shared<T>(*p);
  } else {
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *p;
}

// Transparent hashing so string-keyed maps can be searched with a string_view.
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct StringEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

// A text's hash in 64 bits on every processor: the tables below take a key's slot from the
// low bits and its shard from bits 40 to 47. Where size_t has 32 bits, the 32-bit hash is
// spread over all 64 (MurmurHash3's finaliser, a bijection).
inline uint64_t text_hash64(std::string_view s) {
  const uint64_t h = std::hash<std::string_view>{}(s);
  if constexpr (sizeof(size_t) >= sizeof(uint64_t)) {
    return h;
  } else {
    constexpr uint64_t kMix1 = 0xff51afd7ed558ccdULL;
    constexpr uint64_t kMix2 = 0xc4ceb9fe1a85ec53ULL;
    uint64_t x = h;
    x = (x ^ (x >> 33)) * kMix1;
    x = (x ^ (x >> 33)) * kMix2;
    return x ^ (x >> 33);
  }
}

// A hash map split into shards held by shared handle. Copying the map copies the
// shard handles only; a write copies the one shard it touches when that shard is
// shared with another copy.
template <typename K, typename V, typename Hash = std::hash<K>, typename Eq = std::equal_to<K>>
class CowMap {
 public:
  static constexpr size_t kShards = 256;
  using Shard = std::unordered_map<K, V, Hash, Eq>;

  CowMap() = default;

  template <typename Q>
  const V* find(const Q& key) const {
    const auto& shard = shards_[shard_of(key)];
    if (!shard) return nullptr;
    auto it = shard->find(key);
    return it == shard->end() ? nullptr : &it->second;
  }
  template <typename Q>
  bool contains(const Q& key) const {
    return find(key) != nullptr;
  }

  // Exclusive access to the value of `key` (inserted default-constructed when missing).
  V& mut(const K& key) {
    Shard& shard = own(shard_of(key));
    auto [it, inserted] = shard.try_emplace(key);
    if (inserted) ++size_;
    return it->second;
  }
  V& mut(K&& key) {
    Shard& shard = own(shard_of(key));
    auto [it, inserted] = shard.try_emplace(std::move(key));
    if (inserted) ++size_;
    return it->second;
  }
  // Exclusive access to an existing value, or nullptr.
  template <typename Q>
  V* find_mut(const Q& key) {
    size_t s = shard_of(key);
    if (!shards_[s] || shards_[s]->find(key) == shards_[s]->end()) return nullptr;
    return &own(s).find(key)->second;
  }
  void set(const K& key, V value) { mut(key) = std::move(value); }
  void set(K&& key, V value) { mut(std::move(key)) = std::move(value); }
  template <typename Q>
  bool erase(const Q& key) {
    size_t s = shard_of(key);
    if (!shards_[s]) return false;
    auto found = shards_[s]->find(key);
    if (found == shards_[s]->end()) return false;
    Shard& shard = own(s);
    shard.erase(shard.find(key));
    --size_;
    return true;
  }
  void clear() {
    for (auto& s : shards_) s.reset();
    size_ = 0;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Prepares room for about `total` entries spread over the shards.
  void reserve(size_t total) {
    const size_t per_shard = total / kShards + total / (kShards * 8) + 1;
    for (size_t s = 0; s < kShards; ++s) own(s).reserve(per_shard);
  }

  // Calls f(key, value) for every entry, in no particular order.
  template <typename F>
  void for_each(F&& f) const {
    for (const auto& shard : shards_)
      if (shard)
        for (const auto& [k, v] : *shard) f(k, v);
  }

  // The part of any such map that holds `key` (< kShards).
  template <typename Q>
  static size_t part_of(const Q& key) {
    return shard_of(key);
  }
  // True when this map and `other` share that part, so that the entry (or absence) of every
  // key in it is certainly the same in both.
  bool shares_part(size_t part, const CowMap& other) const {
    return shards_[part] == other.shards_[part];
  }
  // Calls f(key, value) for every entry in that part, in no particular order.
  template <typename F>
  void for_each_in_part(size_t part, F&& f) const {
    if (const auto& shard = shards_[part])
      for (const auto& [k, v] : *shard) f(k, v);
  }

 private:
  template <typename Q>
  static size_t shard_of(const Q& key) {
    // Mixed in 64 bits, so that the shifts hold where size_t has 32 (the last then adds nothing).
    const uint64_t h = Hash{}(key);
    return static_cast<size_t>((h ^ (h >> 17) ^ (h >> 33)) % kShards);
  }
  Shard& own(size_t s) { return own_shared(shards_[s]); }

  std::array<std::shared_ptr<Shard>, kShards> shards_{};
  size_t size_ = 0;
};

// A sequence stored as chunks held by shared handle. Copies share the chunks; an
// insertion, removal or replacement copies only the chunk it touches (and the
// small list of chunk handles).
template <typename T>
class ChunkedList {
 public:
  static constexpr size_t kChunk = 512;
  using Chunk = std::vector<T>;

  ChunkedList() = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  const T& operator[](size_t i) const {
    auto [c, off] = locate(i);
    return (*chunks_[c])[off];
  }

  void push_back(T value) {
    if (chunks_.empty() || chunks_.back()->size() >= kChunk) {
      chunks_.push_back(std::make_shared<Chunk>());
      chunks_.back()->reserve(kChunk);
      starts_.push_back(size_);
    }
    own(chunks_.size() - 1).push_back(std::move(value));
    ++size_;
  }

  void insert(size_t i, T value) {
    assert(i <= size_);
    if (i == size_) {
      push_back(std::move(value));
      return;
    }
    auto [c, off] = locate(i);
    Chunk& chunk = own(c);
    chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(off), std::move(value));
    ++size_;
    if (chunk.size() > 2 * kChunk) split(c);
    fix_starts(c + 1);
  }

  void set(size_t i, T value) {
    auto [c, off] = locate(i);
    own(c)[off] = std::move(value);
  }

  // Exclusive access to element i (its chunk copied when shared).
  T& mut(size_t i) {
    auto [c, off] = locate(i);
    return own(c)[off];
  }

  // Removes every element for which pred is true, keeping the order of the rest.
  template <typename Pred>
  size_t remove_if(Pred&& pred) {
    size_t removed = 0;
    for (size_t c = 0; c < chunks_.size(); ++c) {
      const Chunk& chunk = *chunks_[c];
      if (std::none_of(chunk.begin(), chunk.end(), pred)) continue;
      Chunk& mine = own(c);
      auto end = std::remove_if(mine.begin(), mine.end(), pred);
      removed += static_cast<size_t>(mine.end() - end);
      mine.erase(end, mine.end());
    }
    if (removed) {
      chunks_.erase(std::remove_if(chunks_.begin(), chunks_.end(),
                                   [](const auto& ch) { return ch->empty(); }),
                    chunks_.end());
      size_ -= removed;
      starts_.resize(chunks_.size());
      fix_starts(0);
    }
    return removed;
  }

  // Index of the first element for which `before(element)` is false, assuming the
  // list is partitioned (all true ones first). Binary search over chunks, then within one.
  template <typename Pred>
  size_t partition_point(Pred&& before) const {
    size_t lo = 0, hi = chunks_.size();
    while (lo < hi) {  // first chunk whose last element is not `before`
      size_t mid = (lo + hi) / 2;
      if (before(chunks_[mid]->back()))
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo == chunks_.size()) return size_;
    const Chunk& chunk = *chunks_[lo];
    auto it = std::partition_point(chunk.begin(), chunk.end(), before);
    return starts_[lo] + static_cast<size_t>(it - chunk.begin());
  }

  template <typename F>
  void for_each(F&& f) const {
    for (const auto& chunk : chunks_)
      for (const auto& v : *chunk) f(v);
  }

  // f(first, count) for each chunk, in order: the `count` values from `first` lie side by side.
  template <typename F>
  void for_each_chunk(F&& f) const {
    for (const auto& chunk : chunks_) f(chunk->data(), chunk->size());
  }

  // f(first, count) for each chunk of this list that `other` does not hold, in order. With
  // `other` a copy of this list kept from before some changes (a copy keeps the chunks it shares
  // as they are), those are the chunks the changes made; `other.for_each_chunk_not_in(*this)`
  // gives the ones they replaced.
  template <typename F>
  void for_each_chunk_not_in(const ChunkedList& other, F&& f) const {
    std::vector<const Chunk*> theirs;
    theirs.reserve(other.chunks_.size());
    for (const auto& chunk : other.chunks_) theirs.push_back(chunk.get());
    std::sort(theirs.begin(), theirs.end(), std::less<>());
    for (const auto& chunk : chunks_) {
      if (!std::binary_search(theirs.begin(), theirs.end(), chunk.get(), std::less<>())) {
        f(chunk->data(), chunk->size());
      }
    }
  }

  // f(v) for the values at positions [first, last), in order.
  template <typename F>
  void for_range(size_t first, size_t last, F&& f) const {
    if (first >= last) return;
    auto [c, off] = locate(first);
    for (size_t left = last - first; left > 0; ++c, off = 0) {
      const Chunk& chunk = *chunks_[c];
      const size_t end = std::min(chunk.size(), off + left);
      for (size_t i = off; i < end; ++i) f(chunk[i]);
      left -= end - off;
    }
  }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    const_iterator() = default;
    const_iterator(const ChunkedList* l, size_t c, size_t o) : list_(l), c_(c), o_(o) {}
    reference operator*() const { return (*list_->chunks_[c_])[o_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++o_ >= list_->chunks_[c_]->size()) {
        ++c_;
        o_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      auto t = *this;
      ++*this;
      return t;
    }
    bool operator==(const const_iterator& o) const { return c_ == o.c_ && o_ == o.o_; }
    bool operator!=(const const_iterator& o) const { return !(*this == o); }

   private:
    const ChunkedList* list_ = nullptr;
    size_t c_ = 0, o_ = 0;
  };
  const_iterator begin() const { return const_iterator(this, 0, 0); }
  const_iterator end() const { return const_iterator(this, chunks_.size(), 0); }

 private:
  std::pair<size_t, size_t> locate(size_t i) const {
    assert(i < size_);
    auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
    size_t c = static_cast<size_t>(it - starts_.begin()) - 1;
    return {c, i - starts_[c]};
  }
  Chunk& own(size_t c) { return own_shared(chunks_[c]); }
  void split(size_t c) {
    Chunk& chunk = *chunks_[c];
    auto half = chunk.begin() + static_cast<std::ptrdiff_t>(chunk.size() / 2);
    auto tail = std::make_shared<Chunk>(std::make_move_iterator(half),
                                        std::make_move_iterator(chunk.end()));
    chunk.erase(half, chunk.end());
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(tail));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(c) + 1, 0);
  }
  void fix_starts(size_t from) {
    if (from == 0 && !starts_.empty()) starts_[0] = 0;
    for (size_t c = std::max<size_t>(from, 1); c < chunks_.size(); ++c)
      starts_[c] = starts_[c - 1] + chunks_[c - 1]->size();
  }

  std::vector<std::shared_ptr<Chunk>> chunks_;
  std::vector<size_t> starts_;  // index of each chunk's first element
  size_t size_ = 0;
};

template <typename V>
using CowStringMap = CowMap<std::string, V, StringHash, StringEq>;

namespace detail {

// Linear-probing tables of a power-of-two size whose slots keep their key's hash;
// `used(slot)` tells a taken slot from a free one.

// Puts the taken slots of `old` into `slots` (empty, large enough).
template <typename Slots, typename Used>
void reinsert_probed(Slots& slots, Slots& old, Used used) {
  const size_t mask = slots.size() - 1;
  for (auto& slot : old) {
    if (!used(slot)) continue;
    size_t i = static_cast<size_t>(slot.hash) & mask;
    while (used(slots[i])) i = (i + 1) & mask;
    slots[i] = std::move(slot);
  }
}

// Empties slot i and moves later entries of its probe run back into the gap.
template <typename Slots, typename Used>
void erase_probed(Slots& slots, size_t i, Used used) {
  using Slot = typename Slots::value_type;
  const size_t mask = slots.size() - 1;
  slots[i] = Slot();
  for (size_t j = (i + 1) & mask; used(slots[j]); j = (j + 1) & mask) {
    const size_t home = static_cast<size_t>(slots[j].hash) & mask;
    // Move back unless the entry's home lies cyclically in (i, j].
    const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (!stays) {
      slots[i] = std::move(slots[j]);
      slots[j] = Slot();
      i = j;
    }
  }
}

}  // namespace detail

// A set of values found by a text key that each value carries (an id): the key is
// not stored a second time. Open addressing in shards held by shared handle, so a
// copy shares the shards and a write copies only the shard it touches. Each slot
// keeps its key's hash, so probing and growing seldom look into the values.
// `KeyOf{}(value)` gives the value's key as a string_view; an empty value (for
// example a null pointer) marks a free slot and cannot be stored.
template <typename V, typename KeyOf>
class CowKeyedSet {
 public:
  static constexpr size_t kShards = 256;

  const V* find(std::string_view key) const {
    const uint64_t h = text_hash64(key);
    const auto& shard = shards_[shard_of(h)];
    if (!shard) return nullptr;
    const size_t i = shard->slot_of(key, h);
    return shard->slots[i].value ? &shard->slots[i].value : nullptr;
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Inserts the value, or replaces the one with the same key.
  void set(V value) {
    const std::string_view key = KeyOf{}(value);
    const uint64_t h = text_hash64(key);
    Shard& shard = own(shard_of(h));
    shard.grow_for(shard.count + 1);
    Slot& slot = shard.slots[shard.slot_of(key, h)];
    if (!slot.value) {
      ++shard.count;
      ++size_;
    }
    slot.value = std::move(value);
    slot.hash = h;
  }

  bool erase(std::string_view key) {
    const uint64_t h = text_hash64(key);
    const size_t s = shard_of(h);
    if (!shards_[s]) return false;
    const size_t i = shards_[s]->slot_of(key, h);
    if (!shards_[s]->slots[i].value) return false;
    own(s).erase_at(i);
    --size_;
    return true;
  }

  void clear() {
    for (auto& s : shards_) s.reset();
    size_ = 0;
  }
  void reserve(size_t total) {
    for (size_t s = 0; s < kShards; ++s)
      own(s).grow_for(total / kShards + total / (kShards * 8) + 1);
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  template <typename F>
  void for_each(F&& f) const {
    for (const auto& shard : shards_)
      if (shard)
        for (const auto& slot : shard->slots)
          if (slot.value) f(slot.value);
  }

 private:
  struct Slot {
    V value{};
    uint64_t hash = 0;
  };
  struct Shard {
    std::vector<Slot> slots;  // a power of two in size, at most seven eighths full
    size_t count = 0;

    size_t mask() const { return slots.size() - 1; }
    // The slot holding `key`, or the free slot where it would go.
    size_t slot_of(std::string_view key, uint64_t h) const {
      size_t i = static_cast<size_t>(h) & mask();
      while (slots[i].value && (slots[i].hash != h || KeyOf{}(slots[i].value) != key))
        i = (i + 1) & mask();
      return i;
    }
    void grow_for(size_t n) {
      if (!slots.empty() && n * 8 <= slots.size() * 7) return;
      size_t size = slots.empty() ? 8 : slots.size();
      while (n * 8 > size * 7) size *= 2;
      std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(size));
      detail::reinsert_probed(slots, old, Used{});
    }
    void erase_at(size_t i) {
      detail::erase_probed(slots, i, Used{});
      --count;
    }
    struct Used {
      bool operator()(const Slot& slot) const { return static_cast<bool>(slot.value); }
    };
  };

  static size_t shard_of(uint64_t h) { return static_cast<size_t>((h >> 40) % kShards); }
  Shard& own(size_t s) { return own_shared(shards_[s]); }

  std::array<std::shared_ptr<Shard>, kShards> shards_{};
  size_t size_ = 0;
};

// A text key kept in place when it has at most 39 bytes (an item id has 36), on
// the heap otherwise: a map of item ids makes no allocation per key.
class CompactKey {
 public:
  CompactKey() = default;
  explicit CompactKey(std::string_view text) {
    if (text.size() <= kInline) {
      std::copy(text.begin(), text.end(), chars_.begin());
      size_ = static_cast<uint8_t>(text.size());
    } else {
      long_ = std::make_unique<std::string>(text);
    }
  }
  CompactKey(const CompactKey& other)
      : long_(other.long_ ? std::make_unique<std::string>(*other.long_) : nullptr),
        chars_(other.chars_),
        size_(other.size_) {}
  CompactKey& operator=(const CompactKey& other) {
    if (this != &other) *this = CompactKey(other);
    return *this;
  }
  CompactKey(CompactKey&&) noexcept = default;
  CompactKey& operator=(CompactKey&&) noexcept = default;

  std::string_view view() const {
    return long_ ? std::string_view(*long_) : std::string_view(chars_.data(), size_);
  }

 private:
  static constexpr size_t kInline = 39;
  std::unique_ptr<std::string> long_;
  std::array<char, kInline> chars_{};
  uint8_t size_ = 0;
};

// A map from short texts (item ids) to values: open addressing in shards held by
// shared handle, so a copy shares the shards and a write copies only the shard it
// touches. Keys and values lie in the slots themselves (see CompactKey), so an
// entry costs no allocation of its own. A reference to a value stays valid until
// the next insertion into or removal from the map.
template <typename V>
class CowTextMap {
 public:
  static constexpr size_t kShards = 256;

  const V* find(std::string_view key) const {
    const uint64_t h = hash_of(key);
    const auto& shard = shards_[shard_of(h)];
    if (!shard) return nullptr;
    const Slot& slot = shard->slots[shard->slot_of(key, h)];
    return slot.hash ? &slot.value : nullptr;
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Exclusive access to the value of `key` (inserted default-constructed when missing).
  V& mut(std::string_view key) {
    const uint64_t h = hash_of(key);
    Shard& shard = own(shard_of(h));
    shard.grow_for(shard.count + 1);
    const size_t i = shard.slot_of(key, h);
    if (!shard.slots[i].hash) {
      Slot& slot = shard.slots[i];
      slot.hash = h;
      slot.key = CompactKey(key);
      ++shard.count;
      ++size_;
    }
    return shard.slots[i].value;
  }
  // Exclusive access to an existing value, or nullptr.
  V* find_mut(std::string_view key) {
    const uint64_t h = hash_of(key);
    const size_t s = shard_of(h);
    if (!shards_[s] || !shards_[s]->slots[shards_[s]->slot_of(key, h)].hash) return nullptr;
    Shard& shard = own(s);
    return &shard.slots[shard.slot_of(key, h)].value;
  }
  void set(std::string_view key, V value) { mut(key) = std::move(value); }
  bool erase(std::string_view key) {
    const uint64_t h = hash_of(key);
    const size_t s = shard_of(h);
    if (!shards_[s]) return false;
    const size_t i = shards_[s]->slot_of(key, h);
    if (!shards_[s]->slots[i].hash) return false;
    own(s).erase_at(i);
    --size_;
    return true;
  }

  void clear() {
    for (auto& s : shards_) s.reset();
    size_ = 0;
  }
  // Prepares room for about `total` entries spread over the shards, the tables placed in
  // `arena` when one is given (later growth and copies go to the heap).
  void reserve(size_t total, const std::shared_ptr<Arena>& arena = nullptr) {
    const Alloc alloc(arena);
    for (size_t s = 0; s < kShards; ++s)
      own(s).grow_for(total / kShards + total / (kShards * 8) + 1, alloc);
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Calls f(key, value) for every entry, in no particular order.
  template <typename F>
  void for_each(F&& f) const {
    for (const auto& shard : shards_)
      if (shard)
        for (const auto& slot : shard->slots)
          if (slot.hash) f(slot.key.view(), slot.value);
  }
  // The part of any such map that holds `key` (< kShards).
  static size_t part_of(std::string_view key) { return shard_of(hash_of(key)); }
  // True when this map and `other` share that part, so that the entry (or absence)
  // of every key in it is certainly the same in both.
  bool shares_part(size_t part, const CowTextMap& other) const {
    return shards_[part] == other.shards_[part];
  }
  // Calls f(key, value) for every entry in that part, in no particular order.
  template <typename F>
  void for_each_in_part(size_t part, F&& f) const {
    if (const auto& shard = shards_[part])
      for (const auto& slot : shard->slots)
        if (slot.hash) f(slot.key.view(), slot.value);
  }

 private:
  struct Slot {
    uint64_t hash = 0;  // 0 marks a free slot
    CompactKey key;
    V value{};
  };
  using Alloc = ArenaAllocator<Slot>;
  struct Shard {
    std::vector<Slot, Alloc> slots;  // a power of two in size, at most seven eighths full
    size_t count = 0;

    size_t mask() const { return slots.size() - 1; }
    // The slot holding `key`, or the free slot where it would go.
    size_t slot_of(std::string_view key, uint64_t h) const {
      size_t i = static_cast<size_t>(h) & mask();
      while (slots[i].hash && (slots[i].hash != h || slots[i].key.view() != key))
        i = (i + 1) & mask();
      return i;
    }
    void grow_for(size_t n, const Alloc& alloc = Alloc()) {
      if (!slots.empty() && n * 8 <= slots.size() * 7) return;
      size_t size = slots.empty() ? 2 : slots.size();
      while (n * 8 > size * 7) size *= 2;
      auto old = std::exchange(slots, std::vector<Slot, Alloc>(size, alloc));
      detail::reinsert_probed(slots, old, Used{});
    }
    void erase_at(size_t i) {
      detail::erase_probed(slots, i, Used{});
      --count;
    }
    struct Used {
      bool operator()(const Slot& slot) const { return slot.hash != 0; }
    };
  };

  static uint64_t hash_of(std::string_view key) {
    const uint64_t h = text_hash64(key);
    return h ? h : 1;
  }
  static size_t shard_of(uint64_t h) { return static_cast<size_t>((h >> 40) % kShards); }
  Shard& own(size_t s) { return own_shared(shards_[s]); }

  std::array<std::shared_ptr<Shard>, kShards> shards_{};
  size_t size_ = 0;
};

// f(key, true) for each key that `now` holds and `before` does not, f(key, false) for each the
// other way round, looking only into the parts the two maps do not share: with `before` a copy
// kept from before some changes, the keys those changes added and removed, at the cost of the
// parts they touched (CowMap or CowTextMap).
template <typename Map, typename F>
void for_each_key_change(const Map& now, const Map& before, F&& f) {
  for (size_t part = 0; part < Map::kShards; ++part) {
    if (now.shares_part(part, before)) continue;
    now.for_each_in_part(part, [&](const auto& key, const auto&) {
      if (!before.contains(key)) f(key, true);
    });
    before.for_each_in_part(part, [&](const auto& key, const auto&) {
      if (!now.contains(key)) f(key, false);
    });
  }
}

}  // namespace util

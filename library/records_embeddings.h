// The image embeddings of a library snapshot, laid out for ranking: rows of kEmbeddingSize
// floats side by side in chunks of kRowsPerChunk rows, each chunk held by shared handle, with
// an item id → row index. A copy of the table shares its chunks; a write copies the one chunk
// it touches (512 KiB) when another copy or a handed-out `Embedding` shares it, so a snapshot
// published after one new embedding costs one chunk, not the whole table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "library/util/cow.h"

namespace records {

inline constexpr size_t kEmbeddingSize = 512;
// The values of one embedding; compares with and converts to a std::vector<float>.
struct EmbeddingValues : std::array<float, kEmbeddingSize> {
  operator std::vector<float>() const { return std::vector<float>(begin(), end()); }
  friend bool operator==(const EmbeddingValues& a, const std::vector<float>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
};
static_assert(sizeof(EmbeddingValues) == kEmbeddingSize * sizeof(float),
              "rows of a chunk lie back to back");
// One embedding, read-only; the handle keeps the chunk that holds it alive.
using Embedding = std::shared_ptr<const EmbeddingValues>;

class EmbeddingTable {
 public:
  static constexpr size_t kRowsPerChunk = 256;

  struct Chunk {
    std::array<EmbeddingValues, kRowsPerChunk> rows;
    std::array<util::CompactKey, kRowsPerChunk> ids;  // the item id of each used row
    std::array<bool, kRowsPerChunk> used{};
  };

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool contains(std::string_view item_id) const { return rows_.contains(item_id); }
  // The item's embedding, or nullptr.
  Embedding get(std::string_view item_id) const;
  // The row index of the item's embedding (chunk × kRowsPerChunk + row), or nothing.
  std::optional<uint32_t> row_of(std::string_view item_id) const;

  // The chunks, for passes over every row; a row is an embedding only where `used` is set.
  size_t chunk_count() const { return chunks_.size(); }
  const Chunk& chunk(size_t index) const { return *chunks_[index]; }
  std::string_view id_at(uint32_t row) const {
    return chunks_[row / kRowsPerChunk]->ids[row % kRowsPerChunk].view();
  }

  // Calls f(item id, values) for every embedding, in row order.
  template <typename F>
  void for_each(F&& f) const {
    for (const auto& chunk : chunks_)
      for (size_t r = 0; r < kRowsPerChunk; ++r)
        if (chunk->used[r]) f(chunk->ids[r].view(), chunk->rows[r]);
  }

  // f(item id, true) for each item that has an embedding here and none in `before`, f(item id,
  // false) for each the other way round. With `before` a copy kept from before some changes,
  // the items those changes gave an embedding or took it from, found in the parts of the id map
  // they touched rather than by looking up every item.
  template <typename F>
  void for_each_change(const EmbeddingTable& before, F&& f) const {
    util::for_each_key_change(rows_, before.rows_, f);
  }

  // --- Changes, on a table no other snapshot reads. ---

  // Puts the item's embedding in its row, or in a free row (a new chunk when none is free).
  void set(std::string_view item_id, std::span<const float, kEmbeddingSize> values);
  bool erase(std::string_view item_id);
  void clear();
  // New chunks are placed in `arena` until this is called again without one (for a load).
  void use_arena(std::shared_ptr<util::Arena> arena) { arena_ = std::move(arena); }

 private:
  Chunk& own(size_t chunk);
  uint32_t take_free_row();

  std::vector<std::shared_ptr<Chunk>> chunks_;
  util::CowTextMap<uint32_t> rows_;  // item id → row index
  std::vector<uint32_t> free_;       // rows of `chunks_` not in use
  size_t size_ = 0;
  std::shared_ptr<util::Arena> arena_;
};

}  // namespace records

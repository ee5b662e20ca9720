// The embedding table's look-ups and the changes the Store makes to its private copy.
#include "library/records_embeddings.h"

#include <algorithm>

namespace records {

std::optional<uint32_t> EmbeddingTable::row_of(std::string_view item_id) const {
  const uint32_t* row = rows_.find(item_id);
  if (!row) return std::nullopt;
  return *row;
}

Embedding EmbeddingTable::get(std::string_view item_id) const {
  const uint32_t* row = rows_.find(item_id);
  if (!row) return nullptr;
  const std::shared_ptr<Chunk>& chunk = chunks_[*row / kRowsPerChunk];
  // Shares the chunk's count: while the handle lives, a write to the table copies the chunk.
  return Embedding(chunk, &chunk->rows[*row % kRowsPerChunk]);
}

EmbeddingTable::Chunk& EmbeddingTable::own(size_t chunk) {
  return util::own_shared(chunks_[chunk]);
}

uint32_t EmbeddingTable::take_free_row() {
  if (free_.empty()) {
    const auto first = static_cast<uint32_t>(chunks_.size() * kRowsPerChunk);
    chunks_.push_back(arena_ ? std::allocate_shared<Chunk>(util::ArenaAllocator<Chunk>(arena_))
                             : std::make_shared<Chunk>());
    // Handed out from the back, so the new chunk fills from its first row.
    for (uint32_t r = kRowsPerChunk; r-- > 0;) free_.push_back(first + r);
  }
  const uint32_t row = free_.back();
  free_.pop_back();
  return row;
}

void EmbeddingTable::set(std::string_view item_id, std::span<const float, kEmbeddingSize> values) {
  uint32_t row;
  if (const uint32_t* found = rows_.find(item_id)) {
    row = *found;
  } else {
    row = take_free_row();
    rows_.set(item_id, row);
    ++size_;
  }
  Chunk& chunk = own(row / kRowsPerChunk);
  const size_t r = row % kRowsPerChunk;
  std::copy(values.begin(), values.end(), chunk.rows[r].begin());
  if (!chunk.used[r]) {
    chunk.used[r] = true;
    chunk.ids[r] = util::CompactKey(item_id);
  }
}

bool EmbeddingTable::erase(std::string_view item_id) {
  const uint32_t* found = rows_.find(item_id);
  if (!found) return false;
  const uint32_t row = *found;
  rows_.erase(item_id);
  Chunk& chunk = own(row / kRowsPerChunk);
  const size_t r = row % kRowsPerChunk;
  chunk.used[r] = false;
  chunk.ids[r] = util::CompactKey();
  free_.push_back(row);
  --size_;
  return true;
}

void EmbeddingTable::clear() {
  chunks_.clear();
  rows_.clear();
  free_.clear();
  size_ = 0;
}

}  // namespace records

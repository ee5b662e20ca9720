#include "library/records_embeddings.h"

#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using records::EmbeddingTable;
using records::kEmbeddingSize;

// A vector whose every value is `v`.
std::array<float, kEmbeddingSize> filled(float v) {
  std::array<float, kEmbeddingSize> out;
  out.fill(v);
  return out;
}

// Every (id → first value) the table holds, through each way of reading it: the look-up, the
// walk in row order and the chunks' rows.
std::map<std::string, float> contents(const EmbeddingTable& table) {
  std::map<std::string, float> walked;
  table.for_each([&](std::string_view id, const records::EmbeddingValues& values) {
    EXPECT_TRUE(walked.emplace(std::string(id), values[0]).second) << id;
    EXPECT_EQ(values[kEmbeddingSize - 1], values[0]) << id;
    auto found = table.get(id);
    EXPECT_TRUE(found && (*found)[0] == values[0]) << id;
    auto row = table.row_of(id);
    EXPECT_TRUE(row && table.id_at(*row) == id) << id;
  });
  size_t used = 0;
  for (size_t c = 0; c < table.chunk_count(); ++c)
    for (bool u : table.chunk(c).used) used += u;
  EXPECT_EQ(used, table.size());
  EXPECT_EQ(walked.size(), table.size());
  return walked;
}

// Adds, replacements and removals in a random order, over several chunks, against a plain map.
TEST(EmbeddingTable, RowsFollowAddsReplacementsAndRemovals) {
  EmbeddingTable table;
  std::map<std::string, float> expected;
  std::mt19937 random(3);
  const size_t kIds = EmbeddingTable::kRowsPerChunk * 3 + 17;
  for (int step = 0; step < 6000; ++step) {
    const std::string id = "item-" + std::to_string(random() % kIds);
    if (random() % 3 == 0) {
      EXPECT_EQ(table.erase(id), expected.erase(id) == 1);
    } else {
      const float v = static_cast<float>(step);
      table.set(id, filled(v));
      expected[id] = v;
    }
  }
  EXPECT_EQ(contents(table), expected);
  // Freed rows are taken again before a new chunk is made.
  EXPECT_LE(table.chunk_count(), kIds / EmbeddingTable::kRowsPerChunk + 1);
  EXPECT_FALSE(table.get("item-none"));
  EXPECT_FALSE(table.erase("item-none"));
}

// A copy (the next snapshot) changes without touching the first, nor a handle taken from it.
TEST(EmbeddingTable, CopiesAndHandlesStayAsTheyWere) {
  EmbeddingTable first;
  for (int i = 0; i < 600; ++i) first.set("item-" + std::to_string(i), filled(1.0f));
  const records::Embedding held = first.get("item-5");

  EmbeddingTable second = first;
  second.set("item-5", filled(2.0f));      // replaced
  second.erase("item-6");                  // removed
  second.set("item-new", filled(3.0f));    // added into the row freed just now
  second.set("item-299", filled(4.0f));    // the last chunk

  EXPECT_EQ((*held)[0], 1.0f);
  EXPECT_EQ((*first.get("item-5"))[0], 1.0f);
  EXPECT_TRUE(first.contains("item-6"));
  EXPECT_FALSE(first.contains("item-new"));
  EXPECT_EQ((*first.get("item-299"))[0], 1.0f);
  EXPECT_EQ(first.size(), 600u);
  EXPECT_EQ((*second.get("item-5"))[0], 2.0f);
  EXPECT_EQ((*second.get("item-new"))[0], 3.0f);
  EXPECT_EQ(second.size(), 600u);
  EXPECT_EQ(second.row_of("item-new"), first.row_of("item-6"));
  // The chunk nobody changed is still shared.
  EXPECT_NE(&first.chunk(0), &second.chunk(0));
  EXPECT_EQ(&first.chunk(2), &second.chunk(2)) << "a write copies only its own chunk";

  // A handle outlives its table and keeps its values.
  records::Embedding kept;
  {
    EmbeddingTable gone;
    gone.set("a", filled(5.0f));
    kept = gone.get("a");
    gone.set("a", filled(6.0f));  // the handle shares the chunk: the write copies it
  }
  EXPECT_EQ((*kept)[0], 5.0f);
}

}  // namespace

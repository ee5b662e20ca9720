// The ranking over the embedding table against a plain computation item by item, on a table
// large enough to be scored on several threads, with holes, strays, trashed and hidden items.
#include "ui/intel/meaning_hits.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using records::kEmbeddingSize;

std::vector<float> normalised(std::vector<float> v) {
  float norm = 0;
  for (float x : v) norm += x * x;
  for (float& x : v) x /= std::sqrt(norm);
  return v;
}

// The hits as the ranking is defined: every embedding scored one by one, filtered, sorted
// stably, cut at the floor below the best and at the limit.
std::vector<intel::Hit> plain_rank(const records::Library& library, const std::vector<float>& query,
                                   std::string_view skip, float floor, float spread, size_t limit) {
  std::vector<intel::Hit> scored;
  library.embeddings().for_each([&](std::string_view id, const records::EmbeddingValues& v) {
    const records::Item* item = library.item(id);
    if (id == skip || !item || !item->live() || item->hiddenAt) return;
    float score = 0;
    for (size_t i = 0; i < kEmbeddingSize; ++i) score += query[i] * v[i];
    if (std::isfinite(score)) scored.emplace_back(std::string(id), score);
  });
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<intel::Hit> hits;
  for (const auto& hit : scored) {
    if (hit.second < std::max(floor, scored.front().second + (-spread))) break;
    if (hits.size() == limit) break;
    hits.push_back(hit);
  }
  return hits;
}

void expect_same(std::vector<intel::Hit> got, std::vector<intel::Hit> want) {
  ASSERT_EQ(got.size(), want.size());
  ASSERT_FALSE(want.empty());
  // Scores best first, equal up to the order of additions.
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i].second, want[i].second, 1e-5) << i;
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].first, want[i].first);
}

TEST(MeaningRank, MatchesThePlainComputationOnALargeTable) {
  std::mt19937 random(11);
  std::normal_distribution<float> normal;
  std::uniform_real_distribution<float> share(0.0f, 1.0f);
  std::vector<float> query(kEmbeddingSize);
  for (float& x : query) x = normal(random);
  query = normalised(query);

  // A spread of scores: each vector is the query mixed with noise in a random share.
  const auto vector_near_query = [&] {
    const float a = share(random);
    std::vector<float> v(kEmbeddingSize);
    for (size_t i = 0; i < kEmbeddingSize; ++i) v[i] = a * query[i] + (1 - a) * normal(random) / 20;
    return normalised(v);
  };
  records::Library library;
  const size_t kItems = records::EmbeddingTable::kRowsPerChunk * 40;
  std::vector<std::string> ids;
  for (size_t i = 0; i < kItems; ++i) {
    auto item = std::make_shared<records::Item>();
    item->id = "item-" + std::to_string(i);
    item->kind = records::ItemKind::Image;
    item->added = records::DateTime::from_seconds(static_cast<double>(i));
    if (i % 13 == 0) item->deletedAt = 1.0;
    if (i % 17 == 0) item->hiddenAt = 1.0;
    library.insert_in_added_order(item);
    ids.push_back(item->id);
    library.embeddings_mut().set(item->id, std::span<const float, kEmbeddingSize>(
                                               vector_near_query().data(), kEmbeddingSize));
  }
  // Holes, rows taken again, and embeddings of items the library does not have.
  for (size_t i = 0; i < kItems; i += 7) library.embeddings_mut().erase(ids[i]);
  for (size_t i = 0; i < 200; ++i) {
    library.embeddings_mut().set("stray-" + std::to_string(i),
                                 std::span<const float, kEmbeddingSize>(
                                     vector_near_query().data(), kEmbeddingSize));
  }
  ASSERT_GE(library.embeddings().chunk_count(), 32u);

  const auto meaning = intel::meaning_hits(library, query);
  expect_same(meaning, plain_rank(library, query, {}, intel::kMeaningFloor,
                                  intel::kMeaningSpread, SIZE_MAX));
  // The best match lies close to the query, so that many items are like it.
  ASSERT_FALSE(meaning.empty());
  const std::string seed = meaning.front().first;
  const records::Embedding own = library.embedding(seed);
  ASSERT_TRUE(own);
  expect_same(intel::similar(library, seed),
              plain_rank(library, std::vector<float>(own->begin(), own->end()), seed,
                         intel::kSimilarFloor, intel::kSimilarSpread, intel::kSimilarLimit));
}

}  // namespace

#include "ui/intel/meaning_hits.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace intel {

namespace {

// The dot product of two unit vectors, their cosine similarity. Eight running sums let the
// compiler use vector registers.
float dot(const float* a, const float* b, size_t n) {
  constexpr size_t kLanes = 8;
  float sums[kLanes] = {};
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (size_t k = 0; k < kLanes; ++k) sums[k] += a[i + k] * b[i + k];
  float total = 0;
  for (; i < n; ++i) total += a[i] * b[i];
  for (float s : sums) total += s;
  return total;
}

// Every live, shown item's score against `query`, `skip` left out; then sorted best first
// and cut at max(floor, best - spread). The ids are copied only for the hits kept.
std::vector<Hit> rank(const model::Library& library, std::span<const float> query,
                      std::string_view skip, float floor, float spread) {
  std::vector<std::pair<std::string_view, float>> scored;
  if (query.size() != model::kEmbeddingSize) return {};
  scored.reserve(library.embeddings().size());
  library.embeddings().for_each([&](std::string_view id, const model::Embedding& vector) {
    if (!vector || id == skip) return;
    const model::Item* item = library.item(id);
    if (!item || !item->live() || item->hiddenAt) return;
    const float score = dot(query.data(), vector->data(), query.size());
    if (std::isfinite(score)) scored.emplace_back(id, score);
  });
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
    return std::strong_order(a.second, b.second) > 0;
  });
  std::vector<Hit> hits;
  if (scored.empty()) return hits;
  const float least = std::max(floor, scored.front().second + (-spread));
  for (const auto& [id, score] : scored) {
    if (!(score >= least)) break;
    hits.emplace_back(std::string(id), score);
  }
  return hits;
}

}  // namespace

std::vector<Hit> meaning_hits(const model::Library& library, std::span<const float> query) {
  return rank(library, query, {}, kMeaningFloor, kMeaningSpread);
}

std::vector<Hit> similar(const model::Library& library, std::string_view seed) {
  const model::Embedding own = library.embedding(seed);
  if (!own) return {};
  std::vector<Hit> hits = rank(library, std::span<const float>(own->data(), own->size()), seed,
                               kSimilarFloor, kSimilarSpread);
  if (hits.size() > kSimilarLimit) hits.resize(kSimilarLimit);
  return hits;
}

}  // namespace intel

/*
 * Ranks the library's other items by the dot product of their embedding with the seed's, then cuts
 * the sorted list by score and by count.
 */
#include "ui/intel/similar.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace intel {

std::vector<std::pair<std::string, float>> similar(const model::Library& library,
                                                   std::string_view seed) {
  std::vector<std::pair<std::string, float>> hits;
  const model::Embedding own = library.embedding(seed);
  if (!own) return hits;
  library.embeddings().for_each([&](std::string_view id, const model::Embedding& vector) {
    if (id == seed || !vector) return;
    const model::Item* item = library.item(id);
    if (!item || !item->live() || item->hiddenAt) return;
    float score = 0;
    for (size_t i = 0; i < model::kEmbeddingSize; ++i) score += (*own)[i] * (*vector)[i];
    // A NaN or infinite score is dropped here, so the best score that sets the floor below is a
    // finite number.
    if (std::isfinite(score)) hits.emplace_back(std::string(id), score);
  });
  std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
    return std::strong_order(a.second, b.second) > 0;
  });
  if (hits.empty()) return hits;
  // A best of 0.90 gives a floor of 0.78; a best of 0.75 gives 0.70, since 0.63 lies under the
  // fixed floor.
  const float floor = std::max(kSimilarFloor, hits.front().second + (-kSimilarSpread));
  const auto end = std::find_if(hits.begin(), hits.end(),
                                [&](const auto& hit) { return !(hit.second >= floor); });
  hits.erase(end, hits.end());
  if (hits.size() > kSimilarLimit) hits.resize(kSimilarLimit);
  return hits;
}

}  // namespace intel

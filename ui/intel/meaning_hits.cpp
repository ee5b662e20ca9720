#include "ui/intel/meaning_hits.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>

namespace intel {

namespace {

// Four floats in one register; the baseline of every x86-64 and ARM64 machine.
typedef float Lanes __attribute__((vector_size(16)));

// The dot product of two unit vectors, their cosine similarity, in 16 running sums.
float dot(const float* a, const float* b, size_t n) {
  constexpr size_t kStep = 16;
  Lanes sums[4] = {};
  size_t i = 0;
  for (; i + kStep <= n; i += kStep) {
    for (size_t k = 0; k < 4; ++k) {
      Lanes x, y;
      std::memcpy(&x, a + i + 4 * k, sizeof x);
      std::memcpy(&y, b + i + 4 * k, sizeof y);
      sums[k] += x * y;
    }
  }
  const Lanes all = (sums[0] + sums[1]) + (sums[2] + sums[3]);
  float total = (all[0] + all[1]) + (all[2] + all[3]);
  for (; i < n; ++i) total += a[i] * b[i];
  return total;
}

// The scores of every embedding against `query` that reach `floor`, `skip` left out, best
// first; then, from the top, the live and shown items down to max(floor, best - spread), where
// best is the first such item's score. Items are looked up only for the head of the list, and
// the ids are copied only for the hits kept.
std::vector<Hit> rank(const model::Library& library, std::span<const float> query,
                      std::string_view skip, float floor, float spread) {
  if (query.size() != model::kEmbeddingSize) return {};
  std::vector<std::pair<std::string_view, float>> scored;
  scored.reserve(library.embeddings().size());
  library.embeddings().for_each([&](std::string_view id, const model::Embedding& vector) {
    if (!vector || id == skip) return;
    const float score = dot(query.data(), vector->data(), query.size());
    if (std::isfinite(score) && score >= floor) scored.emplace_back(id, score);
  });
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
    return std::strong_order(a.second, b.second) > 0;
  });
  std::vector<Hit> hits;
  float least = floor;
  for (const auto& [id, score] : scored) {
    if (!(score >= least)) break;
    const model::Item* item = library.item(id);
    if (!item || !item->live() || item->hiddenAt) continue;
    if (hits.empty()) least = std::max(floor, score + (-spread));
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

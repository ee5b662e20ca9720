// Ranking image embeddings: the pictures that match a query text's embedding, and the items
// like one item. Pure passes over a snapshot's embedding table, run on the main thread while a
// view builds its results; they keep nothing between calls. A large table is scored on helper
// threads as well (fork-join, the same result as one pass).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/records.h"

namespace intel {

// (item id, score), best first.
using Hit = std::pair<std::string, float>;

// Meaning hits score at least this, and at most this far below the best.
inline constexpr float kMeaningFloor = 0.21f;
inline constexpr float kMeaningSpread = 0.04f;
// Similar items score at least this, at most this far below the best; at most this many.
inline constexpr float kSimilarFloor = 0.70f;
inline constexpr float kSimilarSpread = 0.12f;
inline constexpr size_t kSimilarLimit = 40;

// The live, shown items whose image embedding matches the query vector; no limit.
std::vector<Hit> meaning_hits(const records::Library& library, std::span<const float> query);

// The live, shown items whose image embedding is close to the seed's, the seed left out.
// Empty when the seed has no embedding (the seed itself may be trashed or hidden).
std::vector<Hit> similar(const records::Library& library, std::string_view seed);

}  // namespace intel

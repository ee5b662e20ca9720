// The items like one item: the nearest image embeddings of the snapshot. A pure pass over the
// embedding map; keeps nothing between calls.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/model.h"

namespace intel {

// The closest scores kept: at least this, and at most this far below the best.
inline constexpr float kSimilarFloor = 0.70f;
inline constexpr float kSimilarSpread = 0.12f;
inline constexpr size_t kSimilarLimit = 40;

// (item id, score), best first: the live, shown items whose image embedding is close to the
// seed's, the seed left out. Empty when the seed has no embedding.
std::vector<std::pair<std::string, float>> similar(const model::Library& library,
                                                   std::string_view seed);

}  // namespace intel

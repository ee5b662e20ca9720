#include "ui/intel/meaning_hits.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <compare>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

namespace intel {

namespace {

// Four floats in one register; the baseline of every x86-64 and ARM64 machine.
typedef float Lanes __attribute__((vector_size(16)));
constexpr size_t kLanes = 4;
// Eight running sums: enough independent additions in flight to keep the adder busy, held in
// registers (a loop over an array of sums would keep them in memory).
constexpr size_t kStep = 8 * kLanes;
static_assert(records::kEmbeddingSize % kStep == 0);

// sum += a × b, lane by lane, of the four floats at `a` and at `b`. The sum is passed by
// reference: a vector passed or returned by value changes the calling convention where the
// baseline has no vector registers (i686), which GCC warns of.
inline void add_product(Lanes& sum, const float* a, const float* b) {
  Lanes x;
  Lanes y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  sum += x * y;
}

// The dot product of two embeddings, their cosine similarity (both are unit length).
inline float dot(const float* a, const float* b) {
  Lanes s0 = {}, s1 = {}, s2 = {}, s3 = {}, s4 = {}, s5 = {}, s6 = {}, s7 = {};
  for (size_t i = 0; i < records::kEmbeddingSize; i += kStep) {
    add_product(s0, a + i, b + i);
    add_product(s1, a + i + kLanes, b + i + kLanes);
    add_product(s2, a + i + 2 * kLanes, b + i + 2 * kLanes);
    add_product(s3, a + i + 3 * kLanes, b + i + 3 * kLanes);
    add_product(s4, a + i + 4 * kLanes, b + i + 4 * kLanes);
    add_product(s5, a + i + 5 * kLanes, b + i + 5 * kLanes);
    add_product(s6, a + i + 6 * kLanes, b + i + 6 * kLanes);
    add_product(s7, a + i + 7 * kLanes, b + i + 7 * kLanes);
  }
  const Lanes all = ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7));
  return (all[0] + all[1]) + (all[2] + all[3]);
}

// A row of the embedding table whose score reached the floor.
struct Scored {
  uint32_t row;
  float score;
};

// Below this many chunks per thread (4096 rows, 8 MiB) a helper thread costs more than it saves.
constexpr size_t kMinChunksPerThread = 16;
// The table is scored in runs of this many chunks (1024 rows, 2 MiB), handed out one at a time
// to whichever thread is free: a thread held up by other work on the machine leaves the rest of
// the table to the others rather than holding up the whole ranking with its share.
constexpr size_t kChunksPerRun = 4;

// Scores the used rows of chunks [first, last) against `query`, `skip` left out, keeping those
// that reach `floor`, in row order.
void score_chunks(const records::EmbeddingTable& table, const float* query, size_t first,
                  size_t last, std::optional<uint32_t> skip, float floor,
                  std::vector<Scored>& out) {
  constexpr size_t kRows = records::EmbeddingTable::kRowsPerChunk;
  for (size_t c = first; c < last; ++c) {
    const records::EmbeddingTable::Chunk& chunk = table.chunk(c);
    const auto base = static_cast<uint32_t>(c * kRows);
    for (size_t r = 0; r < kRows; ++r) {
      if (!chunk.used[r]) continue;
      const float score = dot(query, chunk.rows[r].data());
      const uint32_t row = base + static_cast<uint32_t>(r);
      if (std::isfinite(score) && score >= floor && row != skip) out.push_back({row, score});
    }
  }
}

// Every row's score that reaches `floor`, in row order. A large table is scored on helper
// threads as well as this one; the runs are joined in order, so the result is the same as one
// pass gives.
std::vector<Scored> score_table(const records::EmbeddingTable& table, std::span<const float> query,
                                std::optional<uint32_t> skip, float floor) {
  const size_t chunks = table.chunk_count();
  const size_t threads = std::clamp<size_t>(
      std::min<size_t>(std::thread::hardware_concurrency(), chunks / kMinChunksPerThread), 1,
      chunks ? chunks : 1);
  if (threads == 1) {
    std::vector<Scored> out;
    score_chunks(table, query.data(), 0, chunks, skip, floor, out);
    return out;
  }
  const size_t runs = (chunks + kChunksPerRun - 1) / kChunksPerRun;
  std::vector<std::vector<Scored>> parts(runs);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t r; (r = next.fetch_add(1, std::memory_order_relaxed)) < runs;) {
      score_chunks(table, query.data(), r * kChunksPerRun,
                   std::min(chunks, (r + 1) * kChunksPerRun), skip, floor, parts[r]);
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no thread to be had: the others take its runs
      }
    }
    work();
  }  // joins the helpers
  size_t total = 0;
  for (const auto& part : parts) total += part.size();
  std::vector<Scored> out;
  out.reserve(total);
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The scores of every embedding against `query` that reach `floor`, `skip` left out, best
// first; then, from the top, the live and shown items down to max(floor, best - spread), where
// best is the first such item's score. Items are looked up only for the head of the list, and
// the ids are copied only for the hits kept.
std::vector<Hit> rank(const records::Library& library, std::span<const float> query,
                      std::optional<uint32_t> skip, float floor, float spread) {
  if (query.size() != records::kEmbeddingSize) return {};
  const records::EmbeddingTable& table = library.embeddings();
  std::vector<Scored> scored = score_table(table, query, skip, floor);
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    return std::strong_order(a.score, b.score) > 0;
  });
  std::vector<Hit> hits;
  float least = floor;
  for (const auto& [row, score] : scored) {
    if (!(score >= least)) break;
    const std::string_view id = table.id_at(row);
    const records::Item* item = library.item(id);
    if (!item || !item->live() || item->hiddenAt) continue;
    if (hits.empty()) least = std::max(floor, score + (-spread));
    if (!(score >= least)) break;
    hits.emplace_back(std::string(id), score);
  }
  return hits;
}

}  // namespace

std::vector<Hit> meaning_hits(const records::Library& library, std::span<const float> query) {
  return rank(library, query, std::nullopt, kMeaningFloor, kMeaningSpread);
}

std::vector<Hit> similar(const records::Library& library, std::string_view seed) {
  const records::Embedding own = library.embedding(seed);
  if (!own) return {};
  std::vector<Hit> hits = rank(library, std::span<const float>(own->data(), own->size()),
                               library.embeddings().row_of(seed), kSimilarFloor, kSimilarSpread);
  if (hits.size() > kSimilarLimit) hits.resize(kSimilarLimit);
  return hits;
}

}  // namespace intel

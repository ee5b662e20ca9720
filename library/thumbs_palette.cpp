// Colour analysis of a thumbnail: up to five prominent colours and the mean colour.
#include <algorithm>
#include <array>
#include <cmath>

#include "library/thumbs.h"

namespace thumbs {

namespace {

// The sampling grid has 96 × 96 = 9216 points whatever the picture's size, which bounds the work
// of the colour count. The distance is measured in RGB steps of 0 to 255.
constexpr uint32_t kSampleSide = 96;
constexpr float kMinDistance = 40.0f;
constexpr size_t kMaxColours = 5;

// The picture resampled to 96 × 96 without keeping its proportions: each sample
// averages the block of source pixels it covers (or repeats the nearest pixel when
// the picture is smaller). A picture with a side of zero gives black samples.
std::vector<Rgb> sample(const RgbImage& picture) {
  std::vector<Rgb> out(kSampleSide * kSampleSide);
  uint32_t w = picture.width, h = picture.height;
  // The check of the buffer's size keeps the loops below from reading past its end.
  if (w == 0 || h == 0 || picture.pixels.size() < static_cast<size_t>(w) * h * 3) return out;
  // The half-open range of source rows or columns behind sample `i`. With 192 columns sample 1
  // covers 2 to 4; with 48, samples 0 and 1 both cover 0 to 1. A range is never empty and never
  // passes `size`, and the products are 64-bit so that they cannot overflow.
  auto span = [](uint32_t i, uint32_t size) {
    uint32_t from = static_cast<uint32_t>(static_cast<uint64_t>(i) * size / kSampleSide);
    uint32_t to = static_cast<uint32_t>(static_cast<uint64_t>(i + 1) * size / kSampleSide);
    return std::pair{from, std::max(to, from + 1)};
  };
  for (uint32_t sy = 0; sy < kSampleSide; ++sy) {
    auto [y0, y1] = span(sy, h);
    for (uint32_t sx = 0; sx < kSampleSide; ++sx) {
      auto [x0, x1] = span(sx, w);
      uint64_t sum[3] = {0, 0, 0};
      for (uint32_t y = y0; y < y1; ++y) {
        const uint8_t* row = picture.pixels.data() + (static_cast<size_t>(y) * w + x0) * 3;
        for (uint32_t x = x0; x < x1; ++x, row += 3) {
          sum[0] += row[0];
          sum[1] += row[1];
          sum[2] += row[2];
        }
      }
      uint64_t n = static_cast<uint64_t>(y1 - y0) * (x1 - x0);
      // Adding half of `n` rounds to nearest: a sum of 5 over 2 pixels gives 3.
      auto avg = [&](uint64_t s) { return static_cast<uint8_t>((s + n / 2) / n); };
      out[sy * kSampleSide + sx] = {avg(sum[0]), avg(sum[1]), avg(sum[2])};
    }
  }
  return out;
}

float distance(Rgb a, Rgb b) {
  float dr = static_cast<float>(a.r) - static_cast<float>(b.r);
  float dg = static_cast<float>(a.g) - static_cast<float>(b.g);
  float db = static_cast<float>(a.b) - static_cast<float>(b.b);
  return std::sqrt(dr * dr + dg * dg + db * db);
}

}  // namespace

// Groups similar samples, averages each group, and then picks colours from the largest group down,
// skipping those too close to one already picked.
Palette palette_of(const RgbImage& picture) {
  struct Bucket {
    uint64_t count = 0, r = 0, g = 0, b = 0;
  };
  // One bucket for each combination of 16 levels per channel: 16 × 16 × 16 = 4096.
  std::vector<Bucket> buckets(4096);
  uint64_t total[3] = {0, 0, 0};
  std::vector<Rgb> samples = sample(picture);
  for (Rgb p : samples) {
    total[0] += p.r;
    total[1] += p.g;
    total[2] += p.b;
    // The top four bits of each channel form the index. (200, 100, 50) gives 12, 6 and 3, so 0xC63
    // or 3171.
    Bucket& bucket = buckets[((p.r >> 4) << 8) | (p.g & 0xF0) | (p.b >> 4)];
    ++bucket.count;
    bucket.r += p.r;
    bucket.g += p.g;
    bucket.b += p.b;
  }

  struct Counted {
    uint64_t count;
    Rgb colour;
  };
  std::vector<Counted> counted;
  for (const Bucket& bucket : buckets) {
    if (bucket.count == 0) continue;
    counted.push_back({bucket.count,
                       {static_cast<uint8_t>(bucket.r / bucket.count),
                        static_cast<uint8_t>(bucket.g / bucket.count),
                        static_cast<uint8_t>(bucket.b / bucket.count)}});
  }
  // The stable sort keeps groups of equal size in bucket order, so the same picture gives the same
  // palette.
  std::stable_sort(counted.begin(), counted.end(),
                   [](const Counted& a, const Counted& b) { return a.count > b.count; });

  Palette result;
  for (const Counted& c : counted) {
    if (result.colours.size() >= kMaxColours) break;
    // True for an empty list, so the most frequent colour is always taken.
    bool distinct = std::all_of(result.colours.begin(), result.colours.end(), [&](Rgb chosen) {
      return distance(c.colour, chosen) > kMinDistance;
    });
    if (distinct) result.colours.push_back(c.colour);
  }
  uint64_t n = samples.size();
  if (n > 0)
    result.mean = {static_cast<uint8_t>(total[0] / n), static_cast<uint8_t>(total[1] / n),
                   static_cast<uint8_t>(total[2] / n)};
  return result;
}

}  // namespace thumbs

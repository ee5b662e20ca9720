// Pictures made ready for the vision tower: scale-fit, centring on the mean colour, normalising.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "library/clip/preprocess.h"
#include "library/support/tiny_png.h"
#include "library/thumbs_internal.h"
#include "support/files.h"

namespace {

// Gives the value a channel byte should have after preparation, worked out here so the tests do
// not lean on the code they check. The byte goes to 0..1 first, then the channel's mean and
// deviation are applied, so the mean colour itself comes out as 0.
float normalised(uint8_t value, int channel) {
  return (static_cast<float>(value) / 255.0f - clip::kMean[channel]) / clip::kStd[channel];
}

// Lays the bytes out as preprocess_rgb takes them: row by row, with the three channels of a pixel
// side by side.
std::vector<uint8_t> solid(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(width) * height * 3);
  for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
  return rgb;
}

// The right and lower edges are exclusive: a place at y 56 with height 112 holds rows 56 to 167,
// and row 168 is margin again.
bool inside(const clip::Placement& p, int x, int y) {
  return x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
}

TEST(ClipPreprocess, PictureOfTheInputSizeIsTakenAsItIs) {
  // The fixed seed gives the same noise on each run, so a failure can be repeated. Noise shows a
  // swapped channel, row or column that an even colour would hide.
  std::mt19937 random(7);
  std::vector<uint8_t> rgb(224 * 224 * 3);
  for (auto& v : rgb) v = static_cast<uint8_t>(random());
  auto pixels = clip::preprocess_rgb(rgb, 224, 224, 224);
  ASSERT_TRUE(pixels.ok()) << pixels.error().full();
  ASSERT_EQ(pixels->side, 224);
  // The source is interleaved, hence (y * 224 + x) * 3 + c, while the result is addressed by
  // channel, row and column. The tight tolerance leaves no room for resampling, which would blend
  // neighbouring noise.
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < 224; ++y)
      for (int x = 0; x < 224; ++x)
        ASSERT_NEAR(pixels->at(c, y, x), normalised(rgb[(y * 224 + x) * 3 + c], c), 1e-6)
            << c << " " << x << "," << y;
}

TEST(ClipPreprocess, SolidColourOfAnySizeFillsItsPlaceEvenly) {
  struct Size {
    int width, height;
  };
  // Covers enlarging, reducing, the unchanged size, and wide and tall shapes. 2000 × 3 is the
  // extreme: 3 rows scaled by 224/2000 come to 0.336, less than one row.
  const Size sizes[] = {{1, 1}, {37, 37}, {224, 224}, {1000, 1000}, {300, 100}, {90, 400}, {2000, 3}};
  const uint8_t colour[3] = {200, 30, 120};
  for (auto [width, height] : sizes) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    auto pixels =
        clip::preprocess_rgb(solid(width, height, colour[0], colour[1], colour[2]), width, height, 224);
    ASSERT_TRUE(pixels.ok()) << pixels.error().full();
    auto place = clip::fit_placement(width, height, 224);
    // The expected values below take their place from fit_placement itself, so this checks
    // separately that the longer side fills the square.
    EXPECT_EQ(std::max(place.width, place.height), 224);
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 224; ++x) {
          // The margin is expected to be 0 because it has the mean colour, and mean minus mean is
          // 0 in each channel.
          float want = inside(place, x, y) ? normalised(colour[c], c) : 0.0f;
          ASSERT_NEAR(pixels->at(c, y, x), want, 1e-4) << c << " " << x << "," << y;
        }
  }
}

TEST(ClipPreprocess, CheckerboardLandsCentredInItsLetterbox) {
  // 112 × 56 in squares of 14: scaled twice to 224 × 112, 56 rows of margin above and below.
  const int width = 112, height = 56, square = 14;
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Whole-number division gives the square's column and row, and the parity of their sum picks
      // the colour: x = 14, y = 0 gives 1 + 0, which is odd, so white.
      uint8_t v = ((x / square + y / square) % 2) ? 255 : 0;
      rgb.insert(rgb.end(), {v, v, v});
    }
  auto pixels = clip::preprocess_rgb(rgb, width, height, 224);
  ASSERT_TRUE(pixels.ok()) << pixels.error().full();
  auto place = clip::fit_placement(width, height, 224);
  EXPECT_EQ(place.x, 0);
  EXPECT_EQ(place.y, 56);
  EXPECT_EQ(place.width, 224);
  EXPECT_EQ(place.height, 112);
  for (int c = 0; c < 3; ++c) {
    for (int x = 0; x < 224; ++x) {
      // Rows 55 and 168 are the margin rows that touch the picture, which ends at row 56 + 112 - 1
      // = 167. They are compared exactly, so any colour bleeding over the edge fails.
      EXPECT_EQ(pixels->at(c, 55, x), 0.0f);
      EXPECT_EQ(pixels->at(c, 168, x), 0.0f);
      EXPECT_EQ(pixels->at(c, 0, x), 0.0f);
      EXPECT_EQ(pixels->at(c, 223, x), 0.0f);
    }
    // The middle of every square (28 pixels wide once scaled) keeps its colour.
    for (int sy = 0; sy < 4; ++sy)
      for (int sx = 0; sx < 8; ++sx) {
        // The same parity rule as in the source, now counted in whole squares, 8 across and 4
        // down.
        uint8_t v = ((sx + sy) % 2) ? 255 : 0;
        // Sampling 14 pixels in from a square's edges stays clear of the blend between black and
        // white. The last row sampled is 56 + 3 * 28 + 14 = 154.
        EXPECT_NEAR(pixels->at(c, 56 + sy * 28 + 14, sx * 28 + 14), normalised(v, c), 1e-3)
            << sx << "," << sy;
      }
  }
}

// An enlarged grey ramp stays centred: the scaled ramp is as symmetric as the ramp itself
// (each value and its mirror add up to full white), so its mean is the ramp's mean; a scaler
// whose pixel centres are off shifts every value to one side.
TEST(ClipPreprocess, AnEnlargedRampStaysCentred) {
  for (const int width : {4, 6, 16}) {  // whole steps: the ramp itself is symmetric
    SCOPED_TRACE(width);
    std::vector<uint8_t> rgb;
    for (int y = 0; y < width; ++y)
      for (int x = 0; x < width; ++x) {
        // For widths 4, 6 and 16 the step is 85, 51 and 17, so nothing is rounded. Width 5 would
        // step by 63.75 and round its middle to 128, which doubled gives 256 and not 255.
        const auto v = static_cast<uint8_t>(std::lround(255.0 * x / (width - 1)));
        rgb.insert(rgb.end(), {v, v, v});
      }
    auto pixels = clip::preprocess_rgb(rgb, width, width, 224);
    ASSERT_TRUE(pixels.ok()) << pixels.error().full();
    // Undoes the normalising for channel 0 and returns to the 0..255 scale. Row 112 stands for the
    // others, since the ramp is the same in each row.
    const auto level = [&](int x) {
      return ((*pixels).at(0, 112, x) * clip::kStd[0] + clip::kMean[0]) * 255.0f;
    };
    double sum = 0;
    for (int x = 0; x < 224; ++x) {
      sum += level(x);
      // A sideways shift moves a value and its mirror in the same direction, so their sum leaves
      // 255 even where each value alone looks plausible.
      ASSERT_NEAR(level(x) + level(223 - x), 255.0f, 0.01f) << x;
    }
    EXPECT_NEAR(sum / 224, 127.5, 0.01);
  }
}

TEST(ClipPreprocess, PlacementOfOddSizes) {
  struct Case {
    int width, height;
    clip::Placement want;
  };
  // In the 1 × 1000 case the width scales to 0.224 and is raised to 1. That leaves 223 columns of
  // margin: 111 to the left and 112 to the right.
  const Case cases[] = {
      {100, 100, {0, 0, 224, 224}},
      {225, 100, {0, 62, 224, 100}},  // 99.56 rows, centred with the odd row below
      {1, 1000, {111, 0, 1, 224}},    // never narrower than one pixel
      {3000, 1, {0, 111, 224, 1}},
  };
  for (const auto& c : cases) {
    auto got = clip::fit_placement(c.width, c.height, 224);
    EXPECT_EQ(got.x, c.want.x) << c.width << "x" << c.height;
    EXPECT_EQ(got.y, c.want.y) << c.width << "x" << c.height;
    EXPECT_EQ(got.width, c.want.width) << c.width << "x" << c.height;
    EXPECT_EQ(got.height, c.want.height) << c.width << "x" << c.height;
  }
}

TEST(ClipPreprocess, FilesAreDecodedAndBadOnesNamed) {
  test_support::TempDir dir;
  // 50 × 100 fitted into 64 becomes 32 × 64 with 16 columns of margin on each side, so column 32
  // lies in the picture and column 0 does not.
  test_support::write_file(dir / "one.png", test_support::make_png(50, 100, 10, 20, 30));
  auto pixels = clip::preprocess_file(dir / "one.png", 64);
  ASSERT_TRUE(pixels.ok()) << pixels.error().full();
  EXPECT_NEAR(pixels->at(0, 32, 32), normalised(10, 0), 1e-4);
  EXPECT_NEAR(pixels->at(2, 32, 32), normalised(30, 2), 1e-4);
  EXPECT_EQ(pixels->at(1, 32, 0), 0.0f);  // the margin left of a tall picture

  // The first three bytes are those a JPEG starts with, so the content fails in decoding and not
  // for want of a known beginning.
  test_support::write_file(dir / "bad.jpg", "\xff\xd8\xff not really");
  auto bad = clip::preprocess_file(dir / "bad.jpg", 64);
  ASSERT_FALSE(bad.ok());
  // The message names the file, while the reason is kept among the causes. Only the presence of a
  // cause is checked, not its wording.
  EXPECT_EQ(bad.error().message(), "reading " + (dir / "bad.jpg").string());
  EXPECT_FALSE(bad.error().causes().empty());

  // A large JPEG decodes reduced; the picture still fills its place.
  thumbs::RgbImage photo{1800, 900, solid(1800, 900, 40, 160, 90)};
  ASSERT_TRUE(thumbs::detail::write_jpeg(photo, dir / "large.jpg", 95).ok());
  auto large = clip::preprocess_file(dir / "large.jpg", 224);
  ASSERT_TRUE(large.ok()) << large.error().full();
  const uint8_t colour[3] = {40, 160, 90};
  for (int c = 0; c < 3; ++c) {
    // 1800 × 900 is placed like the checkerboard, in rows 56 to 167, so these two rows are the
    // margin next to it.
    EXPECT_EQ(large->at(c, 55, 100), 0.0f);
    EXPECT_EQ(large->at(c, 168, 100), 0.0f);
    // First, middle and last rows and columns are sampled: a reduced decode placed by the wrong
    // size would fall short at an edge. The tolerance is wider here because JPEG is lossy.
    for (int y : {56, 112, 167})
      for (int x : {0, 111, 223})
        EXPECT_NEAR(large->at(c, y, x), normalised(colour[c], c), 0.05) << c << " " << x << "," << y;
  }

  // A 2 × 2 picture needs 2 * 2 * 3 = 12 bytes, and 10 are given.
  auto mismatch = clip::preprocess_rgb(std::vector<uint8_t>(10), 2, 2, 64);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error().full(), "the pixels do not match the picture's size");
}

}  // namespace

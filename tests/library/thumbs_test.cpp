// The thumbnail cache's keys, record files, lookups, sizes, colour texts and palettes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "ingest_test_support.h"
#include "library/ingest.h"
#include "library/thumbs.h"

namespace {

namespace fs = std::filesystem;
using ingest_test::TempFolder;
using ingest_test::write_file;
using thumbs::Rgb;
using thumbs::RgbImage;
using thumbs::Thumb;
using thumbs::ThumbCache;

// Sets the access and modification times alike, to the nanosecond. An ASSERT that fails in here
// returns from this helper and not from the calling test, which goes on with the failure recorded.
void set_mtime_ns(const fs::path& path, long seconds, long nanos) {
  struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Lays a number out as eight bytes, lowest first: 5 becomes 05 followed by seven zero bytes.
// push_back keeps those zero bytes, which building from a C string would cut off.
std::string u64_le(uint64_t v) {
  std::string s;
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}

TEST(ThumbKey, HashesPathSizeAndModificationSecond) {
  TempFolder tmp;
  fs::path file = tmp / "photo.jpg";
  write_file(file, "12345");
  set_mtime_ns(file, 1700000000, 250000000);
  std::string key = ThumbCache::key(file);
  // The hashed bytes are the path, the size and the whole seconds of the modification time, joined
  // without separators. The five bytes of "12345" give the 5, and the 250000000 nanoseconds leave
  // no trace.
  EXPECT_EQ(key,
            ingest::sha256_bytes(ingest::as_bytes(file.string() + u64_le(5) + u64_le(1700000000))));

  set_mtime_ns(file, 1700000000, 900000000);  // same second
  EXPECT_EQ(ThumbCache::key(file), key);
  set_mtime_ns(file, 1700000001, 0);
  EXPECT_NE(ThumbCache::key(file), key);
  set_mtime_ns(file, 1700000000, 250000000);
  write_file(file, "123456");
  // Writing the file moved its modification time, so it is put back. The size, now 6 instead of 5,
  // is then the sole difference from the first key.
  set_mtime_ns(file, 1700000000, 250000000);
  EXPECT_NE(ThumbCache::key(file), key);
}

// With no file to stat, no size or time bytes follow the path. The hashed path is made valid UTF-8
// first: the stray byte ff becomes ef bf bd (U+FFFD), while the valid pair c3 a9 stays as it is.
TEST(ThumbKey, MissingFileIsKeyedByItsPathAlone) {
  fs::path missing = "/nonexistent/folder/caf\xc3\xa9\xff.png";
  EXPECT_EQ(
      ThumbCache::key(missing),
      ingest::sha256_bytes(ingest::as_bytes("/nonexistent/folder/caf\xc3\xa9\xef\xbf\xbd.png")));
}

TEST(ThumbRecord, WritesCompactJsonInKeyOrder) {
  Thumb thumb{"/cache/ab.jpg", 512, 256, {{255, 0, 16}, {1, 2, 3}}, {9, 8, 7}};
  auto json = thumbs::record_json(thumb);
  ASSERT_TRUE(json.ok());
  EXPECT_EQ(
      *json,
      R"({"path":"/cache/ab.jpg","width":512,"height":256,"palette":[[255,0,16],[1,2,3]],"mean":[9,8,7]})");
  EXPECT_EQ(thumbs::parse_record(*json), thumb);

  // An empty palette is still written, as [], because a record without a required field is refused
  // when read back.
  thumb.palette.clear();
  EXPECT_EQ(*thumbs::record_json(thumb),
            R"({"path":"/cache/ab.jpg","width":512,"height":256,"palette":[],"mean":[9,8,7]})");

  // Here a byte that isn't UTF-8 is an error, whereas the key replaces it. A replaced byte in a
  // record would name a different file from the thumbnail.
  thumb.path = "/cache/bad\xff/ab.jpg";
  auto bad = thumbs::record_json(thumb);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "path contains invalid UTF-8 characters");
}

// Fields may come in another order, unknown fields are passed over, and whitespace may surround
// the object. A missing field, text after the object, a fractional, negative or quoted number, a
// colour part over 255, a colour of two parts, a sixth palette colour or a non-object makes the
// whole record unreadable.
TEST(ThumbRecord, ReadsOnlyWellFormedRecords) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {R"({"mean":[1,2,3],"palette":[[4,5,6]],"height":2,"width":3,"path":"/t.jpg"})", true},
      {R"({"path":"/t.jpg","width":3,"height":2,"palette":[],"mean":[1,2,3],"extra":{}})", true},
      {" \n{\"path\":\"/t.jpg\",\"width\":3,\"height\":2,\"palette\":[],\"mean\":[1,2,3]}\n\t ",
       true},
      {R"({"path":"/t.jpg","width":3,"height":2,"palette":[]})", false},
      {R"({"path":"/t.jpg","width":3,"height":2,"palette":[],"mean":[1,2,3]} x)", false},
      {R"({"path":"/t.jpg","width":3,"height":2,"palette":[],"mean":[1,2,3]}{})", false},
      {R"({"path":"/t.jpg","width":3.5,"height":2,"palette":[],"mean":[1,2,3]})", false},
      {R"({"path":"/t.jpg","width":-3,"height":2,"palette":[],"mean":[1,2,3]})", false},
      {R"({"path":"/t.jpg","width":"3","height":2,"palette":[],"mean":[1,2,3]})", false},
      {R"({"path":7,"width":3,"height":2,"palette":[],"mean":[1,2,3]})", false},
      {R"({"path":"/t.jpg","width":3,"height":2,"palette":[],"mean":[1,2,256]})", false},
      {R"({"path":"/t.jpg","width":3,"height":2,"palette":[[1,2]],"mean":[1,2,3]})", false},
      {R"({"path":"/t.jpg","width":3,"height":2,"palette":[[1,1,1],[2,2,2],[3,3,3],[4,4,4],[5,5,5],[6,6,6]],"mean":[1,2,3]})",
       false},
      {R"([1,2,3])", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(thumbs::parse_record(c.text).has_value(), c.ok) << c.text;

  // The first case lists its fields in reverse, so this shows that values are matched by name:
  // width is 3 and height 2 although height comes first in the text.
  auto thumb = thumbs::parse_record(cases[0].text);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(*thumb, (Thumb{"/t.jpg", 3, 2, {{4, 5, 6}}, {1, 2, 3}}));
}

TEST(ThumbLookup, ReturnsOnlyValidRecordsWithTheirThumbnail) {
  TempFolder tmp;
  ThumbCache cache{tmp / "cache", {tmp / "share"}};
  fs::path file = tmp / "photo.png";
  write_file(file, "not read by a lookup");
  // The key depends on the file's size and modification time, so photo.png must stay untouched
  // from here on, or the names below would no longer be the ones a lookup builds.
  std::string key = ThumbCache::key(file);
  fs::path jpg = cache.dir / (key + ".jpg");
  fs::path json = cache.dir / (key + ".json");

  EXPECT_FALSE(cache.lookup(file)) << "no record";
  write_file(jpg, "jpeg");
  Thumb thumb{jpg, 512, 300, {{10, 20, 30}}, {10, 20, 30}};
  write_file(json, *thumbs::record_json(thumb));
  EXPECT_EQ(cache.lookup(file), thumb);

  // The thumbnail and the JSON are both fine here, so the width of 600 alone turns the record
  // down. A side of exactly 512 was accepted above.
  thumb.width = 600;
  write_file(json, *thumbs::record_json(thumb));
  EXPECT_FALSE(cache.lookup(file)) << "a side over 512";

  thumb.width = 512;
  write_file(json, *thumbs::record_json(thumb));
  fs::remove(jpg);
  EXPECT_FALSE(cache.lookup(file)) << "thumbnail deleted";

  // Puts the thumbnail back, so that the next miss can come from the broken record and from
  // nothing else.
  write_file(jpg, "jpeg");
  write_file(json, "{broken");
  EXPECT_FALSE(cache.lookup(file)) << "unparsable record";
}

TEST(ThumbLookup, PreviewIsFoundByItsFileAlone) {
  TempFolder tmp;
  ThumbCache cache{tmp / "cache", {tmp / "share"}};
  fs::path file = tmp / "photo.png";
  write_file(file, "x");
  EXPECT_FALSE(cache.lookup_preview(file));
  fs::path preview = cache.dir / (ThumbCache::key(file) + "-preview.jpg");
  // An empty file is enough: a preview has no JSON record beside it, and the lookup doesn't look
  // into its content.
  write_file(preview, "");
  EXPECT_EQ(cache.lookup_preview(file), preview);
}

TEST(ThumbSizes, FitIntoTheLongestSideWithoutEnlarging) {
  struct Case {
    uint32_t w, h, side, want_w, want_h;
  };
  // The longer side becomes the limit and the other is scaled and rounded to nearest: 3648 * 1600
  // / 5472 = 1066.67 gives 1067, and 999 * 512 / 1001 = 510.98 gives 511. A side that would round
  // to 0 is held at 1, as in 10000x1. 300x200 already fits and stays.
  const Case cases[] = {
      {2000, 1000, 512, 512, 256}, {300, 200, 512, 300, 200},      {10000, 1, 512, 512, 1},
      {1, 10000, 512, 1, 512},     {512, 512, 512, 512, 512},      {513, 513, 512, 512, 512},
      {1001, 999, 512, 512, 511},  {5472, 3648, 1600, 1600, 1067},
  };
  for (const auto& c : cases) {
    auto [w, h] = thumbs::fit_size(c.w, c.h, c.side);
    EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
  }
}

TEST(ThumbColourText, ReadsSixHexDigitsWithOrWithoutHashes) {
  const Rgb teal{0x1a, 0xbc, 0x9f};
  for (const char* text : {"1abc9f", "#1abc9f", "##1ABC9F", "#1aBc9F"})
    EXPECT_EQ(thumbs::parse_hex(text), teal) << text;
  // Exactly six digits must remain once leading hashes are gone; five, seven, a letter past f or a
  // space inside gives no colour.
  for (const char* text : {"1abc9", "#1abc9f0", "#1abc9g", "", "#", "1abc 9f"})
    EXPECT_FALSE(thumbs::parse_hex(text)) << text;
}

// A picture made of vertical bands of the given colours and widths.
RgbImage stripes(uint32_t height, const std::vector<std::pair<Rgb, uint32_t>>& bands) {
  RgbImage picture;
  picture.height = height;
  for (const auto& band : bands) picture.width += band.second;
  // Pixels go in row by row, three bytes each, and each row runs through all the bands. The pixel
  // data thus ends up width * height * 3 bytes long.
  for (uint32_t y = 0; y < height; ++y)
    for (const auto& [colour, width] : bands)
      for (uint32_t x = 0; x < width; ++x)
        picture.pixels.insert(picture.pixels.end(), {colour.r, colour.g, colour.b});
  return picture;
}

TEST(ThumbPalette, FlatPictureGivesItsColour) {
  const Rgb colour{200, 80, 40};
  for (auto [w, h] : {std::pair{300u, 200u}, {7u, 3u}, {96u, 96u}}) {
    auto result = thumbs::palette_of(stripes(h, {{colour, w}}));
    EXPECT_EQ(result.colours, std::vector<Rgb>{colour});
    EXPECT_EQ(result.mean, colour);
  }
}

TEST(ThumbPalette, ColoursWithin40AreOne) {
  // A distance of exactly 40 still merges: 100 and 140 in red become one colour. The bands are
  // equally wide, so the mean red is (100 + 140) / 2 = 120.
  auto close = thumbs::palette_of(stripes(96, {{{100, 100, 100}, 96}, {{140, 100, 100}, 96}}));
  EXPECT_EQ(close.colours.size(), 1u);
  EXPECT_EQ(close.mean, (Rgb{120, 100, 100}));

  // One step further, 141 - 100 = 41, keeps the two apart. The 128 wide band is drawn second but
  // is listed first, so the order follows area and not position.
  auto apart = thumbs::palette_of(stripes(96, {{{100, 100, 100}, 64}, {{141, 100, 100}, 128}}));
  EXPECT_EQ(apart.colours, (std::vector<Rgb>{{141, 100, 100}, {100, 100, 100}}))
      << "the larger area comes first";
}

TEST(ThumbPalette, AtMostFiveDistinctColours) {
  std::vector<std::pair<Rgb, uint32_t>> bands;
  // Reds of 0, 30, 60 up to 210 lie 30 apart, so neighbours are too close to be listed together.
  // With green and blue there are ten equal bands competing for five places.
  for (uint8_t i = 0; i < 8; ++i) bands.push_back({{static_cast<uint8_t>(i * 30), 0, 0}, 12});
  bands.push_back({{0, 200, 0}, 12});
  bands.push_back({{0, 0, 200}, 12});
  auto result = thumbs::palette_of(stripes(50, bands));
  ASSERT_EQ(result.colours.size(), 5u);
  for (size_t a = 0; a < result.colours.size(); ++a)
    for (size_t b = a + 1; b < result.colours.size(); ++b) {
      Rgb x = result.colours[a], y = result.colours[b];
      // The uint8_t parts are promoted to int before subtracting, so a negative difference doesn't
      // wrap. Comparing squares, with 40 * 40 = 1600 as the bound, saves the square root.
      double d2 = (x.r - y.r) * (x.r - y.r) + (x.g - y.g) * (x.g - y.g) + (x.b - y.b) * (x.b - y.b);
      EXPECT_GT(d2, 40.0 * 40.0);
    }
}

// With no pixels to average, the palette still holds one default colour rather than being empty,
// and the mean is that same colour.
TEST(ThumbPalette, EmptyPictureIsBlack) {
  auto result = thumbs::palette_of(RgbImage{});
  EXPECT_EQ(result.colours, std::vector<Rgb>{Rgb{}});
  EXPECT_EQ(result.mean, Rgb{});
}

}  // namespace

/*
 * Takes raw picture bytes to a stored file in a library's items folder. prepare_image_bytes keeps
 * the bytes or turns them into PNG and gives the extension and hash of the result; write_image
 * stores such bytes under a free name in the month folder; ingest_image_bytes does both in one
 * call and asks a callback whether the hash is known. A freshly stored file also has a temporary
 * name until settle_partial or settle_file drops it, so a test looks at both names before
 * settling.
 */
#include <gtest/gtest.h>

#include "ingest_test_support.h"
#include "library/ingest.h"
#include "library/util/clock.h"
#include "library/util/vips.h"

namespace {

namespace fs = std::filesystem;

using ingest_test::bytes_of;
using ingest_test::read_file;
using ingest_test::TempFolder;

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

// Sends a 3 by 2 BMP through prepare_image_bytes, so the tests using it rest on that conversion
// too. EXPECT is needed here because a failed ASSERT returns without a value; on failure the
// caller gets an empty vector.
std::vector<uint8_t> small_png() {
  auto png = ingest::prepare_image_bytes(bytes_of(ingest_test::bmp(3, 2)));
  EXPECT_TRUE(png.ok());
  return png.ok() ? png->bytes : std::vector<uint8_t>{};
}

TEST(IngestImages, StorableFormatsAreKeptAsTheyCome) {
  // Cases holding zero bytes give their length, since a plain literal would end at the first one:
  // the WebP header would shrink from 16 bytes to 5.
  struct Case {
    std::string bytes, extension;
  } cases[] = {
      {"\xff\xd8\xff\xe0 rest of a jpeg", "jpg"},
      {"GIF89a....", "gif"},
      {"GIF87a....", "gif"},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "webp"},
      {std::string("\0\0\1\0\1\0", 6), "ico"},
  };
  for (const auto& c : cases) {
    auto prepared = ingest::prepare_image_bytes(bytes_of(c.bytes));
    ASSERT_TRUE(prepared.ok()) << c.extension;
    EXPECT_EQ(prepared->extension, c.extension);
    EXPECT_EQ(prepared->bytes, bytes_of(c.bytes));
    EXPECT_EQ(prepared->hash, ingest::sha256_bytes(bytes_of(c.bytes)));
  }
  // A converted picture goes in again and must come out byte for byte the same, so storing a PNG
  // twice gives one hash.
  auto png = small_png();
  auto again = ingest::prepare_image_bytes(png);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->extension, "png");
  EXPECT_EQ(again->bytes, png);
}

TEST(IngestImages, BmpAndTiffAreStoredAsPng) {
  for (const auto& source : {ingest_test::bmp(3, 2), ingest_test::tiff(2, 2)}) {
    auto prepared = ingest::prepare_image_bytes(bytes_of(source));
    ASSERT_TRUE(prepared.ok()) << prepared.error().full();
    EXPECT_EQ(prepared->extension, "png");
    // Must stop the test when it fails, because the next check reads eight bytes from the start.
    ASSERT_GT(prepared->bytes.size(), 8u);
    EXPECT_EQ(std::string(prepared->bytes.begin(), prepared->bytes.begin() + 8), kPngSignature);
    EXPECT_EQ(prepared->hash, ingest::sha256_bytes(prepared->bytes));  // of the PNG, not the source
    auto size = ingest::picture_size(prepared->bytes);
    ASSERT_TRUE(size.has_value());
    EXPECT_GT(size->width, 0);
  }
}

TEST(IngestImages, RefusedBytesSayWhy) {
  // The AVIF literal is split after \x1c because the f of ftyp would be read as one more hex
  // digit. A case without a length ends at its first zero byte, so "qoif" arrives as four bytes,
  // enough to name the format.
  struct Case {
    std::string bytes, message;
  } cases[] = {
      {std::string("\0\0\0\x1c"
                   "ftypavif\0\0\0\0",
                   16),
       "unsupported image format Avif"},
      {"DDS |\0\0\0", "unsupported image format Dds"},
      {"qoif\0\0\0\1", "unsupported image format Qoi"},
      {"P6\n1 1\n255\nabc", "unsupported image format Pnm"},
      {"#?RADIANCE\n", "unsupported image format Hdr"},
      {"v/1\x01....", "unsupported image format OpenExr"},
      {"farbfeld\0\0\0\1", "unsupported image format Farbfeld"},
      {"hello, this is text", "not an image"},
      {"", "not an image"},
  };
  for (const auto& c : cases) {
    auto prepared = ingest::prepare_image_bytes(bytes_of(c.bytes));
    ASSERT_FALSE(prepared.ok()) << c.message;
    EXPECT_EQ(prepared.error().message(), c.message);
  }
  auto text = ingest::prepare_image_bytes(bytes_of("plain words"));
  EXPECT_FALSE(text.error().causes().empty());  // the decoding layer's reason comes along
}

TEST(IngestImages, CorruptAndHugePicturesFailBeforeDecoding) {
  // Headers claiming more pixels than the decode limit allows; the bytes hold none.
  auto tiff_bomb = ingest::prepare_image_bytes(bytes_of(ingest_test::tiff(100000, 100000)));
  // 100000 × 100000 is 10^10 pixels, over 18 times the 2^29 byte limit even at one byte each.
  ASSERT_FALSE(tiff_bomb.ok());
  EXPECT_NE(tiff_bomb.error().full().find("too large"), std::string::npos)
      << tiff_bomb.error().full();
  EXPECT_FALSE(ingest::prepare_image_bytes(bytes_of(ingest_test::bmp(60000, 60000, false))).ok());

  // Truncated pixel data and a header cut short.
  std::string truncated = ingest_test::bmp(64, 64).substr(0, 200);
  // At one byte a pixel 64 × 64 needs 4096 bytes, so the 200 kept cannot hold the picture.
  EXPECT_FALSE(ingest::prepare_image_bytes(bytes_of(truncated)).ok());
  EXPECT_FALSE(ingest::prepare_image_bytes(bytes_of("BM\x10\0")).ok());
  // A complete little-endian TIFF header whose offset, 8, puts the first directory exactly where
  // the data ends.
  EXPECT_FALSE(ingest::prepare_image_bytes(bytes_of(std::string("II*\0\x08\0\0\0", 8))).ok());
}

// Calls the check with bare numbers, so sizes far beyond memory can be tried without a picture.
TEST(IngestImages, DecodeLimitHoldsForEverySize) {
  constexpr uint64_t kLimit = util::vips::kDecodeLimitBytes;
  constexpr uint64_t k2To32 = uint64_t{1} << 32;
  // A zero width needs no bytes and fits, even beside a height whose own byte count, UINT64_MAX ×
  // 8, overflows. In the wrapping cases a plain product looks small: (2^61 + 1) × 8 would leave 8,
  // well within the limit.
  struct Case {
    uint64_t width, height, bytes_per_pixel;
    bool fits;
  } cases[] = {
      {16384, 8192, 4, true},  // exactly the limit
      {16384, 8193, 4, false},
      {kLimit, 1, 1, true},
      {kLimit + 1, 1, 1, false},
      {1, kLimit / 8, 8, true},
      {1, kLimit / 8 + 1, 8, false},
      {0, UINT64_MAX, 8, true},
      {UINT64_MAX, UINT64_MAX, 8, false},
      // Products past 64 bits, which a 64-bit product would wrap to a size within the limit.
      {k2To32, k2To32, 1, false},                     // width × height is 2^64
      {k2To32, k2To32 / 4, 4, false},                 // the bytes are 2^64
      {(uint64_t{1} << 61) + 1, 1, 8, false},         // the bytes are 2^64 + 8
      {k2To32 + 1, k2To32 - 1, 1, false},             // 2^64 - 1, just within 64 bits
  };
  for (const auto& c : cases) {
    // The comparison below prints just two booleans, so the trace names the size that failed.
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bytes_per_pixel);
    EXPECT_EQ(util::vips::check_decode_limit(c.width, c.height, c.bytes_per_pixel).ok(), c.fits);
  }
}

TEST(IngestImages, WriteImageClaimsAFreshNameInTheMonthFolder) {
  TempFolder tmp;
  fs::path root = tmp / "lib";
  auto png = small_png();
  std::string hash = ingest::sha256_bytes(png);
  std::string month = ingest::month_rel(util::now_seconds());

  auto first = ingest::write_image(root, png, "png", hash, "Dropped/Image");
  ASSERT_TRUE(first.ok()) << first.error().full();
  // The slash in the given name becomes a dash instead of opening a subfolder. The path is
  // relative to items, not to the library root.
  EXPECT_EQ(first->filePath, month + "/Dropped-Image.png");
  EXPECT_EQ(first->fileHash, hash);
  EXPECT_EQ(first->fileSize, png.size());
  EXPECT_EQ(first->width, 3.0f);
  EXPECT_EQ(first->height, 2.0f);
  EXPECT_EQ(read_file(root / "items" / first->filePath), std::string(png.begin(), png.end()));
  // The temporary name stays beside it until the row is written.
  EXPECT_TRUE(first->partial_file.starts_with(month + "/.velloran-partial-"));
  // Compares the files behind the names, so a copy with equal bytes would not pass.
  EXPECT_TRUE(
      fs::equivalent(root / "items" / first->partial_file, root / "items" / first->filePath));
  ingest::settle_partial(root / "items" / first->partial_file);
  EXPECT_FALSE(fs::exists(root / "items" / first->partial_file));

  auto second =
      ingest::write_image(root, bytes_of("\xff\xd8\xff junk"), "jpg", "h", "Dropped-Image");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->filePath, month + "/Dropped-Image.jpg");
  EXPECT_FALSE(second->width.has_value());  // unreadable header: no size
  // The JPEG could take the plain name because its extension differs. Here Dropped-Image.png is
  // still taken, since settling removed just the temporary name, and the number 2 is added.
  auto third = ingest::write_image(root, png, "png", hash, "Dropped-Image");
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third->filePath, month + "/Dropped-Image 2.png");
}

TEST(IngestImages, IngestImageBytes) {
  TempFolder tmp;
  fs::path root = tmp / "lib";
  std::string bmp = ingest_test::bmp(4, 4);
  std::vector<std::string> seen;
  // Answers that no hash is known, so the picture is stored, and records each question for the
  // check below.
  auto known = [&](const std::string& h) {
    seen.push_back(h);
    return false;
  };
  auto r = ingest::ingest_image_bytes(root, bytes_of(bmp), "Dropped Image", known);
  ASSERT_TRUE(r.ok()) << r.error().full();
  const auto& item = std::get<records::NewItem>(*r);
  EXPECT_EQ(item.kind, records::ItemKind::Image);
  EXPECT_FALSE(item.title.has_value());
  // The path is optional, so its presence is tested before it is read, and a failure stops the
  // test before the later reads.
  ASSERT_TRUE(item.filePath && item.filePath->ends_with("/Dropped Image.png"));
  std::string stored = read_file(root / "items" / *item.filePath);
  EXPECT_EQ(item.fileHash, ingest::sha256_bytes(ingest::as_bytes(stored)));
  EXPECT_EQ(seen, std::vector<std::string>{*item.fileHash});  // asked once, about the PNG
  EXPECT_EQ(item.fileSize, stored.size());
  EXPECT_EQ(item.width, 4.0f);
  // Its temporary name is the item's, dropped once the row is written.
  EXPECT_TRUE(fs::equivalent(ingest::partial_path_of(root, item), root / "items" / *item.filePath));
  // Needed before the count further down, where a remaining temporary name would be a second entry
  // in the month folder.
  ingest::settle_file(root, item);

  auto dup = ingest::ingest_image_bytes(root, bytes_of(bmp), "Dropped Image",
                                        [](const std::string&) { return true; });
  ASSERT_TRUE(dup.ok());
  EXPECT_TRUE(std::holds_alternative<ingest::Duplicate>(*dup));
  // The first seven characters of the path are the month folder, as in "2024-06". One entry means
  // the duplicate left neither a file nor a temporary name behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "items" / item.filePath->substr(0, 7)),
                          fs::directory_iterator()),
            1);

  auto refused = ingest::ingest_image_bytes(root, bytes_of("<html>"), "x", known);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "not an image");
}

}  // namespace

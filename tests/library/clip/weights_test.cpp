// Reading tensors from safetensors files: shapes, types and the widening of 16-bit floats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "library/clip/weights.h"
#include "support/files.h"

namespace {

// Writes the lowest byte first by shifting, whatever the machine's own byte order: 300 becomes 2c
// 01 and six zero bytes.
std::string le64(uint64_t v) {
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

// A safetensors file is the header's length in eight bytes, the JSON header, then the data. The
// data_offsets count from the start of the data, so they do not depend on the header's length.
std::string file_with(const std::string& header, const std::string& data) {
  return le64(header.size()) + header + data;
}

TEST(ClipWeights, ReadsFloat32AndWidensFloat16) {
  test_support::TempDir dir;
  float f32[3] = {1.5f, -2.25f, 1e-3f};
  // 1, -2, 65504 (largest half), the smallest subnormal half, -0.
  uint16_t f16[5] = {0x3c00, 0xc000, 0x7bff, 0x0001, 0x8000};
  // Three floats take bytes 0 to 12 and five halves bytes 12 to 22, matching the offsets in the
  // header below.
  std::string data(reinterpret_cast<const char*>(f32), sizeof f32);
  data.append(reinterpret_cast<const char*>(f16), sizeof f16);
  std::string header =
      R"({"a":{"dtype":"F32","shape":[3],"data_offsets":[0,12]},)"
      R"("b":{"dtype":"F16","shape":[5],"data_offsets":[12,22]}})";
  test_support::write_file(dir / "w.safetensors", file_with(header, data));

  auto file = clip::WeightFile::open(dir / "w.safetensors");
  ASSERT_TRUE(file.ok()) << file.error().full();
  auto a = file->read("a", {3});
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(*a, std::vector<float>(f32, f32 + 3));
  auto b = file->read("b", {5});
  ASSERT_TRUE(b.ok());
  EXPECT_EQ((*b)[0], 1.0f);
  EXPECT_EQ((*b)[1], -2.0f);
  EXPECT_EQ((*b)[2], 65504.0f);
  EXPECT_EQ((*b)[3], std::ldexp(1.0f, -24));
  // -0 compares equal to 0, so only the sign bit shows that the sign survived.
  EXPECT_TRUE(std::signbit((*b)[4]) && (*b)[4] == 0.0f);

  // [1, 3] also holds three values, so a check of the element count alone would let it through.
  auto wrong = file->read("a", {1, 3});
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().full(), "tensor a: has the shape [3] where [1, 3] is expected");
  auto missing = file->read("c", {3});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().full(), "tensor c: missing from the weights file");
}

// An exponent of all ones means infinity with a zero fraction and NaN otherwise. 0x3555 has
// exponent 13 and fraction 341: (1 + 341/1024) * 2^-2 = 0.333251953125.
TEST(ClipWeights, HalfFloatSpecialValues) {
  EXPECT_TRUE(std::isinf(clip::half_to_float(0x7c00)));
  EXPECT_TRUE(std::isnan(clip::half_to_float(0x7e00)));
  EXPECT_EQ(clip::half_to_float(0x0200), std::ldexp(1.0f, -15));  // subnormal, top bit
  EXPECT_EQ(clip::half_to_float(0x0400), std::ldexp(1.0f, -14));  // smallest normal
  EXPECT_EQ(clip::half_to_float(0x3555), 0.333251953125f);
}

}  // namespace

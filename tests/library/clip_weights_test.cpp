// Reading safetensors files: the header's checks and the widening of 16-bit floats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "library/clip_sizes.h"
#include "library/clip_weights.h"
#include "support/files.h"

namespace {

// Shifts the value instead of copying its memory, so the lowest byte comes first on any host: 10
// becomes 0a followed by seven zero bytes.
std::string le64(uint64_t v) {
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

// The prefix counts the header alone, so the data begins at byte 8 + header.size(). The
// data_offsets used in these tests count from there, not from the start of the file.
std::string file_with(const std::string& header, const std::string& data) {
  return le64(header.size()) + header + data;
}

TEST(ClipWeights, HeaderLengthMustFitTheFile) {
  auto bytes = [](uint64_t v) {
    std::string s = le64(v);
    return std::vector<uint8_t>(s.begin(), s.end());
  };
  // A file of 18 bytes has 8 for the prefix and 10 for the header, so 10 fits exactly with no data
  // behind it, while 11 would need 19 bytes.
  EXPECT_EQ(*clip::safetensors_header_length(bytes(10), 18), 10u);
  EXPECT_FALSE(clip::safetensors_header_length(bytes(11), 18).ok());
  // Adding the 8 prefix bytes to this length would wrap round to 7, which looks as if it fits in
  // 100.
  EXPECT_FALSE(clip::safetensors_header_length(bytes(~uint64_t{0}), 100).ok());  // no overflow
  // Four bytes cannot hold the prefix itself, so the file is refused although the length it claims
  // is 0.
  EXPECT_FALSE(clip::safetensors_header_length(bytes(0), 4).ok());
}

TEST(ClipWeights, DamagedHeadersAreRefused) {
  struct Case {
    const char* header;
    const char* error;
  };
  // Each tensor is judged against 8 bytes of data. Three floats need 12 bytes but the offsets span
  // 8, a mismatch with the shape; four floats agree with their 16-byte span, which then runs past
  // the data. The offsets 8 to 0 end before they begin. 4294967296 squared is 2^64, which wraps to
  // 0 in 64 bits, so the element count needs its own overflow check.
  const Case cases[] = {
      {"[]", "the header is not a JSON object"},
      {"{\"a\":", "the header is not a JSON object"},
      {R"({"a":{"dtype":"I8","shape":[2],"data_offsets":[0,2]}})", "tensor a: unsupported dtype I8"},
      {R"({"a":{"dtype":"F32","shape":[3],"data_offsets":[0,8]}})",
       "tensor a: the data does not match the shape"},
      {R"({"a":{"dtype":"F32","shape":[4],"data_offsets":[0,16]}})",
       "tensor a: the data lies outside the file"},
      {R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[8,0]}})",
       "tensor a: the data lies outside the file"},
      {R"({"a":{"dtype":"F32","shape":[-2],"data_offsets":[0,8]}})",
       "tensor a: a dimension is not a count"},
      {R"({"a":{"dtype":"F32","shape":[4294967296,4294967296],"data_offsets":[0,8]}})",
       "tensor a: the shape is too large"},
      {R"({"a":{"dtype":"F32","shape":[2]}})", "tensor a: no data_offsets"},
  };
  for (const auto& c : cases) {
    auto header = clip::parse_safetensors_header(c.header, 8);
    ASSERT_FALSE(header.ok()) << c.header;
    EXPECT_EQ(header.error().full(), c.error);
  }
  // The __metadata__ entry has no dtype or shape and must not be counted as a tensor. A 2 x 2
  // tensor of 16-bit floats holds 4 elements and fills the 8 bytes exactly.
  auto fine = clip::parse_safetensors_header(
      R"({"__metadata__":{"format":"pt"},"a":{"dtype":"F16","shape":[2,2],"data_offsets":[0,8]}})",
      8);
  ASSERT_TRUE(fine.ok()) << fine.error().full();
  EXPECT_EQ(fine->tensors.size(), 1u);
  EXPECT_EQ(fine->tensors.at("a").count(), 4u);
}

TEST(ClipWeights, ReadsFloat32AndWidensFloat16) {
  test_support::TempDir dir;
  float f32[3] = {1.5f, -2.25f, 1e-3f};
  // 1, -2, 65504 (largest half), the smallest subnormal half, -0.
  uint16_t f16[5] = {0x3c00, 0xc000, 0x7bff, 0x0001, 0x8000};
  // The arrays are copied in the host's byte order, so the expected values rely on a little-endian
  // machine, the order safetensors uses.
  std::string data(reinterpret_cast<const char*>(f32), sizeof f32);
  data.append(reinterpret_cast<const char*>(f16), sizeof f16);
  // The tensors lie back to back: three 4-byte floats end at 12, and five 2-byte halves take the
  // next 10 bytes, up to 22.
  std::string header =
      R"({"a":{"dtype":"F32","shape":[3],"data_offsets":[0,12]},)"
      R"("b":{"dtype":"F16","shape":[5],"data_offsets":[12,22]}})";
  test_support::write_file(dir / "w.safetensors", file_with(header, data));

  auto file = clip::WeightFile::open(dir / "w.safetensors");
  ASSERT_TRUE(file.ok()) << file.error().full();
  auto a = file->read("a", {3});
  ASSERT_TRUE(a.ok());
  // Exact comparison is right even for 1e-3f, since 32-bit values are read back bit for bit
  // without conversion.
  EXPECT_EQ(*a, std::vector<float>(f32, f32 + 3));
  auto b = file->read("b", {5});
  ASSERT_TRUE(b.ok());
  EXPECT_EQ((*b)[0], 1.0f);
  EXPECT_EQ((*b)[1], -2.0f);
  EXPECT_EQ((*b)[2], 65504.0f);
  EXPECT_EQ((*b)[3], std::ldexp(1.0f, -24));
  // Negative zero compares equal to 0.0f, so only signbit shows that the sign survived the
  // widening.
  EXPECT_TRUE(std::signbit((*b)[4]) && (*b)[4] == 0.0f);

  // [1, 3] also holds three elements, so this fails only if the shapes are compared dimension by
  // dimension and not by count.
  auto wrong = file->read("a", {1, 3});
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().full(), "tensor a: has the shape [3] where [1, 3] is expected");
  auto missing = file->read("c", {3});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().full(), "tensor c: missing from the weights file");
}

// An exponent of all ones means infinity with a zero fraction and NaN otherwise. Subnormals count
// in steps of 2^-24, so 0x0200 is 512 steps, or 2^-15. 0x3555 has exponent 13 and fraction 341,
// giving 2^-2 * (1 + 341/1024) = 0.333251953125.
TEST(ClipWeights, HalfFloatSpecialValues) {
  EXPECT_TRUE(std::isinf(clip::half_to_float(0x7c00)));
  EXPECT_TRUE(std::isnan(clip::half_to_float(0x7e00)));
  EXPECT_EQ(clip::half_to_float(0x0200), std::ldexp(1.0f, -15));  // subnormal, top bit
  EXPECT_EQ(clip::half_to_float(0x0400), std::ldexp(1.0f, -14));  // smallest normal
  EXPECT_EQ(clip::half_to_float(0x3555), 0.333251953125f);
}

TEST(ClipConfig, ReadsTheUsualLayoutAndRefusesImplausibleValues) {
  const char* good = R"({
    "projection_dim": 512,
    "text_config": {"hidden_size": 512, "num_hidden_layers": 12, "num_attention_heads": 8,
                    "intermediate_size": 2048, "vocab_size": 49408, "max_position_embeddings": 77},
    "vision_config": {"hidden_size": 768, "num_hidden_layers": 12, "num_attention_heads": 12,
                      "intermediate_size": 3072, "image_size": 224, "patch_size": 32}})";
  auto config = clip::parse_config(good);
  ASSERT_TRUE(config.ok()) << config.error().full();
  EXPECT_EQ(config->text.context, 77);
  EXPECT_EQ(config->vision.patch_size, 32);
  EXPECT_EQ(config->projection_dim, 512);
  // The JSON above gives no epsilon, so this value is the parser's default.
  EXPECT_FLOAT_EQ(config->text.layer_norm_eps, 1e-5f);

  // Edits a new copy on each call, so changes do not add up. Only the first match is replaced,
  // which puts the num_attention_heads edit in text_config. The text to replace must occur in the
  // good config, or replace throws out_of_range.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return clip::parse_config(text);
  };
  struct Case {
    const char* from;
    const char* to;
    const char* error;
  };
  // 224 leaves 14 when divided by 30, and 512 leaves 1 when divided by 7. Renaming a key or
  // cutting it with its comma keeps the JSON valid, so the missing field is what gets reported;
  // without the top-level projection_dim the error names the one in text_config.
  const Case cases[] = {
      {"\"patch_size\": 32", "\"patch_size\": 30", "vision_config.patch_size does not divide image_size"},
      {"\"num_attention_heads\": 8", "\"num_attention_heads\": 7",
       "text_config.num_attention_heads does not divide hidden_size"},
      {"\"vocab_size\": 49408", "\"vocab_size\": -1", "text_config.vocab_size is out of range: -1"},
      {"\"hidden_size\": 768", "\"hidden_size\": 1000000000",
       "vision_config.hidden_size is out of range: 1000000000"},
      {"\"max_position_embeddings\": 77", "\"context\": 77",
       "text_config.max_position_embeddings is missing"},
      {"\"projection_dim\": 512,", "", "text_config.projection_dim is missing"},
  };
  for (const auto& c : cases) {
    auto bad = with(c.from, c.to);
    ASSERT_FALSE(bad.ok()) << c.to;
    EXPECT_EQ(bad.error().full(), c.error);
  }
  EXPECT_EQ(clip::parse_config("[1]").error().full(), "config.json is not a JSON object");
}

}  // namespace

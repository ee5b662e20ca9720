// Numbers read from bytes in a stored order, on this processor whatever its own order.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "library/util/byte_order.h"

namespace {

// The values whose bytes are `bytes`, read as stored (in the order `stored`).
template <typename T, size_t N>
std::array<T, N / sizeof(T)> read_as(const std::array<unsigned char, N>& bytes, std::endian stored) {
  std::array<T, N / sizeof(T)> values;
  std::memcpy(values.data(), bytes.data(), N);
  util::to_native_order(std::span<T>(values), stored);
  return values;
}

TEST(ByteOrder, ReadsLittleEndianFloatsAndHalves) {
  // 1.5f, -2.25f: an F32 tensor's bytes as a safetensors file holds them.
  const std::array<unsigned char, 8> floats{0x00, 0x00, 0xc0, 0x3f, 0x00, 0x00, 0x10, 0xc0};
  std::array<float, 2> values;
  std::memcpy(values.data(), floats.data(), floats.size());
  util::from_little_endian(std::span<float>(values));
  EXPECT_EQ(values, (std::array<float, 2>{1.5f, -2.25f}));

  // The halves 1.0 and -2.0 (an F16 tensor).
  const std::array<unsigned char, 4> halves{0x00, 0x3c, 0x00, 0xc0};
  EXPECT_EQ((read_as<uint16_t>(halves, std::endian::little)),
            (std::array<uint16_t, 2>{0x3c00, 0xc000}));
}

// Bytes stored in the other order than this processor's are reversed value by value: the path a
// big-endian processor takes for little-endian files, taken here for big-endian bytes.
TEST(ByteOrder, ReversesEachValueOfTheOtherOrder) {
  const std::array<unsigned char, 8> bytes{0x3f, 0xc0, 0x00, 0x00, 0xc0, 0x10, 0x00, 0x00};
  EXPECT_EQ((read_as<float>(bytes, std::endian::big)), (std::array<float, 2>{1.5f, -2.25f}));
  EXPECT_EQ((read_as<uint16_t>(bytes, std::endian::big)),
            (std::array<uint16_t, 4>{0x3fc0, 0x0000, 0xc010, 0x0000}));
  EXPECT_EQ((read_as<uint64_t>(bytes, std::endian::big)),
            (std::array<uint64_t, 1>{0x3fc00000c0100000}));
  const std::array<unsigned char, 8> little{0x00, 0x00, 0x10, 0xc0, 0x00, 0x00, 0xc0, 0x3f};
  EXPECT_EQ((read_as<uint64_t>(little, std::endian::little)),
            (std::array<uint64_t, 1>{0x3fc00000c0100000}));
}

}  // namespace

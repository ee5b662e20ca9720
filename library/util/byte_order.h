// Numbers stored in a fixed byte order (the image-text model's weights and the embeddings in
// the database are little-endian) read on a processor of either order: the values are read as
// stored, byte for byte, then put into this processor's order in place.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace util {

// Values of 2, 4 or 8 bytes (integers, floats) read byte for byte from data stored in the order
// `stored`, put into this processor's order: each value's bytes are reversed where the two
// orders differ, and nothing is done where they are the same.
template <typename T>
  requires std::is_trivially_copyable_v<T> && (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8)
void to_native_order(std::span<T> values, std::endian stored) {
  if (stored == std::endian::native) return;
  using Bits = std::conditional_t<sizeof(T) == 2, uint16_t,
                                  std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
  for (T& value : values) {
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    if constexpr (sizeof(T) == 2) {
      bits = __builtin_bswap16(bits);
    } else if constexpr (sizeof(T) == 4) {
      bits = __builtin_bswap32(bits);
    } else {
      bits = __builtin_bswap64(bits);
    }
    std::memcpy(&value, &bits, sizeof bits);
  }
}

// The same for values stored little-endian.
template <typename T>
void from_little_endian(std::span<T> values) {
  to_native_order(values, std::endian::little);
}

}  // namespace util

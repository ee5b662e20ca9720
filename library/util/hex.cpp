/*
 * Writes each byte as two characters, high four bits first: 0x3a becomes "3a", no bytes an empty
 * string.
 */
#include "library/util/hex.h"

namespace util {

std::string to_hex(std::span<const uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0f]);
  }
  return out;
}

}  // namespace util

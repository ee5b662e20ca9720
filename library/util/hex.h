// Bytes written as hexadecimal text (content hashes, digests of model files).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace util {

// Two lower-case hexadecimal digits per byte.
std::string to_hex(std::span<const uint8_t> bytes);

}  // namespace util

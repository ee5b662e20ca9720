// Picture bytes for tests, made without any picture library: PNG and ICO of one colour.
#pragma once

#include <cstdint>
#include <string>

namespace test_support {

// An 8-bit RGB PNG of the given size filled with one colour (uncompressed deflate).
std::string make_png(uint32_t width, uint32_t height, uint8_t r = 200, uint8_t g = 80,
                     uint8_t b = 40);

// An icon file (.ico) holding one such PNG.
std::string make_ico(uint32_t width, uint32_t height);

}  // namespace test_support

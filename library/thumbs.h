// The thumbnail and preview cache with colour palettes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace thumbs {

// A colour: red, green, blue.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Reads a colour text ("#RRGGBB", any number of leading "#", any case), or nothing.
std::optional<Rgb> parse_hex(std::string_view text);

}  // namespace thumbs

// Temporary folders and small picture files for the ingest and downloads tests.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "library/util/folders.h"
#include "support/files.h"

namespace ingest_test {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// A fresh folder under the system's temporary folder, removed at the end; the
// program's folders point into it so that the real home is never touched.
class TempFolder {
 public:
  TempFolder() { util::folders::set_root_for_testing(dir_ / "home"); }
  ~TempFolder() { util::folders::clear_root_for_testing(); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return dir_.path(); }
  fs::path operator/(const fs::path& rel) const { return dir_ / rel; }

 private:
  test_support::TempDir dir_;
};

inline void put_u16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}
inline void put_u32(std::string& s, uint32_t v) {
  put_u16(s, static_cast<uint16_t>(v & 0xffff));
  put_u16(s, static_cast<uint16_t>(v >> 16));
}

// A 24-bit BMP whose header claims `width`×`height`; the pixel rows are written
// only when `with_pixels` (a bomb claims a size its bytes do not have).
inline std::string bmp(uint32_t width, uint32_t height, bool with_pixels = true) {
  uint32_t row = (width * 3 + 3) & ~3u;
  uint32_t pixels = row * height;
  std::string s = "BM";
  put_u32(s, 54 + pixels);
  put_u32(s, 0);
  put_u32(s, 54);
  put_u32(s, 40);
  put_u32(s, width);
  put_u32(s, height);
  put_u16(s, 1);
  put_u16(s, 24);
  put_u32(s, 0);
  put_u32(s, pixels);
  put_u32(s, 2835);
  put_u32(s, 2835);
  put_u32(s, 0);
  put_u32(s, 0);
  if (with_pixels) {
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < row; ++x) s.push_back(static_cast<char>((x * 7 + y * 13) & 0xff));
  }
  return s;
}

// A little-endian baseline RGB TIFF header claiming `width`×`height`, with one
// strip of 16 bytes of pixels.
inline std::string tiff(uint32_t width, uint32_t height) {
  std::string s = "II*";
  s.push_back('\0');
  put_u32(s, 8);  // first directory
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  const uint32_t entries = 9;
  const uint32_t bits_offset = 8 + 2 + entries * 12 + 4;
  const uint32_t pixels_offset = bits_offset + 6;
  const Entry dir[entries] = {
      {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 3, bits_offset},
      {259, 3, 1, 1},     {262, 3, 1, 2},      {273, 4, 1, pixels_offset},
      {277, 3, 1, 3},     {278, 4, 1, height}, {279, 4, 1, 16},
  };
  put_u16(s, entries);
  for (const auto& e : dir) {
    put_u16(s, e.tag);
    put_u16(s, e.type);
    put_u32(s, e.count);
    put_u32(s, e.value);
  }
  put_u32(s, 0);  // no next directory
  put_u16(s, 8);
  put_u16(s, 8);
  put_u16(s, 8);
  s.append(16, '\x7f');
  return s;
}

inline std::vector<uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

}  // namespace ingest_test

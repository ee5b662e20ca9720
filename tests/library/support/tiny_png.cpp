/*
 * Writes a one-colour PNG byte by byte and can wrap it in an icon file. Each PNG chunk goes
 * through one helper that adds the length and checksum. The pixels are stored uncompressed in a
 * zlib stream, which needs no compressor but makes the file slightly larger than its raw pixels.
 */
#include "library/support/tiny_png.h"

#include <algorithm>
#include <array>

namespace test_support {

namespace {

// Covers the bytes from `from` to the end, so a chunk can be checked where it lies in the output.
uint32_t crc32(const std::string& data, size_t from) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < data.size(); ++i) {
    c = table[(c ^ static_cast<uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
  }
  return c ^ 0xFFFFFFFFu;
}

// Most significant byte first: 300 is written as 00 00 01 2C.
void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  // The checksum starts at the type and leaves out the length field before it.
  size_t start = out.size();
  out += type;
  out += data;
  put32(out, crc32(out, start));
}

// A zlib stream of stored (uncompressed) blocks.
std::string zlib_stored(const std::string& raw) {
  std::string out = "\x78\x01";
  size_t pos = 0;
  // Runs at least once, so that empty input still gets a final block.
  do {
    // A stored block's length has 16 bits. 70000 bytes become a block of 65535 and a last one of
    // 4465.
    size_t len = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + len == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(len & 0xFF);
    out += static_cast<char>(len >> 8);
    // The length is repeated with its bits inverted, as the format requires.
    out += static_cast<char>(~len & 0xFF);
    out += static_cast<char>((~len >> 8) & 0xFF);
    out.append(raw, pos, len);
    pos += len;
  } while (pos < raw.size());
  // Adler-32 of the uncompressed bytes: for a single byte 1 both sums end at 2, giving 00020002.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put32(out, (b << 16) | a);
  return out;
}

}  // namespace

std::string make_png(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, width);
  put32(header, height);
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  chunk(out, "IHDR", header);
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (1 + 3 * width));
  for (uint32_t y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    for (uint32_t x = 0; x < width; ++x) {
      raw += static_cast<char>(r);
      raw += static_cast<char>(g);
      raw += static_cast<char>(b);
    }
  }
  chunk(out, "IDAT", zlib_stored(raw));
  chunk(out, "IEND", "");
  return out;
}

std::string make_ico(uint32_t width, uint32_t height) {
  const std::string png = make_png(width, height);
  auto put16le = [](std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  std::string out;
  put16le(out, 0);  // reserved
  put16le(out, 1);  // icon
  put16le(out, 1);  // one image
  // One byte cannot hold 256, so the format writes it as 0.
  out += static_cast<char>(width >= 256 ? 0 : width);
  out += static_cast<char>(height >= 256 ? 0 : height);
  out += std::string("\0\0", 2);  // no palette, reserved
  put16le(out, 1);                // planes
  put16le(out, 32);               // bits per pixel
  // The 32-bit size goes out as two halves, low first: 70000 becomes 4464 and then 1.
  put16le(out, png.size() & 0xFFFF);
  put16le(out, png.size() >> 16);
  // 6 bytes of file header and one 16-byte entry come before the image.
  put16le(out, 22);  // offset of the image
  put16le(out, 0);
  return out + png;
}

}  // namespace test_support

/*
 * Percent-encodes and decodes URL text byte by byte. A table built at compile time gives each byte
 * a mask of the encode sets it belongs to, so choosing between copying and escaping is one lookup
 * and one bit test. Decoding consults no set and copies malformed escapes unchanged.
 */
#include <array>

#include "library/url_detail.h"

namespace url::detail {

namespace {

using Table = std::array<uint8_t, 256>;

constexpr uint8_t bit(EncodeSet set) {
  return static_cast<uint8_t>(set);
}

constexpr void add(Table& t, std::string_view chars, uint8_t bits) {
  for (char c : chars) t[static_cast<unsigned char>(c)] |= bits;
}

// Each byte maps to the sets it belongs to; the sets nest, so adding a byte to
// one set adds it to every wider set as well.
constexpr Table make_table() {
  Table t{};
  constexpr uint8_t all = 0x7f;
  for (int c = 0; c < 0x20; ++c) t[c] = all;
  // UTF-8 lead and continuation bytes fall here, so "é" is escaped as "%C3%A9".
  for (int c = 0x7f; c < 0x100; ++c) t[c] = all;
  const uint8_t fragment = bit(EncodeSet::fragment);
  const uint8_t query = bit(EncodeSet::query) | bit(EncodeSet::special_query) |
                        bit(EncodeSet::path) | bit(EncodeSet::userinfo) | bit(EncodeSet::file_path);
  const uint8_t path = bit(EncodeSet::path) | bit(EncodeSet::userinfo) | bit(EncodeSet::file_path);
  add(t, " \"<>", fragment | query);
  // Fragment stands outside the nesting: it takes the backtick, which query leaves alone, but not
  // '#', which query takes.
  add(t, "`", fragment);
  add(t, "#", query);
  add(t, "'", bit(EncodeSet::special_query));
  add(t, "?`{}", path);
  add(t, "/:;=@[\\]^|", bit(EncodeSet::userinfo));
  add(t, "%\\|", bit(EncodeSet::file_path));
  return t;
}

constexpr Table kTable = make_table();
constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Setting this bit folds 'A' to 'F' onto 'a' to 'f'.
  c = static_cast<char>(c | 0x20);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool in_encode_set(unsigned char c, EncodeSet set) {
  return (kTable[c] & bit(set)) != 0;
}

void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xf]);
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  for (char c : text) append_encoded(out, static_cast<unsigned char>(c), set);
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow, so a trailing "%4" stays as text; "%41" gives 4 * 16 + 1 = 65,
    // 'A'.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Decoded output is not scanned again: "%2541" becomes "%41", not "A".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace url::detail

namespace url {

std::string percent_decode(std::string_view text) { return detail::percent_decode(text); }

}  // namespace url

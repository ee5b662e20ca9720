/*
 * Decodes base64 by shifting six bits per character into an accumulator and emitting a byte
 * whenever eight are waiting.
 */
#include "library/util/base64.h"

#include <cstdint>

namespace util::base64 {

namespace {

// The 6-bit value of a character of the standard or the URL-safe alphabet, or -1.
int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

bool is_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

}  // namespace

std::optional<std::string> decode_lenient(std::string_view text, bool skip_blanks) {
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t bits = 0;
  int pending = 0;
  for (char c : text) {
    if (c == '=' || (skip_blanks && is_blank(c))) continue;
    const int v = value_of(c);
    if (v < 0) return std::nullopt;
    // At most 6 bits wait before a character, so 24 are ample. For "TQ", 19 and 16 make 1232;
    // shifted right by the 4 left over, that is 77, 'M'.
    bits = ((bits << 6) | static_cast<uint32_t>(v)) & 0xFFFFFF;
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      out.push_back(static_cast<char>((bits >> pending) & 0xFF));
    }
  }
  return out;
}

}  // namespace util::base64

// Shared pieces of the address parser: percent-encoding sets and host parsing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace url::detail {

// The byte sets that are percent-encoded in each part of an address. Every set
// includes the C0 controls and every byte above '~' (so non-ASCII text is
// always written as percent-encoded UTF-8).
enum class EncodeSet : uint8_t {
  c0_control = 1,
  fragment = 2,
  query = 4,
  special_query = 8,
  path = 16,
  userinfo = 32,
  file_path = 64,  // path bytes plus '%', '\' and '|', for building "file:" addresses
};

bool in_encode_set(unsigned char c, EncodeSet set);

// Appends `c`, percent-encoded ("%2F", upper-case hex) when it is in `set`.
void append_encoded(std::string& out, unsigned char c, EncodeSet set);
void append_encoded(std::string& out, std::string_view text, EncodeSet set);

// Decodes "%XX" escapes; a '%' not followed by two hex digits stays as is.
std::string percent_decode(std::string_view text);

inline bool is_ascii_alpha(int c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool is_ascii_digit(int c) {
  return c >= '0' && c <= '9';
}
inline bool is_ascii_hex(int c) {
  return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Parses the text between "//" (and any credentials) and the port or path into
// its serialised form: "[v6::addr]", "1.2.3.4", an ASCII domain, or for
// non-special schemes a percent-encoded opaque host. False on failure.
bool parse_host(std::string_view input, bool not_special, std::string& out);

}  // namespace url::detail

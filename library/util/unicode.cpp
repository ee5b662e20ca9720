/*
 * Case mapping, character tests, trimming and repair of UTF-8 text, built on ICU. Case mapping
 * goes through UTF-16, with a byte-wise shortcut for pure ASCII, while the other text functions
 * walk code points. Decoding turns ill-formed input into U+FFFD, so a round trip through `decode`
 * and `encode` doubles as repair. No state is kept between calls.
 */
#include "library/util/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace util::unicode {

namespace {
icu::UnicodeString from_utf8(std::string_view s) {
  // ICU counts lengths in int32_t, so the text must be shorter than 2 GiB.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}
std::string to_utf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}
bool is_ascii(std::string_view s) {
  // The bytes are read as unsigned because plain char may be signed, and then no byte would ever
  // compare as 0x80 or more.
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}
}  // namespace

std::string to_lower(std::string_view utf8) {
  if (is_ascii(utf8)) return ascii_lower(utf8);
  icu::UnicodeString u = from_utf8(utf8);
  // The root locale keeps the result independent of the user's settings; Turkish rules, for one,
  // would turn "I" into a dotless "ı".
  u.toLower(icu::Locale::getRoot());
  return to_utf8(u);
}

std::string to_upper(std::string_view utf8) {
  if (is_ascii(utf8)) {
    std::string out(utf8);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  icu::UnicodeString u = from_utf8(utf8);
  // The result may have a different length: "ß" becomes "SS".
  u.toUpper(icu::Locale::getRoot());
  return to_utf8(u);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_alphanumeric(char32_t c) {
  auto u = static_cast<UChar32>(c);
  // Decimal digits are not Alphabetic, hence the second test. "½" (category No) fails both, yet
  // passes `is_word_character`.
  return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || u_isdigit(u);
}

bool is_bidi_control(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_BIDI_CONTROL);
}

bool has_non_white_space(std::string_view utf8) {
  for (char32_t c : decode(utf8))
    if (!is_white_space(c)) return true;
  return false;
}

std::string trim(std::string_view utf8) {
  std::u32string cps = decode(utf8);
  // The text kept is the half-open range [b, e); for empty or all-white text the two meet and the
  // result is empty.
  size_t b = 0, e = cps.size();
  while (b < e && is_white_space(cps[b])) ++b;
  while (e > b && is_white_space(cps[e - 1])) --e;
  return encode(std::u32string_view(cps).substr(b, e - b));
}

std::u32string decode(std::string_view s) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count is enough room.
  out.reserve(s.size());
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  while (i < n) {
    UChar32 c;
    // U8_NEXT moves `i` forward even over an ill-formed sequence, which it reports as a negative
    // `c`, so the loop always ends.
    U8_NEXT(p, i, n, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC, for example, gives 0xE0|0x2, 0x80|0x02 and 0x80|0x2C: the bytes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t c : cps) append_utf8(out, c);
  return out;
}

bool is_valid_utf8(std::string_view s) {
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::string sanitize_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return encode(decode(bytes));
}

bool is_word_character(char32_t c) {
  auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const int8_t type = u_charType(u);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

char32_t next_code_point(std::string_view s, size_t& pos) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  auto i = static_cast<int32_t>(pos);
  const auto n = static_cast<int32_t>(s.size());
  UChar32 c;
  // Reads a byte before any bounds check, so `pos` must be below the text's size on entry.
  U8_NEXT(p, i, n, c);
  pos = static_cast<size_t>(i);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

}  // namespace util::unicode

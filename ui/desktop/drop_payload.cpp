#include "ui/desktop/drop_payload.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "library/util/base64.h"
#include "library/util/unicode.h"

namespace desktop::drop {

namespace {

// The position of `needle` (lower-case ASCII) in `text` from `from`, ignoring ASCII case.
size_t find_ascii_nocase(std::string_view text, std::string_view needle, size_t from = 0) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    bool same = true;
    for (size_t j = 0; j < needle.size() && same; ++j) {
      same = std::tolower(static_cast<unsigned char>(text[i + j])) == needle[j];
    }
    if (same) return i;
  }
  return std::string_view::npos;
}

std::string replace_amp(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size();) {
    if (value.substr(i, 5) == "&amp;") {
      out.push_back('&');
      i += 5;
    } else {
      out.push_back(value[i++]);
    }
  }
  return out;
}

// The UTF-16 code units of the bytes in the given order, an odd last byte left out.
char16_t unit_at(std::string_view bytes, size_t i, bool big_endian) {
  const auto hi = static_cast<uint8_t>(bytes[big_endian ? i : i + 1]);
  const auto lo = static_cast<uint8_t>(bytes[big_endian ? i + 1 : i]);
  return static_cast<char16_t>((hi << 8) | lo);
}

bool is_high_surrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// UTF-16 to UTF-8; lone surrogates and an odd last byte become U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = unit_at(bytes, i, big_endian);
    if (is_high_surrogate(unit) && i + 3 < bytes.size()) {
      const char16_t next = unit_at(bytes, i + 2, big_endian);
      if (is_low_surrogate(next)) {
        util::unicode::append_utf8(
            out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    const bool lone = is_high_surrogate(unit) || is_low_surrogate(unit);
    util::unicode::append_utf8(out, lone ? kReplacement : static_cast<char32_t>(unit));
  }
  if (i < bytes.size()) util::unicode::append_utf8(out, kReplacement);
  return out;
}

// Whether text without a byte-order mark is UTF-16, and in which order: true for big-endian,
// false for little-endian, nothing for UTF-8. Text of Latin script in UTF-16 has a zero byte in
// most of its code units, on the high side: the second byte of each unit in little-endian
// order, the first in big-endian order; UTF-8 text has none (a zero byte is U+0000). So the
// zero bytes at even and at odd places across the whole text decide: UTF-16 when those of one
// side outnumber those of the other and fill more than half the units, or fill any units of
// text that is not UTF-8 (words of other scripts); the side with more is the high one.
std::optional<bool> unmarked_utf16_order(std::string_view bytes) {
  if (bytes.empty() || bytes.size() % 2 != 0) return std::nullopt;
  size_t even = 0, odd = 0;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    even += bytes[i] == 0;
    odd += bytes[i + 1] == 0;
  }
  if (even == odd) return std::nullopt;
  const size_t units = bytes.size() / 2;
  const size_t high = std::max(even, odd);
  if (high * 2 <= units && util::unicode::is_valid_utf8(bytes)) return std::nullopt;
  return even > odd;
}

// The line without its line feed and a carriage return before it.
std::string_view line_without_end(std::string_view line) {
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::optional<std::string> src_value(std::string_view html) {
  const size_t start = find_ascii_nocase(html, "<img");
  if (start == std::string_view::npos) return std::nullopt;
  const size_t close = html.find('>', start);
  const std::string_view tag =
      html.substr(start, close == std::string_view::npos ? std::string_view::npos : close - start);
  const size_t src = find_ascii_nocase(tag, " src=");
  if (src == std::string_view::npos) return std::nullopt;
  std::string_view rest = tag.substr(src + 5);
  if (rest.empty()) return std::nullopt;
  if (rest.front() == '"' || rest.front() == '\'') {
    const size_t end = rest.find(rest.front(), 1);
    return std::string(
        rest.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
  }
  // Up to the first white-space character.
  size_t end = 0;
  for (size_t pos = 0; pos < rest.size();) {
    if (util::unicode::is_white_space(util::unicode::next_code_point(rest, pos))) break;
    end = pos;
  }
  return std::string(rest.substr(0, end));
}

}  // namespace

std::optional<HtmlImage> first_image(std::string_view html) {
  auto src = src_value(html);
  if (!src) return std::nullopt;
  const std::string value = replace_amp(*src);
  if (value.size() <= 6) return std::nullopt;
  static constexpr std::string_view kData = "data:image/";
  if (value.size() >= 11 && value.starts_with(kData)) {
    static constexpr std::string_view kMarker = ";base64,";
    const size_t marker = value.find(kMarker, kData.size());
    if (marker == std::string::npos) return std::nullopt;
    auto bytes = util::base64::decode_lenient(
        std::string_view(value).substr(marker + kMarker.size()), /*skip_blanks=*/true);
    if (!bytes) return std::nullopt;
    return HtmlImage(std::vector<uint8_t>(bytes->begin(), bytes->end()));
  }
  if (value.starts_with("http://") || value.starts_with("https://")) return HtmlImage(value);
  return std::nullopt;
}

bool has_content(std::string_view text) {
  return util::unicode::has_non_white_space(text);
}

std::string decode_text(std::string_view bytes) {
  static constexpr std::string_view kLittleEndianMark = "\xFF\xFE";
  static constexpr std::string_view kBigEndianMark = "\xFE\xFF";
  static constexpr std::string_view kMarkUtf8 = "\xEF\xBB\xBF";
  const bool le_bom = bytes.starts_with(kLittleEndianMark);
  const bool be_bom = bytes.starts_with(kBigEndianMark);
  std::optional<bool> bare_big_endian;
  if (!le_bom && !be_bom) {
    bare_big_endian = unmarked_utf16_order(bytes);
    if (!bare_big_endian) return util::unicode::sanitize_utf8(bytes);
  }
  if (le_bom || be_bom) bytes.remove_prefix(kLittleEndianMark.size());
  std::string text = utf16_to_utf8(bytes, be_bom || bare_big_endian.value_or(false));
  if (text.starts_with(kMarkUtf8)) text.erase(0, kMarkUtf8.size());
  return text;
}

MozUrl split_moz_url(std::string_view text) {
  MozUrl out;
  const size_t newline = text.find('\n');
  out.url = std::string(line_without_end(text));
  if (newline != std::string_view::npos) {
    out.title = std::string(line_without_end(text.substr(newline + 1)));
  }
  return out;
}

}  // namespace desktop::drop

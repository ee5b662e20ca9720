#include "ui/desktop/drop_payload.h"

#include <cctype>

#include "library/util/unicode.h"

namespace macos_drop {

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

bool is_base64_blank(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '=';
}

// The 6-bit value of a character of the standard or the URL-safe alphabet, or -1.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// Lenient base64: blanks and "=" skipped anywhere, left-over bits dropped.
std::optional<std::vector<uint8_t>> decode_base64(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  uint32_t bits = 0;
  int pending = 0;
  for (char c : text) {
    if (is_base64_blank(c)) continue;
    const int v = base64_value(c);
    if (v < 0) return std::nullopt;
    bits = ((bits << 6) | static_cast<uint32_t>(v)) & 0xFFFFFF;
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      out.push_back(static_cast<uint8_t>((bits >> pending) & 0xFF));
    }
  }
  return out;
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
    auto bytes = decode_base64(std::string_view(value).substr(marker + kMarker.size()));
    if (!bytes) return std::nullopt;
    return HtmlImage(std::move(*bytes));
  }
  if (value.starts_with("http://") || value.starts_with("https://")) return HtmlImage(value);
  return std::nullopt;
}

bool has_content(std::string_view text) {
  return util::unicode::has_non_white_space(text);
}

}  // namespace macos_drop

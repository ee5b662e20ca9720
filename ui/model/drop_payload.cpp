/*
 * Gathers clipboard or drag content into one payload, and separately digs the first picture out of
 * HTML by plain text search, without an HTML parser. For the picture, the raw attribute is cut
 * from the tag, its ampersands are unescaped, and the value is then either kept as a web address
 * or decoded from Base64. No state is held between calls, and input that does not fit yields an
 * empty result instead of an error.
 */
#include "ui/model/drop_payload.h"

#include <array>
#include <cctype>

#include "kit/platform.h"

namespace drop {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // The unsigned cast matters: tolower is undefined for negative char values, which UTF-8 bytes
  // can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string replace_amp(std::string value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size();) {
    // The output is not scanned again, so "&amp;amp;" becomes "&amp;" and loses one level of
    // escaping only.
    if (value.compare(i, 5, "&amp;") == 0) {
      out.push_back('&');
      i += 5;
    } else {
      out.push_back(value[i++]);
    }
  }
  return out;
}

// The 6-bit value of a character of the standard or the URL-safe Base64 alphabet, or -1.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// Six bits enter per character and a byte leaves once eight are waiting. For "TWE=", 19 and 22
// make 1238 with count 12; shifting right by 4 gives 77, 'M'. Bits left over at the end are
// dropped, and empty text gives an empty vector, not nullopt.
std::optional<std::vector<uint8_t>> decode_base64(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (is_space(c) || c == '=') continue;
    int v = base64_value(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// The text of the first <img> tag's src attribute, or nothing.
std::optional<std::string> first_src(std::string_view html) {
  // Lowercasing keeps the length, so offsets found here also fit `html`, from which the value is
  // cut with its case intact, as Base64 needs.
  std::string lower = ascii_lower(html);
  size_t tag = lower.find("<img");
  if (tag == std::string::npos) return std::nullopt;
  size_t tag_end = lower.find('>', tag);
  // The leading space keeps "data-src=" from matching.
  size_t src = lower.find(" src=", tag);
  // A match past the tag's '>' belongs to later markup.
  if (src == std::string::npos || (tag_end != std::string::npos && src > tag_end)) {
    return std::nullopt;
  }
  size_t start = src + 5;
  if (start >= html.size()) return std::nullopt;
  char quote = html[start];
  if (quote == '"' || quote == '\'') {
    size_t close = html.find(quote, start + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(html.substr(start + 1, close - start - 1));
  }
  size_t end = start;
  while (end < html.size() && !is_space(html[end]) && html[end] != '>') ++end;
  return std::string(html.substr(start, end - start));
}

}  // namespace

FirstImage first_image(std::string_view html) {
  auto src = first_src(html);
  if (!src) return NoImage{};
  std::string value = replace_amp(std::move(*src));
  if (value.size() <= 6) return NoImage{};
  if (value.size() > 10 && value.starts_with("data:image/")) {
    static constexpr std::string_view kMarker = ";base64,";
    size_t marker = value.find(kMarker);
    if (marker == std::string::npos) return NoImage{};
    auto bytes = decode_base64(std::string_view(value).substr(marker + kMarker.size()));
    if (!bytes) return NoImage{};
    return std::move(*bytes);
  }
  if (value.starts_with("http://") || value.starts_with("https://")) return value;
  return NoImage{};
}

DropPayload payload_from(const kit::ExternalContent& content) {
  DropPayload payload;
  payload.paths = content.paths();
  payload.types = content.formats;
  if (!content.url.empty()) payload.url = content.url;
  if (!content.html.empty()) payload.html = content.html;
  for (const auto& entry : content.entries) {
    if (entry.kind == kit::ClipboardEntry::Kind::Text && !payload.text) payload.text = entry.text;
  }
  // Formats form the outer loop, so a PNG wins over a TIFF offered before it.
  for (const char* format : {"png", "tiff", "jpeg"}) {
    if (payload.image) break;
    for (const auto& entry : content.entries) {
      if (entry.kind == kit::ClipboardEntry::Kind::Picture && entry.format == format) {
        payload.image = std::vector<uint8_t>(entry.bytes.begin(), entry.bytes.end());
        break;
      }
    }
  }
  return payload;
}

}  // namespace drop

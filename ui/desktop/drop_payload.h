// What another application drops or pastes, as the library model reads it, and the first
// picture named in dropped HTML. Plain values: no Qt here, so the model may hold them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace desktop::drop {

// The content of one drop. A text field is present only when it holds a non-blank character
// (kept as it came, not trimmed); a data field only when it is not empty.
struct DropPayload {
  std::vector<std::string> paths;             // local files of "text/uri-list"; empty when none
  std::optional<std::string> url;             // the web address
  std::optional<std::string> url_name;        // the address's title
  std::optional<std::string> text;            // the plain text
  std::optional<std::string> html;            // the HTML text
  std::optional<std::vector<uint8_t>> image;  // PNG, else TIFF, else JPEG bytes
  std::vector<std::string> types;             // every offered MIME type, in offered order
};

// The first picture of dropped HTML: a web address (http or https, as written) or the bytes
// of a base64 "data:image/" address (possibly empty).
using HtmlImage = std::variant<std::string, std::vector<uint8_t>>;

// The `src` of the first `<img` tag, when it is an http(s) address or base64 picture data;
// nothing for anything else. Never fails.
std::optional<HtmlImage> first_image(std::string_view html);

// True when the text holds a character other than white space.
bool has_content(std::string_view text);

// Text sent by browsers: UTF-16 after a byte-order mark, or without one (Firefox's
// "text/x-moz-url") when the zero bytes across the text sit more on one side of its code units
// than the other (the high side: second in little-endian order, first in big-endian order), in
// more than half of them or in text that is not UTF-8; UTF-8 otherwise. The mark (and one
// U+FEFF right after it) is dropped; invalid sequences become U+FFFD.
std::string decode_text(std::string_view bytes);

// Decoded "text/x-moz-url" text: the address on line 1 and its title on line 2, each without a
// trailing carriage return; no title when there is no second line.
struct MozUrl {
  std::string url;
  std::optional<std::string> title;
};
MozUrl split_moz_url(std::string_view text);

}  // namespace desktop::drop

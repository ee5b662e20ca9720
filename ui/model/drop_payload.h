// The content of one drop or paste, and the first picture named in a piece of HTML.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kit {
struct ExternalContent;
}

namespace drop {

// What a drop or a paste offers, as the library model reads it. Each field is used at most once.
struct DropPayload {
  std::vector<std::string> paths;             // local file paths; empty when none
  std::vector<std::string> types;             // every offered type name, in offered order
  std::optional<std::string> url;             // the web address
  std::optional<std::string> url_title;       // the address's title
  std::optional<std::string> text;            // the plain text
  std::optional<std::string> html;            // the HTML text
  std::optional<std::vector<uint8_t>> image;  // the first of PNG, TIFF and JPEG data offered
};

// The payload of content read from the clipboard or from a drag.
DropPayload payload_from(const kit::ExternalContent& content);

// What `first_image` finds: nothing, a web address, or picture bytes of a "data:" address.
struct NoImage {
  friend bool operator==(const NoImage&, const NoImage&) = default;
};
using FirstImage = std::variant<NoImage, std::string, std::vector<uint8_t>>;

// The `src` of the first `<img>` tag: an http(s) address as written, or the bytes of a
// base64 "data:image/" address; nothing for anything else. Never fails.
FirstImage first_image(std::string_view html);

}  // namespace drop

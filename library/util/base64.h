// Reading base64 that comes from outside (picture data in addresses, token claims).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace util::base64 {

// The bytes of `text` in the standard or the URL-safe alphabet. '=' is skipped anywhere, and so
// are ASCII blanks (tab, line feed, form feed, carriage return, space) when `skip_blanks`;
// left-over bits are dropped. Nothing when any other character appears.
std::optional<std::string> decode_lenient(std::string_view text, bool skip_blanks = false);

}  // namespace util::base64

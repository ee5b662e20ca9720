/*
 * Passes an address on by its scheme, returning the parser's serialisation, not the raw text.
 */
#include "library/url_open.h"

#include "library/url.h"
#include "library/util/unicode.h"

namespace url {

std::optional<std::string> openable(std::string_view address) {
  const std::optional<Url> parsed = parse(util::unicode::trim(address));
  if (!parsed) return std::nullopt;
  const std::string scheme = parsed->scheme();
  if (scheme == "http" || scheme == "https") {
    if (parsed->hostname().empty()) return std::nullopt;
    return parsed->href();
  }
  // Opaque means no slash follows the colon: "mailto:x" passes, "mailto:/x" does not.
  if (scheme == "mailto" && parsed->has_opaque_path()) return parsed->href();
  return std::nullopt;
}

}  // namespace url

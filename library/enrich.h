// Page fetching and link enrichment: titles, preview pictures and site icons.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "library/records.h"
#include "library/url.h"
#include "library/util/error.h"

namespace enrich {

// Bounds of one web exchange. The defaults are the ones every caller uses; tests shorten them.
struct FetchSettings {
  std::chrono::milliseconds connect_timeout{8'000};
  std::chrono::milliseconds deadline{25'000};  // the whole exchange, redirects and body included
  long max_redirects = 8;
  // Ends the exchange part-way once set (the caller's, outliving the call), as a failure.
  const std::atomic<bool>* stop = nullptr;
};

// Byte limits of the callers of `fetch`.
inline constexpr size_t kLinkLimit = 41'943'040;      // a link, its preview picture, a download
inline constexpr size_t kIconLimit = 2'097'152;       // one icon candidate
inline constexpr size_t kVideoPageLimit = 3'145'728;  // a page read for its video; pages parsed

// One response.
struct FetchedBody {
  url::Url final_url;        // after redirects
  std::string content_type;  // media type, lower case; "text/plain" when not given
  std::string body;          // at most the caller's limit, from the start
  bool cut_short = false;    // the body went on past the limit: `body` is only its start
};

// GETs `address` (http or https) and reads at most `limit` bytes of its body. Fails with
// "{address} answered {status}" for a status of 400 or more, and "fetch {address}" around
// any other failure of the exchange. A longer body is cut at the limit (`cut_short`): enough
// for a page's head, never a whole picture.
util::Result<FetchedBody> fetch(std::string_view address, size_t limit,
                                const FetchSettings& settings = {});

// The failure of a picture whose body was cut short: "{address} is larger than {n} MB".
util::Error too_large(std::string_view address, size_t limit);

// What a page says about itself. Every address is absolute http or https text.
struct PageMeta {
  std::optional<std::string> title;
  std::optional<std::string> image;
  std::optional<std::string> video;
  std::vector<std::string> icons;  // best first; ends with the two root fallbacks
};

// A link answers with a picture or with a page.
struct ResolvedUrl {
  struct Image {
    FetchedBody body;
  };
  struct Page {
    PageMeta meta;
  };
  std::variant<Image, Page> value;
};

// Fetches a link and tells a picture from a page.
util::Result<ResolvedUrl> resolve(std::string_view address, const FetchSettings& settings = {});

// `raw` resolved against `base` when it gives an http or https address (not "data:").
std::optional<std::string> absolute_url(const url::Url& base, std::string_view raw);

// Reads a page's title, preview picture, video and icon links. Never fails.
PageMeta parse_meta(std::string_view html, const url::Url& page);

// The first usable icon among the first few candidates, as PNG bytes.
std::optional<std::string> fetch_favicon(const std::vector<std::string>& candidates,
                                         const FetchSettings& settings = {});

// Picture bytes as a PNG of at most 128 pixels on the longer side; nothing when they do not
// decode or the picture is smaller than 8 pixels on a side.
std::optional<std::string> icon_png(std::string_view bytes);

// The path of a domain's icon file: <root>/favicons/<domain>.png.
std::filesystem::path favicon_path(const std::filesystem::path& root, std::string_view domain);

// Writes the domain's icon unless one exists already (an existing icon is never replaced).
util::Status store_favicon(const std::filesystem::path& root, std::string_view domain,
                           std::string_view png);

// Everything the web says about one link: its title, its picture stored under `items` (named
// after `base_name`) and, when `wants_icon`, its domain's icon. Fails only when the link
// itself cannot be fetched, or is a picture that cannot be checked or stored.
util::Result<records::LinkUpdate> enrich_link(const std::filesystem::path& root,
                                              std::string_view address, std::string_view base_name,
                                              bool wants_icon, const FetchSettings& settings = {});

}  // namespace enrich

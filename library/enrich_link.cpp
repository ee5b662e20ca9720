// Enriching one link: picture or page, then its title, icon and preview picture.
#include <string>
#include <string_view>
#include <system_error>

#include "library/enrich.h"
#include "library/ingest.h"
#include "library/records.h"
#include "library/util/remove_guard.h"
#include "library/util/unicode.h"
#include "library/video.h"

namespace enrich {

namespace fs = std::filesystem;

namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The declared type decides first, and the bytes only when it names neither an image nor HTML, as
// with text/plain. An SVG does not count as a picture and is read as a page.
bool is_picture(const FetchedBody& fetched) {
  const auto& type = fetched.content_type;
  if (type.starts_with("image/")) return !contains(type, "svg");
  if (contains(type, "html")) return false;
  if (ingest::sniff_image_format(ingest::as_bytes(fetched.body))) return !contains(type, "svg");
  return false;
}

// Checks and stores picture bytes as the link's file, filling the update's picture fields.
util::Status store_picture(const fs::path& root, std::string_view bytes, std::string_view base_name,
                           std::string remote_url, records::LinkUpdate& update) {
  // Either step returns early on failure, before the update is touched.
  VL_ASSIGN_OR_RETURN(auto prepared, ingest::prepare_image_bytes(ingest::as_bytes(bytes)));
  VL_ASSIGN_OR_RETURN(auto stored, ingest::write_image(root, prepared.bytes, prepared.extension,
                                                       prepared.hash, base_name));
  // The stored picture goes again unless it is handed over.
  util::RemoveGuard guard(root / "items" / stored.filePath);
  update.fileSize = stored.fileSize;
  update.filePath = stored.filePath;
  update.fileHash = stored.fileHash;
  update.width = stored.width;
  update.height = stored.height;
  update.remoteURL = std::move(remote_url);
  update.partial_file = stored.partial_file;
  // Comes last, so leaving the function any earlier once the file is written removes it.
  guard.keep();
  return {};
}

}  // namespace

util::Result<ResolvedUrl> resolve(std::string_view address, const FetchSettings& settings) {
  VL_ASSIGN_OR_RETURN(FetchedBody fetched, fetch(address, kLinkLimit, settings));
  if (is_picture(fetched)) {
    // Only the start of a page is read; a picture is whole or nothing.
    if (fetched.cut_short) return too_large(address, kLinkLimit);
    return ResolvedUrl{ResolvedUrl::Image{std::move(fetched)}};
  }
  std::string_view page = fetched.body;
  page = page.substr(0, kVideoPageLimit);
  // The cut at kVideoPageLimit can split a multi-byte character, and a page may hold bad UTF-8
  // anyway; the parser gets repaired text.
  std::string text = util::unicode::sanitize_utf8(page);
  return ResolvedUrl{ResolvedUrl::Page{parse_meta(text, fetched.final_url)}};
}

// Failing to read the address itself, or to store the picture it leads to, fails the whole call. A
// page's icon and preview picture are extras: their errors are dropped and the title is still
// returned.
util::Result<records::LinkUpdate> enrich_link(const fs::path& root, std::string_view address,
                                              std::string_view base_name, bool wants_icon,
                                              const FetchSettings& settings) {
  records::LinkUpdate update;
  // A direct video is answered with an empty update and no web read.
  if (video::classify(address) == video::VideoKind::Direct) return update;
  // Taken from the address as given, so redirects do not change which domain the icon is stored
  // under.
  const auto domain = domain_of(address);

  VL_ASSIGN_OR_RETURN(ResolvedUrl resolved, resolve(address, settings));
  if (auto* image = std::get_if<ResolvedUrl::Image>(&resolved.value)) {
    // Records the address that answered after redirects; the preview picture below records the one
    // the page declared.
    VL_TRY(store_picture(root, image->body.body, base_name, image->body.final_url.href(), update));
    return update;
  }

  const PageMeta& meta = std::get<ResolvedUrl::Page>(resolved.value).meta;
  update.title = meta.title;

  if (wants_icon && domain && !domain->empty()) {
    if (auto png = fetch_favicon(meta.icons, settings)) {
      // An icon already stored for the domain also counts as ok, so the link gets its domain
      // either way.
      if (store_favicon(root, *domain, *png).ok()) update.favicon_domain = *domain;
    }
  }

  if (meta.image) {
    auto picture = fetch(*meta.image, kLinkLimit, settings);
    if (picture && !picture->cut_short) {
      // Filled in as a copy and taken over only on success, so a failed picture cannot leave some
      // of its fields beside the title and icon.
      records::LinkUpdate with_picture = update;
      if (store_picture(root, picture->body, base_name, *meta.image, with_picture).ok()) {
        update = std::move(with_picture);
      }
    }
  }
  return update;
}

}  // namespace enrich

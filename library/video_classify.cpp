/*
 * Sorts a web address into direct media file, video post or neither, from its text alone and
 * without network access. `classify` parses the address and lower-cases path and host, since the
 * helpers compare exactly. The file extension is tested before the host, so a media file counts as
 * direct on any site; only then do the site list and the per-site path rules decide.
 */
#include <array>
#include <string>
#include <string_view>

#include "library/url.h"
#include "library/util/unicode.h"
#include "library/video.h"

namespace video {

namespace {

// The known video sites, bare domains.
constexpr std::array<std::string_view, 17> kSites = {
    "youtube.com",   "youtu.be",     "vimeo.com",       "x.com",    "twitter.com",
    "instagram.com", "tiktok.com",   "facebook.com",    "fb.watch", "reddit.com",
    "v.redd.it",     "twitch.tv",    "dailymotion.com", "loom.com", "streamable.com",
    "threads.net",   "bilibili.com",
};

constexpr std::array<std::string_view, 6> kMediaExtensions = {"m3u8", "mp4", "m4v",
                                                              "mov",  "mp3", "m4a"};

bool is_direct_path(std::string_view path) {
  auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  // Takes what follows the last dot of the whole path: "/a/clip.mp4" gives "mp4", while "/a.mp4/b"
  // gives "mp4/b" and matches nothing.
  auto ext = path.substr(dot + 1);
  for (auto e : kMediaExtensions) {
    if (ext == e) return true;
  }
  return false;
}

std::string strip_prefix(std::string host) {
  if (host.size() >= 4 && host.starts_with("www.")) return host.substr(4);
  if (host.size() >= 2 && host.starts_with("m.")) return host.substr(2);
  if (host.size() > 6 && host.starts_with("mobile.")) return host.substr(7);
  return host;
}

bool on_known_site(std::string_view host) {
  for (auto site : kSites) {
    if (host == site) return true;
    // A subdomain must end at a dot: "old.reddit.com" matches "reddit.com", but "notx.com" has a
    // "t" before "x.com" and is refused.
    if (host.size() > site.size() && host.ends_with(site) &&
        host[host.size() - site.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool is_post(std::string_view host, std::string_view path) {
  if (host == "x.com" || host == "twitter.com" || host == "threads.net") {
    return contains(path, "/status/") || contains(path, "/post/");
  }
  if (host == "reddit.com") return contains(path, "/comments/");
  if (host == "youtube.com") {
    return path.starts_with("/watch") || path.starts_with("/shorts/") ||
           path.starts_with("/live/") || path.starts_with("/embed/");
  }
  if (host == "facebook.com") {
    return contains(path, "/videos/") || path.starts_with("/watch") || path.starts_with("/reel");
  }
  if (host == "instagram.com") {
    return path.starts_with("/reel") || path.starts_with("/p/") || path.starts_with("/tv/");
  }
  // For the remaining hosts any path beyond the bare "/" counts as a post.
  return path.size() >= 2;
}

}  // namespace

VideoKind classify(std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed) return VideoKind::NotVideo;
  auto scheme = parsed->scheme();
  if (scheme != "http" && scheme != "https") return VideoKind::NotVideo;

  std::string path = util::unicode::ascii_lower(parsed->pathname());
  if (is_direct_path(path)) return VideoKind::Direct;

  auto host = parsed->host();
  if (!host) return VideoKind::NotVideo;
  std::string bare = strip_prefix(util::unicode::ascii_lower(*host));
  if (!on_known_site(bare)) return VideoKind::NotVideo;
  return is_post(bare, path) ? VideoKind::Post : VideoKind::NotVideo;
}

}  // namespace video

/*
 * Picks an item's playable source, trying the local file before the web address.
 */
#include "ui/media/video_media.h"

#include <filesystem>
#include <system_error>

#include "library/video.h"

namespace playback {

std::optional<video::Source> video_media(const records::Item& item) {
  if (item.kind == records::ItemKind::Video && item.path) {
    const std::filesystem::path path = *item.path;
    // With an error code, a failed check does not throw: it counts as a missing file, and the
    // address below is tried.
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return video::Source{video::Source::File{path.string()}};
  }
  const bool may_play =
      item.kind == records::ItemKind::Video || item.kind == records::ItemKind::Link;
  if (may_play && item.sourceURL &&
      video::classify(*item.sourceURL) != video::VideoKind::NotVideo) {
    return video::Source{video::Source::Url{*item.sourceURL}};
  }
  return std::nullopt;
}

}  // namespace playback

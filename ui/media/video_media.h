// Which video an item plays: its own file, or the web address of a video page or file.
#pragma once

#include <optional>

#include "library/records.h"
#include "ui/media/video_source.h"

namespace playback {

// A Video item whose file exists plays that file; else a Video or Link item whose address is a
// video (a media file or a known video site's page) plays that address; anything else, nothing.
std::optional<video::Source> video_media(const records::Item& item);

}  // namespace playback

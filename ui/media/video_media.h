// Which video an item plays: its own file, or the web address of a video page or file.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "library/model.h"

namespace playback {

struct VideoSource {
  struct File {
    std::string path;  // absolute
  };
  struct Url {
    std::string address;
  };
  std::variant<File, Url> value;
  bool is_file() const { return std::holds_alternative<File>(value); }
};

// A Video item whose file exists plays that file; else a Video or Link item whose address is a
// video (a media file or a known video site's page) plays that address; anything else, nothing.
std::optional<VideoSource> video_media(const model::Item& item);

}  // namespace playback

// What the video stage shows over its picture: a failure message (with the install hint and the
// browser button when they apply), a loading pill, the big play disc, or nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "ui/media/video_player.h"
#include "ui/media/video_slot.h"

namespace playback {

struct CentreOverlay {
  struct Message {
    std::string text;
    bool install_hint = false;               // the message names yt-dlp and it is still missing
    std::optional<std::string> page_address;  // "Open in Browser" opens it
    bool operator==(const Message&) const = default;
  };
  struct Pill {
    std::string text;  // "Finding the video…" or "Loading…"
    bool operator==(const Pill&) const = default;
  };
  struct PlayDisc {
    bool operator==(const PlayDisc&) const = default;
  };
  struct Nothing {
    bool operator==(const Nothing&) const = default;
  };
  std::variant<Nothing, Message, Pill, PlayDisc> value;
  bool operator==(const CentreOverlay&) const = default;
};

// The first that applies: the slot's failure, else the player's; finding the stream or loading;
// ready and not playing; nothing. `tool_found` is asked only for a message naming yt-dlp.
CentreOverlay centre_overlay(const VideoSlot& slot, const std::optional<video::Status>& status,
                             bool playing, const std::function<bool()>& tool_found);

}  // namespace playback

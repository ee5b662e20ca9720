// The window's one video slot: the video of the previewed item, what it is doing (playing,
// finding its stream, failed) and the scrubber it draws. Held by the Shell; main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kit/app.h"
#include "kit/geometry.h"
#include "kit/scroll.h"
#include "library/video.h"
#include "ui/media/video_player.h"
#include "ui/media/video_source.h"

namespace playback {

inline constexpr std::string_view kFinding = "Finding the video…";
inline constexpr std::string_view kLoading = "Loading…";
inline constexpr std::string_view kCannotOpen = "This video could not be opened";
inline constexpr std::string_view kNeedsYtDlp = "This site needs yt-dlp to play here";
inline constexpr std::string_view kInstallHint =
    "Install it with `sudo apt install yt-dlp`, then open this again.";
inline constexpr std::string_view kOpenInBrowser = "Open in Browser";

struct VideoState {
  struct Resolving {
    bool operator==(const Resolving&) const = default;
  };
  struct Failed {
    std::string text;
    bool operator==(const Failed&) const = default;
  };
  // The player is shared so that a frame being painted keeps it until the frame ends.
  std::variant<std::shared_ptr<video::Player>, Resolving, Failed> value;

  video::Player* player() const {
    const auto* p = std::get_if<std::shared_ptr<video::Player>>(&value);
    return p ? p->get() : nullptr;
  }
  bool resolving() const { return std::holds_alternative<Resolving>(value); }
  const std::string* failure() const {
    const auto* f = std::get_if<Failed>(&value);
    return f ? &f->text : nullptr;
  }
};

struct VideoSlot {
  video::Source media;  // the item's file or page address; never the stream address
  VideoState state;
  std::string item_id;
  // The scrubber track's bounds as last laid out, read when the user seeks.
  kit::Cell<kit::Bounds> track;
  bool scrubbing = false;
};

// The outside tools the slot uses: the stream lookup (blocking; run as a background job), the
// search for yt-dlp, and whether players make sound. An application global; tests replace it.
struct VideoTools {
  std::function<video::StreamResult(const std::string& address)> stream_url =
      [](const std::string& address) { return video::stream_url(address); };
  std::function<std::optional<std::filesystem::path>()> find_yt_dlp = [] {
    return video::yt_dlp();
  };
  bool sound = true;
};

// The application's tools, or the real ones when none were set.
const VideoTools& video_tools(const kit::App& app);

// Opens and starts a player: `Player`, or `Failed` "This video could not be opened".
VideoState open_player(const video::Source& source, bool sound = true);

}  // namespace playback

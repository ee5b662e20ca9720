// The player of one video in the preview: opens a local file or a web address, starts it,
// hands out its newest frame for painting and reports whether it loads. Owned by the window's
// video slot (video_slot.h); main thread only. Times are seconds.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/geometry.h"
#include "kit/video_player.h"
#include "ui/media/video_source.h"

namespace video {

// Sent as "User-Agent" with web addresses.
inline constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/18.0 Safari/605.1.15";
// Play from a play head this close to the end starts the video again.
inline constexpr double kRestartThreshold = 0.05;
inline constexpr std::string_view kPlayFailed = "This video could not be played";

struct Status {
  enum class Kind { Loading, Ready, Failed };
  Kind kind = Kind::Loading;
  std::string text;  // why it failed

  bool ready() const { return kind == Kind::Ready; }
  bool failed() const { return kind == Kind::Failed; }
  bool operator==(const Status&) const = default;
};

class Player {
 public:
  // A paused player, or none when the path or address makes no URL. Sound plays unless
  // `with_sound` is false.
  static std::optional<Player> open(const Source& source, bool with_sound = true);

  // Starts playing; from the beginning when the play head sits at the end.
  void play();
  void pause();
  // The rate is not 0.
  bool playing() const;
  bool muted() const;
  void set_muted(bool muted);
  // The play head: at least 0, and 0 when unknown.
  double current() const;
  // The length; NaN while unknown.
  double duration() const;
  // The length is known: finite and positive.
  bool duration_known() const;
  // Moves the play head exactly to `seconds` (at least 0); paused, the picture follows.
  void seek(double seconds);
  // A seek made while paused is still fetching the picture at its place.
  bool seeking() const;
  // The newest frame so far; kept while paused, so the picture never blanks. Null before the first.
  kit::VideoFrame frame() const;
  Status status() const;
  // The video's own size in pixels; empty while unknown.
  kit::Size presentation_size() const;
  // `handler` runs once, from the event loop, when a WebM or Matroska file plays without a
  // length because ffmpeg, which copies it into a container that has one, is not installed.
  void on_copy_tool_missing(std::function<void()> handler);

 private:
  explicit Player(std::unique_ptr<kit::VideoPlayer> player) : player_(std::move(player)) {}
  std::unique_ptr<kit::VideoPlayer> player_;
};

}  // namespace video

// A video source on Qt Multimedia: plays one local file or web address with its sound, and hands
// out its newest decoded frame for `video_surface`. Main thread only; the player lives as long as
// its owner keeps it and stops its sound when destroyed. Times are seconds.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "kit/geometry.h"

namespace kit {

// A decoded frame ready to paint; a null image stands for none.
using VideoFrame = QImage;

enum class VideoLoad {
  Loading,  // not yet known whether it plays
  Ready,    // loaded: it can play
  Failed,   // it cannot be played; `VideoPlayer::error()` tells why
};

// What a player opens: a local file or a web address, with HTTP headers for web addresses.
struct VideoLocation {
  std::string file{};     // a local path; used when `address` is empty
  std::string address{};  // a web address
  // HTTP headers meant for web addresses. Qt 6.4's player cannot send request headers, so
  // these are not sent yet.
  std::vector<std::pair<std::string, std::string>> headers{};
};

// Chooses the FFmpeg media backend (it decodes H.264, AAC, VP8/9 and Opus with the system's
// libav* libraries) unless QT_MEDIA_BACKEND already names one. Runs before the first player is
// made; calling it again does nothing.
void choose_media_backend();

class VideoPlayer {
 public:
  // A paused player of the location, or none when the path or address makes no URL. Sound goes
  // to the default output unless `with_sound` is false (tests and benchmarks) or the system has
  // no sound output.
  static std::unique_ptr<VideoPlayer> open(const VideoLocation& location, bool with_sound = true);
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  void play();
  void pause();
  // The rate is not 0: playing (also while it waits for data).
  bool playing() const;
  bool muted() const;
  void set_muted(bool muted);
  // The play head; 0 before anything is known.
  double position() const;
  // The length; NaN while unknown (not loaded yet, or a live stream).
  double duration() const;
  // Moves the play head to `seconds`, exactly. Paused (or at the end), the picture follows: the
  // player fetches the picture at the new place and stays paused.
  void seek(double seconds);
  // A seek made while paused is still fetching its picture.
  bool seeking() const;
  VideoLoad load() const;
  // Why it failed; empty when the backend gave no reason.
  std::string error() const;
  // The video's size in pixels; empty until the first frame or the stream's details are known.
  Size video_size() const;
  // The newest frame decoded so far (kept while paused); a null image before the first.
  VideoFrame frame() const;
  // How many frames have arrived (the frame changes only when this does).
  uint64_t frames_seen() const;
  // A WebM or Matroska file plays from itself because the tool that copies its streams
  // (ffmpeg) is not installed: it has no length and cannot be moved in.
  bool copy_tool_missing() const;
  // `handler` is called once when that is found, on the main thread and never inside `open`.
  void on_copy_tool_missing(std::function<void()> handler);

 private:
  struct State;
  explicit VideoPlayer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace kit

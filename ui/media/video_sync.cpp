// Keeping the window's video slot in step with the previewed item, finding the stream of a web
// video in the background, and its controls: playing, seeking and muting.
#include "ui/media/video_sync.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>

#include "ui/media/video_media.h"
#include "ui/media/video_slot.h"

namespace playback {

VideoState open_player(const video::Source& source, bool sound) {
  auto player = video::Player::open(source, sound);
  if (!player) return {VideoState::Failed{std::string(kCannotOpen)}};
  player->play();
  return {std::make_shared<video::Player>(std::move(*player))};
}

const VideoTools& video_tools(const kit::App& app) {
  static const VideoTools defaults;
  const VideoTools* set = app.try_global<VideoTools>();
  return set ? *set : defaults;
}

namespace {

// The same video: both files at the same path, or both addresses with the same text.
bool same_media(const video::Source& a, const video::Source& b) {
  if (a.is_file() != b.is_file()) return false;
  if (a.is_file()) {
    return std::filesystem::path(std::get<video::Source::File>(a.value).path) ==
           std::filesystem::path(std::get<video::Source::File>(b.value).path);
  }
  return a == b;
}

// The stream lookup's result, applied back on the main thread: cached whatever the slot shows,
// and given to the slot only while it still waits for the same item (then true).
bool open_resolved(media::PreviewState& preview, const std::string& item_id,
                   const std::string& address, const video::StreamResult& result,
                   const kit::App& app) {
  if (const auto* stream = std::get_if<std::string>(&result)) preview.streams[address] = *stream;
  if (!preview.video || preview.video->item_id != item_id || !preview.video->state.resolving()) {
    return false;
  }
  if (const auto* stream = std::get_if<std::string>(&result)) {
    preview.video->state = open_player({video::Source::Url{*stream}}, video_tools(app).sound);
  } else {
    const auto& error = std::get<video::StreamError>(result);
    preview.video->state = {
        VideoState::Failed{error.message ? *error.message : std::string(kNeedsYtDlp)}};
  }
  return true;
}

// The notice, once the player finds ffmpeg missing for the copy it would move in.
void tell_copy_tool_missing(video::Player& player, kit::Context<shell::Shell>& cx) {
  player.on_copy_tool_missing([weak = cx.weak_entity(), app = &cx.app()] {
    weak.update(*app, [](shell::Shell& self, kit::Context<shell::Shell>& cx) {
      self.toast(std::string(kNeedsFfmpeg), false, cx);
    });
  });
}

void resolve_stream(const std::string& item_id, const std::string& address,
                    kit::Context<shell::Shell>& cx) {
  kit::App* app = &cx.app();
  app->background([address, lookup = video_tools(*app).stream_url] { return lookup(address); })
      .then([weak = cx.weak_entity(), app, item_id, address](const video::StreamResult& result) {
        weak.update(*app, [&](shell::Shell& self, kit::Context<shell::Shell>& cx) {
          if (open_resolved(self.media, item_id, address, result, cx.app())) cx.notify();
        });
      });
}

}  // namespace

}  // namespace playback

namespace media {

void sync_video(shell::Shell& shell, Cx& cx) {
  const records::Item* item =
      shell.media.preview ? shell.library(cx.app())->item(*shell.media.preview) : nullptr;
  std::optional<video::Source> source = item ? playback::video_media(*item) : std::nullopt;
  if (!source) {
    shell.media.video.reset();
    return;
  }
  if (shell.media.video && shell.media.video->item_id == item->id &&
      playback::same_media(shell.media.video->media, *source))
    return;

  playback::VideoState state;
  const bool sound = playback::video_tools(cx.app()).sound;
  if (source->is_file()) {
    state = playback::open_player(*source, sound);
    if (video::Player* player = state.player()) playback::tell_copy_tool_missing(*player, cx);
  } else {
    const std::string& address = std::get<video::Source::Url>(source->value).address;
    if (auto found = shell.media.streams.find(address); found != shell.media.streams.end()) {
      state = playback::open_player({video::Source::Url{found->second}}, sound);
    } else {
      state = {playback::VideoState::Resolving{}};
      playback::resolve_stream(item->id, address, cx);
    }
  }
  // The old slot, with its player and its sound, goes.
  shell.media.video.reset();
  shell.media.video =
      playback::VideoSlot{std::move(*source), std::move(state), item->id, {}, false};
}

bool seek_video(PreviewState& preview, float pointer_x) {
  if (!preview.video) return false;
  const kit::Bounds track = preview.video->track.get();
  const float f = track.size.width > 0
                      ? std::clamp((pointer_x - track.left()) / track.size.width, 0.f, 1.f)
                      : 0.f;
  if (video::Player* player = preview.video->state.player(); player && player->duration_known()) {
    player->seek(std::max(static_cast<double>(f) * player->duration(), 0.0));
  }
  return true;
}

bool toggle_playing(PreviewState& preview) {
  video::Player* player = preview.video ? preview.video->state.player() : nullptr;
  if (!player) return false;
  if (player->playing()) {
    player->pause();
  } else {
    player->play();
  }
  return true;
}

bool toggle_muted(PreviewState& preview) {
  video::Player* player = preview.video ? preview.video->state.player() : nullptr;
  if (!player) return false;
  player->set_muted(!player->muted());
  return true;
}

bool video_wants_frames(const PreviewState& preview) {
  if (!preview.video) return false;
  if (preview.video->scrubbing) return true;
  const video::Player* player = preview.video->state.player();
  if (!player) return false;
  const video::Status status = player->status();
  return (!status.ready() && !status.failed()) || player->playing() || player->seeking();
}

}  // namespace media

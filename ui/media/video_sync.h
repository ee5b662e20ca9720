// Keeping the window's video slot (`PreviewState::video`) in step with the previewed item,
// finding the stream of a web video in the background, and its controls: playing, seeking and
// muting. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "library/records.h"
#include "library/video.h"
#include "ui/media/preview_state.h"

namespace kit {
class App;
}  // namespace kit

namespace media {

// Where the slot's late news goes. The window (its Shell) makes these from its weak handle: they
// reach it on the main thread, or nothing once it is gone.
struct VideoReplies {
  // The stream lookup of page `address`, started for item `item_id`, came back with `result`
  // (the window hands it to open_resolved).
  std::function<void(const std::string& item_id, const std::string& address,
                     const video::StreamResult& result)>
      stream_found;
  // A player found ffmpeg missing for the copy it would move in (the window says so).
  std::function<void()> copy_tool_missing;
};

// Keeps the video slot in step with the previewed item of `library`, with the video tools of
// `app`; run at the start of every render. A web video's stream is looked up in the background
// (a job that captures values only), its answer handed to `replies`.
void sync_video(PreviewState& preview, const records::Library& library, const VideoReplies& replies,
                kit::App& app);
// The stream lookup's answer, applied on the main thread: cached whatever the slot shows, and
// given to the slot only while it still waits for the same item (then true).
bool open_resolved(PreviewState& preview, const std::string& item_id, const std::string& address,
                   const video::StreamResult& result, const kit::App& app);
// Seeks to the pointer's place (window x) on the scrubber; false when the slot is empty.
bool seek_video(PreviewState& preview, float pointer_x);
// Pauses a playing video, else plays it (from the start when it had finished); false when the
// slot has no player.
bool toggle_playing(PreviewState& preview);
// Mutes the slot's player, or gives it its sound back; false when the slot has no player.
bool toggle_muted(PreviewState& preview);
// The slot wants a frame every display frame: a player whose load is undecided, a playing
// one, a paused one fetching the picture at a new place, or a held scrubber.
bool video_wants_frames(const PreviewState& preview);

}  // namespace media

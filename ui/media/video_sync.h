// Keeping the window's video slot (`PreviewState::video`) in step with the previewed item,
// finding the stream of a web video in the background, and its controls: playing, seeking and
// muting. Main thread only.
#pragma once

#include "ui/media/preview_state.h"
#include "ui/shell/shell.h"

namespace media {

using Cx = shell::Shell::Cx;

// Keeps the video slot in step with the previewed item; run at the start of every render.
void sync_video(shell::Shell& shell, Cx& cx);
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

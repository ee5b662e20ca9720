// What the preview's video stage asks of the library window when the user acts on it: playing
// and pausing, scrubbing along the track and muting; the `Command` variant of them all, and
// `Send`, through which a frame's listeners hand a command to the window. The window (its Shell,
// ui/shell/shell_media_commands.cpp) makes the `Send` once a frame and carries each command out
// on the preview's state when the event comes. Positions are window coordinates (logical px).
#pragma once

#include <functional>
#include <variant>

namespace kit {
class App;
class Window;
}  // namespace kit

namespace media {

// A click on the stage or its play button: pauses a playing video, else plays it.
struct TogglePlaying {};
// A press on the track at window x `x`: scrubbing starts, the play head jumps there.
struct StartScrubbing {
  float x = 0;
};
// The pointer moved over the stage to window x `x`: the play head follows while scrubbing.
struct ScrubTo {
  float x = 0;
};
// The left button came up, over the stage or outside it: scrubbing ends.
struct StopScrubbing {};
// The mute button.
struct ToggleMuted {};

using Command = std::variant<TogglePlaying, StartScrubbing, ScrubTo, StopScrubbing, ToggleMuted>;

// Hands a command to the window, from a listener of this frame's elements.
using Send = std::function<void(const Command&, kit::Window&, kit::App&)>;

}  // namespace media

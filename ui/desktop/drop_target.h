// Makes a kit window a full drag destination for other applications: drags of addresses, text,
// HTML and pictures (and, when asked, files) become `NativeDrop` messages on one channel per
// window; drags it does not take stay with kit's own handling (kit's path drops). The answer
// given to the dragging application comes from a per-window acceptance test or refusing flag.
// Positions are in the window's content coordinates (logical px, origin top left). Main thread.
#pragma once

#include <functional>
#include <optional>
#include <variant>

#include "ui/core/channel.h"
#include "ui/desktop/drop_payload.h"

namespace kit {
class Window;
}

namespace desktop::drop {

struct Entered {};
struct Over {
  float x = 0;
  float y = 0;
};
struct Exited {};
struct Drop {
  DropPayload payload;
};
// One message of a window's drag destination: a handled drag entered, moved over the window,
// left it without a drop, or was dropped and accepted.
using NativeDrop = std::variant<Entered, Over, Exited, Drop>;

enum class DragOperation { None, Copy };

// Makes the window a drag destination and gives the receiver of its messages. With
// `take_files`, drags that carry files are taken too; without, they stay with kit. Installing
// again replaces the window's channel (the earlier receiver's stream ends). Nothing when the
// window has no native window yet.
std::optional<channel::Receiver<NativeDrop>> install_with(kit::Window& window, bool take_files);

// A refusing window answers "none" wherever its acceptance test does not decide.
void set_accepting(kit::Window& window, bool accepting);
// The window's acceptance test (x, y in content coordinates); replaces the one before.
void set_hit_test(kit::Window& window, std::function<bool(float, float)> test);
// The operation for a point: the acceptance test when there is one; else none for a refusing
// window; else copy.
DragOperation drag_operation(kit::Window& window, float x, float y);

}  // namespace desktop::drop

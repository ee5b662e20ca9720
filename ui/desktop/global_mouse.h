// What the pointer does in other applications, for the drop rail and the shelf: a system-wide
// watch of the left button, pointer moves and modifier changes (XInput2 raw events and XKB state
// on a second X connection), the count of drags started by other applications (owners of the
// `XdndSelection`), and the class of the active window. Positions are in kit's screen
// coordinates (logical px, origin at the primary screen's top-left, y down). Presses, drags and
// moves over the application's own windows (the window on top under the pointer is one of
// ours) are left out. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/geometry.h"
#include "kit/input.h"
#include "ui/core/channel.h"

namespace desktop {

// One event of the watch.
struct GlobalMouse {
  enum class Kind { Down, Dragged, Up, Moved, Modifiers };
  Kind kind = Kind::Down;
  kit::Point at;               // the pointer when the event was handled (not for Modifiers)
  kit::Modifiers modifiers{};  // the modifiers held (Modifiers only)
  friend bool operator==(const GlobalMouse&, const GlobalMouse&) = default;
};

// A new receiver of the watch's events: left button presses, drags and releases and modifier
// changes, plus pointer moves when asked. Off X11 (or when the server lacks XInput2) it stays
// silent; that is logged once.
channel::Receiver<GlobalMouse> global_mouse(bool with_moves);
// True when the watch runs on this desktop.
bool global_mouse_available();

// True while the left button is held anywhere on the screen (the shelf's auto-hide waits for
// it); off X11, only while it is held over one of our windows.
bool left_button_pressed();

// Counts drags started by other applications (each new owner of the drag selection that is not
// one of ours); 0 off X11.
int64_t drag_change_count();
// The count as it stood when the last left press was seen, before anything that followed it (a
// program that starts its drag on the press takes the drag selection right after it).
int64_t drag_change_count_at_press();

// The modifiers held now (the keyboard's XKB state); none off X11.
kit::Modifiers held_modifiers();

// The WM_CLASS class of the active window (`_NET_ACTIVE_WINDOW`), e.g. "firefox"; nothing when
// the window manager names no active window or it has no class.
std::optional<std::string> frontmost_window_class();
// The WM_CLASS class of the program's window that was on top under the pointer when the last
// left press was seen (the window pressed, whether or not the window manager has activated it
// yet); nothing when it had none.
std::optional<std::string> window_class_at_press();

// True for the window classes of web browsers (Firefox, Chromium, Chrome, Brave, …), compared
// without regard to case.
bool is_browser_class(std::string_view wm_class);

}  // namespace desktop

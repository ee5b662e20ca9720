// Input events delivered to elements: mouse buttons, moves, clicks, wheel, modifiers, keys and
// keystrokes ("ctrl-shift-l"; the older spelling "cmd-shift-l" is read as the same keystroke).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/geometry.h"

namespace kit {

enum class MouseButton : unsigned char { Left, Right, Middle, Back, Forward };

struct Modifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;  // the Super (Windows) key
  bool function = false;

  bool any() const { return control || alt || shift || meta || function; }
  bool operator==(const Modifiers&) const = default;
};

struct MouseDownEvent {
  MouseButton button = MouseButton::Left;
  Point position;
  Modifiers modifiers;
  int click_count = 1;
};

struct MouseUpEvent {
  MouseButton button = MouseButton::Left;
  Point position;
  Modifiers modifiers;
  int click_count = 1;
};

struct MouseMoveEvent {
  Point position;
  std::optional<MouseButton> pressed_button;
  Modifiers modifiers;

  bool dragging() const { return pressed_button == MouseButton::Left; }
};

// A press and a release of the same button on the same element.
struct ClickEvent {
  MouseDownEvent down;
  MouseUpEvent up;

  int click_count() const { return down.click_count; }
  const Modifiers& modifiers() const { return up.modifiers; }
  Point position() const { return up.position; }
};

enum class TouchPhase : unsigned char { Started, Moved, Ended };

// A wheel delta in pixels (trackpads, momentum) or in lines (wheel notches). Positive values
// scroll towards the top and the left.
struct ScrollDelta {
  bool lines = false;
  Point delta;

  Point pixels(float line_height) const { return lines ? delta * line_height : delta; }
};

struct ScrollWheelEvent {
  Point position;
  ScrollDelta delta;
  Modifiers modifiers;
  TouchPhase touch_phase = TouchPhase::Moved;
};

// The held modifiers as people read them: each of Ctrl, Alt, Shift and Super that is held, in
// that order, followed by "+" ("Ctrl+Shift+"); empty when none is.
std::string modifiers_text(const Modifiers& modifiers);

struct ModifiersChangedEvent {
  Modifiers modifiers;
};

// One key with its modifiers, as written in key bindings: modifiers then the key, joined by "-"
// ("ctrl-shift-l", "ctrl--", "shift-?", "escape").
struct Keystroke {
  Modifiers modifiers;
  std::string key;  // lower-case letter, digit, punctuation character or key name

  // Parses a keystroke text; nothing when it is not one.
  static std::optional<Keystroke> parse(std::string_view text);
  // The keystroke as a binding text ("ctrl-shift-l").
  std::string to_string() const;
  // The keystroke as people read it, in menus and key caps alike: `modifiers_text`, then the
  // key as the Linux desktop names it: a character upper-cased, the arrow keys by their arrows,
  // every other named key by its name ("Ctrl+Shift+Backspace", "Return", "Escape", "Delete").
  std::string display() const;
  // The keystrokes a typed key may be bound as: itself, and for a shifted punctuation key also
  // the character without "shift" ("?") and the unshifted key with it ("shift-/").
  std::vector<Keystroke> match_candidates() const;
  bool operator==(const Keystroke&) const = default;
};

// Converts a Qt key event's key code, modifiers and text into a keystroke; nothing for a lone
// modifier key.
std::optional<Keystroke> keystroke_from_qt(int qt_key, int qt_modifiers, std::string_view text);
Modifiers modifiers_from_qt(int qt_modifiers);

struct KeyDownEvent {
  Keystroke keystroke;
  std::string text;  // the characters the key types, if any
  bool is_held = false;
};

struct KeyUpEvent {
  Keystroke keystroke;
};

}  // namespace kit

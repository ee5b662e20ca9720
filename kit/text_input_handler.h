// Text from input methods: the composition and commit events a window hands to the text input
// that has the keyboard focus, and what that input tells the input method about itself.
#pragma once

#include <optional>
#include <string>

#include "kit/geometry.h"

namespace kit {

class App;
class Window;

// A change of the composition. Offsets count UTF-16 code units, as the platform gives them.
struct InputMethodEvent {
  // Text that is final: it replaces the selection (or the replacement range) and the
  // composition ends.
  std::string commit;
  // The text being composed, shown at the cursor but not yet part of the text; empty when the
  // composition ends.
  std::string preedit;
  // The cursor inside the composed text.
  int preedit_cursor = -1;
  // Text around the cursor that the commit replaces: start relative to the cursor, and length.
  int replacement_start = 0;
  int replacement_length = 0;
};

// The text around the cursor, for input methods that read it; offsets in UTF-16 code units.
struct SurroundingText {
  std::string text;
  int cursor = 0;
  int anchor = 0;
};

// Implemented by a text input; the window keeps the focused input's handler for one frame.
class InputHandler {
 public:
  virtual ~InputHandler() = default;
  virtual void input_method(const InputMethodEvent& event, Window& window, App& app) = 0;
  // The cursor in window coordinates, where input methods place their candidate windows.
  virtual std::optional<Bounds> cursor_bounds() const = 0;
  // The text is a secret: input methods should neither show nor learn it.
  virtual bool sensitive() const = 0;
  // Nothing for a secret.
  virtual std::optional<SurroundingText> surrounding_text() const = 0;
};

}  // namespace kit

/*
 * Builds the table that ties keystrokes to actions and contexts, and finds in the same table the
 * keystroke that a key cap shows. bind_keys makes a fresh list on each call, while bound_keystroke
 * keeps a list of its own from its first call and looks actions up in it by type. One cap_text
 * goes through that lookup; the other only parses the text it is given.
 */
#include "ui/core/keymap.h"

#include <optional>

#include "ui/core/actions.h"

namespace core {

std::vector<kit::KeyBinding> bind_keys() {
  (void)register_actions();  // a failure is logged there
  using kit::KeyBinding;
  // The window's own keys, whatever it shows.
  constexpr std::string_view kShell = "Shell";
  // Keys acting on what the window shows (its route, its view, the things in it): not while an
  // overlay, the in-window launcher among them, has the keys.
  constexpr std::string_view kShellInFront = "Shell && !Overlay";
  // Keys acting on the items, which are typed into a focused text input instead.
  constexpr std::string_view kShellOutsideInput = "Shell && !Overlay && !Input";
  // The order of an action's entries matters to bound_keystroke, which takes the first one when no
  // keystroke is asked for: ToggleInfo gives "]" rather than "i", and Delete gives "backspace"
  // rather than "delete". A further key for an action therefore goes below the one that key caps
  // should show.
  return {
      KeyBinding::must("ctrl-q", Quit{}),
      KeyBinding::must("ctrl-w", CloseWindow{}),
      KeyBinding::must("ctrl-n", NewWindow{}),
      KeyBinding::must("ctrl-k", Search{}, kShell),
      KeyBinding::must("ctrl-[", Back{}, kShellInFront),
      KeyBinding::must("ctrl-]", Forward{}, kShellInFront),
      KeyBinding::must("ctrl-alt-1", ViewCards{}, kShellInFront),
      KeyBinding::must("ctrl-alt-2", ViewList{}, kShellInFront),
      KeyBinding::must("ctrl-alt-3", ViewTimeline{}, kShellInFront),
      KeyBinding::must("ctrl-alt-4", ViewCanvas{}, kShellInFront),
      KeyBinding::must("escape", Cancel{}, kShell),
      KeyBinding::must("ctrl-,", OpenSettings{}),
      KeyBinding::must("ctrl-/", ShowShortcuts{}, kShell),
      KeyBinding::must("ctrl-shift-l", ToggleAppearance{}),
      KeyBinding::must("ctrl-shift-n", NewCollection{}, kShellInFront),
      KeyBinding::must("ctrl-alt-n", NewNote{}, kShellInFront),
      KeyBinding::must("ctrl-o", ImportFiles{}, kShellInFront),
      KeyBinding::must("ctrl-shift-s", CaptureScreenshot{}, kShellInFront),
      KeyBinding::must("ctrl-=", ZoomIn{}, kShellInFront),
      KeyBinding::must("ctrl--", ZoomOut{}, kShellInFront),
      KeyBinding::must("ctrl-0", ZoomFit{}, kShellInFront),
      KeyBinding::must("ctrl-1", GoAll{}, kShellInFront),
      KeyBinding::must("ctrl-2", GoInbox{}, kShellInFront),
      KeyBinding::must("ctrl-3", GoFavourites{}, kShellInFront),
      KeyBinding::must("ctrl-4", GoTrash{}, kShellInFront),
      KeyBinding::must("[", ToggleSidebar{}, kShellOutsideInput),
      KeyBinding::must("]", ToggleInfo{}, kShellOutsideInput),
      KeyBinding::must("i", ToggleInfo{}, kShellOutsideInput),
      KeyBinding::must("space", TogglePreview{}, kShellOutsideInput),
      KeyBinding::must("enter", Open{}, kShellOutsideInput),
      KeyBinding::must("left", MoveLeft{}, kShellOutsideInput),
      KeyBinding::must("right", MoveRight{}, kShellOutsideInput),
      KeyBinding::must("up", MoveUp{}, kShellOutsideInput),
      KeyBinding::must("down", MoveDown{}, kShellOutsideInput),
      KeyBinding::must("f", ToggleFavourite{}, kShellOutsideInput),
      KeyBinding::must("h", Hide{}, kShellOutsideInput),
      KeyBinding::must("m", MoveToCollection{}, kShellOutsideInput),
      KeyBinding::must("r", RenameItem{}, kShellOutsideInput),
      KeyBinding::must("n", EditNote{}, kShellOutsideInput),
      KeyBinding::must("c", CopyColour{}, kShellOutsideInput),
      KeyBinding::must("p", CopyPath{}, kShellOutsideInput),
      KeyBinding::must("l", OpenSource{}, kShellOutsideInput),
      // The written forms of the question-mark key.
      KeyBinding::must("?", ShowShortcuts{}, kShellOutsideInput),
      KeyBinding::must("shift-?", ShowShortcuts{}, kShellOutsideInput),
      KeyBinding::must("shift-/", ShowShortcuts{}, kShellOutsideInput),
      KeyBinding::must("backspace", Delete{}, kShellOutsideInput),
      KeyBinding::must("delete", Delete{}, kShellOutsideInput),
      KeyBinding::must("ctrl-backspace", Delete{}, kShellOutsideInput),
      KeyBinding::must("ctrl-shift-backspace", EmptyTrash{}, kShellOutsideInput),
      KeyBinding::must("ctrl-a", SelectAll{}, kShellOutsideInput),
      KeyBinding::must("ctrl-shift-a", DeselectAll{}, kShellOutsideInput),
      KeyBinding::must("ctrl-v", PasteItems{}, kShellOutsideInput),
      KeyBinding::must("ctrl-c", CopyItems{}, kShellOutsideInput),
      KeyBinding::must("ctrl-z", Undo{}, kShellOutsideInput),
  };
}

// Goes through the bindings in order and takes the first match. The context of a binding plays no
// part, so a keystroke is found even where it would not apply at that moment.
std::optional<kit::Keystroke> bound_keystroke(const kit::Action& action,
                                              std::string_view keystroke) {
  // Made at the first call and kept from then on, so that call also runs register_actions, and
  // later calls only read the list.
  static const std::vector<kit::KeyBinding> bindings = bind_keys();
  // From here on, an empty `wanted` means that any binding of the action will do.
  const std::optional<kit::Keystroke> wanted =
      keystroke.empty() ? std::nullopt : kit::Keystroke::parse(keystroke);
  // Text that does not parse leaves `wanted` empty too. Without this check, a mistyped keystroke
  // would be answered with the action's first binding instead of nothing.
  if (!keystroke.empty() && !wanted) return std::nullopt;
  for (const kit::KeyBinding& binding : bindings) {
    // Actions are compared by type alone, so any values an action holds make no difference to the
    // match.
    if (binding.action->type_id() != action.type_id()) continue;
    // Asked for "i", ToggleInfo's "]" entry is passed over and the loop goes on to the next one.
    // Parsed keystrokes are compared here, not the text they were written in.
    if (!wanted || binding.keystroke == *wanted) return binding.keystroke;
  }
  return std::nullopt;
}

std::string cap_text(const kit::Action& action, std::string_view keystroke) {
  const std::optional<kit::Keystroke> bound = bound_keystroke(action, keystroke);
  return bound ? bound->display() : std::string();
}

// The key map is not consulted, so a keystroke gets its text whether or not an action is bound to
// it.
std::string cap_text(std::string_view keystroke) {
  const std::optional<kit::Keystroke> parsed = kit::Keystroke::parse(keystroke);
  return parsed ? parsed->display() : std::string();
}

}  // namespace core

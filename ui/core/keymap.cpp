#include "ui/core/keymap.h"

#include <optional>

#include "ui/core/actions.h"

namespace core {

std::vector<kit::KeyBinding> bind_keys() {
  (void)register_actions();  // a failure is logged there
  using kit::KeyBinding;
  constexpr std::string_view kShell = "Shell";
  constexpr std::string_view kShellOutsideLauncher = "Shell && !Launcher";
  constexpr std::string_view kShellOutsideInput = "Shell && !Input";
  return {
      KeyBinding::must("ctrl-q", Quit{}),
      KeyBinding::must("ctrl-w", CloseWindow{}),
      KeyBinding::must("ctrl-n", NewWindow{}),
      KeyBinding::must("ctrl-k", Search{}, kShell),
      KeyBinding::must("ctrl-[", Back{}, kShell),
      KeyBinding::must("ctrl-]", Forward{}, kShell),
      KeyBinding::must("ctrl-alt-1", ViewCards{}, kShell),
      KeyBinding::must("ctrl-alt-2", ViewList{}, kShell),
      KeyBinding::must("ctrl-alt-3", ViewTimeline{}, kShell),
      KeyBinding::must("ctrl-alt-4", ViewCanvas{}, kShell),
      KeyBinding::must("escape", Cancel{}, kShell),
      KeyBinding::must("ctrl-,", OpenSettings{}),
      KeyBinding::must("ctrl-/", ShowShortcuts{}, kShell),
      KeyBinding::must("ctrl-shift-l", ToggleAppearance{}),
      KeyBinding::must("ctrl-shift-n", NewCollection{}, kShell),
      KeyBinding::must("ctrl-alt-n", NewNote{}, kShell),
      KeyBinding::must("ctrl-o", ImportFiles{}, kShell),
      KeyBinding::must("ctrl-shift-s", CaptureScreenshot{}, kShell),
      KeyBinding::must("ctrl-=", ZoomIn{}, kShell),
      KeyBinding::must("ctrl--", ZoomOut{}, kShell),
      KeyBinding::must("ctrl-0", ZoomFit{}, kShell),
      KeyBinding::must("ctrl-1", GoAll{}, kShellOutsideLauncher),
      KeyBinding::must("ctrl-2", GoInbox{}, kShellOutsideLauncher),
      KeyBinding::must("ctrl-3", GoFavourites{}, kShellOutsideLauncher),
      KeyBinding::must("ctrl-4", GoTrash{}, kShellOutsideLauncher),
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

std::string cap_text(const kit::Action& action, std::string_view keystroke) {
  static const std::vector<kit::KeyBinding> bindings = bind_keys();
  const std::optional<kit::Keystroke> wanted =
      keystroke.empty() ? std::nullopt : kit::Keystroke::parse(keystroke);
  if (!keystroke.empty() && !wanted) return {};
  for (const kit::KeyBinding& binding : bindings) {
    if (binding.action->type_id() != action.type_id()) continue;
    if (!wanted || binding.keystroke == *wanted) {
      return binding.keystroke.display();
    }
  }
  return {};
}

std::string cap_text(std::string_view keystroke) {
  const std::optional<kit::Keystroke> parsed = kit::Keystroke::parse(keystroke);
  return parsed ? parsed->display() : std::string();
}

}  // namespace core

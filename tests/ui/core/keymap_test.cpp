#include "ui/core/keymap.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/actions.h"
#include "ui/core/menus.h"

namespace core {
namespace {

// The short name of a binding's action ("Quit" of "velloran::Quit").
std::string action_of(const kit::KeyBinding& b) {
  std::string action(b.action->name());
  return action.substr(action.find("::") + 2);
}

TEST(KeyMap, NoKeystrokeIsBoundTwice) {
  std::set<std::string> keystrokes;
  for (const auto& b : bind_keys()) {
    EXPECT_TRUE(keystrokes.insert(b.keystroke.to_string()).second) << b.keystroke.to_string();
  }
}

// An action with no key is chosen from the menu bar.
TEST(KeyMap, EveryActionHasAKeyOrAMenuItem) {
  kit::Keymap keymap;
  keymap.add(bind_keys());
  std::set<kit::ActionTypeId> in_menus;
  for (const kit::Menu& menu : app_menus()) {
    for (const kit::MenuItem& item : menu.items) {
      if (item.kind == kit::MenuItem::Kind::Action) in_menus.insert(item.action->type_id());
    }
  }
  for_each_action([&]<class A>() {
    EXPECT_TRUE(!keymap.bindings_for_action(A::id()).empty() || in_menus.count(A::id()))
        << A::kName << " has neither a key nor a menu item";
  });
}

TEST(KeyMap, ActionsAreRegisteredBeforeTheKeyMapIsMade) {
  (void)bind_keys();
  EXPECT_EQ(kit::ActionRegistry::global().name_of(EmptyTrash::id()), "velloran::EmptyTrash");
}

using Path = std::vector<kit::KeyContext>;
const Path kShell = {{"Shell"}};
const Path kShellInput = {{"Shell"}, {"Input"}};
// The in-window launcher is an overlay of the window.
const Path kShellLauncher = {{"Shell"}, {"Overlay"}, {"Launcher"}};
const Path kShellLauncherInput = {{"Shell"}, {"Overlay"}, {"Launcher"}, {"Input"}};
const Path kShellOverlay = {{"Shell"}, {"Overlay"}};
const Path kLauncherPanel = {{"Launcher"}, {"Input"}};

struct Typed {
  std::string keystroke;
  Path path;
  std::string action;  // empty: no binding matches
};

TEST(KeyMap, TypedKeysReachTheirActionsOnlyWhereTheyApply) {
  kit::Keymap keymap;
  keymap.add(bind_keys());
  const std::vector<Typed> cases = {
      // Typing into a text input enters the character.
      {"f", kShellInput, ""},
      {"h", kShellLauncherInput, ""},
      {"shift-?", kShellInput, ""},
      {"space", kShellInput, ""},
      {"f", kShell, "ToggleFavourite"},
      {"space", kShell, "TogglePreview"},
      // The question-mark key, with or without shift, and shift-/.
      {"?", kShell, "ShowShortcuts"},
      {"shift-?", kShell, "ShowShortcuts"},
      {"shift-/", kShell, "ShowShortcuts"},
      // Routes, not while the launcher overlay has focus.
      {"ctrl-1", kShell, "GoAll"},
      {"ctrl-4", kShell, "GoTrash"},
      {"ctrl-2", kShellLauncher, ""},
      // Through a focused text input of the window.
      {"ctrl-k", kShellInput, "Search"},
      {"ctrl-/", kShellInput, "ShowShortcuts"},
      // The launcher panel, outside any library window.
      {"ctrl-q", kLauncherPanel, "Quit"},
      {"ctrl-n", kLauncherPanel, "NewWindow"},
      {"ctrl-k", kLauncherPanel, ""},
      {"ctrl-1", kLauncherPanel, ""},
      // The canvas zoom.
      {"ctrl--", kShell, "ZoomOut"},
      {"ctrl-=", kShell, "ZoomIn"},
      {"ctrl-0", kShell, "ZoomFit"},
      // The Trash.
      {"ctrl-shift-backspace", kShell, "EmptyTrash"},
      {"ctrl-backspace", kShell, "Delete"},
      // An open menu or sheet has the keys: nothing reaches the items, the route or the view
      // behind it; the window's own keys still work.
      {"delete", kShellOverlay, ""},
      {"f", kShellOverlay, ""},
      {"space", kShellOverlay, ""},
      {"down", kShellOverlay, ""},
      {"ctrl-a", kShellOverlay, ""},
      {"ctrl-[", kShellOverlay, ""},
      {"ctrl-alt-2", kShellOverlay, ""},
      {"ctrl-o", kShellOverlay, ""},
      {"escape", kShellOverlay, "Cancel"},
      {"ctrl-k", kShellOverlay, "Search"},
      {"ctrl-w", kShellOverlay, "CloseWindow"},
      {"ctrl-,", kShellOverlay, "OpenSettings"},
  };
  for (const auto& c : cases) {
    auto typed = kit::Keystroke::parse(c.keystroke);
    ASSERT_TRUE(typed) << c.keystroke;
    auto found = keymap.bindings_for(*typed, c.path);
    std::string got = found.empty() ? "" : action_of(*found.front());
    EXPECT_EQ(got, c.action) << c.keystroke << " in context path of " << c.path.size();
  }
}

// A key that types or edits text (a character, Space, Return, Backspace, Delete, an arrow, with
// or without Shift) goes to a focused text input, never to an action of the window.
TEST(KeyMap, KeysThatTypeAreLeftToAFocusedInput) {
  kit::Keymap keymap;
  keymap.add(bind_keys());
  for (const kit::KeyBinding& b : bind_keys()) {
    const kit::Modifiers& held = b.keystroke.modifiers;
    if (held.control || held.alt || held.meta || b.keystroke.key == "escape") continue;
    for (const Path& path : {kShellInput, kShellLauncherInput}) {
      EXPECT_TRUE(keymap.bindings_for(b.keystroke, path).empty())
          << b.keystroke.to_string() << " reaches " << action_of(b) << " from a text input";
    }
  }
}

// While a menu or a sheet has the keys, no key reaches the items, the route or the view behind
// it: only the window's own keys and the application's work.
TEST(KeyMap, AnOpenMenuOrSheetLetsOnlyTheWindowsOwnKeysThrough) {
  kit::Keymap keymap;
  keymap.add(bind_keys());
  std::set<std::string> through;
  for (const kit::KeyBinding& b : bind_keys()) {
    for (const kit::KeyBinding* found : keymap.bindings_for(b.keystroke, kShellOverlay)) {
      through.insert(action_of(*found));
    }
  }
  EXPECT_EQ(through,
            (std::set<std::string>{"Cancel", "CloseWindow", "NewWindow", "OpenSettings", "Quit",
                                   "Search", "ShowShortcuts", "ToggleAppearance"}));
}

}  // namespace
}  // namespace core

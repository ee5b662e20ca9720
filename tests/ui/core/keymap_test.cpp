#include "ui/core/keymap.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/actions.h"

namespace lib {
namespace {

struct Row {
  std::string keystroke;
  std::string action;
  std::string context;  // empty: none
};

// The key map, in order.
const std::vector<Row> kKeyMap = {
    {"cmd-q", "Quit", ""},
    {"cmd-w", "CloseWindow", ""},
    {"cmd-n", "NewWindow", ""},
    {"cmd-k", "Search", "Shell"},
    {"cmd-[", "Back", "Shell"},
    {"cmd-]", "Forward", "Shell"},
    {"cmd-alt-1", "ViewCards", "Shell"},
    {"cmd-alt-2", "ViewList", "Shell"},
    {"cmd-alt-3", "ViewTimeline", "Shell"},
    {"cmd-alt-4", "ViewCanvas", "Shell"},
    {"escape", "Cancel", "Shell"},
    {"cmd-,", "OpenSettings", ""},
    {"cmd-/", "ShowShortcuts", "Shell"},
    {"cmd-shift-l", "ToggleAppearance", ""},
    {"cmd-shift-n", "NewCollection", "Shell"},
    {"cmd-alt-n", "NewNote", "Shell"},
    {"cmd-o", "ImportFiles", "Shell"},
    {"cmd-shift-s", "CaptureScreenshot", "Shell"},
    {"cmd-=", "ZoomIn", "Shell"},
    {"cmd--", "ZoomOut", "Shell"},
    {"cmd-0", "ZoomFit", "Shell"},
    {"cmd-1", "GoAll", "Shell && !Launcher"},
    {"cmd-2", "GoInbox", "Shell && !Launcher"},
    {"cmd-3", "GoFavourites", "Shell && !Launcher"},
    {"cmd-4", "GoTrash", "Shell && !Launcher"},
    {"[", "ToggleSidebar", "Shell && !Input"},
    {"]", "ToggleInfo", "Shell && !Input"},
    {"i", "ToggleInfo", "Shell && !Input"},
    {"space", "TogglePreview", "Shell && !Input"},
    {"enter", "Open", "Shell && !Input"},
    {"left", "MoveLeft", "Shell && !Input"},
    {"right", "MoveRight", "Shell && !Input"},
    {"up", "MoveUp", "Shell && !Input"},
    {"down", "MoveDown", "Shell && !Input"},
    {"f", "ToggleFavourite", "Shell && !Input"},
    {"h", "Hide", "Shell && !Input"},
    {"m", "MoveToCollection", "Shell && !Input"},
    {"r", "RenameItem", "Shell && !Input"},
    {"n", "EditNote", "Shell && !Input"},
    {"c", "CopyColour", "Shell && !Input"},
    {"p", "CopyPath", "Shell && !Input"},
    {"l", "OpenSource", "Shell && !Input"},
    {"?", "ShowShortcuts", "Shell && !Input"},
    {"shift-?", "ShowShortcuts", "Shell && !Input"},
    {"shift-/", "ShowShortcuts", "Shell && !Input"},
    {"backspace", "Delete", "Shell && !Input"},
    {"delete", "Delete", "Shell && !Input"},
    {"cmd-backspace", "Delete", "Shell && !Input"},
    {"cmd-shift-backspace", "EmptyTrash", "Shell && !Input"},
    {"cmd-a", "SelectAll", "Shell && !Input"},
    {"cmd-shift-a", "DeselectAll", "Shell && !Input"},
    {"cmd-v", "PasteItems", "Shell && !Input"},
    {"cmd-c", "CopyItems", "Shell && !Input"},
    {"cmd-z", "Undo", "Shell && !Input"},
};

Row row_of(const kit::KeyBinding& b) {
  std::string action(b.action->name());
  return {b.keystroke.to_string(), action.substr(action.find("::") + 2),
          b.predicate ? b.predicate->to_string() : ""};
}

TEST(KeyMap, FiftyFourBindingsInOrderWithTheirContexts) {
  auto bindings = bind_keys();
  ASSERT_EQ(bindings.size(), kKeyMap.size());
  for (size_t i = 0; i < bindings.size(); ++i) {
    Row got = row_of(bindings[i]);
    EXPECT_EQ(got.keystroke, kKeyMap[i].keystroke) << "binding " << i + 1;
    EXPECT_EQ(got.action, kKeyMap[i].action) << "binding " << i + 1;
    EXPECT_EQ(got.context, kKeyMap[i].context) << "binding " << i + 1;
  }
}

TEST(KeyMap, NoKeystrokeTwiceAndFourActionsWithoutKeys) {
  std::set<std::string> keystrokes, actions;
  for (const auto& b : bind_keys()) {
    EXPECT_TRUE(keystrokes.insert(b.keystroke.to_string()).second) << b.keystroke.to_string();
    actions.emplace(b.action->name());
  }
  EXPECT_EQ(actions.size(), 48u);
  std::vector<std::string> unbound;
  for_each_action([&]<class A>() {
    if (!actions.count(std::string(A::kName))) unbound.emplace_back(A::kName);
  });
  EXPECT_EQ(unbound,
            (std::vector<std::string>{"velloran::GoLinks", "velloran::GoHidden",
                                      "velloran::RevealInFinder", "velloran::ImportOrlith"}));
}

TEST(KeyMap, ActionsAreRegisteredBeforeTheKeyMapIsMade) {
  (void)bind_keys();
  EXPECT_EQ(kit::ActionRegistry::global().name_of(EmptyTrash::id()), "velloran::EmptyTrash");
}

using Path = std::vector<kit::KeyContext>;
const Path kShell = {{"Shell"}};
const Path kShellInput = {{"Shell"}, {"Input"}};
const Path kShellLauncher = {{"Shell"}, {"Launcher"}};
const Path kShellLauncherInput = {{"Shell"}, {"Launcher"}, {"Input"}};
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
      {"cmd-1", kShell, "GoAll"},
      {"cmd-4", kShell, "GoTrash"},
      {"cmd-2", kShellLauncher, ""},
      // Through a focused text input of the window.
      {"cmd-k", kShellInput, "Search"},
      {"cmd-/", kShellInput, "ShowShortcuts"},
      // The launcher panel, outside any library window.
      {"cmd-q", kLauncherPanel, "Quit"},
      {"cmd-n", kLauncherPanel, "NewWindow"},
      {"cmd-k", kLauncherPanel, ""},
      {"cmd-1", kLauncherPanel, ""},
      // The canvas zoom.
      {"cmd--", kShell, "ZoomOut"},
      {"cmd-=", kShell, "ZoomIn"},
      {"cmd-0", kShell, "ZoomFit"},
      // The Trash.
      {"cmd-shift-backspace", kShell, "EmptyTrash"},
      {"cmd-backspace", kShell, "Delete"},
  };
  for (const auto& c : cases) {
    auto typed = kit::Keystroke::parse(c.keystroke);
    ASSERT_TRUE(typed) << c.keystroke;
    auto found = keymap.bindings_for(*typed, c.path);
    std::string got = found.empty() ? "" : row_of(*found.front()).action;
    EXPECT_EQ(got, c.action) << c.keystroke << " in context path of " << c.path.size();
  }
}

}  // namespace
}  // namespace lib

#include "ui/core/keymap.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/actions.h"

namespace core {
namespace {

struct Row {
  std::string keystroke;
  std::string action;
  std::string context;  // empty: none
};

// The key map, in order.
const std::vector<Row> kKeyMap = {
    {"ctrl-q", "Quit", ""},
    {"ctrl-w", "CloseWindow", ""},
    {"ctrl-n", "NewWindow", ""},
    {"ctrl-k", "Search", "Shell"},
    {"ctrl-[", "Back", "Shell"},
    {"ctrl-]", "Forward", "Shell"},
    {"ctrl-alt-1", "ViewCards", "Shell"},
    {"ctrl-alt-2", "ViewList", "Shell"},
    {"ctrl-alt-3", "ViewTimeline", "Shell"},
    {"ctrl-alt-4", "ViewCanvas", "Shell"},
    {"escape", "Cancel", "Shell"},
    {"ctrl-,", "OpenSettings", ""},
    {"ctrl-/", "ShowShortcuts", "Shell"},
    {"ctrl-shift-l", "ToggleAppearance", ""},
    {"ctrl-shift-n", "NewCollection", "Shell"},
    {"ctrl-alt-n", "NewNote", "Shell"},
    {"ctrl-o", "ImportFiles", "Shell"},
    {"ctrl-shift-s", "CaptureScreenshot", "Shell"},
    {"ctrl-=", "ZoomIn", "Shell"},
    {"ctrl--", "ZoomOut", "Shell"},
    {"ctrl-0", "ZoomFit", "Shell"},
    {"ctrl-1", "GoAll", "Shell && !Launcher"},
    {"ctrl-2", "GoInbox", "Shell && !Launcher"},
    {"ctrl-3", "GoFavourites", "Shell && !Launcher"},
    {"ctrl-4", "GoTrash", "Shell && !Launcher"},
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
    {"ctrl-backspace", "Delete", "Shell && !Input"},
    {"ctrl-shift-backspace", "EmptyTrash", "Shell && !Input"},
    {"ctrl-a", "SelectAll", "Shell && !Input"},
    {"ctrl-shift-a", "DeselectAll", "Shell && !Input"},
    {"ctrl-v", "PasteItems", "Shell && !Input"},
    {"ctrl-c", "CopyItems", "Shell && !Input"},
    {"ctrl-z", "Undo", "Shell && !Input"},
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

TEST(KeyMap, NoKeystrokeTwiceAndFiveActionsWithoutKeys) {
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
  EXPECT_EQ(unbound, (std::vector<std::string>{"velloran::ShowAbout", "velloran::GoLinks",
                                               "velloran::GoHidden", "velloran::RevealInFinder",
                                               "velloran::ImportOrlith"}));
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
}  // namespace core

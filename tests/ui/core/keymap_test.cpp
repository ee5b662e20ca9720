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
    {"ctrl-[", "Back", "Shell && !Overlay"},
    {"ctrl-]", "Forward", "Shell && !Overlay"},
    {"ctrl-alt-1", "ViewCards", "Shell && !Overlay"},
    {"ctrl-alt-2", "ViewList", "Shell && !Overlay"},
    {"ctrl-alt-3", "ViewTimeline", "Shell && !Overlay"},
    {"ctrl-alt-4", "ViewCanvas", "Shell && !Overlay"},
    {"escape", "Cancel", "Shell"},
    {"ctrl-,", "OpenSettings", ""},
    {"ctrl-/", "ShowShortcuts", "Shell"},
    {"ctrl-shift-l", "ToggleAppearance", ""},
    {"ctrl-shift-n", "NewCollection", "Shell && !Overlay"},
    {"ctrl-alt-n", "NewNote", "Shell && !Overlay"},
    {"ctrl-o", "ImportFiles", "Shell && !Overlay"},
    {"ctrl-shift-s", "CaptureScreenshot", "Shell && !Overlay"},
    {"ctrl-=", "ZoomIn", "Shell && !Overlay"},
    {"ctrl--", "ZoomOut", "Shell && !Overlay"},
    {"ctrl-0", "ZoomFit", "Shell && !Overlay"},
    {"ctrl-1", "GoAll", "Shell && !Overlay"},
    {"ctrl-2", "GoInbox", "Shell && !Overlay"},
    {"ctrl-3", "GoFavourites", "Shell && !Overlay"},
    {"ctrl-4", "GoTrash", "Shell && !Overlay"},
    {"[", "ToggleSidebar", "Shell && !Overlay && !Input"},
    {"]", "ToggleInfo", "Shell && !Overlay && !Input"},
    {"i", "ToggleInfo", "Shell && !Overlay && !Input"},
    {"space", "TogglePreview", "Shell && !Overlay && !Input"},
    {"enter", "Open", "Shell && !Overlay && !Input"},
    {"left", "MoveLeft", "Shell && !Overlay && !Input"},
    {"right", "MoveRight", "Shell && !Overlay && !Input"},
    {"up", "MoveUp", "Shell && !Overlay && !Input"},
    {"down", "MoveDown", "Shell && !Overlay && !Input"},
    {"f", "ToggleFavourite", "Shell && !Overlay && !Input"},
    {"h", "Hide", "Shell && !Overlay && !Input"},
    {"m", "MoveToCollection", "Shell && !Overlay && !Input"},
    {"r", "RenameItem", "Shell && !Overlay && !Input"},
    {"n", "EditNote", "Shell && !Overlay && !Input"},
    {"c", "CopyColour", "Shell && !Overlay && !Input"},
    {"p", "CopyPath", "Shell && !Overlay && !Input"},
    {"l", "OpenSource", "Shell && !Overlay && !Input"},
    {"?", "ShowShortcuts", "Shell && !Overlay && !Input"},
    {"shift-?", "ShowShortcuts", "Shell && !Overlay && !Input"},
    {"shift-/", "ShowShortcuts", "Shell && !Overlay && !Input"},
    {"backspace", "Delete", "Shell && !Overlay && !Input"},
    {"delete", "Delete", "Shell && !Overlay && !Input"},
    {"ctrl-backspace", "Delete", "Shell && !Overlay && !Input"},
    {"ctrl-shift-backspace", "EmptyTrash", "Shell && !Overlay && !Input"},
    {"ctrl-a", "SelectAll", "Shell && !Overlay && !Input"},
    {"ctrl-shift-a", "DeselectAll", "Shell && !Overlay && !Input"},
    {"ctrl-v", "PasteItems", "Shell && !Overlay && !Input"},
    {"ctrl-c", "CopyItems", "Shell && !Overlay && !Input"},
    {"ctrl-z", "Undo", "Shell && !Overlay && !Input"},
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
                                               "velloran::GoHidden", "velloran::ShowInFolder",
                                               "velloran::ImportOrlith"}));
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
    std::string got = found.empty() ? "" : row_of(*found.front()).action;
    EXPECT_EQ(got, c.action) << c.keystroke << " in context path of " << c.path.size();
  }
}

}  // namespace
}  // namespace core

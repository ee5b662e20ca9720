#include "ui/core/menus.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include "kit/kit.h"
#include "ui/core/actions.h"
#include "ui/core/keymap.h"

namespace core {
namespace {

constexpr char kSeparator[] = "—";

struct Entry {
  std::string label;   // kSeparator for a separator
  std::string action;  // the name without "velloran::"
  std::string shown;   // the keystroke shown beside the item; empty: none
};

struct MenuRow {
  std::string title;
  std::vector<Entry> entries;
};

const Entry kLine = {kSeparator, "", ""};

// The menu bar, in order, with the keystrokes as the menus show them: laid out as on the Linux
// desktop, Quit last in File, Settings last in Edit and About in Help.
const std::vector<MenuRow> kMenus = {
    {"File",
     {{"New Window", "NewWindow", "Ctrl+N"},
      {"New Collection", "NewCollection", "Ctrl+Shift+N"},
      {"New Note", "NewNote", "Ctrl+Alt+N"},
      kLine,
      {"Add Files…", "ImportFiles", "Ctrl+O"},
      {"Capture Screenshot", "CaptureScreenshot", "Ctrl+Shift+S"},
      {"Import from Orlith…", "ImportOrlith", ""},
      kLine,
      {"Empty the Trash…", "EmptyTrash", "Ctrl+Shift+Backspace"},
      {"Close", "CloseWindow", "Ctrl+W"},
      kLine,
      {"Quit", "Quit", "Ctrl+Q"}}},
    {"Edit",
     {{"Undo", "Undo", "Ctrl+Z"},
      kLine,
      {"Copy", "CopyItems", "Ctrl+C"},
      {"Paste", "PasteItems", "Ctrl+V"},
      {"Select All", "SelectAll", "Ctrl+A"},
      {"Deselect All", "DeselectAll", "Ctrl+Shift+A"},
      kLine,
      {"Copy the Colour", "CopyColour", "C"},
      {"Copy the File Path", "CopyPath", "P"},
      kLine,
      {"Settings…", "OpenSettings", "Ctrl+,"}}},
    {"View",
     {{"Cards", "ViewCards", "Ctrl+Alt+1"},
      {"List", "ViewList", "Ctrl+Alt+2"},
      {"Timeline", "ViewTimeline", "Ctrl+Alt+3"},
      {"Canvas", "ViewCanvas", "Ctrl+Alt+4"},
      kLine,
      {"Show or Hide the Sidebar", "ToggleSidebar", "["},
      {"Show or Hide Info", "ToggleInfo", "]"},
      {"Switch Appearance", "ToggleAppearance", "Ctrl+Shift+L"}}},
    {"Go",
     {{"Search…", "Search", "Ctrl+K"},
      kLine,
      {"Back", "Back", "Ctrl+["},
      {"Forward", "Forward", "Ctrl+]"},
      kLine,
      {"All", "GoAll", "Ctrl+1"},
      {"Inbox", "GoInbox", "Ctrl+2"},
      {"Favourites", "GoFavourites", "Ctrl+3"},
      {"Links", "GoLinks", ""},
      {"Hidden", "GoHidden", ""},
      {"Trash", "GoTrash", "Ctrl+4"}}},
    {"Item",
     {{"Open", "Open", "Return"},
      {"Peek", "TogglePreview", "Space"},
      {"Get Info, Tags and Notes", "ToggleInfo", "]"},
      {"Rename…", "RenameItem", "R"},
      {"Edit the Note", "EditNote", "N"},
      {"Move to Collection…", "MoveToCollection", "M"},
      kLine,
      {"Favourite", "ToggleFavourite", "F"},
      {"Hide from All", "Hide", "H"},
      {"Open Source Link", "OpenSource", "L"},
      {"Show in Folder", "ShowInFolder", ""},
      kLine,
      {"Delete", "Delete", "Backspace"}}},
    {"Help",
     {{"Keyboard Shortcuts", "ShowShortcuts", "Ctrl+/"}, {"About Velloran", "ShowAbout", ""}}},
};

std::string short_name(std::string_view name) {
  return std::string(name.substr(name.find("::") + 2));
}

TEST(MenuBar, SixMenusOfActionItemsAndSeparators) {
  auto menus = app_menus();
  ASSERT_EQ(menus.size(), kMenus.size());
  size_t items = 0, separators = 0;
  for (size_t m = 0; m < menus.size(); ++m) {
    EXPECT_EQ(menus[m].title, kMenus[m].title);
    ASSERT_EQ(menus[m].items.size(), kMenus[m].entries.size()) << kMenus[m].title;
    for (size_t i = 0; i < menus[m].items.size(); ++i) {
      const kit::MenuItem& got = menus[m].items[i];
      const Entry& want = kMenus[m].entries[i];
      if (want.label == kSeparator) {
        EXPECT_EQ(got.kind, kit::MenuItem::Kind::Separator) << kMenus[m].title << " " << i;
        ++separators;
        continue;
      }
      ASSERT_EQ(got.kind, kit::MenuItem::Kind::Action) << want.label;
      EXPECT_EQ(got.label, want.label);
      EXPECT_EQ(short_name(got.action->name()), want.action) << want.label;
      ++items;
    }
  }
  EXPECT_EQ(items, 46u);
  EXPECT_EQ(separators, 11u);
}

// A library window's root view that records the window actions it handles.
struct ShellStandIn {
  std::vector<std::string>* handled;

  kit::Element render(kit::Window&, kit::Context<ShellStandIn>& cx) {
    kit::Element root = kit::div().size_full().key_context("Shell");
    for_each_action([&]<class A>() {
      if constexpr (!kIsApplicationAction<A>) {
        root.on_action<A>(cx.listener(
            [](ShellStandIn& self, const A& action, kit::Window&, kit::Context<ShellStandIn>&) {
              self.handled->push_back(short_name(action.name()));
            }));
      }
    });
    return root;
  }
};

class InstalledMenuBar : public ::testing::Test {
 protected:
  InstalledMenuBar() {
    app_.on_action<Quit>([this](const Quit&, kit::App&) { handled_.push_back("app:Quit"); });
    app_.on_action<NewWindow>(
        [this](const NewWindow&, kit::App&) { handled_.push_back("app:NewWindow"); });
    app_.bind_keys(bind_keys());
    app_.set_menus(app_menus());
    kit::WindowOptions options;
    options.size = {400, 300};
    window_ = &app_.open_window(options, [this](kit::Window&, kit::App& app) {
      return app.new_entity<ShellStandIn>(
          [this](kit::Context<ShellStandIn>&) { return ShellStandIn{&handled_}; });
    });
    window_->draw_frame();
  }

  QMenuBar* bar() const { return window_->qt_window()->menuBar(); }

  // A title or an item's text as the menus show it, without the mark of its access key.
  static std::string shown(const QAction* action) {
    QString text = action->text();
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.toStdString();
  }
  // The access key of a title or an item, upper-cased; nothing when it has none.
  static std::optional<char> access_key(const QAction* action) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
    if (mnemonic.isEmpty()) return std::nullopt;
    return static_cast<char>(mnemonic[0].key());
  }

  std::vector<std::string> handled_;
  kit::App app_{kit::AppOptions::for_testing()};
  kit::Window* window_ = nullptr;
};

TEST_F(InstalledMenuBar, EachWindowShowsTheMenusWithTheirKeystrokes) {
  auto menus = bar()->actions();
  ASSERT_EQ(menus.size(), static_cast<qsizetype>(kMenus.size()));
  for (size_t m = 0; m < kMenus.size(); ++m) {
    QMenu* menu = menus[m]->menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(shown(menus[m]), kMenus[m].title);
    auto items = menu->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(kMenus[m].entries.size())) << kMenus[m].title;
    for (size_t i = 0; i < kMenus[m].entries.size(); ++i) {
      const Entry& want = kMenus[m].entries[i];
      if (want.label == kSeparator) {
        EXPECT_TRUE(items[i]->isSeparator()) << kMenus[m].title << " " << i;
        continue;
      }
      std::string text = want.shown.empty() ? want.label : want.label + "\t" + want.shown;
      EXPECT_EQ(shown(items[i]), text);
    }
  }
}

// Every title and item has an access key, a letter or digit of its label shown underlined, and no
// two of one menu share one: Alt+F opens File, then Q chooses Quit.
TEST_F(InstalledMenuBar, EveryTitleAndItemHasAnAccessKeyOfItsOwn) {
  std::string titles;
  for (QAction* title : bar()->actions()) {
    const std::optional<char> key = access_key(title);
    ASSERT_TRUE(key) << shown(title);
    titles += *key;
    std::set<char> taken;
    for (QAction* item : title->menu()->actions()) {
      if (item->isSeparator()) continue;
      const std::optional<char> item_key = access_key(item);
      ASSERT_TRUE(item_key) << shown(item);
      EXPECT_TRUE(taken.insert(*item_key).second) << shown(title) << " ▸ " << shown(item);
    }
  }
  EXPECT_EQ(titles, "FEVGIH");
}

TEST_F(InstalledMenuBar, ChoosingAnItemDispatchesItsAction) {
  std::vector<std::string> expected;
  for (const auto& menu : bar()->actions()) {
    for (QAction* item : menu->menu()->actions()) {
      if (item->isSeparator()) continue;
      item->trigger();
    }
  }
  for (const auto& menu : kMenus) {
    for (const auto& entry : menu.entries) {
      if (entry.label == kSeparator) continue;
      bool application = entry.action == "Quit" || entry.action == "NewWindow";
      expected.push_back(application ? "app:" + entry.action : entry.action);
    }
  }
  EXPECT_EQ(handled_, expected);
}

TEST_F(InstalledMenuBar, KeystrokesReachTheWindowAndTheApplication) {
  for (const char* keystroke : {"ctrl-q", "ctrl-n", "f", "ctrl-shift-backspace", "ctrl-k"})
    EXPECT_TRUE(window_->simulate_keystroke(keystroke)) << keystroke;
  EXPECT_EQ(handled_, (std::vector<std::string>{"app:Quit", "app:NewWindow", "ToggleFavourite",
                                                "EmptyTrash", "Search"}));
}

}  // namespace
}  // namespace core

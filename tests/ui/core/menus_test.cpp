#include "ui/core/menus.h"

#include <algorithm>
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

#include "kit/keymap.h"
#include "kit/kit.h"
#include "ui/core/actions.h"
#include "ui/core/app_name.h"
#include "ui/core/keymap.h"

namespace core {
namespace {

std::string short_name(std::string_view name) {
  return std::string(name.substr(name.find("::") + 2));
}

// The menu titled `title` of the menu bar.
const kit::Menu& menu_titled(const std::vector<kit::Menu>& menus, std::string_view title) {
  static const kit::Menu kNone;
  for (const kit::Menu& menu : menus) {
    if (menu.title == title) return menu;
  }
  ADD_FAILURE() << "no menu " << title;
  return kNone;
}

// The short name of the action of a menu's last item.
std::string last_item(const kit::Menu& menu) {
  return menu.items.empty() ? "" : short_name(menu.items.back().action->name());
}

// Laid out as on the Linux desktop: Quit last in File, Settings last in Edit, Keyboard Shortcuts
// in Help and About last there; between the separators only action items, a separator never first,
// last or next to another; no action twice in one menu.
TEST(MenuBar, TheMenusAreLaidOutAsOnTheDesktop) {
  const std::vector<kit::Menu> menus = app_menus();
  std::vector<std::string> titles;
  for (const kit::Menu& menu : menus) titles.push_back(menu.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "View", "Go", "Item", "Help"}));
  EXPECT_EQ(last_item(menu_titled(menus, "File")), "Quit");
  EXPECT_EQ(last_item(menu_titled(menus, "Edit")), "OpenSettings");
  const kit::Menu& help = menu_titled(menus, "Help");
  EXPECT_TRUE(std::any_of(help.items.begin(), help.items.end(), [](const kit::MenuItem& item) {
    return item.kind == kit::MenuItem::Kind::Action &&
           item.action->type_id() == ShowShortcuts::id();
  }));
  EXPECT_EQ(last_item(help), "ShowAbout");

  for (const kit::Menu& menu : menus) {
    SCOPED_TRACE(menu.title);
    ASSERT_FALSE(menu.items.empty());
    ASSERT_EQ(menu.items.front().kind, kit::MenuItem::Kind::Action);
    EXPECT_EQ(menu.items.back().kind, kit::MenuItem::Kind::Action);
    std::set<kit::ActionTypeId> actions;
    for (size_t i = 0; i < menu.items.size(); ++i) {
      const kit::MenuItem& item = menu.items[i];
      if (item.kind == kit::MenuItem::Kind::Separator) {
        EXPECT_EQ(menu.items[i - 1].kind, kit::MenuItem::Kind::Action) << "separator " << i;
        continue;
      }
      ASSERT_EQ(item.kind, kit::MenuItem::Kind::Action) << i;
      EXPECT_TRUE(actions.insert(item.action->type_id()).second) << item.label;
    }
  }
}

// An item is labelled by its action's facts ("Add Files…"), unless its menu says otherwise.
TEST(MenuBar, ItemsAreLabelledByTheirActions) {
  struct Own {
    const char* menu;
    kit::ActionTypeId action;
    std::string label;
  };
  const Own own[] = {
      {"View", ToggleInfo::id(), "Show or Hide Info"},
      {"Help", ShowAbout::id(), std::string("About ") + kDisplayName},
  };
  for (const kit::Menu& menu : app_menus()) {
    for (const kit::MenuItem& item : menu.items) {
      if (item.kind != kit::MenuItem::Kind::Action) continue;
      std::string label = menu_label(*item.action);
      for (const Own& o : own) {
        if (menu.title == o.menu && item.action->type_id() == o.action) label = o.label;
      }
      EXPECT_EQ(item.label, label) << menu.title << " ▸ " << item.label;
    }
  }
  EXPECT_EQ(menu_label(ImportFiles{}), "Add Files…");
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

// Each window's menu bar shows the menus as made, each item with the keystroke the key map gives
// its action in a menu.
TEST_F(InstalledMenuBar, EachWindowShowsTheMenusWithTheirKeystrokes) {
  kit::Keymap keymap;
  keymap.add(bind_keys());
  const std::vector<kit::Menu> menus = app_menus();
  auto shown_menus = bar()->actions();
  ASSERT_EQ(shown_menus.size(), static_cast<qsizetype>(menus.size()));
  for (size_t m = 0; m < menus.size(); ++m) {
    QMenu* menu = shown_menus[m]->menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(shown(shown_menus[m]), menus[m].title);
    auto items = menu->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(menus[m].items.size())) << menus[m].title;
    for (size_t i = 0; i < menus[m].items.size(); ++i) {
      const kit::MenuItem& want = menus[m].items[i];
      if (want.kind == kit::MenuItem::Kind::Separator) {
        EXPECT_TRUE(items[i]->isSeparator()) << menus[m].title << " " << i;
        continue;
      }
      const kit::KeyBinding* binding = keymap.menu_binding_for(want.action->type_id());
      EXPECT_EQ(shown(items[i]),
                binding ? want.label + "\t" + binding->keystroke.display() : want.label);
    }
  }
}

// The keys the menus promise, by their Linux names: the one a menu shows for an action of several
// keys is its window-wide one (Ctrl+/ rather than ?), else its first (Backspace rather than
// Delete; ] for both items of ToggleInfo).
TEST_F(InstalledMenuBar, ItemsShowTheirPromisedKeys) {
  const std::pair<const char*, const char*> promised[] = {
      {"File", "Quit\tCtrl+Q"},
      {"File", "New Window\tCtrl+N"},
      {"File", "Close\tCtrl+W"},
      {"File", "Empty the Trash…\tCtrl+Shift+Backspace"},
      {"Edit", "Settings…\tCtrl+,"},
      {"View", "Show or Hide Info\t]"},
      {"Item", "Get Info, Tags and Notes\t]"},
      {"Item", "Open\tReturn"},
      {"Item", "Peek\tSpace"},
      {"Item", "Delete\tBackspace"},
      {"Go", "Trash\tCtrl+4"},
      {"Go", "Links"},
      {"Help", "Keyboard Shortcuts\tCtrl+/"},
  };
  for (const auto& [title, text] : promised) {
    bool found = false;
    for (QAction* menu : bar()->actions()) {
      if (shown(menu) != title) continue;
      for (QAction* item : menu->menu()->actions()) found = found || shown(item) == text;
    }
    EXPECT_TRUE(found) << title << " ▸ " << text;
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
  for (const kit::Menu& menu : app_menus()) {
    for (const kit::MenuItem& item : menu.items) {
      if (item.kind != kit::MenuItem::Kind::Action) continue;
      const bool application = action_facts(*item.action).scope == ActionScope::App;
      const std::string name = short_name(item.action->name());
      expected.push_back(application ? "app:" + name : name);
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

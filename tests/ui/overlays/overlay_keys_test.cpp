// The keys of a library window while its overlay slot holds a menu or a sheet: the overlay has
// them, so that no key reaches the items, the selection or the route behind it; a menu moves its
// hovered row with the arrows and chooses it with Return, a sheet moves along its controls with
// Tab and Shift+Tab and presses the focused one with Space or Return.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../shell/shell_test_support.h"
#include "kit/focus.h"
#include "kit/window.h"
#include "ui/core/actions.h"
#include "ui/core/keymap.h"
#include "ui/core/palette.h"
#include "ui/overlays/overlay_frame.h"
#include "ui/overlays/settings/settings_nav.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/themed_inputs.h"

namespace {

using overlays::MenuTarget;
using overlays::Overlay;
using records::ItemKind;

class OverlayKeys : public ShellTest {
 protected:
  // Three notes and a collection, a window with the keys bound and the note `a_` selected by a
  // click on its tile.
  kit::Window& open_selected() {
    a_ = seed_item(ItemKind::Text, "a");
    b_ = seed_item(ItemKind::Text, "b");
    c_ = seed_item(ItemKind::Text, "c");
    trips_ = *seed().create_collection("Trips", std::nullopt);
    kit::Window& window = open_sized({1280, 800});
    app_.bind_keys(core::bind_keys());
    select_a(window);
    return window;
  }
  void select_a(kit::Window& window) {
    window.simulate_click(window.element_bounds("tile-" + a_)->center());
    settle(window);
    ASSERT_EQ(shell(window).selection, std::vector<std::string>{a_});
  }
  void settle(kit::Window& window) {
    app_.run_until_idle();
    window.draw_frame();
  }
  void type(kit::Window& window, const char* keystroke) {
    window.simulate_keystroke(keystroke);
    settle(window);
  }
  void close(kit::Window& window) {
    entity_.update(app_, [](shell::Shell& s, shell::Shell::Cx& cx) {
      s.overlays.overlay = Overlay{};
      cx.notify();
    });
    settle(window);
  }
  // A click on the element `id`, then the frame.
  void click(kit::Window& window, const std::string& id) {
    window.simulate_click(window.element_bounds(id)->center());
    settle(window);
  }
  void press_right(kit::Window& window, const std::string& id) {
    const kit::Point at = window.element_bounds(id)->center();
    window.simulate_mouse_down(at, kit::MouseButton::Right);
    window.simulate_mouse_up(at, kit::MouseButton::Right);
    settle(window);
  }
  // What a key must leave alone: each item's state in the Trash, among the favourites and
  // hidden, the selection, the route, the previewed item and the view mode.
  std::string behind(kit::Window& window) {
    std::string out;
    for (const std::string& id : {a_, b_, c_}) {
      const records::Item* item = lib().item(id);
      out += id + (item->live() ? " live" : " trashed") + (item->favourite ? " fav" : "") +
             (item->hiddenAt ? " hidden" : "") + "; ";
    }
    const shell::Shell& s = shell(window);
    for (const std::string& id : s.selection) out += "selected " + id + "; ";
    out += "route " + s.route.title(lib()) + "; ";
    out += "preview " + s.media.preview.value_or("none") + "; ";
    out += "view " + std::to_string(static_cast<int>(s.body.view_mode));
    return out;
  }

  std::string a_, b_, c_, trips_;
};

// Each overlay, opened as a person opens it, and each key that acts on items: the overlay stays,
// and the library, the selection, the route and the view behind it are as they were.
TEST_F(OverlayKeys, NoItemKeyReachesWhatAnOverlayCovers) {
  kit::Window& window = open_selected();
  using Open = std::function<void(kit::Window&)>;
  struct Case {
    const char* overlay;
    Open open;
  };
  const Case overlays[] = {
      {"settings", [&](kit::Window& w) { type(w, "ctrl-,"); }},
      {"keyboard shortcuts", [&](kit::Window& w) { type(w, "ctrl-/"); }},
      {"about",
       [&](kit::Window& w) {
         w.dispatch_action(core::ShowAbout{});
         settle(w);
       }},
      {"item menu", [&](kit::Window& w) { press_right(w, "tile-" + a_); }},
      {"more menu", [&](kit::Window& w) { click(w, "more"); }},
      {"collection menu",
       [&](kit::Window& w) {
         entity_.update(app_, [&](shell::Shell& s, shell::Shell::Cx& cx) {
           s.overlays.overlay =
               Overlay::ContextMenu{MenuTarget{MenuTarget::Collection{trips_}}, {40, 400}};
           cx.notify();
         });
         settle(w);
       }},
      {"plus menu", [&](kit::Window& w) { click(w, "add"); }},
      // Settings chosen with the keys in the more menu, its last row: the row that had the keys
      // is gone, and the sheet has them.
      {"settings from the more menu",
       [&](kit::Window& w) {
         click(w, "more");
         type(w, "up");
         type(w, "enter");
       }},
  };
  const char* keys[] = {"delete", "backspace", "ctrl-backspace", "f",     "h",
                        "space",  "enter",     "left",           "right", "up",
                        "down",   "ctrl-a",    "ctrl-[",         "ctrl-2"};
  const std::string before = behind(window);
  for (const Case& c : overlays) {
    for (const char* key : keys) {
      SCOPED_TRACE(std::string(c.overlay) + ", " + key);
      c.open(window);
      const Overlay open = shell(window).overlays.overlay;
      ASSERT_FALSE(open.is_none());
      type(window, key);
      EXPECT_EQ(behind(window), before);
      EXPECT_EQ(shell(window).overlays.overlay, open);
      close(window);
    }
  }
  // Closed, the keys reach the items again.
  type(window, "f");
  EXPECT_TRUE(lib().item(a_)->favourite);
}

// The arrows move a menu's hovered row, wrapping, from the row under the pointer when there is
// one; Return chooses the hovered row.
TEST_F(OverlayKeys, TheArrowsMoveAMenusHoveredRowAndReturnChoosesIt) {
  kit::Window& window = open_selected();
  struct Case {
    const char* name;
    std::function<void(kit::Window&)> open;
    std::vector<const char*> keys;
    std::string hovered;  // the row hovered after the keys
    std::function<bool()> chosen;
  };
  const Case cases[] = {
      {"item menu: down from none is the first row",
       [&](kit::Window& w) { press_right(w, "tile-" + a_); },
       {"down"},
       "ctx-open",
       [&] { return shell(window).media.preview == a_; }},
      {"item menu: up from the first row is the last",
       [&](kit::Window& w) { press_right(w, "tile-" + a_); },
       {"down", "down", "up", "up"},
       "ctx-trash",
       [&] { return !lib().item(a_)->live(); }},
      {"item menu: from the row under the pointer",
       [&](kit::Window& w) {
         press_right(w, "tile-" + a_);
         w.simulate_mouse_move(w.element_bounds("ctx-move")->center());
         settle(w);
       },
       {"down"},
       "ctx-fav",
       [&] { return lib().item(a_)->favourite; }},
      {"more menu: Tab moves as Down does",
       [&](kit::Window& w) { click(w, "more"); },
       {"down", "tab", "shift-tab", "down"},
       "menu-view-List",
       [&] { return shell(window).body.view_mode == views::ViewMode::List; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(window);
    for (const char* key : c.keys) type(window, key);
    EXPECT_EQ(shell(window).overlays.menu_hover, c.hovered);
    type(window, "enter");
    EXPECT_TRUE(c.chosen());
    // The chosen row closed the menu (opening the preview, for Open).
    EXPECT_TRUE(shell(window).overlays.overlay.is_none());
    type(window, "escape");
    if (!lib().item(a_)->live()) {
      window.dispatch_action(core::Undo{});
      settle(window);
    }
    if (lib().item(a_)->favourite) type(window, "f");
    window.dispatch_action(core::ViewCards{});
    app_.advance_clock(kit::milliseconds(1000));  // the tiles settle
    settle(window);
    select_a(window);
  }
}

// Tab and Shift+Tab move along a sheet's controls in order, wrapping, with the focus ring around
// the focused one; Space and Return press it.
TEST_F(OverlayKeys, TabMovesAlongASheetsControlsAndSpaceOrReturnPressesThem) {
  kit::Window& window = open_selected();
  auto focused = [&](const char* id) {
    return window.focused() == kit::FocusHandle::named(id).id() && window.focus_visible();
  };
  type(window, "ctrl-,");
  type(window, "tab");
  EXPECT_TRUE(focused("settings-nav-General"));
  type(window, "tab");
  EXPECT_TRUE(focused("settings-nav-Browser"));

  // The ring: the accent, just outside the control's left edge, once the sheet stands still.
  app_.advance_clock(kit::milliseconds(overlays::kSettingsIn.duration_ms));
  const QImage frame = window.draw_frame();
  const kit::Bounds nav = *window.element_bounds("settings-nav-Browser");
  const float ring_x = nav.left() - widgets::kFocusRingOffset - widgets::kFocusRingWidth / 2;
  const theme::Rgba accent = theme::to_rgb(widgets::current_theme(app_).color(palette::kAccent));
  const QColor drawn =
      frame.pixelColor(static_cast<int>(ring_x * frame.devicePixelRatio()),
                       static_cast<int>(nav.center().y * frame.devicePixelRatio()));
  constexpr float kChannel = 1.0f / 64;
  EXPECT_NEAR(drawn.redF(), accent.r, kChannel);
  EXPECT_NEAR(drawn.greenF(), accent.g, kChannel);
  EXPECT_NEAR(drawn.blueF(), accent.b, kChannel);

  type(window, "space");
  EXPECT_EQ(shell(window).overlays.overlay,
            Overlay{Overlay::Settings{overlays::SettingsPage::Browser}});
  type(window, "shift-tab");
  EXPECT_TRUE(focused("settings-nav-General"));
  // Backwards past the first control: the last, the close button.
  type(window, "shift-tab");
  EXPECT_TRUE(focused("settings-close"));
  type(window, "enter");
  EXPECT_TRUE(shell(window).overlays.overlay.is_none());

  // The keyboard-shortcuts sheet's one control.
  type(window, "ctrl-/");
  type(window, "tab");
  EXPECT_TRUE(focused("shortcuts-close"));
  type(window, "space");
  EXPECT_TRUE(shell(window).overlays.overlay.is_none());
  EXPECT_EQ(shell(window).selection, std::vector<std::string>{a_});
}

// Ctrl+Page Down and Ctrl+Page Up turn the settings' pages, held at the first and the last; on
// an entry of the column, Down and Up move to the next entry and show its page. Elsewhere the
// arrows leave the page alone.
TEST_F(OverlayKeys, SettingsPagesTurnByCtrlPageDownAndTheColumnsArrows) {
  kit::Window& window = open_selected();
  using overlays::SettingsPage;
  auto page = [&] {
    const auto* settings = shell(window).overlays.overlay.get<Overlay::Settings>();
    return settings ? std::optional(settings->page) : std::nullopt;
  };
  auto focused = [&](SettingsPage on) {
    return window.focused() == kit::FocusHandle::named(overlays::settings_nav_id(on)).id() &&
           window.focus_visible();
  };
  type(window, "ctrl-,");
  const std::string before = behind(window);
  const struct {
    const char* key;
    SettingsPage shown;
  } turns[] = {
      {"ctrl-pagedown", SettingsPage::Browser}, {"ctrl-pagedown", SettingsPage::CollectFind},
      {"down", SettingsPage::CollectFind},      {"ctrl-pageup", SettingsPage::Browser},
      {"ctrl-pageup", SettingsPage::General},   {"ctrl-pageup", SettingsPage::General},
  };
  for (const auto& turn : turns) {
    type(window, turn.key);
    EXPECT_EQ(page(), turn.shown) << turn.key;
  }
  for (size_t i = 0; i < overlays::kSettingsPageCount; ++i) type(window, "ctrl-pagedown");
  EXPECT_EQ(page(), SettingsPage::About);
  type(window, "ctrl-pageup");
  EXPECT_EQ(page(), SettingsPage::Support);

  // On the column: the arrows go from the entry the keyboard is on.
  type(window, "tab");
  ASSERT_TRUE(focused(SettingsPage::General));
  type(window, "down");
  EXPECT_EQ(page(), SettingsPage::Browser);
  EXPECT_TRUE(focused(SettingsPage::Browser));
  type(window, "up");
  type(window, "up");
  EXPECT_EQ(page(), SettingsPage::General);
  EXPECT_TRUE(focused(SettingsPage::General));
  EXPECT_EQ(behind(window), before);
}

}  // namespace

/*
 * Tests what stands in the shell's overlay slot, the menus and the shortcuts sheet, and beside it
 * the launcher and the warming of preview pictures. The plain TESTs check placement arithmetic
 * against tables of inputs. The OverlaySlot tests open a window, write `overlays.overlay` in the
 * shell, draw a frame and read back where the named elements landed. Bounds come from the last
 * frame drawn, so a change of overlay, window size or clock shows in them after the next
 * `draw_frame`.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../shell/shell_test_support.h"
#include "ui/core/actions.h"
#include "ui/core/keymap.h"
#include "ui/overlays/overlay_frame.h"
#include "ui/overlays/preview_controls.h"
#include "ui/overlays/shortcuts_sheet.h"

namespace {

using overlays::MenuTarget;
using overlays::Overlay;
using records::ItemKind;

// The menu opens with its corner at the press and is moved just enough to fit: x is held to window
// width − 284, y to window height − menu height − 8. Where that falls under 4, the left and top
// margin of 4 wins: 10 elements are 322 high, 200 − 322 − 8 = −130, so y becomes 4.
TEST(OverlayPlacement, ContextMenusStayInsideTheWindow) {
  struct Case {
    const char* name;
    kit::Point at;
    kit::Size window;
    size_t elements;
    kit::Point origin;
  };
  const Case cases[] = {
      {"room everywhere", {100, 120}, {1200, 800}, 5, {100, 120}},
      // 8 elements: 31 × 8 + 12 = 260 high; bottom room 8, right room 284.
      {"bottom-right corner", {1190, 790}, {1200, 800}, 8, {916, 532}},
      {"small window", {390, 290}, {400, 300}, 8, {116, 32}},
      {"taller than the window", {50, 50}, {600, 200}, 10, {50, 4}},
      {"narrower than a menu", {100, 20}, {240, 600}, 3, {4, 20}},
      {"left of the edge", {-30, -10}, {800, 600}, 3, {4, 4}},
      // A collection menu whose collection is gone: no rows, 12 high.
      {"empty menu", {300, 595}, {800, 600}, 0, {300, 580}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kit::Point origin = overlays::context_menu_origin(c.at, c.window, c.elements);
    EXPECT_FLOAT_EQ(origin.x, c.origin.x);
    EXPECT_FLOAT_EQ(origin.y, c.origin.y);
  }
}

// The samples follow window height − 80, held between 420 and 720: 600 gives 520 and 900 stays at
// 720. At 300 the sheet keeps 420 and is taller than its window.
TEST(OverlayPlacement, ShortcutsSheetHeightFollowsTheWindow) {
  const std::pair<float, float> cases[] = {
      {300, 420}, {500, 420}, {600, 520}, {800, 720}, {900, 720}};
  for (const auto& [window, sheet] : cases) {
    EXPECT_FLOAT_EQ(overlays::shortcuts_sheet_height(window), sheet) << window;
  }
}

// The position before comes first: item 2 of 5 warms 1 and 3. The ends have one neighbour, a list
// of one has none, and a staged position past the end, 7 of 5, gives an empty list.
TEST(PreviewWarming, WarmsTheStagedItemsNeighbours) {
  struct Case {
    size_t staged;
    size_t count;
    std::vector<size_t> warmed;
  };
  const Case cases[] = {
      {0, 5, {1}}, {2, 5, {1, 3}}, {4, 5, {3}}, {0, 1, {}}, {0, 0, {}}, {7, 5, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overlays::warm_positions(c.staged, c.count), c.warmed)
        << c.staged << " of " << c.count;
  }
}

class OverlaySlot : public ShellTest {
 protected:
  // Runs `f` on the shell and its context inside one update. `f` is captured by reference, as are
  // the locals the tests' lambdas use, so this relies on `update` calling it before returning.
  template <class F>
  void act(kit::Window& window, F&& f) {
    window.root<shell::Shell>()->update(app_,
                                        [&](shell::Shell& s, shell::Shell::Cx& cx) { f(s, cx); });
  }
  // Writes the slot directly, without the command or click that would open the overlay, then draws
  // so that its bounds can be read. The clock does not move: an animated overlay is measured in
  // its first frame until the test advances the time.
  void set_overlay(kit::Window& window, Overlay overlay) {
    act(window, [&](shell::Shell& s, shell::Shell::Cx& cx) {
      s.overlays.overlay = overlay;
      cx.notify();
    });
    window.draw_frame();
  }
  // The ids among `ids` drawn in the last frame.
  static std::vector<std::string> drawn(const kit::Window& window,
                                        const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (const std::string& id : ids) {
      if (window.element_bounds(id)) out.push_back(id);
    }
    return out;
  }
  static bool inside(const kit::Bounds& inner, kit::Size window) {
    return inner.origin.x >= 0 && inner.origin.y >= 0 &&
           inner.origin.x + inner.size.width <= window.width &&
           inner.origin.y + inner.size.height <= window.height;
  }
};

TEST_F(OverlaySlot, ShortcutsSheetSizeAndScroll) {
  kit::Window& window = open_window();
  window.resize({1000, 500});
  set_overlay(window, Overlay::Shortcuts{});
  auto sheet = window.element_bounds("shortcuts-sheet");
  ASSERT_TRUE(sheet);
  EXPECT_FLOAT_EQ(sheet->size.height, 420);
  EXPECT_FLOAT_EQ(sheet->size.width, 720);
  // The tables do not fit in 420 px: the body scrolls.
  kit::ScrollHandle handle = shell(window).scroll_handles.shortcuts;
  ASSERT_GT(handle.max_offset().y, 0);

  // Scrolling down is a negative offset, while `max_offset` is positive. `handle` shares its
  // position with the shell's own handle, so writes here move the sheet and the later reset can be
  // read through it.
  handle.set_offset({0, -120});
  window.draw_frame();
  EXPECT_FLOAT_EQ(handle.offset().y, -120);
  // Resizing keeps the position.
  window.resize({1000, 520});
  window.draw_frame();
  EXPECT_FLOAT_EQ(handle.offset().y, -120);
  // Closing and opening again starts from the top.
  set_overlay(window, Overlay{});
  // The empty slot was drawn just before, so the sheet really went away; a plain redraw, as above,
  // keeps the position.
  set_overlay(window, Overlay::Shortcuts{});
  EXPECT_FLOAT_EQ(handle.offset().y, 0);

  window.resize({1000, 900});
  window.draw_frame();
  EXPECT_FLOAT_EQ(window.element_bounds("shortcuts-sheet")->size.height, 720);
}

// The launcher in a library window stands in the window's middle, whatever its width.
TEST_F(OverlaySlot, TheLauncherIsCentred) {
  kit::Window& window = open_window();
  window.dispatch_action(core::Search{});
  // The panel is opened once and stays up through the resizes. 1441 is odd: its middle is 720.5,
  // and a panel on whole pixels may miss it by the half allowed below.
  for (float width : {800.0f, 1000.0f, 1441.0f}) {
    SCOPED_TRACE(width);
    window.resize({width, 700});
    window.draw_frame();
    const auto card = window.element_bounds("launcher-panel");
    ASSERT_TRUE(card);
    // Within the half pixel that snapping to whole pixels moves it.
    EXPECT_NEAR(card->origin.x + card->size.width / 2, width / 2, 0.5f);
  }
}

TEST_F(OverlaySlot, ShortcutKeyColumnFitsItsWidestCap) {
  kit::Window& window = open_window();
  window.resize({1000, 900});
  set_overlay(window, Overlay::Shortcuts{});
  const float right =
      overlays::shortcut_keys_width(overlays::shortcuts_right(), app_.text_system());
  // The widest cap: the keys of Empty the Trash, on the right; the left column keeps its own,
  // narrower key column.
  const std::string empty_trash = core::cap_text(core::EmptyTrash{});
  EXPECT_FLOAT_EQ(right, overlays::keycap_width(empty_trash, app_.text_system()));
  EXPECT_GT(right, overlays::kShortcutKeysWidth);
  EXPECT_LT(overlays::shortcut_keys_width(overlays::shortcuts_left(), app_.text_system()), right);
  // Every cap ends before its label, and the labels of a column start together.
  for (const auto* table : {&overlays::shortcuts_left(), &overlays::shortcuts_right()}) {
    // Starts empty for each table: the first drawn row sets the x its later rows must share, and
    // the two columns differ.
    std::optional<float> label_x;
    for (const overlays::ShortcutSection& section : *table) {
      for (const overlays::ShortcutRow& row : section.rows) {
        const overlays::ShortcutEntry entry = overlays::shortcut_entry(row);
        SCOPED_TRACE(entry.keys);
        const auto cap = window.element_bounds("shortcut-keys-" + entry.keys);
        const auto label = window.element_bounds("shortcut-label-" + entry.keys);
        if (!cap || !label) continue;  // scrolled out of view
        EXPECT_LE(cap->origin.x + cap->size.width, label->origin.x - overlays::kShortcutRowGap);
        if (!label_x) label_x = label->origin.x;
        EXPECT_FLOAT_EQ(label->origin.x, *label_x);
      }
    }
  }
  // The loop skips rows that are not drawn, so this makes sure the widest cap was on screen when
  // it ran.
  ASSERT_TRUE(window.element_bounds("shortcut-keys-" + empty_trash));
  EXPECT_FLOAT_EQ(window.element_bounds("shortcuts-sheet")->size.width, overlays::kShortcutsWidth);
}

TEST_F(OverlaySlot, SheetsCloseByEscapeScrimAndCloseButton) {
  ASSERT_TRUE(core::register_actions().ok());
  kit::Window& window = open_window();
  window.resize({1000, 700});
  using Close = std::function<void(kit::Window&)>;
  const std::pair<const char*, Close> cases[] = {
      {"escape", [](kit::Window& w) { w.dispatch_action(core::Cancel{}); }},
      {"scrim",
       [](kit::Window& w) {
         w.simulate_click({8, 8});
       }},
      {"right press on the scrim",
       [](kit::Window& w) {
         // Pressed and not released: the press alone has to close the sheet.
         w.simulate_mouse_down({8, 690}, kit::MouseButton::Right);
       }},
      {"close button",
       [](kit::Window& w) {
         const kit::Bounds b = *w.element_bounds("shortcuts-close");
         w.simulate_click({b.origin.x + 4, b.origin.y + 4});
       }},
  };
  for (const auto& [name, close] : cases) {
    SCOPED_TRACE(name);
    set_overlay(window, Overlay::Shortcuts{});
    // A click inside the sheet leaves it open.
    const kit::Bounds sheet = *window.element_bounds("shortcuts-sheet");
    window.simulate_click({sheet.origin.x + 40, sheet.origin.y + 200});
    window.draw_frame();
    // Asserted, because if the click inside had closed the sheet, the checks after `close` would
    // pass without it having done anything.
    ASSERT_EQ(shell(window).overlays.overlay, Overlay{Overlay::Shortcuts{}});
    close(window);
    window.draw_frame();
    EXPECT_TRUE(shell(window).overlays.overlay.is_none());
    EXPECT_FALSE(window.element_bounds("shortcuts-sheet"));
  }
}

// The press is 5 px from both edges of a 520 × 380 window, so neither menu has room to open right
// or down and both must be moved.
TEST_F(OverlaySlot, ContextMenusAtTheCornerStayInside) {
  const std::string id = seed_item(ItemKind::Text, "note");
  const std::string trips = *seed().create_collection("Trips", std::nullopt);
  kit::Window& window = open_window();
  const kit::Size size{520, 380};
  window.resize(size);
  const std::pair<Overlay, const char*> cases[] = {
      {Overlay::ContextMenu{MenuTarget{MenuTarget::Items{{id}}}, {515, 375}}, "item-menu"},
      {Overlay::ContextMenu{MenuTarget{MenuTarget::Collection{trips}}, {515, 375}},
       "collection-menu"},
  };
  for (const auto& [overlay, box] : cases) {
    SCOPED_TRACE(box);
    set_overlay(window, overlay);
    app_.advance_clock(kit::milliseconds(200));
    window.draw_frame();
    const auto bounds = window.element_bounds(box);
    ASSERT_TRUE(bounds);
    EXPECT_TRUE(inside(*bounds, size));
    // The placement keeps 4 px at the left and top, which `inside`, content with 0, would not
    // show.
    EXPECT_GE(bounds->origin.x, 4);
    EXPECT_GE(bounds->origin.y, 4);
  }
}

TEST_F(OverlaySlot, PlusMenuOffersOrlithOnlyWhenItsLibraryExists) {
  kit::Window& window = open_window();
  const std::vector<std::string> rows{"plus-files", "plus-paste",      "plus-shot",
                                      "plus-note",  "plus-collection", "plus-orlith"};
  set_overlay(window, Overlay::PlusMenu{});
  EXPECT_EQ(drawn(window, rows).size(), 5u);

  const fs::path orlith = home_.home() / "Pictures" / "Orlith Library";
  // An empty file is enough, so the row depends on the file being there and not on its content.
  // Nothing in the shell has changed, so the window is refreshed by hand before the next frame.
  write_file(orlith / "library.sqlite", "");
  window.refresh();
  window.draw_frame();
  EXPECT_EQ(drawn(window, rows), rows);
  // A press outside the menu closes it.
  window.simulate_click({10, 300});
  EXPECT_TRUE(shell(window).overlays.overlay.is_none());
}

// The same hover id is written together with the overlay in every round, so whether it survives
// the frame depends on the kind of overlay alone. The three menus keep it; the sheet and the empty
// slot clear it.
TEST_F(OverlaySlot, MenuHoverIsKeptOnlyWhileAMenuTracksIt) {
  const std::string id = seed_item(ItemKind::Text, "note");
  kit::Window& window = open_window();
  const std::pair<Overlay, bool> cases[] = {
      {Overlay::MoreMenu{}, true},
      {Overlay::ContextMenu{MenuTarget{MenuTarget::Items{{id}}}, {20, 20}}, true},
      {Overlay::Shortcuts{}, false},
      {Overlay::PlusMenu{}, true},
      {Overlay{}, false},
  };
  for (const auto& [overlay, kept] : cases) {
    act(window, [&](shell::Shell& s, shell::Shell::Cx& cx) {
      s.overlays.overlay = overlay;
      s.overlays.menu_hover = "ctx-trash";
      cx.notify();
    });
    window.draw_frame();
    EXPECT_EQ(shell(window).overlays.menu_hover.has_value(), kept) << overlay.kind();
  }
}

// The sheet rises into place with animations on; demo windows and the application-wide
// switch draw it at rest at once.
TEST_F(OverlaySlot, AppearMotionOnlyWhenTheWindowAnimates) {
  kit::Window& window = open_window();
  window.resize({1000, 800});
  set_overlay(window, Overlay::Shortcuts{});
  // Measured in the first frame, before the clock moves. y grows downwards, so a sheet still below
  // its place has the larger y.
  const kit::Bounds moving = *window.element_bounds("shortcuts-sheet");
  app_.advance_clock(kit::milliseconds(250));
  window.draw_frame();
  const kit::Bounds rest = *window.element_bounds("shortcuts-sheet");
  EXPECT_GT(moving.origin.y, rest.origin.y);

  const std::function<void(shell::Shell&)> stills[] = {
      [](shell::Shell& s) { s.animate = false; },
      [this](shell::Shell&) { app_.set_reduce_motion(true); },
  };
  for (const auto& still : stills) {
    set_overlay(window, Overlay{});
    act(window, [&](shell::Shell& s, shell::Shell::Cx&) { still(s); });
    set_overlay(window, Overlay::Shortcuts{});
    // No time has passed since the sheet opened, so equality with `rest` means its first frame is
    // already the final one.
    EXPECT_FLOAT_EQ(window.element_bounds("shortcuts-sheet")->origin.y, rest.origin.y);
  }
}

// In order the items are picture a, the note, picture c and picture d. Staging c at 2 starts one
// job, for d. Staging a at 0 adds none, since its one neighbour is the note. Staging the note at 1
// adds two, for a and c, which makes three. The staged pictures themselves add no job here.
TEST_F(OverlaySlot, PreviewPictureWarmsPictureNeighboursOnly) {
  const std::string a = seed_picture("a.png", Qt::red);
  const std::string note = seed_item(ItemKind::Text, "note");
  const std::string c = seed_picture("c.png", Qt::green);
  const std::string d = seed_picture("d.png", Qt::blue);
  open();
  const std::vector<records::ItemPtr> items{lib().entry(a), lib().entry(note), lib().entry(c),
                                            lib().entry(d)};
  // The staged small picture is shown from its own file.
  auto shown = overlays::preview_picture_warm(model_, items, 2, app_);
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, fs::path(*lib().entry(c)->path));
  // Its neighbours: the note is skipped, the picture after it warmed.
  EXPECT_EQ(runner_->count(model::JobKind::Preview), 1u);
  overlays::preview_picture_warm(model_, items, 0, app_);
  EXPECT_EQ(runner_->count(model::JobKind::Preview), 1u);
  overlays::preview_picture_warm(model_, items, 1, app_);
  EXPECT_EQ(runner_->count(model::JobKind::Preview), 3u);
  EXPECT_EQ(overlays::preview_picture(model_, note, app_), std::nullopt);
}

}  // namespace

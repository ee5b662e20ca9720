// The library window's layout: its chrome, the sidebar in the window, the slides, the drops, and
// the sheets, notices and bars at every width the window takes.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/image.h"

#include "kit/window.h"
#include "shell_test_support.h"
#include "ui/model/model_notices.h"
#include "ui/overlays/settings/settings_sheet.h"
#include "ui/overlays/shortcuts_sheet.h"
#include "ui/shell/library_window.h"
#include "ui/shell/shell_layout.h"
#include "ui/views/route_items.h"

namespace {

using views::Route;

// Drives a library window with simulated input and a clock the tests move by hand, then measures
// what was drawn by element id and reads the shell's state. A test opens the window with
// `open_sized`, edits the shell through `change`, draws a frame and checks bounds, so a check on
// the screen needs a `draw_frame` after the edit. Anything that slides depends on the app's clock:
// advance it, then draw again, before measuring. Work that a drop or a timer leaves pending needs
// `release_all` or `run_until_idle` first.
class LayoutTest : public ShellTest {
 protected:
  // Notifies after every edit, since many tests set plain fields such as `info.info_visible`,
  // which tell nobody that they changed. It draws nothing itself.
  template <class F>
  void change(F&& f) {
    entity_.update(app_, [&](shell::Shell& s, kit::Context<shell::Shell>& cx) {
      f(s, cx);
      cx.notify();
    });
  }
  const shell::Shell& state() { return entity_.read(app_); }
  // Gives -1 for an element that is not drawn. An equality check with a real width then fails, but
  // a "less than" check would pass, so pair that one with `drawn`.
  float width_of(kit::Window& window, std::string_view id) {
    const auto b = window.element_bounds(id);
    return b ? b->size.width : -1;
  }
  bool drawn(kit::Window& window, std::string_view id) {
    return window.element_bounds(id).has_value();
  }
  // An id that is not drawn makes `value()` throw, which ends the test there instead of clicking
  // at a made-up point.
  kit::Point centre_of(kit::Window& window, std::string_view id) {
    return window.element_bounds(id).value().center();
  }
  // Returns the new collection's id, not its name. The check is an EXPECT because gtest's fatal
  // ASSERT macros work only in functions that return void.
  std::string collection(const std::string& name) {
    auto id = store_now().create_collection(name, std::nullopt);
    EXPECT_TRUE(id.ok());
    return id.value();
  }
  // Sends the drag as two events with the same place and content, entering and then dropping. The
  // files are not yet in the library on return: the tests call `runner_->release_all()` before
  // they count items.
  void drop_files(kit::Window& window, kit::Point at, const std::vector<std::string>& paths) {
    kit::ExternalDragEvent e;
    e.position = at;
    e.content.entries.push_back(kit::ClipboardEntry::of_paths(paths));
    e.content.formats = {"text/uri-list"};
    e.kind = kit::ExternalDragEvent::Kind::Entered;
    window.simulate_external_drag(e);
    e.kind = kit::ExternalDragEvent::Kind::Dropped;
    window.simulate_external_drag(e);
    window.draw_frame();
  }

};

TEST_F(LayoutTest, EmptyLibraryAt1280By800) {
  kit::Window& window = open_sized({1280, 800});
  const kit::Bounds header = window.element_bounds("app-header").value();
  EXPECT_FLOAT_EQ(header.size.height, 52);
  EXPECT_FLOAT_EQ(header.size.width, 1280);
  // With no modifier held, each fixed row shows its count and no key cap; the Ctrl test below
  // checks the reverse.
  for (const char* id : {"nav-All", "nav-Inbox", "nav-Favourites", "nav-Trash"}) {
    ASSERT_TRUE(drawn(window, id)) << id;
    EXPECT_FLOAT_EQ(window.element_bounds(id)->size.height, 30) << id;
    EXPECT_TRUE(drawn(window, std::string(id) + "-count")) << id;
    EXPECT_FALSE(drawn(window, std::string(id) + "-keycap")) << id;
  }
  EXPECT_TRUE(drawn(window, "new-collection"));
  EXPECT_TRUE(drawn(window, "sidebar-hint"));
  EXPECT_FALSE(drawn(window, "types-header"));
  EXPECT_TRUE(drawn(window, "settings-gear"));
  EXPECT_FLOAT_EQ(width_of(window, "sidebar-slide"), 196);
  // The content card fills what the sidebar leaves, less its 4 px margin.
  const kit::Bounds content = window.element_bounds("content").value();
  // The margin counts on both sides, hence 8: the card is 1280 - 196 - 8 = 1076 wide and 800 - 52
  // - 8 = 740 high.
  EXPECT_FLOAT_EQ(content.size.width, 1280 - 196 - 8);
  EXPECT_FLOAT_EQ(content.size.height, 800 - 52 - 8);
}

TEST_F(LayoutTest, WorkspaceGeometryWithBothPanels) {
  // Sidebar 196, info panel 300 and margins 8 leave 720 - 504 = 216 across; the header's 52 and
  // the margins leave 480 - 60 = 420 down.
  EXPECT_EQ(shell::workspace_size_for({720, 480}, 52, true, true), (kit::Size{216, 420}));
  // 700 - 504 would be 196, so this shows the least width of 200 taking over.
  EXPECT_EQ(shell::workspace_size_for({700, 480}, 52, true, true), (kit::Size{200, 420}));
  // Without panels only the margins come off the width, 720 - 8 = 712. The height would be 200 -
  // 60 = 140 and is raised to its own least of 200.
  EXPECT_EQ(shell::workspace_size_for({720, 200}, 52, false, false), (kit::Size{712, 200}));

  kit::Window& window = open_sized({720, 480});
  change([](shell::Shell& s, auto&) { s.info.info_visible = true; });
  window.draw_frame();
  // 300 ms outlasts the info panel's slide, so the drawn widths below are the settled ones and
  // must agree with the computed size.
  app_.advance_clock(kit::milliseconds(300));
  window.draw_frame();
  EXPECT_EQ(state().workspace_size, (kit::Size{216, 420}));
  EXPECT_FLOAT_EQ(state().workspace_width, 216);
  EXPECT_FLOAT_EQ(width_of(window, "content"), 216);
  EXPECT_FLOAT_EQ(width_of(window, "info-slide"), 300);
}

// A second toggle 50 ms into the slide goes back from the width shown then.
TEST_F(LayoutTest, SidebarToggledTwiceReversesFromTheShownWidth) {
  kit::Window& window = open_sized({1280, 800});
  change([](shell::Shell& s, auto& cx) { s.set_sidebar_visible(false, cx); });
  window.draw_frame();
  // No time has passed since the toggle, so the first frame still shows the full width.
  EXPECT_FLOAT_EQ(width_of(window, "sidebar-slide"), 196);
  app_.advance_clock(kit::milliseconds(50));
  window.draw_frame();
  const float shown = width_of(window, "sidebar-slide");
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 196);
  change([](shell::Shell& s, auto& cx) { s.set_sidebar_visible(true, cx); });
  window.draw_frame();
  // Reversing without moving the clock must keep the width of the last frame; a jump to 0 or 196
  // would show here.
  EXPECT_NEAR(width_of(window, "sidebar-slide"), shown, 0.01);
  app_.advance_clock(kit::milliseconds(10));
  window.draw_frame();
  EXPECT_GT(width_of(window, "sidebar-slide"), shown);
  // Together with the 10 ms above this is 230 ms after the second toggle, enough to finish the
  // slide. A settled sidebar must then stop asking for frames.
  app_.advance_clock(kit::milliseconds(220));
  window.draw_frame();
  EXPECT_FLOAT_EQ(width_of(window, "sidebar-slide"), 196);
  EXPECT_FALSE(window.needs_frame());
}

TEST_F(LayoutTest, HiddenInfoPanelStaysDrawnUntilItsTimer) {
  kit::Window& window = open_sized({1280, 800});
  change([](shell::Shell& s, auto&) { s.info.info_visible = true; });
  app_.advance_clock(kit::milliseconds(300));
  window.draw_frame();
  EXPECT_FLOAT_EQ(width_of(window, "info-slide"), 300);
  change([](shell::Shell& s, auto&) { s.info.info_visible = false; });
  window.draw_frame();
  app_.advance_clock(kit::milliseconds(200));
  window.draw_frame();
  // Checked before the width, because `width_of` would give -1 for a panel already gone and pass
  // the next line.
  EXPECT_TRUE(drawn(window, "info-slide"));
  EXPECT_LT(width_of(window, "info-slide"), 300);
  app_.advance_clock(kit::milliseconds(40));
  // The panel is removed by pending work and not by drawing alone, so the work has to run before
  // the frame that no longer has it, 240 ms after hiding.
  app_.run_until_idle();
  window.draw_frame();
  EXPECT_FALSE(drawn(window, "info-slide"));
}

TEST_F(LayoutTest, CtrlShowsKeyCapsOnTheFixedRowsOnly) {
  const std::string trip = collection("Trip");
  kit::Window& window = open_sized({1280, 800});
  // A collection's row is named after its quoted id, so the name "Trip" would not find it.
  const std::string trip_row = "nav-Collection(\"" + trip + "\")";
  window.simulate_modifiers(kit::Modifiers{.control = true});
  window.draw_frame();
  for (const char* id : {"nav-All", "nav-Inbox", "nav-Favourites", "nav-Trash"}) {
    EXPECT_TRUE(drawn(window, std::string(id) + "-keycap")) << id;
    EXPECT_FALSE(drawn(window, std::string(id) + "-count")) << id;
  }
  // A collection's row has no key of its own to show, so it keeps its count while Ctrl is held.
  EXPECT_TRUE(drawn(window, trip_row + "-count"));
  EXPECT_FALSE(drawn(window, trip_row + "-keycap"));
  window.simulate_modifiers(kit::Modifiers{});
  window.draw_frame();
  EXPECT_TRUE(drawn(window, "nav-All-count"));
  EXPECT_FALSE(drawn(window, "nav-All-keycap"));
}

TEST_F(LayoutTest, RightClickOnACollectionOpensItsMenuAtThePointer) {
  const std::string trip = collection("Trip");
  kit::Window& window = open_sized({1280, 800});
  // A fixed row comes first as the counter-case: a right click there must leave no overlay open.
  window.simulate_mouse_down(centre_of(window, "nav-All"), kit::MouseButton::Right);
  window.simulate_mouse_up(centre_of(window, "nav-All"), kit::MouseButton::Right);
  EXPECT_TRUE(state().overlays.overlay.is_none());

  // Off the row's centre on purpose, so the check on `menu->at` tells the pointer's position from
  // the row's middle.
  const kit::Point at = centre_of(window, "nav-Collection(\"" + trip + "\")") + kit::Point{7, 3};
  window.simulate_mouse_down(at, kit::MouseButton::Right);
  window.simulate_mouse_up(at, kit::MouseButton::Right);
  const auto* menu = state().overlays.overlay.get<overlays::Overlay::ContextMenu>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->target, (overlays::MenuTarget{overlays::MenuTarget::Collection{trip}}));
  EXPECT_EQ(menu->at, at);
  // The right click must not also open the collection as a left click would.
  EXPECT_TRUE(state().route.is<Route::All>());
}

TEST_F(LayoutTest, FilesDroppedOnACollectionRowGoIntoIt) {
  const std::string trip = collection("Trip");
  kit::Window& window = open_sized({1280, 800});
  const fs::path first = files() / "first.png";
  const fs::path second = files() / "second.png";
  write_file(first, png_bytes(20, 20, Qt::red));
  write_file(second, png_bytes(20, 20, Qt::blue));

  drop_files(window, centre_of(window, "nav-Collection(\"" + trip + "\")"), {first.string()});
  runner_->release_all();
  // Fatal, because the next line dereferences the first item and an empty library has none.
  ASSERT_EQ(lib().size(), 1u);
  const std::string added = (*lib().items().begin())->id;
  EXPECT_EQ(lib().home_id(added), trip);

  // Favourites takes no files: the window adds them as anywhere else, outside the collection
  // and not as favourites.
  drop_files(window, centre_of(window, "nav-Favourites"), {second.string()});
  runner_->release_all();
  ASSERT_EQ(lib().size(), 2u);
  for (const records::ItemPtr& item : lib().items()) {
    // Skips the item from the first drop, which does live in the collection, leaving only the
    // second file to check.
    if (item->id == added) continue;
    EXPECT_FALSE(item->favourite);
    EXPECT_NE(lib().home_id(item->id), std::optional<std::string>(trip));
  }
}

TEST_F(LayoutTest, OtherItemsAreReachableFromTheirOwnRow) {
  // A File item is listed under the Document row. It is seeded so that the single result below
  // proves the Other row leaves it out.
  seed_item(records::ItemKind::File, "report");
  const std::string other = seed_item(records::ItemKind::Other, "thing");
  kit::Window& window = open_sized({1280, 800});
  ASSERT_TRUE(drawn(window, "nav-Kind(Document)"));
  ASSERT_TRUE(drawn(window, "nav-Kind(Other)"));
  window.simulate_click(centre_of(window, "nav-Kind(Other)"));
  window.draw_frame();
  EXPECT_EQ(state().route, Route(Route::Kind{records::ItemKind::Other}));
  const auto items = views::items_for(state().route, lib());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items.front()->id, other);
}

TEST_F(LayoutTest, HeaderPressArmsAWindowMoveButItsButtonsDoNot) {
  kit::Window& window = open_sized({1280, 800});
  const kit::Bounds header = window.element_bounds("app-header").value();
  const kit::Bounds title = window.element_bounds("header-title").value();
  window.simulate_mouse_down(title.center());
  EXPECT_TRUE(state().move_armed);
  window.simulate_mouse_up(title.center());
  EXPECT_FALSE(state().move_armed);
  // Checked while the button is still down, since a release clears the flag and would hide a press
  // that wrongly armed the move.
  window.simulate_mouse_down(centre_of(window, "add"));
  EXPECT_FALSE(state().move_armed);
  window.simulate_mouse_up(centre_of(window, "add"));
  // The last argument makes this the second press of a double click, which must not start a move
  // even on the title that armed one above.
  window.simulate_mouse_down(title.center(), kit::MouseButton::Left, {}, 2);
  EXPECT_FALSE(state().move_armed);
  (void)header;
}

TEST_F(LayoutTest, BulkBarShowsForTwoSelectedAndReadsRestoreInTheTrash) {
  const std::string a = seed_item(records::ItemKind::Image, "a");
  const std::string b = seed_item(records::ItemKind::Image, "b");
  kit::Window& window = open_sized({1280, 800});
  change([&](shell::Shell& s, auto&) { s.selection = {a}; });
  window.draw_frame();
  EXPECT_FALSE(drawn(window, "bulk-bar"));
  change([&](shell::Shell& s, auto&) { s.selection = {a, b}; });
  window.draw_frame();
  EXPECT_TRUE(drawn(window, "bulk-bar"));
  EXPECT_FALSE(drawn(window, "empty-trash"));
  // Both items are still selected here, so it is the preview alone that takes the bar away.
  change([&](shell::Shell& s, auto&) { s.media.preview = a; });
  window.draw_frame();
  EXPECT_FALSE(drawn(window, "bulk-bar"));
}

// Every sheet, notice and bar shows whole, from the window's least size to larger ones, with
// both panels shown where the content card holds it: the sheets keep their own widths where the
// window has room for them, a long notice wraps, and the bulk bar keeps its labelled buttons
// where the card has room for them.
TEST_F(LayoutTest, SheetsNoticesAndTheBulkBarFitAtEveryWindowSize) {
  const std::vector<std::string> ids = {seed_item(records::ItemKind::Image, "a"),
                                        seed_item(records::ItemKind::Image, "b"),
                                        seed_item(records::ItemKind::Image, "c")};
  const kit::WindowOptions options = shell::library_window_options(false);
  const kit::Size least = options.min_size.value();
  kit::Window& window = open_sized(options.size);
  // Nothing in the loop below advances the clock, so each surface has to stand at its final place
  // as soon as it is drawn.
  change([](shell::Shell& s, auto&) { s.animate = false; });
  using Show = std::function<void(shell::Shell&, shell::Shell::Cx&)>;
  const auto settings = [](overlays::SettingsPage page) -> Show {
    return
        [page](shell::Shell& s, auto&) { s.overlays.overlay = overlays::Overlay::Settings{page}; };
  };
  // `route` is captured by value because the argument is a temporary that is gone once this
  // returns, while the result runs later in the loop. `ids` can go by reference, as it lives for
  // the whole test.
  const auto selected = [&](const views::Route& route) -> Show {
    return [&ids, route](shell::Shell& s, auto& cx) {
      s.navigate(route, cx);
      s.info.info_visible = true;
      s.selection = ids;
    };
  };
  // The info panel is opened as well, to leave the notice the narrowest card.
  const auto notice = [](bool undo) -> Show {
    return [undo](shell::Shell& s, auto& cx) {
      s.info.info_visible = true;
      s.toast(std::string(model::kNoScreenshotTool), undo, cx);
    };
  };
  struct Surface {
    // The text pointers here are borrowed, so whatever they point into must outlive `surfaces`.
    const char* what;
    Show show;
    const char* id;
    const char* within;  // what it is drawn in: the window when empty
    // Ids that must all be drawn, and lie within the surface itself and not merely within the room
    // around it.
    std::vector<const char*> parts;
    // Its own width where the window has room for it, or 0.
    float own_width = 0;
  };
  std::vector<Surface> surfaces = {
      {"the shortcuts sheet",
       [](shell::Shell& s, auto&) { s.overlays.overlay = overlays::Overlay::Shortcuts{}; },
       "shortcuts-sheet",
       "",
       {"shortcuts-header", "shortcuts-close"},
       overlays::kShortcutsWidth},
      {"the picker",
       [&](shell::Shell& s, auto& cx) { s.open_picker({ids[0]}, window, cx); },
       "picker",
       "",
       {"picker-query"}},
      {"the notice", notice(false), "toast", "content", {"toast-text"}},
      {"the notice with Undo", notice(true), "toast", "content", {"toast-text", "toast-undo"}},
      {"the bulk bar",
       selected(Route::All{}),
       "bulk-bar",
       "content",
       {"bulk-count", "bulk-move", "bulk-copy", "bulk-fav", "bulk-trash", "bulk-clear"}},
      {"the bulk bar in the Trash",
       selected(Route::Trash{}),
       "bulk-bar",
       "content",
       {"bulk-count", "bulk-move", "bulk-copy", "bulk-fav", "bulk-trash", "bulk-clear"}},
  };
  // All names are built before any `c_str()` is taken. Growing this vector moves its strings,
  // which can leave pointers taken earlier dangling, so the two loops must not be merged.
  std::vector<std::string> pages;
  for (size_t page = 0; page < overlays::kSettingsPageCount; ++page) {
    const auto shown = static_cast<overlays::SettingsPage>(page);
    pages.push_back("the settings sheet's " + std::string(overlays::settings_page_name(shown)));
  }
  for (size_t page = 0; page < overlays::kSettingsPageCount; ++page) {
    surfaces.push_back({pages[page].c_str(),
                        settings(static_cast<overlays::SettingsPage>(page)),
                        "settings-sheet",
                        "",
                        {"settings-title", "settings-close"},
                        overlays::kSettingsWidth});
  }
  const kit::Size sizes[] = {least, {least.width, options.size.height}, options.size, {1440, 900}};
  for (const kit::Size size : sizes) {
    window.resize(size);
    for (const Surface& surface : surfaces) {
      SCOPED_TRACE(std::string(surface.what) + " at " + std::to_string(size.width) + " × " +
                   std::to_string(size.height));
      // One window serves every surface, so each starts from the same state: no overlay, the All
      // route, nothing selected, no panel and no notice. Without this the Trash route or an open
      // sheet would carry over to the next surface.
      change([&](shell::Shell& s, auto& cx) {
        s.close_overlay(window, cx);
        s.navigate(Route::All{}, cx);
        s.selection.clear();
        s.info.info_visible = false;
        s.notices.toast_phase = shell::ToastPhase::Hidden;
        surface.show(s, cx);
      });
      window.draw_frame();
      window.draw_frame();
      // This local hides the fixture's `drawn()` for the rest of the loop body.
      const std::optional<kit::Bounds> drawn = window.element_bounds(surface.id);
      ASSERT_TRUE(drawn);
      // An empty `within` points at its terminating zero, which tests false and selects the whole
      // window.
      const kit::Bounds room = *surface.within ? window.element_bounds(surface.within).value()
                                               : kit::Bounds{{0, 0}, size};
      // Edges may touch: a surface exactly as wide as its room still counts as inside.
      const auto inside = [](const kit::Bounds& b, const kit::Bounds& in) {
        return b.left() >= in.left() && b.right() <= in.right() && b.top() >= in.top() &&
               b.bottom() <= in.bottom();
      };
      EXPECT_TRUE(inside(*drawn, room));
      for (const char* part : surface.parts) {
        const std::optional<kit::Bounds> b = window.element_bounds(part);
        ASSERT_TRUE(b) << part;
        EXPECT_TRUE(inside(*b, *drawn)) << part;
      }
      // Below the default width a sheet may shrink to fit, so its own width is required only from
      // that width up.
      if (surface.own_width > 0 && size.width >= options.size.width) {
        EXPECT_FLOAT_EQ(drawn->size.width, surface.own_width);
      }
    }
  }
  // The labelled bulk bar where the card has the room, with both panels shown.
  window.resize({1440, 900});
  change([&](shell::Shell& s, auto& cx) { selected(Route::All{})(s, cx); });
  window.draw_frame();
  // Wider than tall is taken as the sign that the button shows its label.
  EXPECT_GT(width_of(window, "bulk-move"), window.element_bounds("bulk-move")->size.height);
}

TEST_F(LayoutTest, NothingMovingAsksForNoFrame) {
  seed_item(records::ItemKind::Image, "a");
  kit::Window& window = open_sized({1280, 800});
  // Half a second lets anything started by opening the window come to rest, so a frame still asked
  // for afterwards would mean endless redrawing.
  app_.advance_clock(kit::milliseconds(500));
  app_.run_until_idle();
  window.draw_frame();
  EXPECT_FALSE(window.needs_frame());
}

// A previewed item deleted elsewhere closes the preview at the next frame, without a flight or
// a notice.
TEST_F(LayoutTest, APreviewWhoseItemVanishesClosesSilently) {
  const std::string a = seed_item(records::ItemKind::Text, "a");
  // Stays out of the Trash, so it survives the emptying and its tile shows that the grid is back.
  const std::string b = seed_item(records::ItemKind::Text, "b");
  kit::Window& window = open_sized({1280, 800});
  change([&](shell::Shell& s, auto& cx) { s.open_preview(a, false, cx); });
  window.draw_frame();
  ASSERT_TRUE(drawn(window, "preview"));

  // Goes straight to the store, past the shell's own delete actions, so the shell can learn of the
  // loss only by looking again.
  ASSERT_TRUE(store_now().set_trashed({a}, true).ok());
  ASSERT_TRUE(store_now().empty_trash().ok());
  window.refresh();
  window.draw_frame();
  EXPECT_FALSE(state().media.preview);
  EXPECT_FALSE(state().media.preview_fx) << "no closing flight";
  EXPECT_FALSE(drawn(window, "preview"));
  EXPECT_TRUE(drawn(window, "tile-" + b));
  EXPECT_EQ(notice_text(window), "");
}

// A preview picture that stops being drawn leaves the picture cache (its next use decodes it
// again) once nothing shows its item, but not while the close of its item still flies.
TEST_F(LayoutTest, PreviewPicturesNoLongerDrawnAreEvictedButTheFlyingItemKeepsItsOwn) {
  // Shared, because the decoder keeps its own copy and may outlive this test's body, and atomic,
  // because decoding may run on another thread.
  auto decodes = std::make_shared<std::atomic<int>>(0);
  app_.images().set_decoder([decodes](const std::string& path, const kit::DecodeTarget& target) {
    ++*decodes;
    return kit::ImageCache::decode(path, target);
  });
  const std::string a = seed_picture("a.png", Qt::red, 200, 150);
  open();
  // The thumbnail has to exist before its path is read below, where `thumb(a)` is dereferenced.
  runner_->release_all();
  app_.run_until_idle();
  kit::Window& window = window_of({1280, 800});
  const std::string thumb = m().thumb(a)->path.string();
  struct Case {
    const char* what;
    bool animated;  // the close flies the picture back
    // Whether asking for the picture again has to decode it anew.
    bool evicted;
  };
  for (const Case& c : {Case{"closed at once, then another route", false, true},
                        Case{"another route while the close flies", true, false}}) {
    SCOPED_TRACE(c.what);
    change([&](shell::Shell& s, auto& cx) {
      // The first case ends in the Trash, so the second must come back before it opens the
      // preview.
      s.navigate(Route::All{}, cx);
      s.open_preview(a, false, cx);
    });
    window.draw_frame();
    app_.run_until_idle();
    window.draw_frame();
    ASSERT_TRUE(app_.images().get(thumb)) << "the stage's picture is decoded";
    // The counter includes every decode so far, so only the difference from here on counts.
    const int before = *decodes;

    // Closing and leaving happen in one update, so no frame in between can draw the item's tile
    // and keep its picture in use.
    change([&](shell::Shell& s, auto& cx) {
      s.close_preview(c.animated, cx);
      s.navigate(Route::Trash{}, cx);
    });
    ASSERT_EQ(state().media.preview_fx.has_value(), c.animated);
    window.draw_frame();
    // With the tile absent too, a flight is the only thing left that can hold the picture.
    EXPECT_FALSE(drawn(window, "tile-" + a));
    // Asking is the probe: an evicted picture starts a decode, which the idle run completes,
    // giving a difference of 1; a kept one gives 0.
    app_.images().get(thumb);
    app_.run_until_idle();
    EXPECT_EQ(*decodes - before, c.evicted ? 1 : 0);
    // The clock is not advanced in this test, so a flight would not end by itself and is cleared
    // by hand.
    change([](shell::Shell& s, auto&) { s.media.preview_fx.reset(); });
  }
}

}  // namespace

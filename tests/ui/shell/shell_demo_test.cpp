/*
 * Tests the states in which VELLORAN_DEMO can make a library window open. The value is first cut
 * into state words, which are then applied to the new window's selection, route, overlays, panels
 * and scroll positions. The fixture sets the variable and then opens another window, in that
 * order, and hands back the window's shell to be read. The variable belongs to the whole process,
 * so it stays set for later windows until it is changed or removed.
 */
#include "ui/shell/shell_demo.h"

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "shell_test_support.h"
#include "ui/media/preview_demo.h"

namespace {

using overlays::Overlay;
using records::ItemKind;
using views::Route;
using Page = overlays::SettingsPage;
using Ids = std::vector<std::string>;

TEST(DemoStates, CutsBeforeKnownWordsOnly) {
  struct Case {
    const char* value;
    std::vector<std::string> states;
  };
  // A plus sign cuts only where a whole known word follows, ended by a plus, a colon or the end of
  // the value. So "launcher:cats+dogs+list" gives "launcher:cats+dogs" and "list", while
  // "list+lighter" stays whole because "lighter" only begins like "light". The first piece need
  // not be known and may be empty, and a closing plus stays with its word.
  const Case cases[] = {
      {"", {""}},
      {"light", {"light"}},
      {"selected+preview-info+light", {"selected", "preview-info", "light"}},
      {"launcher:cats+dogs", {"launcher:cats+dogs"}},
      {"launcher:cats+dogs+list", {"launcher:cats+dogs", "list"}},
      {"ring:2+light", {"ring:2", "light"}},
      {"shelf:a+b+light", {"shelf:a+b", "light"}},
      {"info+tags:x+y", {"info", "tags:x+y"}},
      {"list+lighter", {"list+lighter"}},
      {"+light", {"", "light"}},
      {"light+", {"light+"}},
      {"unknown+shelf+", {"unknown", "shelf+"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(shell::demo_states(c.value), c.states);
  }
}

// A library window opened with VELLORAN_DEMO set to a value.
class ShellDemo : public ShellTest {
 protected:
  void TearDown() override {
    // Removed even when a test ends early, so that windows in later tests of the same process open
    // plainly.
    unsetenv("VELLORAN_DEMO");
    ShellTest::TearDown();
  }
  const shell::Shell& open_with(const std::string& value) {
    // The last argument lets the new value replace the one set by an earlier call, which the table
    // below needs as it opens window after window.
    setenv("VELLORAN_DEMO", value.c_str(), 1);
    return shell(another_window());
  }
};

TEST_F(ShellDemo, EveryStateWordPreparesTheWindow) {
  const std::string trips = *seed().create_collection("Trips", std::nullopt);
  const std::string older_trashed = seed_item(ItemKind::Image, "older trashed");
  const std::string trashed = seed_item(ItemKind::Image, "trashed");
  // Both are trashed in one call; "trash+selected" below must then pick the one seeded later.
  ASSERT_TRUE(seed().set_trashed({older_trashed, trashed}, true).ok());
  const std::string video = seed_item(ItemKind::Link, "video", "https://www.youtube.com/watch?v=x");
  const std::string read = seed_item(ItemKind::Image, "read");
  const std::string similar = seed_item(ItemKind::Image, "with embedding");
  const std::string c = seed_item(ItemKind::Image, "c");
  const std::string b = seed_item(ItemKind::Link, "b", "https://example.com/");
  const std::string a = seed_item(ItemKind::Text, "a");
  // The words for read text must pass over a, which has none, b, whose text is blank, and c, whose
  // text is short, before they reach this item.
  ASSERT_TRUE(seed().set_reading(read, "a long text in the picture", {}).ok());
  ASSERT_TRUE(seed().set_reading(c, "short", {}).ok());
  ASSERT_TRUE(seed().set_reading(b, "   ", {}).ok());
  // The only item given an embedding, so the "similar" state has to pass over three newer items to
  // find it.
  ASSERT_TRUE(
      seed().set_embedding(similar, std::vector<float>(records::kEmbeddingSize, 0.01f)).ok());
  ASSERT_TRUE(seed().move_to_collection({c}, trips).ok());
  // All, newest first: a, b, c, similar, read, video.

  using Check = std::function<void(const shell::Shell&)>;
  struct Case {
    std::string value;
    Check check;
  };
  // Expected picks follow the newest-first order: "selected" takes a, "multi" the first three,
  // "context" the second, and "preview" goes to c, the newest image. Of two words that open an
  // overlay, the later one wins. A collection's name must match in case, so "collection:trips"
  // stays on All.
  const Case cases[] = {
      {"selected", [&](auto& s) { EXPECT_EQ(s.selection, Ids{a}); }},
      {"multi",
       [&](auto& s) {
         EXPECT_EQ(s.selection, (Ids{a, b, c}));
       }},
      {"list+preview",
       [&](auto& s) {
         // Both words took effect on one window: the first set the view and the second opened the
         // preview.
         EXPECT_EQ(s.body.view_mode, views::ViewMode::List);
         EXPECT_EQ(s.selection, Ids{c});
         EXPECT_EQ(s.media.preview, c);
         EXPECT_FALSE(s.media.no_preview_seen);
       }},
      {"preview-info",
       [&](auto& s) {
         EXPECT_EQ(s.media.preview, c);
         EXPECT_TRUE(s.info.info_visible);
       }},
      {"info",
       [&](auto& s) {
         EXPECT_EQ(s.selection, Ids{a});
         EXPECT_TRUE(s.info.info_visible);
       }},
      {"edit-note",
       [&](auto& s) {
         ASSERT_TRUE(s.info.note_editor);
         EXPECT_EQ(s.info.note_editor->item, a);
       }},
      {"tags",
       [&](auto& s) {
         ASSERT_TRUE(s.info.tag_editor);
         EXPECT_EQ(s.info.tag_editor->item, a);
       }},
      {"timeline", [&](auto& s) { EXPECT_EQ(s.body.view_mode, views::ViewMode::Timeline); }},
      {"canvas", [&](auto& s) { EXPECT_EQ(s.body.view_mode, views::ViewMode::Canvas); }},
      {"launcher:red+shoes",
       [&](auto& s) {
         EXPECT_EQ(s.overlays.overlay, Overlay{Overlay::Launcher{}});
         ASSERT_TRUE(s.overlays.launcher);
         // The plus stays in the query because "shoes" is not a state word.
         EXPECT_EQ(s.overlays.launcher->read(app_).query(app_), "red+shoes");
       }},
      {"settings",
       [&](auto& s) { EXPECT_EQ(s.overlays.overlay, Overlay{Overlay::Settings{Page::General}}); }},
      {"settings:collect",
       [&](auto& s) {
         EXPECT_EQ(s.overlays.overlay, Overlay{Overlay::Settings{Page::CollectFind}});
       }},
      {"settings:in",
       [&](auto& s) {
         // A page can be named by its first letters in either case: "in" gives Intelligence and
         // "LIB" gives Library. Text that fits no page, such as "zzz", falls back to General.
         EXPECT_EQ(s.overlays.overlay, Overlay{Overlay::Settings{Page::Intelligence}});
       }},
      {"settings:LIB",
       [&](auto& s) { EXPECT_EQ(s.overlays.overlay, Overlay{Overlay::Settings{Page::Library}}); }},
      {"settings:zzz",
       [&](auto& s) { EXPECT_EQ(s.overlays.overlay, Overlay{Overlay::Settings{Page::General}}); }},
      {"settings:collect:240",
       [&](auto& s) {
         EXPECT_EQ(s.overlays.overlay, Overlay{Overlay::Settings{Page::CollectFind}});
         // The number after the page scrolls it down, and scrolling down is a negative offset, so
         // 240 becomes -240.
         EXPECT_EQ(s.scroll_handles.settings.offset(), (kit::Point{0, -240}));
       }},
      {"shortcuts", [&](auto& s) { EXPECT_EQ(s.overlays.overlay, Overlay{Overlay::Shortcuts{}}); }},
      {"nosidebar", [&](auto& s) { EXPECT_FALSE(s.sidebar.sidebar_visible); }},
      {"more-menu", [&](auto& s) { EXPECT_EQ(s.overlays.overlay, Overlay{Overlay::MoreMenu{}}); }},
      {"plus-menu+more-menu",
       [&](auto& s) { EXPECT_EQ(s.overlays.overlay, Overlay{Overlay::MoreMenu{}}); }},
      {"picker",
       [&](auto& s) {
         EXPECT_EQ(s.overlays.overlay, Overlay{Overlay::Picker{}});
         ASSERT_TRUE(s.overlays.picker);
         EXPECT_EQ(s.overlays.picker->ids, Ids{a});
       }},
      {"context",
       [&](auto& s) {
         EXPECT_EQ(s.selection, Ids{b});
         // The menu belongs to the item that was just selected and stands at a fixed point, so the
         // whole overlay can be compared.
         const Overlay menu = Overlay::ContextMenu{
             overlays::MenuTarget{overlays::MenuTarget::Items{{b}}}, kit::Point{520, 260}};
         EXPECT_EQ(s.overlays.overlay, menu);
       }},
      {"ocr",
       [&](auto& s) {
         EXPECT_EQ(s.selection, Ids{read});
         EXPECT_TRUE(s.info.info_visible);
         // "ocr" shows the text in the info panel and opens no sheet; "ocr-full" below opens the
         // sheet on the same item.
         EXPECT_TRUE(s.overlays.overlay.is_none());
       }},
      {"ocr-full",
       [&](auto& s) {
         // The word template is needed because s has a deduced type here, and without it the angle
         // bracket would be read as a comparison.
         const auto* sheet = s.overlays.overlay.template get<Overlay::PictureText>();
         ASSERT_TRUE(sheet);
         EXPECT_EQ(sheet->item, read);
       }},
      {"scrolled",
       [&](auto& s) {
         // 600 is the distance used when no number is given, and "scrolled:lots" further down
         // falls back to it as well.
         EXPECT_EQ(s.scroll_handles.shortcuts.offset(), (kit::Point{0, -600}));
       }},
      {"scrolled:120",
       [&](auto& s) {
         EXPECT_EQ(s.scroll_handles.info.offset(), (kit::Point{0, -120}));
       }},
      {"scrolled:lots",
       [&](auto& s) {
         EXPECT_EQ(s.scroll_handles.shortcuts.offset(), (kit::Point{0, -600}));
       }},
      {"video", [&](auto& s) { EXPECT_FALSE(s.media.preview); }},
      {"video:link",
       [&](auto& s) {
         // The seeded video is a link item, so plain "video" finds nothing to preview and only
         // "video:link" reaches it.
         EXPECT_EQ(s.selection, Ids{video});
         EXPECT_EQ(s.media.preview, video);
       }},
      {"preview-morph:image:0.25",
       [&](auto& s) {
         EXPECT_EQ(s.selection, Ids{c});
         // The word after "preview-morph" names the kind of item, and the newest of that kind is
         // taken. No seeded item is of the video kind, so the next case opens no preview.
         EXPECT_EQ(s.media.preview, c);
       }},
      {"preview-morph:video", [&](auto& s) { EXPECT_FALSE(s.media.preview); }},
      {"links+selected",
       [&](auto& s) {
         EXPECT_EQ(s.route, Route{Route::Links{}});
         // The newest item overall is a, a note. Getting b shows that "selected" picks from the
         // route set by the word before it.
         EXPECT_EQ(s.selection, Ids{b});
       }},
      {"similar", [&](auto& s) { EXPECT_EQ(s.route, Route{Route::Similar{similar}}); }},
      {"trash+selected",
       [&](auto& s) {
         EXPECT_EQ(s.route, Route{Route::Trash{}});
         // The route is reached by navigating, so All stays behind it in the history.
         EXPECT_EQ(s.history, std::vector<Route>{Route::All{}});
         EXPECT_EQ(s.selection, Ids{trashed});
       }},
      {"collection:Trips", [&](auto& s) { EXPECT_EQ(s.route, Route{Route::Collection{trips}}); }},
      {"collection:trips", [&](auto& s) { EXPECT_EQ(s.route, Route{Route::All{}}); }},
      {"light+ring+shelf+panel+nonsense",
       [&](auto& s) {
         // None of these words changes the selection, the overlay or the route, and the unknown
         // one is passed over.
         EXPECT_TRUE(s.selection.empty());
         EXPECT_TRUE(s.overlays.overlay.is_none());
         EXPECT_EQ(s.route, Route{Route::All{}});
       }},
  };
  open();
  // This c hides the item id of the same name; the checks above captured the id, not the case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const shell::Shell& s = open_with(c.value);
    EXPECT_FALSE(s.animate);
    c.check(s);
  }
}

TEST_F(ShellDemo, AHeldOpeningTransitionStaysWhereItWasPut) {
  const std::string picture = seed_item(ItemKind::Image, "picture");
  open();
  setenv("VELLORAN_DEMO", "preview-morph:image:0.25", 1);
  kit::Window& window = another_window();
  const shell::Shell& s = shell(window);
  // Compared exactly, which works because 0.25 and 0.5 have exact float values.
  EXPECT_EQ(preview_demo::held(*window.root<shell::Shell>()), 0.25f);
  ASSERT_TRUE(s.media.preview_fx);
  EXPECT_EQ(s.media.preview_fx->item_id, picture);
  EXPECT_FALSE(s.media.preview_fx->closing);
  const preview_fx::Sample first = s.media.preview_fx->sample(app_.now());
  // Together with the next check this places the sample inside the transition, at neither of its
  // ends.
  EXPECT_GT(first.fade_a, 0);
  EXPECT_LT(first.fade_b, 1);

  // Frames later the transition shows the same moment, though the window animates nothing.
  app_.advance_clock(kit::milliseconds(2 * preview_fx::kOpenMs));
  // Twice the opening time has passed by now, so a transition that was not held would be over when
  // this frame is drawn.
  window.draw_frame();
  // Checked again before it is read, since the frame just drawn could have dropped a finished
  // transition.
  ASSERT_TRUE(s.media.preview_fx);
  const preview_fx::Sample later = s.media.preview_fx->sample(app_.now());
  EXPECT_FALSE(later.done);
  EXPECT_FLOAT_EQ(later.fade_a, first.fade_a);
  EXPECT_FLOAT_EQ(later.fade_b, first.fade_b);

  // Without a number the transition is held half-way; other windows are not held.
  setenv("VELLORAN_DEMO", "preview-morph:image", 1);
  // A further window is opened for each value, because the held moment belongs to the window that
  // opened with it.
  EXPECT_EQ(preview_demo::held(*another_window().root<shell::Shell>()), 0.5f);
  unsetenv("VELLORAN_DEMO");
  EXPECT_FALSE(preview_demo::held(*another_window().root<shell::Shell>()));
}

TEST_F(ShellDemo, AnEmptyRoutePicksNothing) {
  open();
  // The library has no items, so each of these words has to cope with finding nothing to act on.
  const shell::Shell& s = open_with("selected+preview+picker+context+edit-note");
  EXPECT_TRUE(s.selection.empty());
  EXPECT_FALSE(s.media.preview);
  EXPECT_FALSE(s.info.note_editor);
  EXPECT_FALSE(s.overlays.picker);
  // The demo window was opened last, so it is at the back of the window list.
  EXPECT_EQ(notice_text(*app_.windows().back()), "Nothing selected");
}

TEST_F(ShellDemo, TheDemoWindowComesToTheFrontAfterAWhile) {
  open();
  const shell::Shell& demo = open_with("list");
  EXPECT_TRUE(demo.demo_front_pending);
  // Advancing the clock by exactly the delay is enough to bring the window forward and clear the
  // flag.
  app_.advance_clock(kit::milliseconds(shell::kDemoFrontMs));
  EXPECT_FALSE(demo.demo_front_pending);

  unsetenv("VELLORAN_DEMO");
  const shell::Shell& plain = shell(another_window());
  EXPECT_TRUE(plain.animate);
  EXPECT_FALSE(plain.demo_front_pending);
  // A value that is not UTF-8 is ignored entirely.
  const shell::Shell& broken = open_with("list+\xff");
  // The valid word "list" before the bad byte is not applied either: the window animates and shows
  // cards, as one opened without the variable does.
  EXPECT_TRUE(broken.animate);
  EXPECT_EQ(broken.body.view_mode, views::ViewMode::Cards);
}

}  // namespace

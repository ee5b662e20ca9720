// The shelf over a real library model on virtual time: its rows and search, drops on pages and
// rows, escape, opening and dragging out cells, and the controller's showing and hiding.
#include <gtest/gtest.h>

#include "../model/library_model_test_support.h"
#include "ui/capture/shelf.h"
#include "ui/core/app_prefs.h"
#include "ui/core/prefs.h"
#include "ui/desktop/stay_awake.h"

namespace {

using namespace std::chrono_literals;
using shelf::ShelfController;
using shelf::ShelfPage;
using shelf::ShelfView;

class ShelfTest : public ModelTest {
 protected:
  void start() {
    open();
    app_.set_global(prefs::Prefs{});
    auto started = ShelfController::start(model_, app_);
    ASSERT_TRUE(started);
    shelf_ = *started;
    platform().pointer = {1900, 540};
  }
  void TearDown() override {
    shelf_ = {};
    ModelTest::TearDown();
  }
  kit::TestPlatform& platform() { return *app_.test_platform(); }
  const ShelfController& c() const { return shelf_.read(app_); }
  const ShelfView& v() const { return c().view().read(app_); }
  template <class F>
  void ctl(F&& f) {
    shelf_.update(app_, [&](ShelfController& s, ShelfController::Cx& cx) { f(s, cx); });
  }
  template <class F>
  void view(F&& f) {
    c().view().update(app_, [&](ShelfView& s, ShelfView::Cx& cx) { f(s, cx); });
  }
  void set_prefs(const std::function<void(prefs::Prefs&)>& change) {
    app_.update_global<prefs::Prefs>([&](prefs::Prefs& p, kit::App&) { change(p); });
  }
  void type(const std::string& text) {
    c().view().read(app_).input().update(
        app_, [&](kit::TextInput& in, kit::Context<kit::TextInput>& icx) { in.set_text(text, icx); });
    app_.run_until_idle();
  }
  std::string collection(const std::string& name) {
    auto id = store_now().create_collection(name, std::nullopt);
    EXPECT_TRUE(id.ok());
    return id.value();
  }
  std::string item_in(const std::string& collection_id, const std::string& title) {
    records::NewItem item = records::NewItem::new_(records::ItemKind::Text);
    item.title = title;
    EXPECT_TRUE(store_now().insert_item(item, collection_id).ok());
    return item.id;
  }
  // The collection each item of the library is homed in, by title.
  std::string home_of_title(const std::string& title) {
    for (const records::ItemPtr& item : lib().items()) {
      if (item->display_title == title) return lib().home_id(item->id).value_or("none");
    }
    return "missing";
  }
  // Whether an element shows in a fresh frame of the shelf.
  bool shows(const char* element) {
    app_.run_until_idle();
    c().window().draw_frame();
    return c().window().element_bounds(element).has_value();
  }
  void click(const char* element) {
    kit::Window& window = c().window();
    window.draw_frame();
    const auto bounds = window.element_bounds(element);
    ASSERT_TRUE(bounds) << element;
    window.simulate_click(bounds->center());
    app_.run_until_idle();
  }
  bool field_has_keys() { return v().input().read(app_).focus_handle().is_focused(c().window()); }
  void move_drag(float y) {
    ctl([&](ShelfController& s, auto& cx) { s.on_native_drop(desktop::drop::Over{100, y}, cx); });
  }
  void drop_text(const std::string& text) {
    desktop::drop::DropPayload payload;
    payload.text = text;
    ctl([&](ShelfController& s, auto& cx) {
      s.on_native_drop(desktop::drop::Drop{std::move(payload)}, cx);
    });
  }

  kit::Entity<ShelfController> shelf_;
};

TEST_F(ShelfTest, RowsListPinnedCollectionsFirstWithTheirLiveItems) {
  const std::string a = collection("Alpha");
  const std::string b = collection("Beta");
  const std::string pinned = collection("Pinned");
  ASSERT_TRUE(store_now().set_collection_pinned(pinned, true).ok());
  item_in(a, "one");
  item_in(a, "two");
  ASSERT_TRUE(store_now().set_trashed({item_in(a, "gone")}, true).ok());
  ASSERT_TRUE(store_now().set_hidden({item_in(b, "hidden")}, true).ok());
  start();

  const auto rows = v().current_rows(app_);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].kind, shelf::ShelfRow::Kind::Downloads);
  EXPECT_EQ(rows[1].kind, shelf::ShelfRow::Kind::Inbox);
  const std::vector<std::pair<std::string, uint64_t>> want = {
      {"Pinned", 0}, {"Alpha", 2}, {"Beta", 1}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(rows[i + 2].name, want[i].first);
    EXPECT_EQ(rows[i + 2].count, want[i].second) << want[i].first;
  }
  EXPECT_FLOAT_EQ(v().height(app_), 5 * 56 + 16 + 78);
}

TEST_F(ShelfTest, SearchKeepsThe40BestThenMeaningHitsNotYetListed) {
  std::vector<std::string> cats;
  for (int i = 0; i < 41; ++i)
    cats.push_back(seed_item(records::ItemKind::Text, "cat " + std::to_string(i)));
  const std::string dog = seed_item(records::ItemKind::Text, "dog");
  const std::string hidden = seed_item(records::ItemKind::Text, "hidden dog");
  ASSERT_TRUE(store_now().set_hidden({hidden}, true).ok());
  open();

  const std::vector<downloads::Download> dl = {{"cat video.mp4", "/d/cat video.mp4", {}, false},
                                               {"report.pdf", "/d/report.pdf", {}, false}};
  const std::vector<intel::Hit> hits = {{hidden, 0.9f}, {"unknown", 0.8f}, {dog, 0.7f}};
  auto cells = shelf::search_cells(lib(), "cat", hits, dl);
  ASSERT_EQ(cells.size(), 41u);  // 40 items (no room for hits) and one matching download
  EXPECT_EQ(std::get<records::ItemPtr>(cells[0])->id, cats[40]);  // newest first among equals
  EXPECT_EQ(std::get<records::ItemPtr>(cells[39])->id, cats[1]);
  EXPECT_EQ(std::get<downloads::Download>(cells[40]).name, "cat video.mp4");

  cells = shelf::search_cells(lib(), "cat 7", hits, dl);
  ASSERT_EQ(cells.size(), 2u);  // "cat 7", then the dog from meaning; the hidden one skipped
  EXPECT_EQ(std::get<records::ItemPtr>(cells[1])->id, dog);
}

TEST_F(ShelfTest, DropsGoToTheRowUnderTheDragOrTheInbox) {
  const std::string first = collection("First");
  start();
  ctl([](ShelfController& s, auto& cx) { s.show(false, cx); });
  const std::string inbox = lib().inbox()->id;
  // The mat sits 18 below the window's top while the content fits.
  struct Case {
    float y;
    std::string home;
  };
  const Case cases[] = {{18 + 60.9f, inbox}, {18 + 121, inbox}, {18 + 181, first}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    move_drag(cases[i].y);
    EXPECT_TRUE(v().dragging_over());
    const std::string text = "note " + std::to_string(i);
    drop_text(text);
    EXPECT_FALSE(v().dragging_over());
    EXPECT_EQ(home_of_title(text), cases[i].home) << cases[i].y;
  }
  // A search hides the rows: no hover, so the Inbox takes it.
  type("zz");
  move_drag(18 + 181);
  EXPECT_EQ(v().hover(), std::nullopt);
  drop_text("searched");
  EXPECT_EQ(home_of_title("searched"), inbox);
}

TEST_F(ShelfTest, ADropOnDownloadsWritesTheFileAndRereadsTheListLater) {
  start();
  const fs::path folder = *downloads::folder();
  fs::create_directories(folder);
  ctl([](ShelfController& s, auto& cx) { s.show(false, cx); });
  move_drag(18 + 61);  // the Downloads row
  EXPECT_EQ(v().hover(), std::optional<size_t>(0));
  const size_t before = lib().size();
  drop_text("kept as a file");
  app_.run_until_idle();
  EXPECT_EQ(lib().size(), before);
  EXPECT_TRUE(v().downloads().empty());
  app_.advance_clock(399ms);
  app_.run_until_idle();
  EXPECT_TRUE(v().downloads().empty());
  app_.advance_clock(1ms);
  app_.run_until_idle();
  ASSERT_EQ(v().downloads().size(), 1u);
  EXPECT_EQ(read_file(v().downloads()[0].path), "kept as a file");
}

TEST_F(ShelfTest, EscapeClearsTheSearchThenLeavesThePageThenHides) {
  const std::string id = collection("Trips");
  start();
  ctl([](ShelfController& s, auto& cx) { s.show(true, cx); });
  view([&](ShelfView& s, auto& cx) { s.open_page(ShelfPage::collection(id), cx); });
  type("beach");
  EXPECT_EQ(v().drop_target(app_), (shelf::DropTarget{false, id}));  // the search is not asked
  kit::Window& window = c().window();
  const kit::KeyDownEvent escape{*kit::Keystroke::parse("escape"), ""};
  auto press = [&] { view([&](ShelfView& s, auto& cx) { s.on_key(escape, window, cx); }); };
  press();
  EXPECT_EQ(v().query(app_), "");
  EXPECT_EQ(v().page(), ShelfPage::collection(id));
  press();
  EXPECT_EQ(v().page(), ShelfPage{});
  EXPECT_TRUE(c().shown());
  press();
  app_.run_until_idle();
  EXPECT_FALSE(c().shown());
}

// The header: on a page with a title, the back button, the search button and the pin; the
// field instead while a search text is typed, or once the search button gave it the keys on
// this page. Keys left in the field by an earlier opening or on the page
// before never take the title and the way back.
TEST_F(ShelfTest, TheHeaderShowsTheWayBackUnlessTheFieldWasAskedForOnThisPage) {
  start();
  kit::Window& window = c().window();
  using Kind = ShelfPage::Kind;
  // Pinned: the offscreen window's activity changes never dismiss it.
  set_prefs([](prefs::Prefs& p) { p.shelfPinned = true; });

  // Opened by its key: the field on the rows; a row leads to a page with the way back.
  ctl([](ShelfController& s, auto& cx) { s.show(true, cx); });
  EXPECT_FALSE(shows("shelf-back"));
  EXPECT_TRUE(shows("shelf-pin"));
  click("shelf-row-0");
  EXPECT_EQ(v().page().kind, Kind::Downloads);
  EXPECT_TRUE(shows("shelf-back"));
  EXPECT_TRUE(shows("shelf-search-icon"));
  EXPECT_TRUE(window.simulate_keystroke("escape"));  // the keys stayed with the shelf
  EXPECT_EQ(v().page(), ShelfPage{});
  EXPECT_TRUE(shows("shelf-pin"));
  EXPECT_TRUE(field_has_keys());  // back on the rows, typing searches again
  click("shelf-row-0");
  click("shelf-back");
  EXPECT_EQ(v().page(), ShelfPage{});

  // Put away and opened again by a push at the edge: the keys are gone with the panel.
  ctl([](ShelfController& s, auto& cx) { s.hide(cx); });
  EXPECT_FALSE(field_has_keys());
  ctl([](ShelfController& s, auto& cx) { s.show(false, cx); });
  click("shelf-row-1");
  EXPECT_EQ(v().page().kind, Kind::Inbox);
  EXPECT_TRUE(shows("shelf-back"));

  // The search button shows the field, with the keys, even while it is empty.
  click("shelf-search-icon");
  EXPECT_TRUE(field_has_keys());
  EXPECT_FALSE(shows("shelf-back"));
  EXPECT_FALSE(shows("shelf-search-icon"));
  type("trip");
  EXPECT_FALSE(shows("shelf-back"));
  type("");
  EXPECT_FALSE(shows("shelf-back"));
  ctl([](ShelfController& s, auto& cx) { s.hide(cx); });
  ctl([](ShelfController& s, auto& cx) { s.show(false, cx); });
  EXPECT_EQ(v().page().kind, Kind::Inbox);
  EXPECT_TRUE(shows("shelf-back"));

  // The pin button turns the preference off and on.
  click("shelf-pin");
  EXPECT_FALSE(prefs::Prefs::get(core::AppPrefs(app_)).shelfPinned);
  click("shelf-pin");
  EXPECT_TRUE(prefs::Prefs::get(core::AppPrefs(app_)).shelfPinned);
}

// On a page, reached by a row or left open by an earlier showing, the header names the page
// while the keys wait for a search: what is typed brings the field and searches, and escape
// then clears the search, leaves the page and closes the shelf.
TEST_F(ShelfTest, TypingOnAPageSearchesWhereverTheKeysWait) {
  const std::string trips = collection("Trips");
  const std::string ferry = item_in(trips, "Ferry times");
  item_in(trips, "Harbour walk");
  start();
  kit::Window& window = c().window();
  set_prefs([](prefs::Prefs& p) { p.shelfPinned = true; });
  const auto show_by_key = [&] {
    ctl([](ShelfController& s, auto& cx) { s.show(true, cx); });
    app_.run_until_idle();
  };
  struct Case {
    const char* how;
    std::function<void()> reach;
  };
  const Case cases[] = {
      {"a row clicked on a shelf opened by its key",
       [&] {
         show_by_key();
         click("shelf-row-2");
       }},
      {"opened by its key on the page left open",
       [&] {
         show_by_key();
         click("shelf-row-2");
         ctl([](ShelfController& s, auto& cx) { s.hide(cx); });
         show_by_key();
       }},
  };
  for (const Case& cs : cases) {
    cs.reach();
    EXPECT_EQ(v().page(), ShelfPage::collection(trips)) << cs.how;
    EXPECT_TRUE(shows("shelf-back")) << cs.how;
    // Keys come faster than frames: the first ones reach the shelf before the field shows.
    for (const char* key : {"f", "e", "r", "r", "y"}) {
      EXPECT_TRUE(window.simulate_keystroke(key)) << cs.how << ": " << key;
    }
    EXPECT_EQ(v().query(app_), "ferry") << cs.how;
    EXPECT_FALSE(shows("shelf-back")) << cs.how;
    EXPECT_TRUE(field_has_keys()) << cs.how;
    std::vector<std::string> listed;
    for (const shelf::ShelfCell& cell : v().cells(app_)) {
      listed.push_back(std::get<records::ItemPtr>(cell)->id);
    }
    EXPECT_EQ(listed, std::vector<std::string>{ferry}) << cs.how;

    EXPECT_TRUE(window.simulate_keystroke("escape"));
    EXPECT_EQ(v().query(app_), "") << cs.how;
    EXPECT_EQ(v().page(), ShelfPage::collection(trips)) << cs.how;
    shows("shelf-mat");
    EXPECT_TRUE(window.simulate_keystroke("escape"));
    EXPECT_EQ(v().page(), ShelfPage{}) << cs.how;
    shows("shelf-mat");
    EXPECT_TRUE(window.simulate_keystroke("escape"));
    app_.run_until_idle();
    EXPECT_FALSE(c().shown()) << cs.how;
  }
}

TEST_F(ShelfTest, CellsOpenAndDragOut) {
  const std::string link = seed_item(records::ItemKind::Link, "Site", "https://example.test/a");
  start();
  const records::ItemPtr item = lib().entry(link);
  view([&](ShelfView& s, auto& cx) { s.activate_cell(item, cx); });
  EXPECT_EQ(platform().opened_urls, std::vector<std::string>{"https://example.test/a"});
  EXPECT_EQ(lib().item(link)->openCount, 1);

  const downloads::Download folder{"Photos", home_.root() / "Photos", {}, true};
  struct Case {
    shelf::ShelfCell cell;
    std::vector<std::string> urls;
    std::vector<std::string> files;
  };
  const Case cases[] = {{item, {"https://example.test/a"}, {}},
                        {folder, {}, {(home_.root() / "Photos").string()}}};
  kit::Window& window = c().window();
  for (const Case& cs : cases) {
    platform().drags_out.clear();
    view([&](ShelfView& s, auto& cx) {
      s.press_cell(cs.cell, {10, 10});
      s.begin_drag({{13, 13}, kit::MouseButton::Left, {}}, window, cx);  // 4.2 px: not yet
    });
    EXPECT_TRUE(platform().drags_out.empty());
    view([&](ShelfView& s, auto& cx) {
      s.begin_drag({{14, 14}, kit::MouseButton::Left, {}}, window, cx);
      s.begin_drag({{30, 30}, kit::MouseButton::Left, {}}, window, cx);  // one drag only
    });
    ASSERT_EQ(platform().drags_out.size(), 1u);
    EXPECT_EQ(platform().drags_out[0].data.urls, cs.urls);
    EXPECT_EQ(platform().drags_out[0].data.file_paths, cs.files);
  }
}

// The sizes worked out from each other hold when laid out: the mat fills the panel between its
// room on the left and on the right, and a page's grid, inside the mat, lines its cells up two
// by two within its padding, as the content height counts them.
TEST_F(ShelfTest, TheMatFillsThePanelAndItsGridHoldsTwoCellsALine) {
  const std::string id = collection("Trips");
  for (const char* title : {"one", "two", "three"}) item_in(id, title);
  app_.set_reduce_motion(true);
  start();
  ctl([](ShelfController& s, auto& cx) { s.show(true, cx); });
  view([&](ShelfView& s, auto& cx) { s.open_page(ShelfPage::collection(id), cx); });
  app_.run_until_idle();
  kit::Window& window = c().window();
  window.draw_frame();
  const auto bounds = [&](const std::string& element) {
    const std::optional<kit::Bounds> b = window.element_bounds(element);
    EXPECT_TRUE(b) << element;
    return b.value_or(kit::Bounds{});
  };
  EXPECT_FLOAT_EQ(window.viewport_size().width, shelf::kPanelWidth);
  const kit::Bounds mat = bounds("shelf-mat");
  EXPECT_FLOAT_EQ(mat.left(), shelf::kMatLeft);
  EXPECT_FLOAT_EQ(mat.right(), shelf::kPanelWidth - shelf::kMatRight);

  const kit::Bounds grid = bounds("shelf-grid");
  EXPECT_FLOAT_EQ(grid.size.width, shelf::kGridWidth);
  EXPECT_GE(grid.left(), mat.left());
  EXPECT_LE(grid.right(), mat.right());
  const kit::Bounds first = bounds("shelf-cell-0");
  const kit::Bounds second = bounds("shelf-cell-1");
  const kit::Bounds third = bounds("shelf-cell-2");
  EXPECT_FLOAT_EQ(first.left(), grid.left() + shelf::kGridSidePadding);
  EXPECT_FLOAT_EQ(second.top(), first.top());
  EXPECT_LE(second.right(), grid.right() - shelf::kGridSidePadding);
  EXPECT_FLOAT_EQ(third.left(), first.left());
  EXPECT_FLOAT_EQ(third.top(), first.bottom() + shelf::kCellGap);
}

TEST_F(ShelfTest, EdgeOpenedShelfHidesAfterThePointerLeavesUnlessPinnedOrOpenedByKey) {
  start();
  const uint64_t awake = desktop::stay_awake_count();
  const auto push = [&] {
    ctl([](ShelfController& s, auto& cx) {
      s.on_mouse({desktop::GlobalMouse::Kind::Dragged, {1919, 540}}, cx);
    });
  };
  for (int i = 0; i < 3; ++i) {
    push();
    app_.advance_clock(50ms);
  }
  EXPECT_FALSE(c().shown());
  push();
  ASSERT_TRUE(c().shown());
  EXPECT_FLOAT_EQ(c().frame().origin.x, 1920 - 316);
  EXPECT_EQ(desktop::stay_awake_count(), awake + 1);

  struct Case {
    const char* name;
    bool pinned;
    bool by_key;
    bool hides;
  };
  const Case cases[] = {{"edge", false, false, true},
                        {"pinned", true, false, false},
                        {"by key", false, true, false}};
  for (const Case& cs : cases) {
    set_prefs([&](prefs::Prefs& p) { p.shelfPinned = cs.pinned; });
    ctl([&](ShelfController& s, auto& cx) { s.show(cs.by_key, cx); });
    platform().pointer = {1700, 540};  // over the panel
    app_.advance_clock(480ms);
    app_.run_until_idle();
    ASSERT_TRUE(c().shown()) << cs.name;
    platform().pointer = {1000, 540};  // left it just after a poll
    int waited = 0;
    while (c().shown() && waited < 2000) {
      app_.advance_clock(10ms);
      app_.run_until_idle();
      waited += 10;
    }
    if (cs.hides) {
      EXPECT_GE(waited, 480) << cs.name;
      EXPECT_LE(waited, 600) << cs.name;
      EXPECT_EQ(desktop::stay_awake_count(), awake);
    } else {
      EXPECT_TRUE(c().shown()) << cs.name;
    }
  }
  ctl([](ShelfController& s, auto& cx) { s.hide(cx); });
  ctl([](ShelfController& s, auto& cx) { s.hide(cx); });  // hidden: changes nothing
  EXPECT_EQ(desktop::stay_awake_count(), awake);
}

TEST_F(ShelfTest, DemoPagesByName) {
  collection("Trips");
  start();
  struct Case {
    const char* name;
    ShelfPage::Kind kind;
  };
  const Case cases[] = {{"DownLoads", ShelfPage::Kind::Downloads},
                        {"trips", ShelfPage::Kind::Downloads},  // case kept: no change
                        {"INBOX", ShelfPage::Kind::Inbox},
                        {"Trips", ShelfPage::Kind::Collection}};
  for (const Case& cs : cases) {
    ctl([&](ShelfController& s, auto& cx) { s.open_named(cs.name, cx); });
    EXPECT_EQ(v().page().kind, cs.kind) << cs.name;
  }
}

}  // namespace

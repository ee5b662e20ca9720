#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "../shell/shell_test_support.h"
#include "tests/support/views_fixture.h"
#include "ui/core/actions.h"
#include "ui/views/body.h"
#include "ui/views/body_layout.h"
#include "ui/views/grid_motion.h"
#include "ui/views/route_items.h"
#include "ui/views/scroll_frame.h"
#include "ui/views/tile_heights.h"

namespace {

using views::Route;

class BodyTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (tz) saved_tz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    ShellTest::TearDown();
    if (had_tz_) {
      setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // The 40 items with their thumbnails made, in a window of `size`.
  kit::Window& open_fixture(kit::Size size = {1440, 900}) {
    views_fixture::seed(seed(), root(), files());
    open();
    runner_->release_all();
    app_.run_until_idle();
    kit::Window& window = open_window(size);
    window.draw_frame();
    window.draw_frame();
    return window;
  }
  // A library window of `size` over the open library, in the dark theme, not drawn yet.
  kit::Window& open_window(kit::Size size = {1440, 900}) {
    app_.set_global(theme::Theme::dark());
    kit::WindowOptions options;
    options.size = size;
    return app_.open_window(options, [&](kit::Window& w, kit::App& app) {
      entity_ = shell::new_shell(app, w, model_);
      return entity_;
    });
  }
  void set_route(const Route& route, views::ViewMode mode, kit::Window& window) {
    entity_.update(app_, [&](shell::Shell& s, shell::Shell::Cx& cx) {
      s.navigate(route, cx);
      s.body.view_mode = mode;
      cx.notify();
    });
    window.draw_frame();
    window.draw_frame();
  }
  // Where the tile or row of `id` was drawn, in the content coordinates of `container`.
  std::optional<views::Spot> drawn(kit::Window& window, const std::string& element,
                                   const std::string& container) {
    const auto box = window.element_bounds(element);
    const auto area = window.element_bounds(container);
    if (!box || !area) return std::nullopt;
    return views::Spot{box->left() - area->left(), box->top() - area->top(), box->size.width,
                       box->size.height};
  }
  std::vector<records::ItemPtr> shown() const { return views::items_for(Route{}, lib()); }
  // Pictures of many shapes, so that the tiles' heights differ: the `i`th one's size.
  static std::pair<int, int> shape(int i) { return {30 + (i * 7) % 30, 20 + (i * 11) % 40}; }
  // The library seeded with the pictures [0, count).
  void seed_shaped(int count) {
    for (int i = 0; i < count; ++i) {
      const auto [w, h] = shape(i);
      seed_picture(std::to_string(i) + ".png", QColor(i, 255 - i, 90), w, h);
    }
  }
  // The pictures [from, from + count) written into `folder`, to be added.
  void write_shaped(const fs::path& folder, int from, int count) {
    for (int i = from; i < from + count; ++i) {
      const auto [w, h] = shape(i);
      write_file(folder / (std::to_string(i) + ".png"), png_bytes(w, h, QColor(i, 255 - i, 200)));
    }
  }

  kit::Entity<shell::Shell> entity_;
  std::string saved_tz_;
  bool had_tz_ = false;
};

TEST_F(BodyTest, CardsLayOutTheMasonryAndRecordWhereEachTileIs) {
  kit::Window& window = open_fixture();
  const shell::Shell& s = shell(window);
  ASSERT_EQ(s.items_listed(), views_fixture::kItems);
  ASSERT_GE(m().thumb_memo()->size(), 20u) << "pictures, picture links and files have thumbnails";

  const views::Columns columns = views::columns_for(s.workspace_size.width);
  const auto items = shown();
  const auto heights = views::tile_heights(items, *m().thumb_memo(), columns.width);
  const views::Packed packed = views::pack(heights, columns);
  ASSERT_EQ(s.body.spots.size(), items.size());
  EXPECT_FALSE(s.body.spots_on_board);
  for (size_t i = 0; i < items.size(); ++i) {
    const views::Spot want{packed.points[i].x + 16, packed.points[i].y + 2, columns.width,
                           heights[i]};
    EXPECT_EQ(s.body.spots[i], std::make_pair(std::string_view(items[i]->id), want)) << i;
    if (const auto at = drawn(window, "tile-" + items[i]->id, "cards-scroll")) {
      EXPECT_EQ(*at, want) << "tile " << i << " is drawn where its spot says";
    }
  }
  EXPECT_TRUE(window.element_bounds("tile-" + items.front()->id));
}

TEST_F(BodyTest, TheListAndTheTimelineRecordTheirRectangles) {
  kit::Window& window = open_fixture();
  const auto items = shown();

  set_route(Route{}, views::ViewMode::List, window);
  const shell::Shell& s = shell(window);
  ASSERT_EQ(s.body.spots.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const views::Spot want{16, 34.f * static_cast<float>(i), 1, 34};
    EXPECT_EQ(s.body.spots[i], std::make_pair(std::string_view(items[i]->id), want)) << i;
    if (const auto at = drawn(window, "row-" + items[i]->id, "list-scroll")) {
      EXPECT_EQ(at->y, want.y) << "row " << i;
      EXPECT_EQ(at->x, want.x) << "row " << i;
    }
  }

  set_route(Route{}, views::ViewMode::Timeline, window);
  const views::Columns columns = views::columns_for(s.workspace_size.width);
  const auto heights = views::tile_heights(items, *m().thumb_memo(), columns.width);
  const auto groups = views::timeline_groups(items);
  ASSERT_EQ(groups.size(), 6u) << "the fixture spans six days";
  EXPECT_EQ(groups.front().label, "Monday, December 7");
  EXPECT_EQ(groups.back().label, "Wednesday, December 2");
  const auto layout = views::timeline_layout(groups, heights, columns);
  ASSERT_EQ(s.body.spots.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const views::Spot want{layout.points[i].x, layout.points[i].y, columns.width, heights[i]};
    EXPECT_EQ(s.body.spots[i], std::make_pair(std::string_view(items[i]->id), want)) << i;
    if (const auto at = drawn(window, "tile-" + items[i]->id, "timeline-scroll")) {
      EXPECT_EQ(*at, want) << "tile " << i;
    }
  }
}

// The cards keep what they can between frames; a new thumbnail, a new snapshot, a new width
// or the board in between still give the spots the plain rules give.
TEST_F(BodyTest, CardSpotsFollowThumbnailsSnapshotsAndWidth) {
  kit::Window& window = open_fixture();
  const auto expect_plain_spots = [&](const char* after) {
    SCOPED_TRACE(after);
    // The cards lay out as far as the frame builds; the rest when asked, as the keyboard does.
    entity_.update(app_, [](shell::Shell& s, shell::Shell::Cx&) { views::lay_out_all(s.body); });
    const shell::Shell& s = shell(window);
    const auto items = shown();
    const views::Columns columns = views::columns_for(s.workspace_size.width);
    const auto heights = views::tile_heights(items, *m().thumb_memo(), columns.width);
    const views::Packed packed = views::pack(heights, columns);
    ASSERT_EQ(s.body.spots.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      const views::Spot want{packed.points[i].x + 16, packed.points[i].y + 2, columns.width,
                             heights[i]};
      ASSERT_EQ(s.body.spots[i], std::make_pair(std::string_view(items[i]->id), want)) << i;
    }
  };
  expect_plain_spots("the first frames");
  const auto items = shown();
  const auto first_picture = std::find_if(items.begin(), items.end(), [](const auto& item) {
    return item->kind == records::ItemKind::Image;
  });
  const auto first_note = std::find_if(items.begin(), items.end(), [](const auto& item) {
    return item->kind == records::ItemKind::Text;
  });
  ASSERT_NE(first_picture, items.end());
  ASSERT_NE(first_note, items.end());

  const auto* had = m().thumb_memo()->find((*first_picture)->id);
  ASSERT_TRUE(had && *had);
  thumbs::Thumb tall = **had;
  tall.width = 100;
  tall.height = 240;
  with([&](model::LibraryModel& m, model::ModelContext& cx) {
    m.thumb_ready((*first_picture)->id, tall, cx);
  });
  window.draw_frame();
  expect_plain_spots("a new thumbnail");

  with([&](model::LibraryModel& m, model::ModelContext& cx) {
    m.set_note((*first_note)->id, std::string(600, 'n'), cx);
  });
  window.draw_frame();
  expect_plain_spots("a longer note");

  window.resize({1000, 800});
  window.draw_frame();
  window.draw_frame();
  expect_plain_spots("a narrower window");

  set_route(Route{}, views::ViewMode::Canvas, window);
  set_route(Route{}, views::ViewMode::Cards, window);
  expect_plain_spots("the board in between");
}

TEST_F(BodyTest, LinksShowAsAListInCardsModeOnly) {
  kit::Window& window = open_fixture();
  set_route(Route{Route::Links{}}, views::ViewMode::Cards, window);
  EXPECT_TRUE(window.element_bounds("list-scroll"));
  EXPECT_FALSE(window.element_bounds("cards-scroll"));
  set_route(Route{Route::Links{}}, views::ViewMode::Timeline, window);
  EXPECT_TRUE(window.element_bounds("timeline-scroll"));
}

TEST_F(BodyTest, OnlyTilesNearTheViewAreBuiltFromTheFirstFrame) {
  for (int i = 0; i < 300; ++i) seed_item(records::ItemKind::Text, "Note " + std::to_string(i));
  open();
  kit::Window& window = open_window();
  const auto items = shown();
  for (views::ViewMode mode :
       {views::ViewMode::Cards, views::ViewMode::List, views::ViewMode::Timeline}) {
    entity_.update(app_, [&](shell::Shell& s, shell::Shell::Cx& cx) {
      s.body.view_mode = mode;
      s.scroll_handles.workspace = kit::ScrollHandle();  // as not yet laid out
      cx.notify();
    });
    window.draw_frame();
    const size_t first = shell(window).rows_drawn();
    EXPECT_GT(first, 10u);
    EXPECT_LT(first, 300u) << "the first frame builds what is near the top, not everything";
    EXPECT_TRUE(views::tile_visible(shell(window).body, items.front()->id));
    window.draw_frame();
    EXPECT_EQ(shell(window).rows_drawn(), first) << "the laid-out frame builds the same";

    // Far down, the first items are no longer built and those in view are.
    const std::string scroller = mode == views::ViewMode::List    ? "list-scroll"
                                 : mode == views::ViewMode::Cards ? "cards-scroll"
                                                                  : "timeline-scroll";
    window.simulate_wheel(window.element_bounds(scroller)->center(), {false, {0, -6000}});
    window.draw_frame();
    EXPECT_FALSE(views::tile_visible(shell(window).body, items.front()->id));
    const float offset = -shell(window).scroll_handles.workspace.offset().y;
    EXPECT_GT(offset, 0);
    const std::string prefix = mode == views::ViewMode::List ? "row-" : "tile-";
    for (const auto& [id, spot] : shell(window).body.spots) {
      if (spot.y >= offset && spot.bottom() <= offset + 400) {
        EXPECT_TRUE(window.element_bounds(prefix + std::string(id))) << id;
      }
    }
  }
  // The board too, before its first layout.
  entity_.update(app_, [&](shell::Shell& s, shell::Shell::Cx& cx) {
    s.body.view_mode = views::ViewMode::Canvas;
    s.body.canvas.scroll = kit::ScrollHandle();
    cx.notify();
  });
  window.draw_frame();
  EXPECT_GT(shell(window).rows_drawn(), 0u);
  EXPECT_LT(shell(window).rows_drawn(), 300u) << "the board's first frame builds what is in view";
}

TEST_F(BodyTest, TheThumbnailsOnScreenAreMadeFirst) {
  // Pictures whose thumbnails are not made yet, many screens of them.
  for (int i = 0; i < 200; ++i) {
    seed_picture(std::to_string(i) + ".png", QColor(i, 255 - i, 90), 4, 4);
  }
  open();
  kit::Window& window = open_window();
  window.draw_frame();
  window.draw_frame();
  const auto items = shown();
  // The items whose tiles show in the cards' viewport now.
  auto on_screen = [&] {
    std::set<std::string> ids;
    const auto area = window.element_bounds("cards-scroll");
    for (const auto& item : items) {
      const auto box = window.element_bounds("tile-" + item->id);
      if (box && area && box->intersects(*area)) ids.insert(item->id);
    }
    return ids;
  };
  // Runs the `n` oldest thumbnail jobs and draws; the items they made.
  auto made_next = [&](size_t n) {
    std::set<std::string> made;
    for (size_t i = 0; i < n; ++i) {
      std::set<std::string> before;
      for (const auto& item : items) {
        if (m().thumb(item->id)) before.insert(item->id);
      }
      EXPECT_TRUE(runner_->release(model::JobKind::Thumb));
      for (const auto& item : items) {
        if (m().thumb(item->id) && !before.contains(item->id)) made.insert(item->id);
      }
    }
    window.draw_frame();
    return made;
  };
  auto is_subset = [](const std::set<std::string>& part, const std::set<std::string>& whole) {
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
  };

  // The jump: the jobs of the pass's start finish, then the tiles on screen get theirs.
  window.simulate_wheel(window.element_bounds("cards-scroll")->center(), {false, {0, -6000}});
  window.draw_frame();
  const std::set<std::string> deep = on_screen();
  ASSERT_GT(deep.size(), 6u);
  {
    // Those on screen come before those built a good way off it.
    const auto area = window.element_bounds("cards-scroll");
    const kit::Bounds near{{area->left(), area->top() - 50},
                           {area->size.width, area->size.height + 100}};
    std::optional<size_t> last_on_screen, first_far;
    const auto& built = shell(window).body.built;
    for (size_t i = 0; i < built.size(); ++i) {
      if (deep.contains(built[i])) last_on_screen = i;
      const auto box = window.element_bounds("tile-" + built[i]);
      if (!first_far && box && !box->intersects(near)) first_far = i;
    }
    ASSERT_TRUE(last_on_screen && first_far);
    EXPECT_LT(*last_on_screen, *first_far);
  }
  EXPECT_FALSE(is_subset(made_next(3), deep)) << "the jobs that ran go on";
  EXPECT_TRUE(is_subset(made_next(3), deep));
  EXPECT_TRUE(is_subset(made_next(3), deep));

  // Back at the top, the tiles there come before the rest of those deep down.
  window.simulate_wheel(window.element_bounds("cards-scroll")->center(), {false, {0, 6000}});
  window.draw_frame();
  const std::set<std::string> top = on_screen();
  made_next(3);  // the deep ones started before
  EXPECT_TRUE(is_subset(made_next(3), top));
  runner_->release_all();
  for (const auto& item : items) EXPECT_NE(m().thumb(item->id), nullptr);
}

// An add brings its items in batches. After each one the tiles in view show, a picture still
// being decoded as its card, and the view stays with what the person looks at: at the top of
// the cards the newest item comes in at the top; scrolled down, the first tile or row wholly in
// view stays at its height on screen, in each view. Scrolled down in the cards and the
// timeline, every tile on screen keeps its column and its height, none lies over another and
// no column on screen goes empty; the new items wait behind a marker, whose click goes to the
// top, where they show.
TEST_F(BodyTest, AnAddShowsItsItemsWithoutMovingTheView) {
  constexpr int kSeeded = 120;
  constexpr int kAddedEach = 40;
  seed_shaped(kSeeded);
  open();
  runner_->release_all();
  kit::Window& window = open_window();
  struct Case {
    const char* where;
    views::ViewMode mode;
    const char* scroller;
    float scrolled;
  };
  const Case cases[] = {
      {"the cards at the top", views::ViewMode::Cards, "cards-scroll", 0},
      {"the cards scrolled down", views::ViewMode::Cards, "cards-scroll", 1500},
      {"the list scrolled down", views::ViewMode::List, "list-scroll", 1500},
      {"the timeline scrolled down", views::ViewMode::Timeline, "timeline-scroll", 1500},
  };
  int made = kSeeded;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const bool list = c.mode == views::ViewMode::List;
    const std::string prefix = list ? "row-" : "tile-";
    const fs::path folder = files() / c.where;
    write_shaped(folder, made, kAddedEach);
    made += kAddedEach;
    entity_.update(app_, [&](shell::Shell& s, shell::Shell::Cx& cx) {
      s.body.view_mode = c.mode;
      s.scroll_handles.workspace.set_offset({0, -c.scrolled});
      cx.notify();
    });
    // Every picture in view decoded, as a person looking at the window sees it.
    window.draw_frame();
    app_.run_until_idle();
    window.draw_frame();
    const kit::Bounds area = *window.element_bounds(c.scroller);
    // The tiles or rows in view, away from the faded edges, with where they are.
    const auto in_view = [&] {
      std::vector<std::pair<std::string, kit::Bounds>> tiles;
      for (const auto& item : shown()) {
        const auto box = window.element_bounds(prefix + item->id);
        if (!box || box->center().y < area.top() + scroll::kEdgeFade ||
            box->center().y > area.bottom() - scroll::kEdgeFade) {
          continue;
        }
        tiles.emplace_back(item->id, *box);
      }
      return tiles;
    };
    const bool masonry = !list && c.scrolled > 0;
    // The tiles on screen before the add.
    std::map<std::string, kit::Bounds> before;
    for (const auto& [id, box] : in_view()) before.emplace(id, box);
    const views::Columns columns = views::columns_for(shell(window).workspace_size.width);
    const auto expect_columns_held = [&] {
      if (!masonry) return;
      const auto tiles = in_view();
      for (const auto& [id, box] : tiles) {
        const auto was = before.find(id);
        if (was == before.end()) continue;
        EXPECT_EQ(box.left(), was->second.left()) << id << " keeps its column";
        EXPECT_EQ(box.size.height, was->second.size.height) << id << " keeps its height";
      }
      for (const auto& [id, box] : before) {
        EXPECT_TRUE(std::any_of(tiles.begin(), tiles.end(),
                                [&](const auto& tile) { return tile.first == id; }))
            << id << " stays on screen";
      }
      for (size_t a = 0; a < tiles.size(); ++a) {
        for (size_t b = a + 1; b < tiles.size(); ++b) {
          const kit::Bounds both = tiles[a].second.intersect(tiles[b].second);
          EXPECT_FALSE(both.size.width > 0.5f && both.size.height > 0.5f)
              << tiles[a].first << " and " << tiles[b].first << " overlap";
        }
      }
      for (size_t k = 0; k < columns.count; ++k) {
        const float x = area.left() + views::kBodyPadX +
                        static_cast<float>(k) * (columns.width + views::kTileGap);
        EXPECT_TRUE(std::any_of(tiles.begin(), tiles.end(),
                                [&](const auto& tile) { return tile.second.left() == x; }))
            << "column " << k << " has tiles on screen";
      }
    };
    std::optional<std::pair<std::string, kit::Bounds>> looked_at;
    for (const auto& [id, box] : in_view()) {
      if (box.top() >= area.top() && box.bottom() <= area.bottom()) {
        looked_at = {id, box};
        break;
      }
    }
    ASSERT_TRUE(looked_at);

    with([&](model::LibraryModel& m, model::ModelContext& cx) {
      m.add_paths({folder.string()}, std::nullopt, cx);
    });
    // Scrolled down, the tile looked at stays at its height on screen, gliding or not (the
    // masonry packs the columns again, which may move it across).
    const auto expect_held = [&] {
      if (c.scrolled == 0) return;
      const auto box = window.element_bounds(prefix + looked_at->first);
      ASSERT_TRUE(box);
      EXPECT_EQ(box->top(), looked_at->second.top());
      EXPECT_TRUE(box->left() >= area.left() && box->bottom() <= area.bottom() &&
                  box->right() <= area.right());
    };
    size_t batches = 0;
    while (runner_->release(model::JobKind::Import)) {
      SCOPED_TRACE("after batch " + std::to_string(++batches));
      window.draw_frame();
      expect_held();
      expect_columns_held();
      // Halfway through the tiles' glides, then at their end; the pictures' decodes have not
      // come back yet.
      app_.virtual_clock()->advance(kit::milliseconds(views::kTileGlideMs / 2));
      window.draw_frame();
      expect_columns_held();
      app_.virtual_clock()->advance(kit::milliseconds(views::kTileGlideMs / 2));
      const QImage frame = window.draw_frame();
      expect_held();
      expect_columns_held();
      const auto tiles = in_view();
      ASSERT_GT(tiles.size(), 6u);
      if (!list) {
        const float scale = static_cast<float>(frame.devicePixelRatio());
        const auto pixel = [&](kit::Point at) {
          return frame.pixelColor(static_cast<int>(at.x * scale), static_cast<int>(at.y * scale));
        };
        // The body's own colour, in its padding left of the tiles.
        const QColor body = pixel({area.left() + views::kBodyPadX / 2, area.center().y});
        for (const auto& [id, box] : tiles) EXPECT_NE(pixel(box.center()), body) << id;
      }
      if (c.scrolled == 0) {
        const auto newest = window.element_bounds(prefix + shown().front()->id);
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest->top(), area.top() + views::kCardsPadTop);
      }
    }
    EXPECT_GT(batches, 1u);
    EXPECT_EQ(lib().size(), static_cast<size_t>(made));
    if (masonry) {
      // The marker of the new items, clicked: the newest is at the top, under it.
      const auto marker = window.element_bounds("body-new-items");
      EXPECT_TRUE(marker);
      if (!marker) continue;
      EXPECT_LT(marker->top(), area.top() + views::kTileGap + marker->size.height);
      window.simulate_click(marker->center());
      window.draw_frame();
      window.draw_frame();
      EXPECT_FALSE(window.element_bounds("body-new-items"));
      EXPECT_EQ(shell(window).scroll_handles.workspace.offset().y, 0);
      EXPECT_TRUE(window.element_bounds(prefix + shown().front()->id));
      EXPECT_EQ(shell(window).body.spots.size(), shown().size()) << "everything shows";
    }
  }
}

// An add at the top of the cards: its batches come in faster than a glide, each packing the
// masonry again from the top. In no frame, from the first batch until the tiles rest, is a tile
// in view drawn over another.
TEST_F(BodyTest, AnAddAtTheTopOfTheCardsDrawsNoTileOverAnother) {
  constexpr int kSeeded = 60;
  constexpr int kAdded = 40;
  seed_shaped(kSeeded);
  const fs::path folder = files() / "added";
  write_shaped(folder, kSeeded, kAdded);
  open();
  runner_->release_all();
  kit::Window& window = open_window();
  window.draw_frame();
  app_.run_until_idle();
  window.draw_frame();
  const kit::Bounds area = *window.element_bounds("cards-scroll");
  const kit::Duration frame = kit::milliseconds(16);
  size_t batches = 0;
  int frames = 0;
  // Draws the next frame, then checks the tiles in view two by two.
  const auto draw_apart = [&] {
    app_.virtual_clock()->advance(frame);
    window.draw_frame();
    ++frames;
    std::vector<std::pair<std::string, kit::Bounds>> tiles;
    for (const auto& item : shown()) {
      const auto box = window.element_bounds("tile-" + item->id);
      if (box && box->intersects(area)) tiles.emplace_back(item->id, *box);
    }
    ASSERT_GT(tiles.size(), 6u);
    for (size_t a = 0; a < tiles.size(); ++a) {
      for (size_t b = a + 1; b < tiles.size(); ++b) {
        ASSERT_FALSE(tiles[a].second.intersects(tiles[b].second))
            << tiles[a].first << " over " << tiles[b].first << " in frame " << frames
            << " after batch " << batches;
      }
    }
  };

  with([&](model::LibraryModel& m, model::ModelContext& cx) {
    m.add_paths({folder.string()}, std::nullopt, cx);
  });
  while (runner_->release(model::JobKind::Import)) {
    ++batches;
    // The next batch comes a third of a glide later.
    for (kit::Duration since{}; since < kit::milliseconds(views::kTileGlideMs / 3); since += frame) {
      draw_apart();
      if (HasFatalFailure()) return;
    }
  }
  for (int rest = 0; shell(window).body.wants_frame; ++rest) {
    ASSERT_LT(rest, 100) << "the tiles come to rest";
    draw_apart();
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(batches, 1u);
  EXPECT_EQ(lib().size(), static_cast<size_t>(kSeeded + kAdded));
}

TEST_F(BodyTest, TheEmptyStateOffersWhatTheRouteTakes) {
  open();
  kit::Window& window = another_window();
  EXPECT_TRUE(window.element_bounds("empty"));
  EXPECT_TRUE(window.element_bounds("empty-import-files"));
  EXPECT_TRUE(window.element_bounds("empty-paste"));
  EXPECT_FALSE(window.element_bounds("empty-import-orlith"));
  EXPECT_TRUE(window.element_bounds("drop-target")) << "the overlay is always built";

  // An Orlith library at its default place is offered while the library is wholly empty.
  const fs::path orlith = home_.home() / "Pictures" / "Orlith Library";
  test_support::write_file(orlith / "library.sqlite", "");
  window.refresh();
  window.draw_frame();
  EXPECT_TRUE(window.element_bounds("empty-import-orlith"));
  EXPECT_GT(window.element_bounds("empty-import-files")->left(),
            window.element_bounds("empty-import-orlith")->left());

  // Favourites takes nothing: no buttons.
  window.dispatch_action(core::GoFavourites{});
  window.draw_frame();
  EXPECT_TRUE(window.element_bounds("empty"));
  EXPECT_FALSE(window.element_bounds("empty-import-files"));
  EXPECT_FALSE(window.element_bounds("empty-paste"));
}

}  // namespace

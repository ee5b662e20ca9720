/*
 * Draws lists and grids of up to 100,000 items in a test window and checks that elements are built
 * only for the part in view, plus an optional band around it. Each drawing test hands open() a
 * builder that runs again on every frame and notes the indices it was asked for; the test then
 * scrolls by input or through the shared handle, draws, and compares ranges, bounds or pixels with
 * values worked out by hand. Scroll offsets are negative as the content moves up, so a scrolled
 * distance of 300 is an offset of -300. A scroll shows in the built rows only after the next
 * draw_frame().
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include "kit/app.h"
#include "kit/grid.h"
#include "kit/list.h"
#include "kit/scrollbar.h"
#include "probe.h"

namespace kit {
namespace {

// The full height, 100,000 x 20 = 2,000,000 px, stays below 2^24, so whole-pixel offsets are exact
// in a float and can be compared with EXPECT_EQ.
constexpr size_t kManyRows = 100'000;
constexpr float kRow = 20;
constexpr float kBox = 200;

// What a builder was asked for.
struct Built {
  size_t elements = 0;  // over all frames
  std::vector<size_t> last;
};

class ListTest : public ::testing::Test {
 protected:
  // The builder is kept and run again by later frames, so locals it captures by reference must
  // live until the test's last draw. This also lets a test change such a local and redraw to see
  // the effect.
  void open(std::function<Element(Window&)> build, Size size = {400, 300}) {
    WindowOptions options;
    options.size = size;
    window_ = &app_.open_window(options, [&](Window&, App& app) {
      return app.new_entity<Probe>([&](Context<Probe>&) { return Probe{build}; });
    });
    // The first frame guesses the box from the window; the second builds from its layout.
    window_->draw_frame();
    frame_ = window_->draw_frame();
  }
  // The id must belong to an element that was built, since the optional is dereferenced unchecked;
  // has() answers for rows that may be absent.
  Bounds at(const std::string& id) const { return *window_->element_bounds(id); }
  bool has(const std::string& id) const { return window_->element_bounds(id).has_value(); }

  // A list of `rows` in a 200 x 200 box at the window's top-left with an always shown bar over
  // it; rows have ids "row-i" and a title "title-i", and a click records the row.
  void open_list(Rows rows, float band = 0) {
    // `rows` and `band` are captured by value because this lambda runs on frames drawn after
    // open_list() has returned.
    open([this, rows, band](Window& w) {
      auto build = [this](Range r, Window&, App&) {
        std::vector<Element> out;
        // `last` keeps only the latest call while `elements` keeps adding up, so a difference of
        // `elements` tells how much was built between two points.
        built_.last.clear();
        for (size_t i = r.start; i < r.end; ++i) {
          built_.last.push_back(i);
          out.push_back(div()
                            .id("row-" + std::to_string(i))
                            .flex_row()
                            .hover([](StyleRefinement& s) { s.bg(rgb(0xeeeeee)); })
                            .on_click([this, i](const ClickEvent&, Window&, App&) { clicked_ = i; })
                            .child(div().id("title-" + std::to_string(i)).w(50).h_full()));
        }
        built_.elements += out.size();
        return out;
      };
      ScrollbarOptions bar;
      // The bar has to be painted without any pointer near it, or thumb_span() would find nothing
      // to measure.
      bar.visibility = ScrollbarVisibility::Always;
      bar.style = ScrollbarStyle::inked(rgb(0x000000));
      bar.style.idle.color = rgb(0xff0000);
      return div()
          .size_full()
          .bg(rgb(0xffffff))
          .child(div()
                     .id("frame")
                     .relative()
                     .size(kBox)
                     .child(list(w, "list", handle_, rows, build, {band}).size_full())
                     .child(scrollbar("bar", handle_.scroll(), bar)));
    });
  }

  // The first and last rows of the thumb painted along the bar, from the box's top; -1: none.
  std::pair<int, int> thumb_span() {
    // Draws first, so that the image shows the current offset rather than the one of the previous
    // frame.
    frame_ = window_->draw_frame();
    int first = -1, last = -1;
    for (int y = 0; y < static_cast<int>(kBox); ++y) {
      // Samples the column x = 195, inside the bar. Any colour but white counts as thumb, so a row
      // painted with its hover colour there would be counted too.
      if (frame_.pixelColor(static_cast<int>(kBox) - 5, y) != QColor(255, 255, 255)) {
        if (first < 0) first = y;
        last = y;
      }
    }
    return {first, last};
  }

  App app_{AppOptions::for_testing()};
  Window* window_ = nullptr;
  QImage frame_;
  ListHandle handle_;
  Built built_;
  std::optional<size_t> clicked_;
};

TEST_F(ListTest, OnlyTheRowsInViewAndTheBandAreBuilt) {
  open_list(Rows::uniform(kManyRows, kRow), 40);
  // 200 px of view and 40 px below: rows 0 to 11; none above the top.
  EXPECT_EQ(handle_.built_range(), (Range{0, 12}));
  EXPECT_EQ(built_.last.size(), 12u);
  // The band is left out of the visible range: 200 / 20 = 10 rows, against 12 built.
  EXPECT_EQ(handle_.visible_range(), (Range{0, 10}));
  EXPECT_EQ(at("row-0"), bounds(0, 0, kBox, kRow));
  EXPECT_TRUE(has("row-11"));
  EXPECT_FALSE(has("row-12"));
  EXPECT_EQ(handle_.scroll().content_size().height, kManyRows * kRow);
  // The maximum is a positive distance, 2,000,000 - 200 = 1,999,800, although the offset that
  // reaches it is negative.
  EXPECT_EQ(handle_.scroll().max_offset(), (Point{0, kManyRows * kRow - kBox}));

  // Hovering a row restyles it by building the same dozen rows again.
  const size_t before = built_.elements;
  window_->simulate_mouse_move({20, 50});
  // Drawing would succeed without a request, so this checks that the hover itself asked for the
  // frame.
  ASSERT_TRUE(window_->needs_frame());
  window_->draw_frame();
  EXPECT_EQ(built_.elements - before, 12u);
}

TEST_F(ListTest, WheelAndThumbMoveTheBuiltRangeAndTheThumbFollows) {
  open_list(Rows::uniform(kManyRows, kRow), 40);
  // Track 200 px, inset 2: 196 px of room; 100,000 rows keep the thumb at its 36 px minimum.
  EXPECT_EQ(thumb_span(), (std::pair{2, 37}));

  window_->simulate_wheel({100, 100}, {false, {0, -1007}});
  window_->draw_frame();
  EXPECT_EQ(handle_.scroll().offset(), (Point{0, -1007}));
  // The view covers 1007 to 1207, and the band widens that to 967 to 1247. Row 48 starts at 960
  // and row 62 ends at 1260, giving 48 to 63 with the end exclusive.
  EXPECT_EQ(handle_.built_range(), (Range{48, 63}));
  EXPECT_EQ(handle_.visible_range(), (Range{50, 61}));
  // Row 50 starts at 1000, so it is cut by 7 px at the top of the box.
  EXPECT_EQ(at("title-50").top(), -7);
  EXPECT_FALSE(has("row-47"));

  // Dragged to the end, the thumb's bottom meets the track's end and the last rows are built.
  const Point on_thumb{kBox - 4, 10};
  window_->simulate_mouse_move(on_thumb);
  window_->simulate_mouse_down(on_thumb);
  // The thumb can travel only 196 - 36 = 160 px, so a drag of 400 px must be clamped at the end.
  window_->simulate_mouse_move(on_thumb + Point{0, 400}, MouseButton::Left);
  window_->simulate_mouse_up(on_thumb + Point{0, 400});
  window_->simulate_mouse_move({-10, -10});
  EXPECT_EQ(handle_.scroll().offset(), (Point{0, -(kManyRows * kRow - kBox)}));
  // The track's room ends at 2 + 196 = 198, so the thumb covers 162 to 197.
  EXPECT_EQ(thumb_span(), (std::pair{162, 197}));
  EXPECT_EQ(handle_.built_range(), (Range{kManyRows - 12, kManyRows}));
  EXPECT_EQ(at("row-" + std::to_string(kManyRows - 1)).bottom(), kBox);

  // A click lands on the built row under the pointer.
  window_->simulate_click({100, kBox - 5});
  EXPECT_EQ(clicked_, kManyRows - 1);
}

TEST_F(ListTest, VaryingHeightsPlaceRowsAtTheirTops) {
  // Heights 10, 20, 30, 10, 20, 30...: each run of three is 60 px.
  const Rows rows = Rows::varying(kManyRows, [](size_t i) { return 10.f * (i % 3 + 1); });
  // 100,000 rows are 33,333 whole runs and one more row of 10 px: 1,999,990.
  EXPECT_EQ(rows.total(), kManyRows / 3 * 60 + 10);
  struct Case {
    const char* what;
    float from, to;
    Range range;
  };
  // Ranges exclude their end. Row 3000 follows 1000 runs and so starts at 60,000; it and row 3001
  // fill the 30 px up to 60,030. The empty span at 50 yields no row even though it lies inside row
  // 2, which covers 30 to 60.
  const Case cases[] = {
      {"the first row alone", 0, 10, {0, 1}},
      {"a boundary belongs to the row below", 10, 30, {1, 2}},
      {"a pixel into the next row", 0, 11, {0, 2}},
      {"rows end where the next begin", 60'000, 60'030, {3000, 3002}},
      {"past the end", 3e7f, 4e7f, {kManyRows, kManyRows}},
      {"an empty span", 50, 50, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(rows.overlapping(c.from, c.to), c.range) << c.what;

  open_list(rows);
  EXPECT_EQ(handle_.built_range(), (Range{0, 11}));  // 10 + 20 + 30 repeated to 200 px
  EXPECT_EQ(at("row-4"), bounds(0, 70, kBox, 20));
  handle_.scroll().set_offset({0, -60'005});
  window_->draw_frame();
  // Row 3000 spans 60,000 to 60,010, so a scroll of 60,005 leaves its lower half in view and puts
  // row 3001 at 5.
  EXPECT_EQ(handle_.built_range().start, 3000u);
  EXPECT_EQ(at("row-3000").top(), -5);
  EXPECT_EQ(at("row-3001"), bounds(0, 5, kBox, 20));
}

TEST_F(ListTest, RevealBringsAnIndexIntoView) {
  struct Case {
    const char* what;
    float from;  // scrolled distance before
    size_t index;
    ScrollStrategy strategy;
    float to;
  };
  // Row 5000 spans 100,000 to 100,020. Nearest from above therefore stops at 100,020 - 200 =
  // 99,820, Center at 100,010 - 100 = 99,910, and a start of 99,990 already shows the whole row.
  // The last row's top, 1,999,980, lies beyond the maximum offset.
  const Case cases[] = {
      {"below: its bottom meets the view's", 0, 5000, ScrollStrategy::Nearest, 5001 * kRow - kBox},
      {"above: its top meets the view's", 200'000, 5000, ScrollStrategy::Nearest, 5000 * kRow},
      {"already in view: nothing moves", 99'990, 5000, ScrollStrategy::Nearest, 99'990},
      {"to the top", 0, 5000, ScrollStrategy::Top, 5000 * kRow},
      {"to the middle", 0, 5000, ScrollStrategy::Center, 5000 * kRow + kRow / 2 - kBox / 2},
      {"the last row stops at the end", 0, kManyRows - 1, ScrollStrategy::Top,
       kManyRows * kRow - kBox},
      {"an index past the end is ignored", 300, kManyRows, ScrollStrategy::Top, 300},
  };
  open_list(Rows::uniform(kManyRows, kRow));
  for (const Case& c : cases) {
    handle_.scroll().set_offset({0, -c.from});
    // The start offset gets its own frame, so each case begins from a drawn position and not from
    // what the previous case left.
    window_->draw_frame();
    handle_.scroll_to_index(c.index, c.strategy);
    window_->draw_frame();
    EXPECT_EQ(handle_.scroll().offset().y, -c.to) << c.what;
    // The index past the end has no element to look up, so only its unchanged offset is checked.
    if (c.index < kManyRows) {
      const Bounds row = at("row-" + std::to_string(c.index));
      EXPECT_GE(row.top(), 0) << c.what;
      EXPECT_LE(row.bottom(), kBox) << c.what;
    }
  }
}

TEST_F(ListTest, RowsAddedWithAScrollToTheBottomAreBuiltAtTheEnd) {
  size_t count = 100;
  open([&](Window& w) {
    return div().size_full().child(
        list(w, "list", handle_, Rows::uniform(count, kRow), [](Range r, Window&, App&) {
          std::vector<Element> out;
          for (size_t i = r.start; i < r.end; ++i)
            out.push_back(div().id("row-" + std::to_string(i)));
          return out;
        }).h(kBox));
  });
  // The rows are added and the scroll requested before any frame has seen the new count. The end
  // must come from 150 rows, 3000 - 200 = 2800; the old 100 rows would give 1800.
  count = 150;
  handle_.scroll().scroll_to_bottom();
  window_->draw_frame();
  EXPECT_EQ(at("row-149").bottom(), kBox);
  EXPECT_FALSE(window_->needs_frame()) << "built right the first time";
}

TEST_F(ListTest, ABoxThatGrewAsksForOneMoreFrame) {
  float height = 100;
  open([&](Window& w) {
    return div().size_full().child(
        list(w, "list", handle_, Rows::uniform(kManyRows, kRow), [](Range r, Window&, App&) {
          std::vector<Element> out;
          for (size_t i = r.start; i < r.end; ++i)
            out.push_back(div().id("row-" + std::to_string(i)));
          return out;
        }).h(height));
  });
  EXPECT_FALSE(window_->needs_frame());
  EXPECT_EQ(handle_.built_range(), (Range{0, 5}));
  height = 250;  // the window keeps its size
  window_->draw_frame();
  // This frame was built for the 100 px box known from the last layout; laying it out reveals 250
  // px, so another frame is needed to fill the rest. 250 / 20 = 12.5 then gives 13 rows.
  EXPECT_TRUE(window_->needs_frame());
  window_->draw_frame();
  EXPECT_EQ(handle_.built_range(), (Range{0, 13}));
  EXPECT_FALSE(window_->needs_frame()) << "settled";
}

// A masonry of three columns 60 px wide and 8 px apart: each item goes into the shortest column,
// its height from its index.
Frames masonry(size_t count) {
  std::vector<Bounds> frames;
  frames.reserve(count);
  float heights[3] = {0, 0, 0};
  for (size_t i = 0; i < count; ++i) {
    // On a tie min_element returns the first, so the leftmost column wins. Items 0, 1 and 2 open
    // the three columns with heights 30, 67 and 104, and item 3 goes below item 0 at 38.
    const auto column = static_cast<size_t>(std::min_element(heights, heights + 3) - heights);
    const float h = 30 + static_cast<float>((i * 37) % 90);
    frames.push_back(bounds(static_cast<float>(column) * 68, heights[column], 60, h));
    heights[column] += h + 8;
  }
  // The width is 3 x 60 + 2 x 8 = 196. The height includes the 8 px gap kept below the tallest
  // column.
  return Frames(std::move(frames), {196, *std::max_element(heights, heights + 3)});
}

// The reference answer, from testing every frame. It is in ascending order without repeats, so the
// comparisons also hold the indexed lookup to that.
std::vector<size_t> brute_overlapping(const Frames& frames, const Bounds& area) {
  std::vector<size_t> out;
  for (size_t i = 0; i < frames.count(); ++i)
    if (frames.frame(i).intersects(area)) out.push_back(i);
  return out;
}

TEST_F(ListTest, FramesFindWhatOverlapsAnArea) {
  const Frames frames = masonry(10'000);
  // Among these are a 2 px strip, an area within the middle column, one beyond the content's end,
  // one reaching only 1 px into the top, and one wider than the content.
  const Bounds areas[] = {
      bounds(0, 0, 196, 200),       bounds(0, 255, 196, 2),    bounds(70, 1000, 10, 600),
      bounds(0, 500'000, 196, 300), bounds(0, -100, 196, 101), bounds(-50, 30'000, 2000, 900),
  };
  for (const Bounds& a : areas) {
    EXPECT_EQ(frames.overlapping(a), brute_overlapping(frames, a))
        << a.top() << " + " << a.size.height;
  }
  EXPECT_TRUE(frames.overlapping(bounds(0, 12'345, 196, 0)).empty()) << "an empty area";
  // A frame taller than the index's bands is found once.
  const Frames tall({bounds(0, 0, 10, 2000), bounds(0, 2000, 10, 10)}, {10, 2010});
  EXPECT_EQ(tall.overlapping(bounds(0, 100, 10, 1500)), (std::vector<size_t>{0}));
  EXPECT_EQ(tall.overlapping(bounds(0, 1990, 10, 30)), (std::vector<size_t>{0, 1}));
}

TEST_F(ListTest, AGridBuildsOnlyTheItemsMeetingTheView) {
  const Frames frames = masonry(10'000);
  open([&](Window& w) {
    auto build = [this](std::span<const size_t> items, Window&, App&) {
      built_.last.assign(items.begin(), items.end());
      std::vector<Element> out;
      for (size_t i : items) out.push_back(div().id("tile-" + std::to_string(i)));
      built_.elements += out.size();
      return out;
    };
    return div().size_full().child(
        grid(w, "grid", handle_, frames, build, {.band = 50}).w(196).h(kBox));
  });
  // At the top the band adds only the 50 px below; once scrolled, it adds 50 px on both sides,
  // hence 300 px from 29,950.
  EXPECT_EQ(built_.last, brute_overlapping(frames, bounds(0, 0, 196, kBox + 50)));
  EXPECT_LT(built_.last.size(), 20u);
  EXPECT_EQ(at("tile-1"), frames.frame(1));

  window_->simulate_wheel({100, 100}, {false, {0, -30'000}});
  window_->draw_frame();
  EXPECT_EQ(built_.last, brute_overlapping(frames, bounds(0, 30'000 - 50, 196, kBox + 100)));
  const size_t some = built_.last[built_.last.size() / 2];
  // Frames are in content coordinates, and the grid sits at the window's origin, so the scroll
  // offset alone converts them to window bounds.
  EXPECT_EQ(at("tile-" + std::to_string(some)), frames.frame(some).offset({0, -30'000}));
  EXPECT_EQ(handle_.built_count(), built_.last.size());

  // Revealed, an item far below comes into view.
  handle_.scroll_to_index(9'000, ScrollStrategy::Top);
  window_->draw_frame();
  EXPECT_EQ(at("tile-9000").top(), 0);
}

TEST_F(ListTest, ACanvasGridScrollsAndRevealsOnBothAxes) {
  // A 100 x 100 board of 40 px cells, 50 px apart.
  std::vector<Bounds> cells;
  // Rows are the outer loop, so a cell's index is y * 100 + x.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) cells.push_back(bounds(x * 50.f, y * 50.f, 40, 40));
  const Frames frames(std::move(cells), {5000, 5000});
  open([&](Window& w) {
    auto build = [this](std::span<const size_t> items, Window&, App&) {
      built_.last.assign(items.begin(), items.end());
      std::vector<Element> out;
      for (size_t i : items) out.push_back(div().id("cell-" + std::to_string(i)));
      return out;
    };
    return div().size_full().child(
        grid(w, "board", handle_, frames, build, {.both_axes = true}).size(kBox));
  });
  // The fifth row and column start at exactly 200, the view's edge, and touching the edge does not
  // count as meeting it.
  EXPECT_EQ(built_.last.size(), 16u);                      // 4 x 4 cells
  handle_.scroll_to_index(5050, ScrollStrategy::Nearest);  // row 50, column 50
  window_->draw_frame();
  // The cell spans 2500 to 2540 on both axes, so the shortest reveal scrolls each by 2540 - 200 =
  // 2340 and leaves it in the view's bottom right corner.
  EXPECT_EQ(handle_.scroll().offset(), (Point{-(2540 - kBox), -(2540 - kBox)}));
  EXPECT_EQ(at("cell-5050"), bounds(kBox - 40, kBox - 40, 40, 40));
  EXPECT_FALSE(has("cell-0"));
}

}  // namespace
}  // namespace kit

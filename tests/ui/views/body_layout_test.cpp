/*
 * Checks the arithmetic that places the body's tiles and rows, using plain numbers and no window.
 * A width gives the columns, the columns and tile heights give a packing, and the scroll position
 * picks the stretch of it to build. The timeline groups items by day label and stacks one packing
 * per group. Its tests pin the process's time zone, because labels follow the local day. The last
 * test checks the words shown for an empty route.
 */
#include "ui/views/body_layout.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "ui/views/body_texts.h"
#include "ui/views/masonry.h"

namespace {

using views::Columns;

TEST(BodyLayout, ColumnCountsAndWidthsFollowTheWorkspaceWidth) {
  struct Case {
    float width;
    size_t columns;
    float column_width;
  };
  // The width left after 16 of padding on each side and 12 between columns is shared out and
  // rounded down: 589 gives (589 - 32 - 12) / 2 = 272.5, so 272. At 590 three columns of 178 fit.
  // The count stays within 2 and 8, and a width of 0 gives a negative column width.
  const Case cases[] = {
      {0, 2, -22},     {589, 2, 272},    {590, 3, 178},  {779, 3, 241},
      {780, 4, 178},   {1540, 8, 178},   {3000, 8, 360},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(views::columns_for(c.width), (Columns{c.columns, c.column_width})) << c.width;
  }
}

TEST(BodyLayout, MasonryPutsEachTileInTheShortestColumn) {
  using Lists = std::vector<std::vector<size_t>>;
  // Tile 0 takes the first column down to 112 with its gap and tile 1 the second down to 62, so
  // tile 2 goes under tile 1.
  EXPECT_EQ(views::masonry({100, 50, 50}, 2, 12), (Lists{{0}, {1, 2}}));
  // On a tie the leftmost column wins, so equal tiles go round in order.
  EXPECT_EQ(views::masonry({10, 10, 10, 10, 10}, 3, 12), (Lists{{0, 3}, {1, 4}, {2}}));
  EXPECT_EQ(views::masonry({10, 20}, 0, 12), (Lists{{0, 1}})) << "0 columns count as 1";
  EXPECT_EQ(views::masonry({}, 3, 12), (Lists{{}, {}, {}}));

  const views::Packed packed = views::pack({100, 50, 50}, Columns{2, 100});
  EXPECT_EQ(packed.points, (std::vector<kit::Point>{{0, 0}, {112, 0}, {112, 62}}));
  // 62 + 50: the gap after a column's last tile is not counted.
  EXPECT_EQ(packed.height, 112);
  EXPECT_EQ(views::pack({}, Columns{2, 100}).height, 0);
}

TEST(BodyLayout, BuildBandsReachTheirScreensEachWay) {
  EXPECT_FALSE(views::build_band(900, false, 0, 2)) << "not laid out: build everything";
  EXPECT_FALSE(views::build_band(0, true, 0, 2));
  // Scrolled 1000 under a padding of 2: on screen are the 900 px from 998 down.
  const auto band = views::build_band(900, true, 1000, 2);
  ASSERT_TRUE(band);
  const float beyond = views::kBandScreens * 900;
  const float top = 998 - beyond;
  const float bottom = 1898 + beyond;
  EXPECT_FLOAT_EQ(band->top, top);
  EXPECT_FLOAT_EQ(band->bottom, bottom);
  // An edge that just touches counts: a tile of 8 starting 8 above the band meets it, while one of
  // 7 ends a pixel short.
  EXPECT_TRUE(band->meets(top - 8, 8));
  EXPECT_FALSE(band->meets(top - 8, 7));
  EXPECT_TRUE(band->meets(bottom, 10));
  EXPECT_FALSE(band->meets(bottom + 1, 10));
  // shows() tests the screen itself, 998 to 1898, without the screens beyond it.
  EXPECT_TRUE(band->shows(990, 8));
  EXPECT_FALSE(band->shows(990, 7));
  EXPECT_TRUE(band->shows(1898, 10));
  EXPECT_FALSE(band->shows(1899, 10));

  // Rows of 34 in a viewport of 340: ten on screen, and the band's rows each way.
  using Range = std::pair<size_t, size_t>;
  const auto rows = static_cast<size_t>(views::kBandScreens * 10);
  EXPECT_EQ(views::list_range(500, 34, 340, true, 0), (Range{0, 10 + rows}));
  // 3400 / 34 puts row 100 at the top. Ranges are half open and are cut off at the list's ends, as
  // the cases around this one show.
  EXPECT_EQ(views::list_range(500, 34, 340, true, 3400), (Range{100 - rows, 110 + rows}));
  EXPECT_EQ(views::list_range(100, 34, 340, true, 3400), (Range{100 - rows, 100}));
  EXPECT_EQ(views::list_range(500, 34, 340, false, 3400), (Range{0, 500}));
  EXPECT_EQ(views::list_shown(500, 34, 340, true, 3400), (Range{100, 110}));
  // Half a row further, rows 100 and 110 are both partly on screen. In the case above, row 110
  // only touches the bottom edge and is left out, unlike a tile in shows().
  EXPECT_EQ(views::list_shown(500, 34, 340, true, 3417), (Range{100, 111}));
}

// Pins TZ for each test and puts it back afterwards, as it belongs to the whole process and would
// leak into other tests.
class Timeline : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied before pin() runs, since setenv may invalidate the pointer getenv returned.
    if (tz) saved_ = tz;
    // Tells an unset TZ from an empty one, so that TearDown can restore either.
    had_ = tz != nullptr;
    pin("UTC");
  }
  void TearDown() override {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void pin(const char* tz) {
    setenv("TZ", tz, 1);
    // Makes the C library read the changed TZ.
    tzset();
  }
  static records::ItemPtr item_at(double seconds) {
    auto item = std::make_shared<records::Item>();
    item->id = std::to_string(seconds);
    item->added = records::DateTime::from_seconds(seconds);
    return item;
  }
  static std::vector<std::string> labels(const std::vector<views::DayGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.label + " ×" + std::to_string(g.items.size()));
    return out;
  }
  std::string saved_;
  bool had_ = false;
};

// 2025-03-03 and 2031-03-03 are both Mondays.
constexpr double kMar3_2025Noon = 1741003200;
// 2191 days after the other date, which is exactly 313 weeks.
constexpr double kMar3_2031Noon = 1930305600;
constexpr double kDay = 86400;

TEST_F(Timeline, LabelsReadTheLocalDayInEnglish) {
  EXPECT_EQ(views::day_label(records::DateTime::from_seconds(kMar3_2025Noon)), "Monday, March 3");
  EXPECT_EQ(views::day_label(records::DateTime::from_seconds(kMar3_2025Noon + 11.9 * 3600)),
            "Monday, March 3");
  // In a POSIX zone the minus means east of Greenwich, so 23:54 UTC on Monday is 08:54 on Tuesday
  // here.
  pin("JST-9");
  EXPECT_EQ(views::day_label(records::DateTime::from_seconds(kMar3_2025Noon + 11.9 * 3600)),
            "Tuesday, March 4");
}

TEST_F(Timeline, GroupsFollowRunsOfTheSameLabel) {
  struct Case {
    const char* what;
    std::vector<double> times;  // route order, newest first
    std::vector<std::string> groups;
  };
  // Labels carry no year and only neighbours are joined, so equal labels merge when adjacent and
  // stay apart when another day lies between.
  const Case cases[] = {
      {"one day", {kMar3_2025Noon + 3600, kMar3_2025Noon}, {"Monday, March 3 ×2"}},
      {"two days", {kMar3_2025Noon + kDay, kMar3_2025Noon},
       {"Tuesday, March 4 ×1", "Monday, March 3 ×1"}},
      {"the same date a year apart, adjacent, is one group", {kMar3_2031Noon, kMar3_2025Noon},
       {"Monday, March 3 ×2"}},
      {"another date between splits them",
       {kMar3_2031Noon, kMar3_2025Noon + kDay, kMar3_2025Noon},
       {"Monday, March 3 ×1", "Tuesday, March 4 ×1", "Monday, March 3 ×1"}},
  };
  for (const Case& c : cases) {
    std::vector<records::ItemPtr> items;
    for (double t : c.times) items.push_back(item_at(t));
    EXPECT_EQ(labels(views::timeline_groups(items)), c.groups) << c.what;
  }
}

TEST_F(Timeline, DaysStackWithTheirHeadersAndGaps) {
  const std::vector<views::DayGroup> groups = {{"A", {0, 1, 2}}, {"B", {3}}};
  const views::TimelineLayout layout =
      views::timeline_layout(groups, {100, 50, 50, 30}, Columns{2, 100});
  // Tiles start 44 below their group's top. Group A packs to 112 and ends at 156, a gap of 20 puts
  // B at 176, and B's tile runs from 220 to 250.
  EXPECT_EQ(layout.group_tops, (std::vector<float>{0, 176}));
  EXPECT_EQ(layout.points,
            (std::vector<kit::Point>{{16, 44}, {128, 44}, {128, 106}, {16, 220}}));
  EXPECT_EQ(layout.height, 250);
}

TEST(BodyTexts, EmptyStatesAndDropLabelsByRoute) {
  using views::Route;
  EXPECT_EQ(views::empty_texts(Route{Route::Favourites{}}).title, "No favourites yet");
  EXPECT_EQ(views::empty_texts(Route{Route::Trash{}}).line,
            "Deleted items wait here until you empty it.");
  EXPECT_EQ(views::empty_texts(Route{Route::Hidden{}}).title, "Nothing hidden");
  for (const Route& r : {Route{Route::Favourites{}}, Route{Route::Trash{}}, Route{Route::Hidden{}}}) {
    EXPECT_FALSE(views::empty_texts(r).buttons) << r.debug_text();
  }
  // These routes share one general text, and it is the one that comes with buttons.
  for (const Route& r : {Route{}, Route{Route::Links{}}, Route{Route::Collection{"c"}}}) {
    EXPECT_EQ(views::empty_texts(r),
              (views::EmptyTexts{"Drag anything here",
                                 "Images, links, videos and notes all land in your library.",
                                 true}))
        << r.debug_text();
  }
}

}  // namespace

// The sidebar's rows as values: fixed places, counts, the collection tree and the kinds.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "../model/library_model_test_support.h"
#include "ui/shell/sidebar_rows.h"
#include "ui/views/sidebar_tally.h"

namespace views {

// A failed comparison names every count.
void PrintTo(const SidebarCounts& counts, std::ostream* out) {
  *out << "all " << counts.all << ", inbox " << counts.inbox << ", favourites "
       << counts.favourites << ", trash " << counts.trash << ", kinds";
  for (const size_t n : counts.kinds) *out << ' ' << n;
  // Copied into an ordered map so the collections print sorted by id, and the two sides of a
  // failed comparison can be read against each other.
  std::map<std::string, size_t> collections(counts.collections.begin(), counts.collections.end());
  for (const auto& [id, n] : collections) *out << ", " << id << ' ' << n;
}

}  // namespace views

namespace {

using shell::Disclosure;
using views::Route;
using shell::SidebarRow;

// Builds a library through seed() and turns its current snapshot into rows. The rows are values,
// so after a change through seed() a test has to call contents() again to see it.
class SidebarRowsTest : public ModelTest {
 protected:
  // Counts the library from scratch on every call, so the rows here do not depend on a tally.
  // `collapsed` holds collection ids, not titles; left empty, the whole tree is open.
  shell::SidebarContents contents(const std::set<std::string>& collapsed = {}) {
    const records::Library& library = *seed().library();
    return shell::sidebar_contents(library, views::count_sidebar(library), collapsed);
  }
  // Returns the new collection's id, which parents, moves and pins are given by; without a parent
  // it lands at the top level. The check is an EXPECT because an ASSERT needs a function that
  // returns void.
  std::string collection(const std::string& name, std::optional<std::string> parent = {}) {
    auto id = seed().create_collection(name, parent);
    EXPECT_TRUE(id.ok()) << id.error().full();
    return id.value();
  }
  // Reduces rows to their element ids in order, so one comparison checks which rows there are and
  // how they are sorted.
  static std::vector<std::string> ids(const std::vector<SidebarRow>& rows) {
    std::vector<std::string> out;
    for (const SidebarRow& row : rows) out.push_back(row.element_id());
    return out;
  }
};

TEST_F(SidebarRowsTest, EmptyLibraryShowsTheFixedPlacesWithZeroAndNoKinds) {
  const auto c = contents();
  EXPECT_EQ(ids(c.fixed),
            (std::vector<std::string>{"nav-All", "nav-Inbox", "nav-Favourites", "nav-Trash"}));
  std::vector<std::string> shortcuts, titles;
  for (const SidebarRow& row : c.fixed) {
    EXPECT_EQ(row.count, 0u);
    EXPECT_EQ(row.depth, 0u);
    EXPECT_EQ(row.disclosure, Disclosure::None);
    shortcuts.push_back(row.shortcut.value_or(""));
    titles.push_back(row.title);
  }
  EXPECT_EQ(shortcuts, (std::vector<std::string>{"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4"}));
  EXPECT_EQ(titles, (std::vector<std::string>{"All", "Inbox", "Favourites", "Trash"}));
  // The Inbox has its fixed row only and is not repeated in the collection tree.
  EXPECT_TRUE(c.collections.empty());
  EXPECT_FALSE(c.has_top_level);
  EXPECT_TRUE(c.kinds.empty());
}

// Every row's count is the number of items its route lists.
TEST_F(SidebarRowsTest, CountsAgreeWithTheRoutesMembership) {
  const std::string trip = collection("Trip");
  const std::string inbox = seed().library()->inbox()->id;
  const std::string a = seed_item(records::ItemKind::Image, "a");
  const std::string b = seed_item(records::ItemKind::Link, "b", "https://example.org/b");
  const std::string c = seed_item(records::ItemKind::Text, "c");
  const std::string d = seed_item(records::ItemKind::File, "d");
  const std::string e = seed_item(records::ItemKind::Other, "e");
  const std::string f = seed_item(records::ItemKind::Video, "f");
  const std::string g = seed_item(records::ItemKind::Image, "g");
  // The states overlap on purpose: b is filed and hidden, g is filed, favourite and trashed. Trip
  // therefore counts 2 of its 3 items, a and b, since trashing takes an item out of its home's
  // count and hiding does not.
  ASSERT_TRUE(seed().move_to_collection({a, b, g}, trip).ok());
  ASSERT_TRUE(seed().move_to_collection({c}, inbox).ok());
  ASSERT_TRUE(seed().set_favourite({a, c, g}, true).ok());
  ASSERT_TRUE(seed().set_hidden({b}, true).ok());
  ASSERT_TRUE(seed().set_trashed({g}, true).ok());

  const records::Library& library = *seed().library();
  const auto counts = views::count_sidebar(library);
  const auto all_rows = [&] {
    auto c = contents();
    std::vector<SidebarRow> rows = c.fixed;
    rows.insert(rows.end(), c.collections.begin(), c.collections.end());
    rows.insert(rows.end(), c.kinds.begin(), c.kinds.end());
    return rows;
  }();
  // Four fixed places, Trip, and five kind rows, as Text and File share the Documents row. The
  // Links row is there although the only link, b, is hidden.
  ASSERT_EQ(all_rows.size(), 4u + 1u + 5u);
  for (const SidebarRow& row : all_rows) {
    size_t listed = 0;
    for (const records::ItemPtr& item : library.items()) {
      // The expected number comes from asking the route about each item in turn, a separate way
      // from the counting under test.
      listed += row.route.matches(*item, library, views::inbox_id(library)) ? 1 : 0;
    }
    EXPECT_EQ(row.count, listed) << row.element_id();
    // The lookup by route has to agree as well as the number stored in the row.
    EXPECT_EQ(counts.of(row.route), listed) << row.element_id();
  }
}

// A library with documents and Other items once drew two "Documents" rows with one id, and the
// Other items could not be reached.
TEST_F(SidebarRowsTest, OtherItemsHaveARowOfTheirOwn) {
  seed_item(records::ItemKind::File, "report");
  seed_item(records::ItemKind::Text, "note");
  const std::string other = seed_item(records::ItemKind::Other, "thing");
  seed_item(records::ItemKind::Link, "site", "https://example.org/");
  seed_item(records::ItemKind::Image, "picture");
  seed_item(records::ItemKind::Video, "film");

  const auto c = contents();
  // The expected order is alphabetical by title. Links has an id of its own form, without
  // Kind(...).
  EXPECT_EQ(ids(c.kinds),
            (std::vector<std::string>{"nav-Kind(Document)", "nav-Kind(Image)", "nav-Links",
                                      "nav-Kind(Other)", "nav-Kind(Video)"}));
  std::vector<std::string> titles, icons;
  for (const SidebarRow& row : c.kinds) titles.push_back(row.title), icons.push_back(row.icon);
  EXPECT_EQ(titles, (std::vector<std::string>{"Documents", "Image", "Links", "Other", "Video"}));
  EXPECT_EQ(icons, (std::vector<std::string>{"folder", "photo", "globe", "folder", "gallery"}));
  // The File "report" and the Text "note" are counted together.
  EXPECT_EQ(c.kinds[0].count, 2u);
  // Index 3 is the Other row in the order checked above. It shares the folder icon with Documents,
  // so the route and the id are what tell them apart.
  const SidebarRow& other_row = c.kinds[3];
  EXPECT_EQ(other_row.route, Route(Route::Kind{records::ItemKind::Other}));
  EXPECT_EQ(other_row.count, 1u);
  const records::Library& library = *seed().library();
  EXPECT_TRUE(other_row.route.matches(*library.item(other), library, views::inbox_id(library)));
  // The board key reads "kind:file" while the element id reads Kind(Other), so neither string can
  // be worked out from the other.
  EXPECT_EQ(other_row.route.board_key(library), "kind:file");
}

TEST_F(SidebarRowsTest, OnlyLinksShowASingleLinksRow) {
  seed_item(records::ItemKind::Link, "site", "https://example.org/");
  const auto c = contents();
  // A link adds the Links row and no second row for its kind. That row takes neither dropped items
  // nor dropped files.
  ASSERT_EQ(c.kinds.size(), 1u);
  EXPECT_EQ(c.kinds[0].element_id(), "nav-Links");
  EXPECT_FALSE(shell::takes_items(c.kinds[0].route));
  EXPECT_FALSE(shell::takes_files(c.kinds[0].route));
}

TEST_F(SidebarRowsTest, TreeIsDepthFirstAndCollapsingHidesDescendants) {
  const std::string top = collection("Top");
  const std::string mid = collection("Mid", top);
  const std::string deep = collection("Deep", mid);
  const std::string deepest = collection("Deepest", deep);
  const std::string other = collection("Another");
  // "Another" is made last and pinned, yet it is expected first, with the pin icon in place of the
  // folder.
  ASSERT_TRUE(seed().set_collection_pinned(other, true).ok());

  auto c = contents();
  EXPECT_TRUE(c.has_top_level);
  std::vector<std::pair<std::string, size_t>> shape;
  for (const SidebarRow& row : c.collections) shape.emplace_back(row.title, row.depth);
  EXPECT_EQ(shape, (std::vector<std::pair<std::string, size_t>>{
                       {"Another", 0}, {"Top", 0}, {"Mid", 1}, {"Deep", 2}, {"Deepest", 3}}));
  EXPECT_EQ(c.collections[0].icon, "pin");
  EXPECT_EQ(c.collections[1].icon, "folder");
  EXPECT_EQ(c.collections[1].disclosure, Disclosure::Expanded);
  // Row 4 is Deepest, which has no children and so nothing to open or close.
  EXPECT_EQ(c.collections[4].disclosure, Disclosure::None);
  EXPECT_EQ(c.collections[1].element_id(), "nav-Collection(\"" + top + "\")");

  // Collapsing Mid keeps its own row and drops Deep and Deepest, so the whole subtree goes and not
  // just the direct children. Top stays open above it.
  c = contents({mid});
  shape.clear();
  for (const SidebarRow& row : c.collections) shape.emplace_back(row.title, row.depth);
  EXPECT_EQ(shape, (std::vector<std::pair<std::string, size_t>>{
                       {"Another", 0}, {"Top", 0}, {"Mid", 1}}));
  EXPECT_EQ(c.collections[2].disclosure, Disclosure::Collapsed);
}

TEST_F(SidebarRowsTest, DropTargetsByRoute) {
  struct Case {
    Route route;
    bool items;
    bool files;
  };
  // All takes files but not items, Favourites and Trash the reverse, and the Inbox and a
  // collection take both. The id "c1" belongs to no library here: the answer rests on the route
  // alone.
  const Case cases[] = {
      {Route::All{}, false, true},           {Route::Inbox{}, true, true},
      {Route::Favourites{}, true, false},    {Route::Trash{}, true, false},
      {Route::Links{}, false, false},        {Route::Kind{records::ItemKind::Image}, false, false},
      {Route::Collection{"c1"}, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::takes_items(c.route), c.items) << c.route.debug_text();
    EXPECT_EQ(shell::takes_files(c.route), c.files) << c.route.debug_text();
  }
}

// A change to a library counts again only the chunks of items and the parts of the homes it
// touched, and the counts are still those of a count from scratch: with the count on one
// thread, and shared between threads in stretches of 300 items.
class SidebarTallyTest : public SidebarRowsTest, public ::testing::WithParamInterface<size_t> {};

// Every TEST_P below runs once with each value, which GetParam() hands to the tally's constructor.
// The 2500 items those tests seed hold eight whole stretches of 300.
INSTANTIATE_TEST_SUITE_P(Threads, SidebarTallyTest,
                         ::testing::Values(views::SidebarTally::kLeastEach, size_t{300}));

// Every count the sidebar shows, of a tally after a change, is the count of the changed library
// from nothing. The first count has something in every count, as it is shared between threads
// whose parts are added up.
TEST_P(SidebarTallyTest, AChangeCountsOnlyWhatItTouched) {
  constexpr size_t kItems = 2500;  // several chunks of the item list
  constexpr size_t kHomes = 400;
  constexpr size_t kFavouriteEvery = 7;
  constexpr size_t kHiddenEvery = 11;
  constexpr size_t kTrashedEvery = 13;
  constexpr size_t kTrashedStretch = 40;
  // Taken from the array's own type, so the seeding and the loop over the first counts follow when
  // a kind is added.
  constexpr size_t kKinds = std::tuple_size_v<decltype(views::ItemCounts::kinds)>;
  // Upper bounds rather than exact figures: a step may walk up to two chunks of the item list.
  constexpr size_t kMostItems = 2 * util::ChunkedList<records::ItemPtr>::kChunk;
  constexpr size_t kMostHomes = 80;  // the items of a few parts of the home map
  const std::string trip = collection("Trip");
  const std::string inbox = seed().library()->inbox()->id;
  std::vector<std::string> ids;
  std::vector<std::string> favourites, hidden, trashed;
  for (size_t i = 0; i < kItems; ++i) {
    // The cast relies on the kinds being numbered from 0 to kKinds - 1 without gaps.
    const auto kind = static_cast<records::ItemKind::Value>(i % kKinds);
    ids.push_back(seed_item(records::ItemKind(kind), "item " + std::to_string(i)));
    // The different periods make the states overlap: item 57 is both a favourite (57 % 7 is 1) and
    // hidden (57 % 11 is 2).
    if (i % kFavouriteEvery == 1) favourites.push_back(ids.back());
    if (i % kHiddenEvery == 2) hidden.push_back(ids.back());
    // A few trashed ones, old and side by side: emptying them touches one chunk and a few parts
    // of the homes.
    if (i >= kHomes && i < kHomes + kTrashedStretch && i % kTrashedEvery == 0) {
      // With these constants that is items 403, 416 and 429. They lie past the first 400, so their
      // home is the Inbox and Trip starts with its full 400.
      trashed.push_back(ids.back());
    }
  }
  ASSERT_TRUE(seed().move_to_collection({ids.begin(), ids.begin() + kHomes}, trip).ok());
  ASSERT_TRUE(seed().set_favourite(favourites, true).ok());
  ASSERT_TRUE(seed().set_hidden(hidden, true).ok());
  ASSERT_TRUE(seed().set_trashed(trashed, true).ok());

  // One tally lives through all the steps, since it can save work only against the snapshot it
  // counted last.
  views::SidebarTally tally(GetParam());
  // Checks the tally against a count from scratch and returns a copy, so `first` keeps its numbers
  // while the tally goes on counting.
  const auto counted = [&](const std::string& step) {
    const records::Library& library = *seed().library();
    const views::SidebarCounts& counts = tally.count(library);
    EXPECT_EQ(counts, views::count_sidebar(library)) << step;
    return counts;
  };
  {
    const views::SidebarCounts first = counted("first");
    EXPECT_EQ(first.trash, trashed.size());
    EXPECT_GT(first.favourites, 0u);
    EXPECT_GT(first.inbox, 0u);
    EXPECT_LT(first.all, kItems - trashed.size()) << "the hidden ones are left out";
    for (size_t k = 0; k < first.kinds.size(); ++k) EXPECT_GT(first.kinds[k], 0u) << k;
    EXPECT_EQ(first.collections.at(trip), kHomes);
  }
  EXPECT_EQ(tally.items_walked(), kItems) << "the first count goes over every item";
  // 2500 homes and the 3 trashed ones again make 2503.
  EXPECT_EQ(tally.homes_walked(), kItems + trashed.size())
      << "and the trashed ones' homes once more, to take them out of their homes' counts";
  counted("again");
  // The walked figures belong to the latest count and are not running totals, so they fall back to
  // 0 here.
  EXPECT_EQ(tally.items_walked(), 0u) << "the same snapshot is not counted again";
  EXPECT_EQ(tally.homes_walked(), 0u);

  struct Step {
    std::string name;
    std::function<util::Status()> change;
  };
  // The steps build on one another and must keep their order: item 10 is trashed and later
  // restored, while item 30 stays in the trash until it is emptied.
  const std::vector<Step> steps = {
      {"favourite", [&] { return seed().set_favourite({ids[5]}, true); }},
      {"hide", [&] { return seed().set_hidden({ids[1200]}, true); }},
      {"trash an item at home",
       [&] {
         // Both items are among the first 400, so Trip loses two, not the Inbox.
         return seed().set_trashed({ids[10], ids[30]}, true);
       }},
      {"file into a collection", [&] { return seed().move_to_collection({ids[2100]}, trip); }},
      {"move home", [&] { return seed().move_to_collection({ids[20]}, inbox); }},
      {"restore", [&] { return seed().set_trashed({ids[10]}, false); }},
      {"add",
       [&] {
         seed_item(records::ItemKind::Video, "new");
         return util::ok_status();
       }},
      {"empty the trash",
       [&] {
         // The result is turned into a plain Status so that this step fits the same function type
         // as the others.
         auto emptied = seed().empty_trash();
         return emptied.ok() ? util::ok_status() : util::Status(emptied.error());
       }},
  };
  for (const Step& step : steps) {
    // An ASSERT, because the totals after the loop hold only if every step went through.
    ASSERT_TRUE(step.change().ok()) << step.name;
    counted(step.name);
    EXPECT_LE(tally.items_walked(), kMostItems) << step.name;
    EXPECT_LE(tally.homes_walked(), kMostHomes) << step.name;
  }
  // Nothing changed since the last step, so these are the counts already checked there.
  const views::SidebarCounts& last = tally.count(*seed().library());
  // Items added without a collection are filed in the Inbox.
  EXPECT_EQ(last.collections.at(trip), kHomes - 1) << "one in, one out, one trashed for good";
  // The Inbox starts at 2500 - 400 - 3 = 2097, loses item 2100, gains item 20 and then the new
  // video: 2098.
  EXPECT_EQ(last.inbox, kItems - kHomes + 1 - trashed.size())
      << "one out, one in, one added, the trashed ones emptied";
  EXPECT_EQ(last.trash, 0u);
}

// Trashed items leave their homes' counts; a change looks up the homes of those in the chunks
// and the parts of the homes it touched only, not of every trashed item again.
TEST_P(SidebarTallyTest, AChangeLooksUpTheTrashedItemsItTouched) {
  constexpr size_t kItems = 2500;
  constexpr size_t kTrashedEvery = 5;
  constexpr size_t kTrashed = kItems / kTrashedEvery;
  const std::string trip = collection("Trip");
  std::vector<std::string> ids;
  std::vector<std::string> trashed;
  for (size_t i = 0; i < kItems; ++i) {
    ids.push_back(seed_item(records::ItemKind::Image, "item " + std::to_string(i)));
    if (i % kTrashedEvery == 0) trashed.push_back(ids.back());
  }
  // Filed first and trashed after, so all 500 trashed items have Trip as their home and have to be
  // taken out of its count.
  ASSERT_TRUE(seed().move_to_collection(trashed, trip).ok());
  ASSERT_TRUE(seed().set_trashed(trashed, true).ok());

  views::SidebarTally tally(GetParam());
  // Primes the tally. Without it the first step would be a first count, which walks every home and
  // breaks the bound below.
  tally.count(*seed().library());
  struct Step {
    const char* name;
    std::function<util::Status()> change;
  };
  // None of 7, 1801 and 2003 is a multiple of 5, so no step touches a trashed item and the trash
  // stays at 500.
  const Step steps[] = {
      {"favourite", [&] { return seed().set_favourite({ids[7]}, true); }},
      {"hide", [&] { return seed().set_hidden({ids[1801]}, true); }},
      {"file into the collection", [&] { return seed().move_to_collection({ids[2003]}, trip); }},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(step.change().ok()) << step.name;
    const views::SidebarCounts& counts = tally.count(*seed().library());
    EXPECT_EQ(counts, views::count_sidebar(*seed().library())) << step.name;
    EXPECT_EQ(counts.trash, kTrashed) << step.name;
    // Looking up all 500 trashed items again would alone exceed this bound of 250.
    EXPECT_LT(tally.homes_walked(), kTrashed / 2) << step.name;
  }
}

TEST_F(SidebarRowsTest, CountsAreKeptPerSnapshot) {
  // Held by pointer so that the old snapshot is still there after the change, which makes a new
  // one and leaves this one as it was.
  const records::LibraryPtr before = seed().library();
  EXPECT_EQ(views::sidebar_counts(before).all, 0u);
  seed_item(records::ItemKind::Image, "a");
  const records::LibraryPtr after = seed().library();
  EXPECT_EQ(views::sidebar_counts(after).all, 1u);
  // Compares addresses, not values: the second call has to return the very same stored counts.
  EXPECT_EQ(&views::sidebar_counts(after), &views::sidebar_counts(after));
}

}  // namespace

/*
 * Checks what a route lists, counts and is called, over a library seeded through the store. The
 * tests cover three ways in: items_for lists a route from scratch, RouteListing carries a list
 * from one state of the library to the next and reports the patch it made, and matches judges a
 * single item. Snapshots are read after the changes they are meant to show. Order counts in the
 * expected lists, which run newest first, or closest first for Similar.
 */
#include "ui/views/route.h"
#include "ui/views/route_items.h"
#include "ui/views/route_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "shell_test_support.h"

namespace {

using records::ItemKind;
using views::Route;

class RouteTest : public ShellTest {
 protected:
  // Asks the store again on each call, so a call made after a change describes the changed
  // library.
  const records::Library& snapshot() { return *store_now().library(); }
  std::vector<std::string> ids_for(const Route& route) {
    std::vector<std::string> ids;
    for (const auto& item : views::items_for(route, snapshot())) ids.push_back(item->id);
    return ids;
  }
  // Builds a vector of length 1 that leans from one axis towards the next. unit(0, 0.2f) holds
  // about 0.98 and 0.2, so its dot product with unit(0) is about 0.98; a larger lean gives a
  // smaller product. The lean must lie within -1 and 1, and axis + 1 must still be inside the
  // vector.
  std::vector<float> unit(size_t axis, float lean = 0) {
    std::vector<float> v(records::kEmbeddingSize, 0);
    v[axis] = std::sqrt(1 - lean * lean);
    v[axis + 1] = lean;
    return v;
  }
};

// A change to the library matches again only the items of the chunks it touched, for a route
// that reads the items alone, and every route's listing stays the one listed from scratch.
TEST_F(RouteTest, AListingFollowsAChangeByTheChunksItTouched) {
  constexpr size_t kItems = 2500;  // several chunks of the item list
  // The bound for one change: two chunks' worth of items, however long the whole list is.
  constexpr size_t kMostMatched = 2 * util::ChunkedList<records::ItemPtr>::kChunk;
  std::vector<std::string> ids;
  for (size_t i = 0; i < kItems; ++i) {
    // Every third item is Text, starting with the first: 834 of the 2500, the rest being images.
    ids.push_back(seed_item(i % 3 ? ItemKind::Image : ItemKind::Text, "item " + std::to_string(i)));
  }
  // One route with the listing and list it keeps from step to step. Both must survive between
  // calls, because a listing updates the list it filled last time. Where by_chunks is false only
  // the resulting list is checked, not the work done or the patch.
  struct Listed {
    Route route;
    bool by_chunks;
    views::RouteListing listing;
    std::vector<records::ItemPtr> items;
  };
  std::vector<Listed> listed;
  listed.push_back({Route::All{}, true, {}, {}});
  listed.push_back({Route::Favourites{}, true, {}, {}});
  listed.push_back({Route::Kind{ItemKind::Text}, true, {}, {}});
  listed.push_back({Route::Inbox{}, false, {}, {}});
  const auto list = [&](const std::string& step) {
    for (Listed& l : listed) {
      // A copy, because list() changes l.items in place and the patch can only be judged against
      // the old list.
      const std::vector<records::ItemPtr> before = l.items;
      l.listing.list(l.route, snapshot(), l.items);
      std::vector<std::string> got;
      for (const auto& item : l.items) got.push_back(item->id);
      EXPECT_EQ(got, ids_for(l.route)) << step << " " << l.route.debug_text();
      // The first listing starts from an empty list, so there is no earlier one to patch and the
      // bound for a change does not apply.
      if (!l.by_chunks || step == "first") continue;
      EXPECT_LE(l.listing.items_matched(), kMostMatched) << step << " " << l.route.debug_text();
      // Where the listing says it changed the list: the items around stayed.
      const views::ListPatch* patch = &l.listing.patched();
      // The patch replaces a run of removed entries at from with added new ones, so the sizes must
      // balance: 2499 entries with 5 removed and 4 added leave 2498.
      ASSERT_EQ(before.size() - patch->removed + patch->added, l.items.size()) << step;
      // Has to stop the test on failure: the unsigned subtraction for back would wrap, and the
      // iterators below would leave the list.
      ASSERT_LE(patch->from + patch->added, l.items.size()) << step;
      const auto front = static_cast<std::ptrdiff_t>(patch->from);
      const auto back = static_cast<std::ptrdiff_t>(l.items.size() - patch->from - patch->added);
      // Compares the entries before the patch, then those after it. The two asserts keep both
      // ranges inside the old list too, as it then holds at least from + removed entries.
      EXPECT_TRUE(std::equal(before.begin(), before.begin() + front, l.items.begin()))
          << step << " " << l.route.debug_text();
      EXPECT_TRUE(std::equal(before.end() - back, before.end(), l.items.end() - back))
          << step << " " << l.route.debug_text();
      EXPECT_LE(patch->added, kMostMatched) << step << " " << l.route.debug_text();
    }
  };
  list("first");
  struct Step {
    const char* name;
    std::function<util::Status()> change;
  };
  // The steps run in this order on one library, each on top of the ones before; the last brings
  // back the item that "trash" took away.
  const Step steps[] = {
      {"picture text", [&] { return store_now().set_reading(ids[1200], "words", {}); }},
      {"favourite", [&] { return store_now().set_favourite({ids[2400]}, true); }},
      {"hide", [&] { return store_now().set_hidden({ids[700]}, true); }},
      {"trash", [&] { return store_now().set_trashed({ids[10]}, true); }},
      {"add",
       [&] {
         seed_item(ItemKind::Text, "new");
         return util::ok_status();
       }},
      {"restore", [&] { return store_now().set_trashed({ids[10]}, false); }},
  };
  for (const Step& step : steps) {
    // A change that failed would leave the library as it was, and the checks on the listing would
    // then pass without testing anything.
    ASSERT_TRUE(step.change().ok()) << step.name;
    list(step.name);
  }
}

TEST_F(RouteTest, TitlesBoardKeysAndDebugTexts) {
  const std::string inbox = std::string(*views::inbox_id(snapshot()));
  auto made = store_now().create_collection("Trips \"2024\"", std::nullopt);
  ASSERT_TRUE(made.ok());
  const std::string trips = *made;
  const std::string seed = seed_item(ItemKind::Image, "Cat");

  struct Case {
    Route route;
    const char* title;
    std::string board;
    std::string debug;
  };
  // Titles may repeat where board keys do not: Kind(Text) and Kind(File) are both "Documents" but
  // use kind:text and kind:file. An id that is not in the library still gives a key and a debug
  // text, and only the title falls back to a general word.
  const Case cases[] = {
      {Route::All{}, "All", "all", "All"},
      {Route::Inbox{}, "Inbox", inbox, "Inbox"},
      {Route::Favourites{}, "Favourites", "favourites", "Favourites"},
      {Route::Trash{}, "Trash", "trash", "Trash"},
      {Route::Hidden{}, "Hidden", "hidden", "Hidden"},
      {Route::Links{}, "Links", "links", "Links"},
      {Route::Kind{ItemKind::Image}, "Image", "kind:image", "Kind(Image)"},
      {Route::Kind{ItemKind::Video}, "Video", "kind:video", "Kind(Video)"},
      {Route::Kind{ItemKind::Link}, "Links", "kind:link", "Kind(Link)"},
      {Route::Kind{ItemKind::Text}, "Documents", "kind:text", "Kind(Text)"},
      {Route::Kind{ItemKind::File}, "Documents", "kind:file", "Kind(Document)"},
      // Other has a title and an element id of its own; its board stays with the documents'.
      {Route::Kind{ItemKind::Other}, "Other", "kind:file", "Kind(Other)"},
      {Route::Collection{trips}, "Trips \"2024\"", trips, "Collection(\"" + trips + "\")"},
      {Route::Collection{"gone"}, "Collection", "gone", "Collection(\"gone\")"},
      {Route::Similar{seed}, "Like \u201cCat\u201d", "similar:" + seed,
       "Similar(\"" + seed + "\")"},
      {Route::Similar{"gone"}, "Similar", "similar:gone", "Similar(\"gone\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(c.route.title(snapshot()), c.title);
    EXPECT_EQ(c.route.board_key(snapshot()), c.board);
    EXPECT_EQ(c.route.debug_text(), c.debug);
  }
  // A quote, a backslash and a newline inside the id each come out as two characters, so the debug
  // text stays on one line.
  EXPECT_EQ(Route(Route::Collection{"a\"b\\c\n"}).debug_text(), "Collection(\"a\\\"b\\\\c\\n\")");
}

TEST_F(RouteTest, WhatEachRouteShows) {
  const std::string trips = *store_now().create_collection("Trips", std::nullopt);
  const std::string image = seed_item(ItemKind::Image, "image");
  const std::string note = seed_item(ItemKind::Text, "note");
  const std::string doc = seed_item(ItemKind::File, "doc");
  const std::string other = seed_item(ItemKind::Other, "other");
  const std::string link = seed_item(ItemKind::Link, "link", "https://example.com/");
  const std::string hidden = seed_item(ItemKind::Image, "hidden");
  const std::string trashed = seed_item(ItemKind::Image, "trashed");
  const std::string fav = seed_item(ItemKind::Video, "fav");
  ASSERT_TRUE(store_now().move_to_collection({hidden, trashed}, trips).ok());
  ASSERT_TRUE(store_now().set_hidden({hidden}, true).ok());
  ASSERT_TRUE(store_now().set_trashed({trashed}, true).ok());
  ASSERT_TRUE(store_now().set_favourite({fav, hidden}, true).ok());

  using Ids = std::vector<std::string>;
  struct Case {
    Route route;
    Ids ids;  // newest first
  };
  // Hiding takes an item out of All but leaves it in Favourites, its kind and its collection.
  // Trashing takes it out of its kind and its collection as well, leaving just Trash. Kind(File)
  // also lists notes, while Kind(Text) does not list files.
  const Case cases[] = {
      {Route::All{}, {fav, link, other, doc, note, image}},
      // New items land in the Inbox unless filed elsewhere.
      {Route::Inbox{}, {fav, link, other, doc, note, image}},
      {Route::Favourites{}, {fav, hidden}},
      {Route::Trash{}, {trashed}},
      {Route::Hidden{}, {hidden}},
      {Route::Links{}, {link}},
      {Route::Kind{ItemKind::File}, {doc, note}},
      {Route::Kind{ItemKind::Text}, {note}},
      {Route::Kind{ItemKind::Other}, {other}},
      {Route::Kind{ItemKind::Image}, {hidden, image}},
      {Route::Collection{trips}, {hidden}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route.debug_text());
    EXPECT_EQ(ids_for(c.route), c.ids);
    // The count has its own function, so it is held to the length of the same expected list.
    EXPECT_EQ(views::count_for(c.route, snapshot()), c.ids.size());
  }
}

// The note and the document share one row, given as File. The only image is hidden and its kind
// still gets a row.
TEST_F(RouteTest, KindsPresentGiveOtherItsOwnRow) {
  seed_item(ItemKind::Video, "video");
  seed_item(ItemKind::Other, "other");
  seed_item(ItemKind::Text, "note");
  seed_item(ItemKind::File, "doc");
  const std::string link = seed_item(ItemKind::Link, "link");
  const std::string hidden = seed_item(ItemKind::Image, "hidden");
  ASSERT_TRUE(store_now().set_hidden({hidden}, true).ok());
  ASSERT_TRUE(store_now().set_trashed({link}, true).ok());
  // Sorted by title: "Documents", "Image", "Other", "Video"; the trashed link has no row.
  EXPECT_EQ(shell::Shell::kinds_present(snapshot()),
            (std::vector<records::ItemKind>{ItemKind::File, ItemKind::Image, ItemKind::Other,
                                            ItemKind::Video}));
}

TEST_F(RouteTest, SimilarListsTheClosestOthersBestFirst) {
  const std::string seed = seed_item(ItemKind::Image, "seed");
  const std::string close = seed_item(ItemKind::Image, "close");
  const std::string closer = seed_item(ItemKind::Image, "closer");
  const std::string far = seed_item(ItemKind::Image, "far");
  const std::string bare = seed_item(ItemKind::Image, "no embedding");
  ASSERT_TRUE(store_now().set_embedding(seed, unit(0)).ok());
  ASSERT_TRUE(store_now().set_embedding(closer, unit(0, 0.2f)).ok());
  ASSERT_TRUE(store_now().set_embedding(close, unit(0, 0.5f)).ok());
  ASSERT_TRUE(store_now().set_embedding(far, unit(10)).ok());

  // The products with the seed are about 0.98 for closer, 0.87 for close and 0 for far, which is
  // not listed.
  EXPECT_EQ(ids_for(Route::Similar{seed}), (std::vector<std::string>{closer, close}));
  EXPECT_EQ(views::count_for(Route::Similar{seed}, snapshot()), 2u);
  EXPECT_TRUE(ids_for(Route::Similar{bare}).empty());
  // Membership leaves the seed out and needs an embedding.
  const Route similar = Route::Similar{seed};
  EXPECT_FALSE(similar.matches(*snapshot().item(seed), snapshot(), std::nullopt));
  // far passes here although the listing above leaves it out, so matches alone does not tell what
  // Similar lists.
  EXPECT_TRUE(similar.matches(*snapshot().item(far), snapshot(), std::nullopt));
  EXPECT_FALSE(similar.matches(*snapshot().item(bare), snapshot(), std::nullopt));
}

}  // namespace

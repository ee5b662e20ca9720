#include "ui/capture/launcher_results.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using records::ItemKind;

// A small library built in memory: things and bookmarks that tie on score and differ in
// recency, a trashed and a hidden match, seven cats, and collections with homes.
class LauncherResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    add("p1", ItemKind::Image, "red fox", 100).lastOpenedAt = 100.5;
    add("p2", ItemKind::Image, "red fox", 50).lastOpenedAt = 200;
    // Added later than p1 by a fraction of a second, which recency drops: p1, opened at
    // 100.5, is the more recent.
    add("p3", ItemKind::Text, "red fox", 100, 900'000'000);
    add("gone", ItemKind::Image, "red fox", 400).deletedAt = 401;
    add("veiled", ItemKind::Image, "red fox", 410).hiddenAt = 411;
    add("l1", ItemKind::Link, "fox", 10).openCount = 3;
    add("l2", ItemKind::Link, "fox", 300);
    add("l3", ItemKind::Link, "fox", 20).openCount = 3;
    for (int i = 1; i <= 7; ++i) add("cat" + std::to_string(i), ItemKind::Image, "cat", 1000 + i);

    collection("inbox", "Inbox", 900).isInbox = true;
    collection("trips", "Trips", 1).pinnedAt = 5;
    collection("travel", "Travel", 500);
    collection("sub", "Trips Abroad", 100).parentId = "trips";
    collection("old", "Travel Old", 50);
    collection("late", "Travel Late", 800).deletedAt = 801;
    collection("misc", "Misc", 40);
    library_.set_home("p1", "trips");
    library_.set_home("gone", "trips");    // trashed: not counted
    library_.set_home("veiled", "trips");  // hidden: counted
    library_.set_home("p2", "sub");        // a sub-collection's: not Trips'
    for (const char* name : {"report a.pdf", "report b.pdf", "other.txt", "report c.pdf",
                             "report d.pdf", "report e.pdf"}) {
      downloads::Download d;
      d.name = name;
      d.path = std::string("/dl/") + name;
      downloads_.push_back(d);
    }
  }

  records::Item& add(const std::string& id, ItemKind kind, const std::string& title, int64_t secs,
                     uint32_t nanos = 0) {
    auto item = std::make_shared<records::Item>();
    item->id = id;
    item->kind = kind;
    item->title = title;
    item->display_title = title;
    item->added = {secs, nanos};
    pending_.push_back(item);
    return *item;
  }
  records::Collection& collection(const std::string& id, const std::string& name, double modified) {
    auto& c = library_.collections_mut().emplace_back();
    c.id = id;
    c.name = name;
    c.modifiedAt = modified;
    return c;
  }
  const records::Library& library() {
    for (auto& item : pending_) library_.insert_in_added_order(std::move(item));
    pending_.clear();
    return library_;
  }

  static std::vector<std::string> ids(const std::vector<records::ItemPtr>& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item->id);
    return out;
  }

  records::Library library_;
  std::vector<std::shared_ptr<records::Item>> pending_;
  std::vector<downloads::Download> downloads_;
};

TEST_F(LauncherResultsTest, RanksMatchesByScoreThenRecencyAndMergesMeaningHits) {
  struct Case {
    const char* query;
    std::vector<intel::Hit> hits;
    std::vector<std::string> items;
    std::vector<std::string> links;
  };
  const std::vector<Case> cases = {
      // Equal scores: the more recently opened or added first.
      {"fox", {}, {"p2", "p1", "p3"}, {"l2", "l3", "l1"}},
      {"  fox\t", {}, {"p2", "p1", "p3"}, {"l2", "l3", "l1"}},
      // Seven cats match: six are listed and no hit joins them; a link hit still does.
      {"cat", {{"p1", 0.9f}, {"l1", 0.8f}, {"cat1", 0.7f}},
       {"cat7", "cat6", "cat5", "cat4", "cat3", "cat2"}, {"l1"}},
      // Hits fill in after the word matches, each in its own list, once; trashed, hidden and
      // unknown ones are skipped.
      {"zebra",
       {{"gone", 0.9f}, {"veiled", 0.9f}, {"nope", 0.9f}, {"p1", 0.8f}, {"l1", 0.7f},
        {"p1", 0.6f}, {"p3", 0.5f}},
       {"p1", "p3"}, {"l1"}},
      {"red", {{"p2", 0.9f}, {"l2", 0.5f}}, {"p2", "p1", "p3"}, {"l2"}},
      // Only white space is no query: recent things, bookmarks by openings, no hits.
      {"   ", {{"l2", 0.9f}}, {"cat7", "cat6", "cat5", "cat4", "cat3", "cat2"}, {"l3", "l1", "l2"}},
      {"", {}, {"cat7", "cat6", "cat5", "cat4", "cat3", "cat2"}, {"l3", "l1", "l2"}},
  };
  const records::Library& lib = library();
  auto shared = std::make_shared<const records::Library>(lib);
  launcher::ResultsMemo memo;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const launcher::LauncherResults r = launcher::results(lib, downloads_, c.query, c.hits);
    EXPECT_EQ(ids(r.items), c.items);
    EXPECT_EQ(ids(r.links), c.links);
    // The memo answers the same, first time and again.
    for (int round = 0; round < 2; ++round) {
      const launcher::LauncherResults& m = memo.results(shared, downloads_, c.query, c.hits);
      EXPECT_EQ(ids(m.items), c.items);
      EXPECT_EQ(ids(m.links), c.links);
    }
  }
}

TEST_F(LauncherResultsTest, CollectionsAndDownloads) {
  struct Case {
    const char* query;
    std::vector<launcher::LauncherCollection> collections;
    std::vector<std::string> downloads;
  };
  const launcher::LauncherCollection trips{"trips", "Trips", 2};
  const launcher::LauncherCollection travel{"travel", "Travel", 0};
  const launcher::LauncherCollection abroad{"sub", "Trips Abroad", 1};
  const launcher::LauncherCollection old{"old", "Travel Old", 0};
  const std::vector<Case> cases = {
      // Pinned first, then the latest modified; four at most; never the Inbox or a deleted one.
      // Three downloads without a query.
      {"", {trips, travel, abroad, old}, {"report a.pdf", "report b.pdf", "other.txt"}},
      {"tr", {trips, travel, abroad, old}, {}},
      {"trav", {travel, old}, {}},
      {"inbox", {}, {}},
      // Four of the matching downloads with a query.
      {"report", {}, {"report a.pdf", "report b.pdf", "report c.pdf", "report d.pdf"}},
  };
  const records::Library& lib = library();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const launcher::LauncherResults r = launcher::results(lib, downloads_, c.query, {});
    EXPECT_EQ(r.collections, c.collections);
    std::vector<std::string> names;
    for (const auto& d : r.downloads) names.push_back(d.name);
    EXPECT_EQ(names, c.downloads);
  }
}

TEST_F(LauncherResultsTest, RowsFlattenTheListsInOrder) {
  const launcher::LauncherResults r = launcher::results(library(), downloads_, "", {});
  const std::vector<launcher::LauncherRow> rows = launcher::rows(r);
  ASSERT_EQ(rows.size(), 6u + 3u + 4u + 3u);
  EXPECT_TRUE(std::holds_alternative<launcher::LauncherRow::Item>(rows[5].value));
  const auto* first_link = std::get_if<launcher::LauncherRow::Link>(&rows[6].value);
  ASSERT_TRUE(first_link);
  EXPECT_EQ(first_link->item->id, "l3");
  EXPECT_TRUE(std::holds_alternative<launcher::LauncherCollection>(rows[9].value));
  EXPECT_EQ(std::get<downloads::Download>(rows[13].value).name, "report a.pdf");

  const records::Library empty;
  const launcher::LauncherResults none = launcher::results(empty, {}, "", {});
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(launcher::rows(none).empty());
}

TEST_F(LauncherResultsTest, TheMemoFollowsANewSnapshot) {
  auto before = std::make_shared<const records::Library>(library());
  launcher::ResultsMemo memo;
  EXPECT_EQ(ids(memo.results(before, downloads_, "fox", {}).items),
            (std::vector<std::string>{"p2", "p1", "p3"}));
  records::Library changed = *before;
  changed.item_mut("p3")->lastOpenedAt = 5000;
  auto after = std::make_shared<const records::Library>(std::move(changed));
  EXPECT_EQ(ids(memo.results(after, downloads_, "fox", {}).items),
            (std::vector<std::string>{"p3", "p2", "p1"}));
  EXPECT_EQ(ids(memo.results(after, downloads_, "", {}).items).front(), "p3");  // most recent
}

}  // namespace

/*
 * Checks how stored rows become records in memory, and how a loaded library is searched and
 * changed. The first tests call the parsing, naming and path functions and the small text types
 * directly, mostly through tables of input and expected result. The later ones use a fixture that
 * writes rows into an in-memory SQLite database, loads them into a Library and asserts on what its
 * look-ups answer. The last group copies a loaded library and changes one copy, to show that the
 * other keeps its items and maps while the list and index of the changed one stay in step.
 */
#include "library/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/schema.h"
#include "library/support/embedding_rows.h"
#include "library/url.h"
#include "library/util/arena.h"
#include "library/util/clock.h"
#include "support/files.h"
#include "support/numbered_name.h"

namespace {

namespace fs = std::filesystem;
using records::DateTime;
using records::Item;
using records::ItemKind;
using records::Library;
using test_support::make_temp_dir;
using test_support::TempDir;
using util::sql::Connection;

// --- Records ---------------------------------------------------------------------

TEST(ItemKind, ParsesTheWordsOfBothApplications) {
  // Several stored words lead to one kind. Matching is by exact case, and an unknown or empty word
  // gives Other instead of an error.
  const std::vector<std::pair<const char*, ItemKind::Value>> cases = {
      {"image", ItemKind::Image},    {"gif", ItemKind::Image},   {"screenshot", ItemKind::Image},
      {"video", ItemKind::Video},    {"link", ItemKind::Link},   {"page", ItemKind::Link},
      {"bookmark", ItemKind::Link},  {"text", ItemKind::Text},   {"note", ItemKind::Text},
      {"selection", ItemKind::Text}, {"file", ItemKind::File},   {"pdf", ItemKind::File},
      {"document", ItemKind::File},  {"Image", ItemKind::Other}, {"", ItemKind::Other},
      {"audio", ItemKind::Other}};
  for (const auto& [word, kind] : cases) EXPECT_EQ(ItemKind::parse(word), kind) << word;

  // word() does not undo parse(): a "screenshot" is written back as "image", and Other as "file",
  // which would be read back as File.
  EXPECT_EQ(ItemKind(ItemKind::Image).word(), "image");
  EXPECT_EQ(ItemKind(ItemKind::Link).word(), "link");
  EXPECT_EQ(ItemKind(ItemKind::Other).word(), "file");
}

TEST(DateTime, ConvertsStoredSecondsAndFallsBackToNow) {
  // The nanoseconds count forward from the whole second below, so they are not negative even
  // before 1970: -1.25 is second -2 plus 0.75, giving 750'000'000.
  const std::vector<std::tuple<double, int64_t, uint32_t>> cases = {
      {0.0, 0, 0},
      {1.5, 1, 500'000'000},
      {-1.25, -2, 750'000'000},
      {1'700'000'000.25, 1'700'000'000, 250'000'000},
      {-86'400.0 * 365 * 100, -86'400LL * 365 * 100, 0},  // before 1970
  };
  for (const auto& [x, secs, nanos] : cases) {
    DateTime dt = DateTime::from_seconds(x);
    EXPECT_EQ(dt.secs, secs) << x;
    EXPECT_EQ(dt.nanos, nanos) << x;
  }

  // A fixed clock makes the fallback exact: 42.5 has to come out as 42 seconds and 500'000'000
  // nanoseconds.
  util::set_clock_for_testing([] { return 42.5; });
  // 1e18 would still fit in a 64-bit integer, so the accepted range is narrower than what the
  // field can hold. NaN needs its own case, because its ordered comparisons are false.
  for (double bad : {1e18, -1e18, 1e300, double(INFINITY), -double(INFINITY), double(NAN)}) {
    EXPECT_EQ(DateTime::from_seconds(bad), (DateTime{42, 500'000'000})) << bad;
  }
  // The clock is shared by the whole program, so it is released before other tests run.
  util::set_clock_for_testing({});
}

TEST(DisplayTitle, FallsBackFromTitleToDomainToFileName) {
  using O = std::optional<std::string>;
  struct Case {
    O title, source, file;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"  My page ", "https://example.com/", "a.png", "  My page "},
      {" \t\n", "https://www.Example.com/x", std::nullopt, "example.com"},
      {"\u00a0\u3000", "https://news.site.org", std::nullopt, "news.site.org"},
      {std::nullopt, "not a url", "2024-01/photo.final.jpg", "photo.final"},
      {std::nullopt, "mailto:someone@example.com", "2024-01/.bashrc", ".bashrc"},
      {std::nullopt, std::nullopt, "2024-01/README", "README"},
      {std::nullopt, std::nullopt, "2024-01/name.", "name"},
      {std::nullopt, std::nullopt, "2024-01/..", "Untitled"},
      {std::nullopt, std::nullopt, "2024-01/bad\xff.txt", "bad\uFFFD"},
      {std::nullopt, "http://www./", std::nullopt, "Untitled"},
      {std::nullopt, std::nullopt, std::nullopt, "Untitled"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(records::display_title(c.title, c.source, c.file), c.expected)
        << c.title.value_or("-") << " | " << c.source.value_or("-");
}

TEST(DomainOf, GivesTheHostWithoutLeadingWww) {
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"https://WWW.Example.COM/path?q#f", "example.com"},
      {"http://www.www.example.com", "example.com"},
      {"https://www./", ""},
      {"example.com", std::nullopt},
      {"www.example.com/page", std::nullopt},
      {"http://[::1]:8080/x", "[::1]"},
      {"https://user:pw@shop.example.com:8443/", "shop.example.com"},
      {"https://Bücher.example/", "xn--bcher-kva.example"},
      {"http://192.168.0.1/", "192.168.0.1"},
      {"http://0x7f.1/", "127.0.0.1"},
      {"mailto:someone@example.com", std::nullopt},
      {"https:///", std::nullopt},
  };
  for (const auto& [address, expected] : cases) EXPECT_EQ(domain_of(address), expected) << address;
}

// The quick reading of plain addresses must agree with the full parser.
TEST(DomainOf, AgreesWithTheFullParser) {
  for (const char* address :
       {"https://example.com", "HTTPS://Sub.Example.com/a/b", "http://a-b.c-d.example/?x=1",
        "https://example.com#top", "https://example.com.", "https://a..b.com/",
        "https://xn--bcher-kva.example/", "https://host.123/", "https://1.2.3.4/",
        "https://www.9gag.com/", "http://example.com\\path", "https://exa mple.com/",
        "https://example.com:443/", "https://-dash-.example/", "http://www./",
        "https://example.com\t/", "https://my_host.example/"}) {
    // Stays nullopt both when the address does not parse and when it parses without a host.
    std::optional<std::string> reference;
    if (auto parsed = url::parse(address)) {
      if (std::optional<std::string> host = parsed->host()) {
        // A view into the host's text, so the result is copied into a string of its own before
        // that host goes out of scope.
        std::string_view rest = *host;
        while (rest.starts_with("www.")) rest.remove_prefix(4);
        reference = std::string(rest);
      }
    }
    EXPECT_EQ(domain_of(address), reference) << address;
  }
}

TEST(ItemPaths, StoredPathsNeverLeadOutOfTheItemsFolder) {
  // A ".." is refused wherever it stands, even where the path would end up inside again. A path
  // that ends in "/", "." or ".." names no file and is refused as well, while a leading "./" is
  // allowed.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"2024-01/photo.jpg", true},
      {"photo.jpg", true},
      {"./2024-01/a.png", true},
      {"", false},
      {"/etc/passwd", false},
      {"../secret", false},
      {"2024-01/../../x", false},
      {"2024-01/..", false},
      {"2024-01/", false},
      {"2024-01/.", false},
      {".", false},
  };
  for (const auto& [path, safe] : cases) {
    EXPECT_EQ(records::is_safe_file_path(path), safe) << path;
    // Both functions have to agree: a path that fails the check gets no full path.
    EXPECT_EQ(records::item_path("/lib", path).has_value(), safe) << path;
  }
  // The length is given because a view made from the bare literal would end at the zero byte. Only
  // "a" would then be tested, not the ".." behind it.
  EXPECT_FALSE(records::is_safe_file_path(std::string_view("a\0/../b", 7)));
  EXPECT_EQ(*records::item_path("/lib", "2024-01/a.jpg"), fs::path("/lib/items/2024-01/a.jpg"));
  // A trailing slash on the root does not change the result.
  EXPECT_EQ(*records::item_path("/lib/", "a.jpg"), fs::path("/lib/items/a.jpg"));
}

TEST(ItemPaths, ResolvingRefusesFoldersLinkedOutside) {
  TempDir root_dir, outside_dir;
  const fs::path& root = root_dir.path();
  const fs::path& outside = outside_dir.path();
  fs::create_directories(root / "items" / "2024-01");
  // Two kinds of link: here a folder on the way to the file leads outside, and below the last part
  // of the path is itself a link.
  fs::create_symlink(outside, root / "items" / "elsewhere");
  fs::create_symlink(outside / "target", root / "items" / "2024-01" / "link");

  // The file a.jpg does not exist. Only its folder has to, as the folder is resolved and the name
  // is then added to it.
  auto inside = records::resolve_item_file(root, "2024-01/a.jpg");
  ASSERT_TRUE(inside);
  // The expected path goes through canonical() too, because the temporary folder may itself lie
  // behind a link, as /tmp does on macOS.
  EXPECT_EQ(*inside, fs::canonical(root / "items" / "2024-01") / "a.jpg");
  EXPECT_FALSE(records::resolve_item_file(root, "elsewhere/a.jpg"));
  EXPECT_FALSE(records::resolve_item_file(root, "../a.jpg"));
  // A link itself inside the folder resolves to the link, never to its target.
  EXPECT_EQ(*records::resolve_item_file(root, "2024-01/link"),
            fs::canonical(root / "items" / "2024-01") / "link");
}

// The items folder itself must be the library's own folder: a link in its place, out of the
// library or to another of its folders, resolves nothing, and says where it leads.
TEST(ItemPaths, ResolvingRefusesAnItemsFolderThatIsALink) {
  TempDir root_dir, outside_dir;
  const fs::path& root = root_dir.path();
  // Both targets hold a 2024-01 folder, so a refusal below comes from the link and not from a
  // missing folder.
  fs::create_directories(root / "stuff" / "2024-01");
  fs::create_directories(outside_dir.path() / "2024-01");
  // The second target is relative and stays within the library, which shows that any link in place
  // of the folder is refused, not only one that leads out.
  for (const fs::path& target : {outside_dir.path(), fs::path("stuff")}) {
    SCOPED_TRACE(target.string());
    fs::create_directory_symlink(target, root / "items");
    EXPECT_FALSE(records::resolve_item_file(root, "2024-01/a.jpg"));
    const util::Result<fs::path> items = records::real_items_folder(root);
    ASSERT_FALSE(items.ok());
    // The message gives the target as written in the link, so "stuff" appears without the
    // library's path before it.
    EXPECT_NE(items.error().full().find("is a link to " + target.string()), std::string::npos)
        << items.error().full();
    // Removes the link and not the folder it leads to, which frees the name for the next target.
    fs::remove(root / "items");
  }
  // The same name as a real folder is accepted, so the refusals above were about the link.
  fs::create_directory(root / "items");
  EXPECT_EQ(*records::real_items_folder(root), fs::canonical(root) / "items");
}

TEST(OptionalText, ReadsAndAssignsLikeAnOptionalString) {
  records::OptionalText text;
  EXPECT_FALSE(text);
  EXPECT_EQ(text, std::nullopt);
  EXPECT_EQ(text.value_or("none"), "none");
  // Converting an empty text gives an empty optional, not one that holds "".
  EXPECT_EQ(std::optional<std::string>(text), std::nullopt);

  text = "note";
  EXPECT_TRUE(text.has_value());
  EXPECT_EQ(text, "note");
  EXPECT_EQ(text->size(), 4u);
  records::OptionalText copy = text;
  // Changes the text in place through the arrow; the copy taken a line earlier must not see it.
  text->append(" changed");
  EXPECT_EQ(copy, "note");  // a copy owns its own text
  EXPECT_EQ(text, std::optional<std::string>("note changed"));
  EXPECT_FALSE(text == copy);

  std::optional<std::string> plain = copy;
  EXPECT_EQ(plain, "note");
  // Assigning an empty optional clears the text that was there.
  text = std::optional<std::string>();
  EXPECT_EQ(text, records::OptionalText());
  copy.reset();
  // Two empty texts are equal, although one was emptied by assignment and the other by reset().
  EXPECT_EQ(copy, text);
}

TEST(TextList, KeepsEveryTextWhateverItsLength) {
  // 254, 255 and 300 lie around the largest number one byte can hold, where a compact length could
  // break. An empty text and one with a zero byte inside show that the length is kept and not
  // found by searching for an end.
  const std::vector<std::string> texts = {"#FFAA00",
                                          "",
                                          std::string(300, 'x'),
                                          std::string(254, 'y'),
                                          std::string(255, 'z'),
                                          std::string("a\0b", 3)};
  records::TextList list = texts;
  EXPECT_EQ(list.size(), texts.size());
  EXPECT_EQ(list, texts);
  EXPECT_EQ(std::vector<std::string>(list), texts);
  EXPECT_EQ(list[2], texts[2]);
  // The last entry lies behind texts of very different lengths, so reaching it depends on each of
  // them being stepped over correctly.
  EXPECT_EQ(list[5], texts[5]);

  records::TextList other = {"#FFAA00"};
  EXPECT_FALSE(other == list);
  other.clear();
  EXPECT_TRUE(other.empty());
  // After clear() the iterators must meet at once, so that a loop over the list does nothing.
  EXPECT_EQ(other.begin(), other.end());
}

TEST(Item, FileNameAndExtensionComeFromThePath) {
  struct Case {
    std::optional<fs::path> path;
    std::optional<std::string> name, extension;
  };
  // No extension and an empty one differ: "README" and ".hidden" give nullopt, "name." gives "".
  // The extension is put in capitals by Unicode rules, so "ß" grows into "SS". A trailing slash is
  // skipped to find the name, and ".." is no name at all.
  const std::vector<Case> cases = {
      {fs::path("/l/items/2024-01/photo.jpeg"), "photo.jpeg", "JPEG"},
      {fs::path("/l/items/2024-01/.hidden"), ".hidden", std::nullopt},
      {fs::path("/l/items/2024-01/name."), "name.", ""},
      {fs::path("/l/items/2024-01/README"), "README", std::nullopt},
      {fs::path("/l/items/2024-01/straße.ß"), "straße.ß", "SS"},
      {fs::path("/l/items/2024-01/x/"), "x", std::nullopt},
      {fs::path("/l/items/.."), std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    Item item;
    item.path = c.path;
    EXPECT_EQ(item.file_name(), c.name) << (c.path ? c.path->string() : "-");
    EXPECT_EQ(item.extension(), c.extension) << (c.path ? c.path->string() : "-");
  }
}

// --- Loading and look-ups ---------------------------------------------------------------

class LibraryTest : public ::testing::Test {
 protected:
  // An in-memory database starts empty and goes with its connection, so no rows pass from one test
  // to the next. The folder on disk is needed for paths and favicons.
  void SetUp() override {
    root_ = make_temp_dir();
    auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(db.ok());
    db_ = std::move(db).value();
    ASSERT_TRUE(schema::create(db_).ok());
  }
  void TearDown() override { fs::remove_all(root_); }

  void exec(const std::string& sql) { ASSERT_TRUE(db_.execute_batch(sql).ok()) << sql; }
  // Both extra strings are pasted into the SQL as they are, so each must begin with a comma and
  // they must match in number and order: ", fileHash" goes with ", 'ha'". Texts in the values need
  // their own quotes.
  void item(const std::string& id, double added, const std::string& columns = "",
            const std::string& values = "") {
    exec("INSERT INTO item (id, kind, createdAt, addedAt, modifiedAt" + columns + ") VALUES ('" +
         id + "', 'image', 1, " + std::to_string(added) + ", 1" + values + ")");
  }
  // An empty parent is stored as NULL, which makes the collection a top-level one. The extra
  // strings follow the same rule as in item().
  void collection(const std::string& id, const std::string& name, const std::string& parent,
                  int sort, const std::string& extra_columns = "", const std::string& extra = "") {
    exec("INSERT INTO collection (id, name, parentId, sortIndex, createdAt, modifiedAt" +
         extra_columns + ") VALUES ('" + id + "', '" + name + "', " +
         (parent.empty() ? "NULL" : "'" + parent + "'") + ", " + std::to_string(sort) + ", 1, 1" +
         extra + ")");
  }
  void embedding(const std::string& id, size_t bytes) {
    // With this 0.5 the tests expect the value at index 3 to be 1.5.
    test_support::insert_embedding(db_, id, bytes, 0.5f);
  }
  // A failed load is recorded and an empty library returned, so the calling test does not stop
  // here. Tests that expect a failure call Library::load themselves.
  Library load() {
    auto lib = Library::load(db_, root_);
    EXPECT_TRUE(lib.ok()) << (lib.ok() ? "" : lib.error().full());
    return lib.ok() ? std::move(lib).value() : Library();
  }
  // Ids in the order of the list, so a comparison checks the order as well as the content.
  static std::vector<std::string> ids(const Library& lib) {
    std::vector<std::string> out;
    for (const auto& p : lib.items()) out.push_back(p->id);
    return out;
  }
  static std::vector<std::string> names(const std::vector<const records::Collection*>& list) {
    std::vector<std::string> out;
    for (const auto* c : list) out.push_back(c->name);
    return out;
  }

  fs::path root_;
  Connection db_;
};

TEST_F(LibraryTest, EmptyLibraryLoadsEmpty) {
  Library lib = load();
  EXPECT_EQ(lib.size(), 0u);
  EXPECT_TRUE(lib.collections().empty());
  // A missing folder counts as having no favicons and does not fail the load.
  EXPECT_TRUE(lib.favicons().empty());  // no favicons folder at all
  EXPECT_EQ(lib.root(), root_);
}

TEST_F(LibraryTest, ItemRowsBecomeItemsNewestFirst) {
  // Added at 100, 300 and 200, so neither the order of the inserts nor its reverse is the expected
  // newest-first order.
  item("old", 100);
  exec("UPDATE item SET kind = 'screenshot' WHERE id = 'old'");
  item("new", 300,
       ", title, note, sourceURL, filePath, fileHash, fileSize, width, height, favourite, "
       "hiddenAt, ocrText, aiCaption, colors, enrichedAt, viaURL, remoteURL, openCount, "
       "lastOpenedAt",
       ", 'Title', 'Note', 'https://x.org', '2024-01/a.png', 'h1', 2048, 640.5, 480, 1, 5.5, "
       "'ocr', 'cap', ' [\"#FFAA00\" , \"#00\\u0041A\"] ', 7, 'https://via', 'https://remote', 3, "
       "9.5");
  // A negative size, colours that are numbers, and a deletion date: three values that are odd or
  // special but have the right type for their column.
  item("mid", 200, ", fileSize, colors, deletedAt", ", -5, '[1, 2]', 8");
  exec("UPDATE item SET kind = 'Image' WHERE id = 'mid'");

  Library lib = load();
  EXPECT_EQ(ids(lib), (std::vector<std::string>{"new", "mid", "old"}));
  const Item* n = lib.item("new");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kind, ItemKind::Image);
  EXPECT_EQ(n->title, "Title");
  EXPECT_EQ(n->display_title, "Title");
  EXPECT_EQ(n->note, "Note");
  EXPECT_EQ(n->sourceURL, "https://x.org");
  EXPECT_EQ(n->filePath, "2024-01/a.png");
  EXPECT_EQ(n->path, root_ / "items" / "2024-01" / "a.png");
  EXPECT_EQ(n->fileHash, "h1");
  EXPECT_EQ(n->fileSize, 2048u);
  // Stored as a double and held as a float; 640.5 is exact in both, so plain equality works.
  EXPECT_EQ(n->width, 640.5f);
  EXPECT_EQ(n->height, 480.0f);
  EXPECT_EQ(n->added.secs, 300);
  EXPECT_TRUE(n->favourite);
  EXPECT_EQ(n->hiddenAt, 5.5);
  EXPECT_FALSE(n->deletedAt);
  EXPECT_EQ(n->ocrText, "ocr");
  EXPECT_EQ(n->aiCaption, "cap");
  EXPECT_EQ(n->colors, (std::vector<std::string>{"#FFAA00", "#00AA"}));
  // Only the fact that enrichedAt has a value is kept, not the date.
  EXPECT_TRUE(n->enriched);
  EXPECT_EQ(n->viaURL, "https://via");
  EXPECT_EQ(n->remoteURL, "https://remote");
  EXPECT_EQ(n->openCount, 3);
  EXPECT_EQ(n->lastOpenedAt, 9.5);

  const Item* m = lib.item("mid");
  EXPECT_EQ(m->kind, ItemKind::Other);
  // A size of -5 is read as 0, whereas text in the same column fails the whole load.
  EXPECT_EQ(m->fileSize, 0u);
  EXPECT_TRUE(m->colors.empty());
  EXPECT_FALSE(m->live());
  EXPECT_EQ(lib.item("old")->kind, ItemKind::Image);
  EXPECT_EQ(lib.item("old")->display_title, "Untitled");
  EXPECT_EQ(lib.item("nope"), nullptr);
  // The handle and the plain pointer lead to the same object.
  EXPECT_EQ(lib.entry("new").get(), n);
}

TEST_F(LibraryTest, LoadedRecordsOutliveTheirLibrary) {
  // Enough items that the load places them in huge pages as well as on the heap.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
      "INSERT INTO item (id, kind, title, createdAt, addedAt, modifiedAt) "
      "SELECT printf('item-%05d', i), 'image', 'Title ' || i, 1, i, 1 FROM n");
  embedding("item-00001", 2048);
  // Taken as a starting point because other tests in the program may have used huge pages already,
  // so the count need not be zero.
  const size_t before = util::Arena::huge_bytes_used();
  // Declared outside the block below, so these handles are still held when the library is
  // destroyed.
  records::ItemPtr first, last;
  records::Embedding values;
  {
    Library lib = load();
    ASSERT_EQ(lib.size(), 12000u);
    // Makes sure that huge pages were really used; otherwise the last check of this test would
    // show nothing.
    EXPECT_GT(util::Arena::huge_bytes_used(), before);
    // The oldest and the newest item, one from each end of the list, in the hope of covering both
    // kinds of memory.
    first = lib.entry("item-00001");
    last = lib.entry("item-12000");
    values = lib.embedding("item-00001");
  }
  ASSERT_TRUE(first && last && values);
  EXPECT_EQ(first->title, "Title 1");
  EXPECT_EQ(last->display_title, "Title 12000");
  EXPECT_EQ((*values)[3], 1.5f);
  first.reset();
  last.reset();
  values.reset();
  // The library went earlier, but only the release of the last handles has to bring the count back
  // to where it started.
  EXPECT_EQ(util::Arena::huge_bytes_used(), before);
}

TEST_F(LibraryTest, PalettesMustBeArraysOfStrings) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {R"(["#112233","#445566"])", {"#112233", "#445566"}},
      {"[]", {}},
      {R"(["\ud83d\ude00"])", {"\U0001F600"}},
      {"[1, 2]", {}},
      {R"(["#112233",])", {}},
      {R"(["#112233"] x)", {}},
      {R"({"a": "b"})", {}},
      {"not json", {}},
      {R"(["\ud83d"])", {}},
      {"[\"a\nb\"]", {}},
      {R"([["#112233"]])", {}},
  };
  int n = 0;
  for (const auto& [text, expected] : cases) {
    // The palette is bound and not pasted into the SQL, so its quotes and line breaks reach the
    // column unchanged.
    auto st = db_.prepare(
        "INSERT INTO item (id, kind, createdAt, addedAt, modifiedAt, colors) VALUES (?1, 'image', "
        "1, ?2, 1, ?3)");
    ASSERT_TRUE(st.ok());
    // Must give the same name as "p" followed by the number, by which the items are looked up
    // below.
    ASSERT_TRUE(st->bind(1, test_support::numbered_name("p", n)).ok());
    ASSERT_TRUE(st->bind(2, static_cast<double>(n)).ok());
    ASSERT_TRUE(st->bind(3, text).ok());
    ASSERT_TRUE(st->run().ok());
    ++n;
  }
  Library lib = load();
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(lib.item("p" + std::to_string(i))->colors, cases[i].second) << cases[i].first;
}

TEST_F(LibraryTest, UnsafeStoredPathsGiveNoPath) {
  item("abs", 1, ", filePath", ", '/etc/passwd'");
  item("up", 2, ", filePath", ", '2024-01/../../../etc/passwd'");
  item("ok", 3, ", filePath", ", '2024-01/ok.png'");
  Library lib = load();
  EXPECT_FALSE(lib.item("abs")->path);
  EXPECT_FALSE(lib.item("up")->path);
  // The extension is taken from the resolved path, so an item whose stored path was refused has
  // none.
  EXPECT_FALSE(lib.item("up")->extension());
  EXPECT_EQ(lib.item("abs")->filePath, "/etc/passwd");  // kept as stored
  EXPECT_EQ(lib.item("ok")->path, root_ / "items/2024-01/ok.png");
}

TEST_F(LibraryTest, OutOfRangeDatesBecomeNow) {
  // Set before the load, because it is during the load that a date out of range is replaced by the
  // present time.
  util::set_clock_for_testing([] { return 1000.0; });
  item("far", 1e17);
  item("a", 3000);
  item("b", 2000);
  Library lib = load();
  util::set_clock_for_testing({});
  EXPECT_EQ(lib.item("far")->added.secs, 1000);
  // The list is no longer in date order; changing the item still finds it.
  const Library reader = lib;
  ASSERT_NE(lib.item_mut("far"), nullptr);
  lib.item_mut("far")->note = "found";
  EXPECT_EQ(lib.item("far")->note, "found");
  // "far" stays first because of its stored 1e17, though its date now reads 1000, below the 3000
  // and 2000 after it. A search that trusted the dates alone would miss it.
  EXPECT_EQ(lib.items()[0].get(), lib.item("far"));
  EXPECT_FALSE(reader.item("far")->note);
}

TEST_F(LibraryTest, AValueOfTheWrongTypeFailsTheLoad) {
  item("a", 1);
  // SQLite keeps text that is not a number as text, even in a numeric column, so the wrong type
  // really reaches the load.
  exec("UPDATE item SET fileSize = 'big' WHERE id = 'a'");
  auto lib = Library::load(db_, root_);
  ASSERT_FALSE(lib.ok());
  EXPECT_NE(lib.error().message().find("fileSize"), std::string::npos) << lib.error().message();

  // The size is cleared first, so that only the blob in the title can make this load fail.
  exec("UPDATE item SET fileSize = NULL; UPDATE item SET title = x'00ff' WHERE id = 'a'");
  EXPECT_FALSE(Library::load(db_, root_).ok());
}

TEST_F(LibraryTest, TagsHomesCanvasEmbeddingsAndFavicons) {
  // One item is live, one hidden and one deleted, which matters for the known hashes at the end.
  item("a", 1, ", fileHash", ", 'ha'");
  item("b", 2, ", fileHash, hiddenAt", ", 'hb', 5");
  item("c", 3, ", fileHash, deletedAt", ", 'hc', 5");
  collection("col", "Col", "", 0);
  // The rejected link has the earliest date, so it would come first if it were not left out. The
  // accepted ones are inserted newest first, so their order has to come from addedAt.
  exec(
      "INSERT INTO itemCollection (itemId, collectionId, addedAt) VALUES ('a', 'col', 1);"
      "INSERT INTO tag (id, name) VALUES ('t1', 'beta'), ('t2', 'Alpha'), ('t3', 'gamma');"
      "INSERT INTO itemTag (itemId, tagId, source, status, addedAt) VALUES "
      "('a', 't3', 'ai', 'accepted', 2), ('a', 't1', 'user', 'accepted', 1), "
      "('a', 't2', 'ai', 'rejected', 0);"
      "INSERT INTO canvasPosition (itemId, collectionKey, x, y, scale, z) VALUES "
      "('a', 'all', 1.5, 2.5, 0.5, 9), ('b', 'all', 3, 4, 1, 1), ('a', 'col', 0, 0, 2, 0)");
  // An embedding is 512 floats of four bytes: 2048 bytes fit exactly, 2050 leave two over, and
  // 2044 hold only 511.
  embedding("a", 2048);
  embedding("b", 2050);
  embedding("c", 2044);
  fs::create_directories(root_ / "favicons");
  for (const char* name : {"example.com.png", "other.org.PNG", "site.net.ico"})
    std::ofstream(root_ / "favicons" / name) << "x";

  Library lib = load();
  std::vector<std::string> tag_names;
  for (const auto& t : lib.tags()) tag_names.push_back(t.name);
  // By name and not by id: t2 comes before t1.
  EXPECT_EQ(tag_names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  auto tags = lib.tags_for("a");
  ASSERT_EQ(tags.size(), 2u);  // the rejected one is left out; added order kept
  EXPECT_EQ(tags[0].name, "beta");
  EXPECT_EQ(tags[1].name, "gamma");
  // The rejected link is gone from the raw links too, so index 1 is the "ai" link to t3.
  EXPECT_EQ(lib.links_of("a")->at(1).source, "ai");
  EXPECT_TRUE(lib.tags_for("b").empty());

  EXPECT_EQ(lib.home_id("a"), "col");
  ASSERT_NE(lib.home_of("a"), nullptr);
  EXPECT_EQ(lib.home_of("a")->name, "Col");
  EXPECT_EQ(lib.home_of("b"), nullptr);

  ASSERT_NE(lib.board("all"), nullptr);
  EXPECT_EQ(*lib.board("all")->find("a"), (records::CanvasPos{1.5f, 2.5f, 0.5f, 9}));
  EXPECT_EQ(lib.board("col")->size(), 1u);

  ASSERT_TRUE(lib.embedding("a"));
  EXPECT_EQ(lib.embedding("a")->size(), 512u);
  EXPECT_EQ((*lib.embedding("a"))[3], 1.5f);
  ASSERT_TRUE(lib.embedding("b"));   // two stray bytes are ignored
  EXPECT_FALSE(lib.embedding("c"));  // one value short

  // Only the lower-case ".png" counts; ".PNG" and ".ico" are passed over.
  EXPECT_EQ(lib.favicons().size(), 1u);
  EXPECT_EQ(lib.favicon("example.com"), root_ / "favicons" / "example.com.png");
  EXPECT_FALSE(lib.favicon("other.org"));
  EXPECT_FALSE(lib.favicon("site.net"));

  auto hashes = lib.known_hashes();
  // A hidden item's file still counts as known, a deleted one's does not.
  EXPECT_EQ(hashes, (std::unordered_set<std::string>{"ha", "hb"}));
}

TEST_F(LibraryTest, ChildrenSubtreeAndAncestors) {
  collection("inbox", "Inbox", "", -1, ", isInbox", ", 1");
  collection("p", "Pinned", "", 9, ", pinnedAt", ", 5");
  collection("b", "beta", "", 0);
  collection("a", "Alpha", "", 0);
  collection("d", "Deleted", "", 0, ", deletedAt", ", 3");
  collection("child", "Child", "a", 0);
  collection("grandchild", "Grand", "child", 0);
  collection("x", "X", "y", 0);  // a loop: x → y → x
  collection("y", "Y", "x", 0);
  collection("orphan", "Orphan", "missing", 0);

  Library lib = load();
  // A pinned collection comes first despite its sort index of 9. Alpha and beta share index 0 and
  // so go by name, against the order of insertion. The inbox, the deleted collection and the one
  // whose parent is missing are not listed.
  EXPECT_EQ(names(lib.children(std::nullopt)),
            (std::vector<std::string>{"Pinned", "Alpha", "beta"}));
  EXPECT_EQ(names(lib.children("a")), (std::vector<std::string>{"Child"}));
  EXPECT_TRUE(lib.children("nothing").empty());
  ASSERT_NE(lib.inbox(), nullptr);
  EXPECT_EQ(lib.inbox()->id, "inbox");

  // The collection itself comes first, then what lies below it.
  EXPECT_EQ(lib.subtree("a"), (std::vector<std::string>{"a", "child", "grandchild"}));
  // Each id is taken once, so the loop ends after x and y.
  EXPECT_EQ(lib.subtree("x"), (std::vector<std::string>{"x", "y"}));
  // An unknown id is returned alone and not as an empty list.
  EXPECT_EQ(lib.subtree("unknown"), (std::vector<std::string>{"unknown"}));

  // Outermost first, without the collection itself.
  EXPECT_EQ(names(lib.ancestors("grandchild")), (std::vector<std::string>{"Alpha", "Child"}));
  EXPECT_TRUE(lib.ancestors("a").empty());
  EXPECT_TRUE(lib.ancestors("orphan").empty());
  // Climbing from x goes to y, x, y and so on without reaching a top, so a limit has to end it; it
  // stops with 65 entries.
  EXPECT_EQ(lib.ancestors("x").size(), 65u);
}

// --- Changes on a private copy ----------------------------------------------------------

TEST_F(LibraryTest, ItemMutCopiesOnlyWhatAnotherSnapshotShares) {
  // 1500 items over 700 dates, so each date is shared by two or three: i42, i742 and i1442 were
  // all added at 42. Finding one by its date still means picking the right id within the run.
  for (int i = 0; i < 1500; ++i)
    item(test_support::numbered_name("i", i), i % 700);  // runs of equal dates
  Library lib = load();
  const Library reader = lib;  // another snapshot sharing everything

  const Item* before = lib.item("i42");
  Item* changed = lib.item_mut("i42");
  ASSERT_NE(changed, nullptr);
  // The pointer from before the change now belongs to the reader alone, and the new one to this
  // snapshot.
  EXPECT_NE(changed, before);  // shared: copied
  changed->title = "new";
  EXPECT_EQ(lib.item("i42")->title, "new");
  EXPECT_FALSE(reader.item("i42")->title);
  // Compares pointers, so it shows that the neighbour was not copied along.
  EXPECT_EQ(lib.item("i43"), reader.item("i43"));  // the others are shared still

  // Now only this snapshot holds the copy: changed in place.
  EXPECT_EQ(lib.item_mut("i42"), changed);
  // A handle kept by a reader makes it shared again.
  records::ItemPtr kept = lib.entry("i42");
  Item* again = lib.item_mut("i42");
  // Pointers got from item_mut earlier must not be written through after this point: "changed" is
  // now the object the kept handle sees.
  EXPECT_NE(again, changed);
  again->note = "n";
  EXPECT_FALSE(kept->note);
  EXPECT_EQ(lib.item_mut("missing"), nullptr);

  // The list holds the same handle as the index.
  bool found = false;
  for (const auto& p : lib.items())
    if (p->id == "i42") found = p.get() == lib.item("i42");
  // If the copy had gone into the index alone, the list would still hold the old object under the
  // same id.
  EXPECT_TRUE(found);
}

TEST_F(LibraryTest, InsertAndRemoveKeepListIndexAndMapsInStep) {
  item("a", 30);
  item("b", 20);
  item("c", 10);
  collection("col", "Col", "", 0);
  exec(
      "INSERT INTO itemCollection (itemId, collectionId, addedAt) VALUES ('b', 'col', 1);"
      "INSERT INTO tag (id, name) VALUES ('t', 'x');"
      "INSERT INTO itemTag (itemId, tagId, source, status, addedAt) VALUES ('b', 't', 'user', "
      "'accepted', 1);"
      "INSERT INTO canvasPosition (itemId, collectionKey, x, y) VALUES ('b', 'all', 1, 1), ('c', "
      "'all', 2, 2)");
  embedding("b", 2048);
  Library lib = load();
  const Library reader = lib;

  // Builds the item while it can still be written, then hands it out as the ItemPtr that the
  // library keeps.
  auto make = [](std::string id, double added) {
    auto it = std::make_shared<Item>();
    it->id = std::move(id);
    it->added = DateTime::from_seconds(added);
    return records::ItemPtr(it);
  };
  lib.insert_in_added_order(make("same", 20));  // before the item added at the same time
  // Insertions at the very front and the very end, the two edges of the search for a place.
  lib.insert_in_added_order(make("newest", 99));
  lib.insert_in_added_order(make("oldest", 1));
  EXPECT_EQ(ids(lib), (std::vector<std::string>{"newest", "a", "same", "b", "c", "oldest"}));
  // The insertions move items along the list, and the index must follow them.
  EXPECT_EQ(lib.item("same")->id, "same");

  // One item that was loaded, with rows in every map, and one that was inserted and has none.
  lib.remove_items({"b", "newest"});
  EXPECT_EQ(ids(lib), (std::vector<std::string>{"a", "same", "c", "oldest"}));
  EXPECT_EQ(lib.item("b"), nullptr);
  EXPECT_FALSE(lib.home_id("b"));
  EXPECT_EQ(lib.links_of("b"), nullptr);
  EXPECT_FALSE(lib.embedding("b"));
  EXPECT_FALSE(lib.board("all")->contains("b"));
  // Only the removed item leaves the board; c keeps its place on it.
  EXPECT_TRUE(lib.board("all")->contains("c"));

  // The reader's snapshot is untouched.
  EXPECT_EQ(ids(reader), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(reader.board("all")->contains("b"));
  EXPECT_TRUE(reader.home_id("b"));

  // Building the index anew has to give the same answers as keeping it up to date step by step,
  // and must not bring a removed item back.
  lib.reindex();
  EXPECT_EQ(lib.item("oldest")->id, "oldest");
  EXPECT_EQ(lib.item("b"), nullptr);
}

}  // namespace

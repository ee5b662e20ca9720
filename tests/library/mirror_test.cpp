/*
 * Checks library.orlith.json, the JSON listing of collections and tags that the store keeps beside
 * its database. Rows are mostly put in with plain SQL, then reload() brings them into the store's
 * library and write_mirror() writes them out. The checks compare raw text, because key order,
 * number form and escaping are part of what is tested. The last test blocks the temporary file to
 * see what survives a failed write.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "library/store.h"
#include "library/support/store_access.h"
#include "library/util/clock.h"
#include "library/util/folders.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::make_temp_dir;
using test_support::read_file;

class MirrorTest : public ::testing::Test {
 protected:
  // The root and the clock are set before the library is created, since creation already stamps
  // the Inbox and writes the first mirror.
  void SetUp() override {
    dir_ = make_temp_dir();
    util::folders::set_root_for_testing(dir_ / "home");
    // The half second shows that fractions survive, and it has an exact binary value, so its text
    // is simply 1700000000.5.
    util::set_clock_for_testing([] { return 1700000000.5; });
    auto made = store::Store::create(dir_ / "lib");
    ASSERT_TRUE(made.ok()) << made.error().full();
    store_.emplace(std::move(*made));
  }
  // GoogleTest runs this even when SetUp stopped at its ASSERT; resetting an empty optional does
  // nothing. The store goes before the folder that holds its files.
  void TearDown() override {
    store_.reset();
    util::set_clock_for_testing({});
    util::folders::clear_root_for_testing();
    fs::remove_all(dir_);
  }

  // Goes around the store, so its library does not know these rows until reload(). The ASSERT
  // leaves only this helper, not the calling test.
  void sql(const std::string& text) {
    auto st = store::StoreTestAccess::connection(*store_).execute_batch(text);
    ASSERT_TRUE(st.ok()) << st.error().full();
  }
  std::string mirror() const { return read_file(dir_ / "lib" / "library.orlith.json"); }

  fs::path dir_;
  // Optional because the store is made in SetUp and must be destroyed in TearDown before the
  // folder is removed.
  std::optional<store::Store> store_;
};

TEST_F(MirrorTest, NewLibraryListsOnlyTheInbox) {
  const auto* inbox = store_->library()->inbox();
  ASSERT_NE(inbox, nullptr);
  // Keys stand in alphabetical order, times have a fraction, sortIndex is a plain integer, and the
  // text ends without a line break.
  EXPECT_EQ(mirror(),
            "{\n"
            "  \"collections\": [\n"
            "    {\n"
            "      \"createdAt\": 1700000000.5,\n"
            "      \"id\": \"" +
                inbox->id +
                "\",\n"
                "      \"isInbox\": true,\n"
                "      \"modifiedAt\": 1700000000.5,\n"
                "      \"name\": \"Inbox\",\n"
                "      \"sortIndex\": -1\n"
                "    }\n"
                "  ],\n"
                "  \"tags\": [],\n"
                "  \"version\": 1\n"
                "}");
  EXPECT_FALSE(fs::exists(dir_ / "lib" / ".library.orlith.json.tmp"));
}

TEST_F(MirrorTest, WritesEveryKeyEscapesNamesAndSkipsDeletedCollections) {
  sql("INSERT INTO collection (id, name, sortIndex, createdAt, modifiedAt) VALUES "
      "('c-top', 'Top', 0, 5, 5);"
      "INSERT INTO collection (id, parentId, name, icon, sortIndex, isInbox, createdAt, "
      "modifiedAt, pinnedAt, coverItemId, colour) VALUES ('c-full', 'c-top', "
      "'say \"hi\" \\ back' || char(10) || 'line' || char(1) || ' 日本', 'star', 3, 0, 10, "
      "0.1, 1712345678.123456, 'item-1', '#FF0000');"
      "INSERT INTO collection (id, name, createdAt, modifiedAt, deletedAt) VALUES "
      "('c-gone', 'Gone', 1, 1, 2);"
      "INSERT INTO tag (id, name) VALUES ('t-1', 'unused');");
  ASSERT_TRUE(store_->reload().ok());
  ASSERT_TRUE(store_->write_mirror().ok());
  std::string text = mirror();

  EXPECT_NE(text.find("    {\n"
                      "      \"colour\": \"#FF0000\",\n"
                      "      \"coverItemId\": \"item-1\",\n"
                      "      \"createdAt\": 10.0,\n"
                      "      \"icon\": \"star\",\n"
                      "      \"id\": \"c-full\",\n"
                      "      \"isInbox\": false,\n"
                      "      \"modifiedAt\": 0.1,\n"
                      "      \"name\": \"say \\\"hi\\\" \\\\ back\\nline\\u0001 日本\",\n"
                      "      \"parentId\": \"c-top\",\n"
                      "      \"pinnedAt\": 1712345678.123456,\n"
                      "      \"sortIndex\": 3\n"
                      "    }"),
            std::string::npos)
      << text;
  // Absent values leave their keys out.
  EXPECT_NE(text.find("      \"createdAt\": 5.0,\n"
                      "      \"id\": \"c-top\",\n"
                      "      \"isInbox\": false,\n"
                      "      \"modifiedAt\": 5.0,\n"
                      "      \"name\": \"Top\",\n"
                      "      \"sortIndex\": 0\n"),
            std::string::npos)
      << text;
  // Its row has deletedAt set, which alone keeps it out.
  EXPECT_EQ(text.find("c-gone"), std::string::npos);
  // A tag is listed whether or not any item uses it.
  EXPECT_NE(text.find("  \"tags\": [\n"
                      "    {\n"
                      "      \"id\": \"t-1\",\n"
                      "      \"name\": \"unused\"\n"
                      "    }\n"
                      "  ],\n"
                      "  \"version\": 1\n"
                      "}"),
            std::string::npos)
      << text;
  EXPECT_NE(text.back(), '\n');
}

TEST_F(MirrorTest, TimesAreShortestRoundTripText) {
  struct Case {
    const char* stored;
    const char* written;
  };
  // Each pair holds the SQL literal and the text expected for it. Whole numbers gain ".0", but
  // 1e16 keeps its exponent form, and 0.30000000000000004 needs all 17 digits to read back as the
  // same double.
  const Case cases[] = {
      {"0", "0.0"},         {"1000000000", "1000000000.0"},
      {"0.1", "0.1"},       {"1712345678.123456", "1712345678.123456"},
      {"-2.5", "-2.5"},     {"0.30000000000000004", "0.30000000000000004"},
      {"0.0001", "0.0001"}, {"1.5e-7", "1.5e-7"},
      {"1e16", "1e16"},
  };
  int n = 0;
  for (const auto& c : cases) {
    sql("INSERT INTO collection (id, name, createdAt, modifiedAt) VALUES ('n" +
        std::to_string(n++) + "', 'x', " + c.stored + ", 1)");
  }
  ASSERT_TRUE(store_->reload().ok());
  ASSERT_TRUE(store_->write_mirror().ok());
  std::string text = mirror();
  // Counting starts again so that the ids n0 to n8 meet the same cases as in the inserts.
  n = 0;
  for (const auto& c : cases) {
    // Matching the time together with the id that follows it ties the text to one row; a time
    // alone could match another collection.
    std::string expected = std::string("\"createdAt\": ") + c.written + ",\n      \"id\": \"n" +
                           std::to_string(n++) + "\"";
    EXPECT_NE(text.find(expected), std::string::npos) << c.stored << "\n" << text;
  }
}

TEST_F(MirrorTest, FailedWriteKeepsThePreviousMirrorAndTheNextWriteRecovers) {
  std::string before = mirror();
  // A folder in the temporary file's place makes the write fail.
  fs::path tmp = dir_ / "lib" / ".library.orlith.json.tmp";
  // The child folder keeps the blocker from being cleared away by a plain remove, which fails on a
  // folder that is not empty.
  fs::create_directories(tmp / "blocker");
  // The call reports the mirror's failure, yet the collection is kept: "Trips" appears below after
  // a mere write_mirror(), without a second create or a reload. A caller that retried the create
  // could end up with two.
  auto created = store_->create_collection("Trips", std::nullopt);
  ASSERT_FALSE(created.ok());
  EXPECT_NE(created.error().full().find(".library.orlith.json.tmp"), std::string::npos);
  // The old text stays whole because the new text goes to the temporary file first.
  EXPECT_EQ(mirror(), before);

  fs::remove_all(tmp);
  ASSERT_TRUE(store_->write_mirror().ok());
  EXPECT_NE(mirror().find("\"name\": \"Trips\""), std::string::npos);
  EXPECT_FALSE(fs::exists(tmp));
}

}  // namespace

/*
 * Runs the library's schema code against real SQLite databases held in memory. Fixture tests start
 * from a schema that SetUp has just created and query it through two small helpers, one returning
 * a text column and one a single integer. The plain tests open their own connections because they
 * need a schema that has been altered, created twice, or blocked by an existing table. No two
 * tests share a database, so their order does not matter.
 */
#include "library/schema.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using util::sql::Connection;

Connection memory_db() {
  auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(db.ok());
  EXPECT_TRUE(db->execute_batch("PRAGMA foreign_keys = ON").ok());
  return std::move(db).value();
}

// Collects the first column of each row, in the order the query yields them. If the statement does
// not prepare, the result is an empty list, so callers check the size or use at(0), which throws
// instead of reading past the end.
std::vector<std::string> texts(Connection& db, const std::string& sql) {
  std::vector<std::string> out;
  auto st = db.prepare(sql);
  EXPECT_TRUE(st.ok()) << sql;
  if (!st.ok()) return out;
  while (*st->step()) out.push_back(st->column_text(0));
  return out;
}

// Expects the query to yield at least one row. A count(*) without grouping does so even on an
// empty table, where it gives 0.
int64_t count(Connection& db, const std::string& sql) {
  auto st = db.prepare(sql);
  EXPECT_TRUE(st.ok()) << sql;
  EXPECT_TRUE(*st->step());
  return st->column_int(0);
}

class SchemaTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so fixture tests can rely on a
  // complete schema. The member db_ is initialised before SetUp runs, and a new fixture object is
  // built for each test.
  void SetUp() override { ASSERT_TRUE(schema::create(db_).ok()); }
  Connection db_ = memory_db();
};

TEST_F(SchemaTest, NewDatabaseHoldsTheMigrationsAndEveryObject) {
  // Ordering by rowid checks the sequence in which the migrations were recorded, which a plain
  // name lookup would miss. Position 15 is the sixteenth entry, a fixed point between the two ends
  // that catches a shift in the middle.
  auto migrations = texts(db_, "SELECT identifier FROM grdb_migrations ORDER BY rowid");
  ASSERT_EQ(migrations.size(), 27u);
  EXPECT_EQ(migrations.front(), "v1");
  EXPECT_EQ(migrations[15], "v11-one-collection-per-item");
  EXPECT_EQ(migrations.back(), "sync-changed-at");

  // Joining type and name means that an index or view bearing a table's name cannot stand in for
  // that table.
  auto names = texts(db_, "SELECT type || ' ' || name FROM sqlite_master");
  std::set<std::string> have(names.begin(), names.end());
  // This checks presence, so further objects in the schema do not fail it. The names that start
  // with itemFTS_ are the shadow tables SQLite makes itself when the FTS5 table is created.
  for (const char* expected : {"table grdb_migrations",
                               "table collection",
                               "table item",
                               "table itemCollection",
                               "table tag",
                               "table itemTag",
                               "table itemFTS",
                               "table itemFTS_data",
                               "table itemFTS_idx",
                               "table itemFTS_docsize",
                               "table itemFTS_config",
                               "table embedding",
                               "table canvasPosition",
                               "table boardObject",
                               "table syncRecord",
                               "table syncState",
                               "index item_fileHash",
                               "index item_addedAt",
                               "index boardObject_board",
                               "index itemCollection_oneHome",
                               "trigger item_ai",
                               "trigger item_ad",
                               "trigger item_au"})
    EXPECT_TRUE(have.contains(expected)) << expected;

  // Orlith compares statement texts: the multi-line ones must be exact.
  EXPECT_EQ(texts(db_, "SELECT sql FROM sqlite_master WHERE name = 'item_au'").at(0),
            "CREATE TRIGGER item_au AFTER UPDATE ON item BEGIN\n"
            "    INSERT INTO itemFTS(itemFTS, rowid, title, note, ocrText, aiCaption)\n"
            "    VALUES ('delete', old.rowid, old.title, old.note, old.ocrText, old.aiCaption);\n"
            "    INSERT INTO itemFTS(rowid, title, note, ocrText, aiCaption)\n"
            "    VALUES (new.rowid, new.title, new.note, new.ocrText, new.aiCaption);\n"
            "END");
  // SQLite keeps the statement text in sqlite_master with its inner line breaks and indentation,
  // so reformatting the SQL in the schema code changes this value even though the table would
  // behave the same.
  EXPECT_EQ(texts(db_, "SELECT sql FROM sqlite_master WHERE name = 'itemFTS'").at(0),
            "CREATE VIRTUAL TABLE itemFTS USING fts5(\n"
            "    title, note, ocrText, aiCaption,\n"
            "    content='item', content_rowid='rowid'\n"
            ")");
}

// The index takes its content from the item table, so SQLite does not update it by itself; the
// triggers must carry each change over. The test never writes to itemFTS directly, and looks for
// the old word as well as the new one after the update, since a stale entry would still match
// 'zebra'.
TEST_F(SchemaTest, FullTextIndexFollowsItemRows) {
  auto matches = [&](const char* word) {
    return count(db_,
                 std::string("SELECT count(*) FROM itemFTS WHERE itemFTS MATCH '") + word + "'");
  };
  ASSERT_TRUE(
      db_.execute_batch("INSERT INTO item (id, kind, title, createdAt, addedAt, modifiedAt) "
                        "VALUES ('a', 'image', 'zebra crossing', 1, 1, 1)")
          .ok());
  EXPECT_EQ(matches("zebra"), 1);
  ASSERT_TRUE(db_.execute_batch("UPDATE item SET title = 'giraffe' WHERE id = 'a'").ok());
  EXPECT_EQ(matches("zebra"), 0);
  EXPECT_EQ(matches("giraffe"), 1);
  ASSERT_TRUE(db_.execute_batch("DELETE FROM item WHERE id = 'a'").ok());
  EXPECT_EQ(matches("giraffe"), 0);
}

TEST_F(SchemaTest, ConstraintsActAsTheOtherApplicationExpects) {
  ASSERT_TRUE(db_.execute_batch("INSERT INTO tag (id, name) VALUES ('t1', 'Cats')").ok());
  // The second insert reports success although the name differs from the first just in letter
  // case. The count afterwards shows that the duplicate was absorbed and left one row.
  EXPECT_TRUE(db_.execute_batch("INSERT INTO tag (id, name) VALUES ('t2', 'cATS')").ok());
  EXPECT_EQ(count(db_, "SELECT count(*) FROM tag"), 1);

  ASSERT_TRUE(
      db_.execute_batch(
             "INSERT INTO item (id, kind, createdAt, addedAt, modifiedAt) VALUES ('i', 'image', 1, "
             "1, 1);"
             "INSERT INTO collection (id, name, createdAt, modifiedAt) VALUES ('c1', 'A', 1, 1);"
             "INSERT INTO collection (id, name, createdAt, modifiedAt) VALUES ('c2', 'B', 1, 1);"
             "INSERT INTO itemCollection (itemId, collectionId, addedAt) VALUES ('i', 'c1', 1);"
             "INSERT INTO itemTag (itemId, tagId, source, status, addedAt) VALUES ('i', 't1', "
             "'ai', 'accepted', 1);")
          .ok());
  // Both the item and collection c2 exist, so a missing parent row cannot be the cause of this
  // failure. What is refused is a second collection for an item that already has one.
  EXPECT_FALSE(
      db_.execute_batch(
             "INSERT INTO itemCollection (itemId, collectionId, addedAt) VALUES ('i', 'c2', 1)")
          .ok());

  // Deleting the item takes its links with it.
  ASSERT_TRUE(db_.execute_batch("DELETE FROM item WHERE id = 'i'").ok());
  EXPECT_EQ(count(db_, "SELECT count(*) FROM itemCollection"), 0);
  EXPECT_EQ(count(db_, "SELECT count(*) FROM itemTag"), 0);
}

TEST_F(SchemaTest, ColumnsListTableColumnsInOrder) {
  auto item = schema::columns(db_, "main", "item");
  ASSERT_TRUE(item.ok());
  // The 27 columns and the 27 migrations counted elsewhere are separate numbers that happen to
  // agree; adding a migration need not change this one.
  ASSERT_EQ(item->size(), 27u);
  EXPECT_EQ(item->front(), "id");
  EXPECT_EQ((*item)[15], "favourite");
  EXPECT_EQ(item->back(), "syncChangedAt");

  // An unknown table is a successful call with an empty list, whereas the unknown database name at
  // the end of this test is an error. Callers have to tell the two apart.
  auto none = schema::columns(db_, "main", "noSuchTable");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());

  // The main database has a tag table too, with the columns of the real schema. Getting exactly
  // these three names back shows that the lookup honours the database name it is given.
  ASSERT_TRUE(
      db_.execute_batch("ATTACH ':memory:' AS orlith; CREATE TABLE orlith.tag (id, name, extra)")
          .ok());
  auto attached = schema::columns(db_, "orlith", "tag");
  ASSERT_TRUE(attached.ok());
  EXPECT_EQ(*attached, (std::vector<std::string>{"id", "name", "extra"}));

  EXPECT_FALSE(schema::columns(db_, "nowhere", "item").ok());
}

// What an existing database lacks to be opened as a library.
TEST(Schema, LibraryGapNamesTheFirstMissingTableOrColumn) {
  struct Case {
    const char* name;
    const char* change;  // applied to a complete schema
    std::optional<std::string> gap;
  };
  // Extra objects and differences in letter case are no gap, but a view is, even when it offers
  // the expected column names. The rename of itemTag goes through x because SQLite compares table
  // names without regard to case and would take the direct rename as a clash with the table
  // itself.
  const std::vector<Case> cases = {
      {"complete", "", std::nullopt},
      {"extra tables and columns", "CREATE TABLE later (a); ALTER TABLE item ADD COLUMN x",
       std::nullopt},
      {"names in another case",
       "ALTER TABLE itemTag RENAME TO x; ALTER TABLE x RENAME TO ITEMTAG; "
       "ALTER TABLE tag RENAME COLUMN name TO NAME",
       std::nullopt},
      {"a missing column", "ALTER TABLE collection DROP COLUMN colour",
       "no column collection.colour"},
      {"a missing table", "DROP TABLE canvasPosition", "no table canvasPosition"},
      {"a view in place of a table",
       "DROP TABLE embedding; CREATE VIEW embedding AS SELECT id AS itemId, kind, "
       "title AS vector FROM item",
       "no table embedding"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connection db = memory_db();
    ASSERT_TRUE(schema::create(db).ok());
    // With enforcement on, DROP TABLE first deletes the rows implicitly and checks references to
    // them. Switching it off keeps the change down to the structural edit under test.
    ASSERT_TRUE(db.execute_batch(std::string("PRAGMA foreign_keys = OFF;") + c.change).ok());
    auto gap = schema::library_gap(db);
    // There are two layers: the outer result says whether the inspection worked, and the optional
    // inside it holds the gap. A missing table is therefore a successful result with a text, not
    // an error.
    ASSERT_TRUE(gap.ok()) << gap.error().full();
    EXPECT_EQ(*gap, c.gap);
  }
}

TEST(Schema, CreateOnAnExistingSchemaFailsAndChangesNothing) {
  Connection db = memory_db();
  ASSERT_TRUE(schema::create(db).ok());
  // The object count is taken between the two calls, so the later comparison does not depend on
  // how many objects the schema has.
  const int64_t objects = count(db, "SELECT count(*) FROM sqlite_master");
  auto again = schema::create(db);
  ASSERT_FALSE(again.ok());
  EXPECT_NE(again.error().message().find("grdb_migrations"), std::string::npos);
  EXPECT_EQ(count(db, "SELECT count(*) FROM sqlite_master"), objects);
  EXPECT_EQ(count(db, "SELECT count(*) FROM grdb_migrations"), 27);

  // A failure part way leaves nothing behind.
  Connection partial = memory_db();
  // The planted table has a name that the schema also uses, so creation runs into it. The final
  // count of 1 is this table alone, which means that whatever was created before the clash has
  // been undone.
  ASSERT_TRUE(partial.execute_batch("CREATE TABLE boardObject (x)").ok());
  ASSERT_FALSE(schema::create(partial).ok());
  EXPECT_EQ(count(partial, "SELECT count(*) FROM sqlite_master"), 1);
}

}  // namespace

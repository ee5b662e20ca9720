/*
 * Builds the tables of a new library database and checks whether an existing database has the
 * tables and columns the library relies on. `create` works from two fixed lists, the migration
 * identifiers and the schema statements, and puts both into the database within one transaction.
 * `library_gap` goes through a third list, the needed tables, and reports the first table or
 * column it cannot find. That third list is kept by hand, apart from the statements, so a column
 * the code comes to depend on has to be entered in both. `columns` stands alone and reads the
 * column names of one table.
 */
#include "library/schema.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace schema {

namespace {

// `create` records these identifiers as already applied, since `kStatements` makes the finished
// schema in one go instead of replaying the steps. Each must be unique, because `identifier` is
// the primary key of the table they go into and a repeat would fail the whole creation. The array
// size has to match the list: too small does not compile, but too large compiles and leaves empty
// entries for `create` to insert.
constexpr std::array<std::string_view, 27> kMigrations = {
    "v1",
    "v2-enrichment",
    "v3-embeddings",
    "v4-canvas",
    "v5-sweep-orphans",
    "v5-collection-origin",
    "v6-sweep-orphans",
    "v6-via-and-remote",
    "v7-sweep-orphans",
    "v7-pinned",
    "v8-board-objects",
    "v9-sweep-orphans",
    "v9-hidden-from-all",
    "v10-sweep-orphans",
    "v10-launcher-frequency",
    "v11-one-collection-per-item",
    "v12-imported-dates-become-the-real-dates",
    "v13-sync-bookkeeping",
    "v14-sweep-orphans",
    "v14-collection-cover",
    "v15-snapshot-attempts",
    "v16-vantor-dates-become-the-real-dates",
    "v17-collection-colour",
    "embedding-sent-at-sweep",
    "embedding-sent-at",
    "sync-changed-at-sweep",
    "sync-changed-at",
};

// The tables, indexes, full-text index and triggers, in the order they are made.
constexpr std::array<std::string_view, 18> kStatements = {
    R"(CREATE TABLE "collection" ("id" TEXT PRIMARY KEY, "parentId" TEXT REFERENCES "collection"("id") ON DELETE SET NULL, "name" TEXT NOT NULL, "icon" TEXT, "sortIndex" INTEGER NOT NULL DEFAULT 0, "isInbox" BOOLEAN NOT NULL DEFAULT 0, "createdAt" DOUBLE NOT NULL, "modifiedAt" DOUBLE NOT NULL, "deletedAt" DOUBLE, "importedAt" DOUBLE, "pinnedAt" DOUBLE, "coverItemId" TEXT, "colour" TEXT, "syncChangedAt" DOUBLE))",
    R"(CREATE TABLE "item" ("id" TEXT PRIMARY KEY, "kind" TEXT NOT NULL, "title" TEXT, "note" TEXT, "sourceURL" TEXT, "filePath" TEXT, "fileHash" TEXT, "fileSize" INTEGER, "width" DOUBLE, "height" DOUBLE, "duration" DOUBLE, "createdAt" DOUBLE NOT NULL, "addedAt" DOUBLE NOT NULL, "modifiedAt" DOUBLE NOT NULL, "deletedAt" DOUBLE, "favourite" BOOLEAN NOT NULL DEFAULT 0, "ocrText" TEXT, "aiCaption" TEXT, "colors" TEXT, "enrichedAt" DOUBLE, "viaURL" TEXT, "remoteURL" TEXT, "hiddenAt" DOUBLE, "openCount" INTEGER NOT NULL DEFAULT 0, "lastOpenedAt" DOUBLE, "snapshotTriedAt" DOUBLE, "syncChangedAt" DOUBLE))",
    R"(CREATE INDEX "item_fileHash" ON "item"("fileHash"))",
    R"(CREATE INDEX "item_addedAt" ON "item"("addedAt"))",
    R"(CREATE TABLE "itemCollection" ("itemId" TEXT NOT NULL REFERENCES "item"("id") ON DELETE CASCADE, "collectionId" TEXT NOT NULL REFERENCES "collection"("id") ON DELETE CASCADE, "addedAt" DOUBLE NOT NULL, PRIMARY KEY ("itemId", "collectionId")))",
    R"(CREATE TABLE "tag" ("id" TEXT PRIMARY KEY, "name" TEXT NOT NULL UNIQUE ON CONFLICT IGNORE COLLATE NOCASE))",
    R"(CREATE TABLE "itemTag" ("itemId" TEXT NOT NULL REFERENCES "item"("id") ON DELETE CASCADE, "tagId" TEXT NOT NULL REFERENCES "tag"("id") ON DELETE CASCADE, "source" TEXT NOT NULL, "status" TEXT NOT NULL, "addedAt" DOUBLE NOT NULL, PRIMARY KEY ("itemId", "tagId")))",
    "CREATE VIRTUAL TABLE itemFTS USING fts5(\n"
    "    title, note, ocrText, aiCaption,\n"
    "    content='item', content_rowid='rowid'\n"
    ")",
    "CREATE TRIGGER item_ai AFTER INSERT ON item BEGIN\n"
    "    INSERT INTO itemFTS(rowid, title, note, ocrText, aiCaption)\n"
    "    VALUES (new.rowid, new.title, new.note, new.ocrText, new.aiCaption);\n"
    "END",
    "CREATE TRIGGER item_ad AFTER DELETE ON item BEGIN\n"
    "    INSERT INTO itemFTS(itemFTS, rowid, title, note, ocrText, aiCaption)\n"
    "    VALUES ('delete', old.rowid, old.title, old.note, old.ocrText, old.aiCaption);\n"
    "END",
    "CREATE TRIGGER item_au AFTER UPDATE ON item BEGIN\n"
    "    INSERT INTO itemFTS(itemFTS, rowid, title, note, ocrText, aiCaption)\n"
    "    VALUES ('delete', old.rowid, old.title, old.note, old.ocrText, old.aiCaption);\n"
    "    INSERT INTO itemFTS(rowid, title, note, ocrText, aiCaption)\n"
    "    VALUES (new.rowid, new.title, new.note, new.ocrText, new.aiCaption);\n"
    "END",
    R"(CREATE TABLE "embedding" ("itemId" TEXT NOT NULL REFERENCES "item"("id") ON DELETE CASCADE, "kind" TEXT NOT NULL, "dim" INTEGER NOT NULL, "vector" BLOB NOT NULL, "sentAt" DOUBLE, PRIMARY KEY ("itemId", "kind")))",
    R"(CREATE TABLE "canvasPosition" ("itemId" TEXT NOT NULL REFERENCES "item"("id") ON DELETE CASCADE, "collectionKey" TEXT NOT NULL, "x" DOUBLE NOT NULL, "y" DOUBLE NOT NULL, "scale" DOUBLE NOT NULL DEFAULT 1.0, "z" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("itemId", "collectionKey")))",
    R"(CREATE TABLE "boardObject" ("id" TEXT PRIMARY KEY, "collectionKey" TEXT NOT NULL, "kind" TEXT NOT NULL, "x" DOUBLE NOT NULL, "y" DOUBLE NOT NULL, "width" DOUBLE NOT NULL, "height" DOUBLE NOT NULL, "rotation" DOUBLE NOT NULL DEFAULT 0, "zIndex" TEXT NOT NULL, "fill" TEXT, "stroke" TEXT, "strokeWidth" DOUBLE NOT NULL DEFAULT 2, "opacity" DOUBLE NOT NULL DEFAULT 1, "text" TEXT, "props" TEXT, "points" BLOB, "minX" DOUBLE NOT NULL, "minY" DOUBLE NOT NULL, "maxX" DOUBLE NOT NULL, "maxY" DOUBLE NOT NULL, "createdAt" DOUBLE NOT NULL, "updatedAt" DOUBLE NOT NULL, "deletedAt" DOUBLE))",
    R"(CREATE INDEX "boardObject_board" ON "boardObject"("collectionKey", "zIndex"))",
    R"(CREATE UNIQUE INDEX "itemCollection_oneHome" ON "itemCollection"("itemId"))",
    R"(CREATE TABLE "syncRecord" ("recordName" TEXT PRIMARY KEY, "zoneName" TEXT NOT NULL, "archivedRecord" BLOB NOT NULL, "updatedAt" DOUBLE NOT NULL))",
    R"(CREATE TABLE "syncState" ("key" TEXT PRIMARY KEY, "value" BLOB NOT NULL, "updatedAt" DOUBLE NOT NULL))",
};

// The tables and columns that loading a snapshot and the Store's writes use. Orlith may
// have more of either; a database without any of these is not a library.
struct NeededTable {
  std::string_view name;
  // Names in any letter case match; types and constraints are not compared.
  std::vector<std::string_view> columns;
};
// A column named in a load query but absent here would pass `library_gap` and then fail when that
// query is prepared. Columns such as `item.duration` or `embedding.dim` are in the schema but left
// out here, so a database without them still counts as a library.
const std::array<NeededTable, 7> kNeeded = {{
    {"item", {"id",         "kind",       "title",     "note",      "sourceURL", "filePath",
              "fileHash",   "fileSize",   "width",     "height",    "createdAt", "addedAt",
              "modifiedAt", "deletedAt",  "favourite", "hiddenAt",  "ocrText",   "aiCaption",
              "colors",     "enrichedAt", "viaURL",    "remoteURL", "openCount", "lastOpenedAt"}},
    {"collection",
     {"id", "parentId", "name", "icon", "sortIndex", "isInbox", "createdAt", "modifiedAt",
      "deletedAt", "pinnedAt", "coverItemId", "colour"}},
    {"itemCollection", {"itemId", "collectionId", "addedAt"}},
    {"tag", {"id", "name"}},
    {"itemTag", {"itemId", "tagId", "source", "status", "addedAt"}},
    {"canvasPosition", {"itemId", "collectionKey", "x", "y", "scale", "z"}},
    {"embedding", {"itemId", "kind", "vector"}},
}};

}  // namespace

// There are three outcomes: an error if a query fails, a text such as "no column item.viaURL" for
// the first gap, and an empty optional when nothing is missing. The search ends at the first gap,
// so the text does not tell whether there are more.
util::Result<std::optional<std::string>> library_gap(util::sql::Connection& db) {
  // SQLite matches table and column names without regard to ASCII case.
  VL_ASSIGN_OR_RETURN(auto kind, db.prepare("SELECT type FROM pragma_table_list WHERE schema = "
                                            "'main' AND name = ?1 COLLATE NOCASE"));
  VL_ASSIGN_OR_RETURN(auto column, db.prepare("SELECT 1 FROM pragma_table_info(?1, 'main') "
                                              "WHERE name = ?2 COLLATE NOCASE"));
  for (const NeededTable& table : kNeeded) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, and both
    // statements are reused from one pass to the next. Resetting first is harmless on the first
    // pass.
    VL_TRY(kind.reset());
    VL_TRY(kind.bind(1, table.name));
    VL_ASSIGN_OR_RETURN(bool found, kind.step());
    // The type must be "table": a view or a virtual table with the right name is reported as no
    // table. The text is read only when there is a row to read it from.
    if (!found || kind.column_text(0) != "table")
      return std::optional<std::string>("no table " + std::string(table.name));
    for (std::string_view name : table.columns) {
      VL_TRY(column.reset());
      VL_TRY(column.bind(1, table.name));
      VL_TRY(column.bind(2, name));
      VL_ASSIGN_OR_RETURN(bool has, column.step());
      if (!has)
        return std::optional<std::string>("no column " + std::string(table.name) + "." +
                                          std::string(name));
    }
  }
  // An empty optional inside a successful result: the check ran to its end and found no gap.
  return std::optional<std::string>();
}

// Expects a database without these tables: the statements have no "IF NOT EXISTS", so an existing
// table of the same name makes it fail. Each failure returns before the commit, which is reached
// only once every identifier and statement has gone in.
util::Status create(util::sql::Connection& db) {
  VL_ASSIGN_OR_RETURN(auto tx, util::sql::Transaction::begin(db));
  // This is the table in which the GRDB library keeps the migrations it has applied; its migrator
  // skips the identifiers it finds there.
  VL_TRY(db.execute_batch("CREATE TABLE grdb_migrations (identifier TEXT NOT NULL PRIMARY KEY);"));
  {
    // The block ends the life of the prepared insert before the schema statements run.
    VL_ASSIGN_OR_RETURN(auto insert,
                        db.prepare("INSERT INTO grdb_migrations (identifier) VALUES (?1)"));
    for (std::string_view id : kMigrations) {
      VL_TRY(insert.bind(1, id));
      VL_TRY(insert.run());
      // Makes the statement ready for the next identifier, which could not be bound otherwise.
      VL_TRY(insert.reset());
    }
  }
  // The order of the list matters, as an index or trigger can only be made on a table that already
  // exists.
  for (std::string_view statement : kStatements) {
    // The listed statements have no closing semicolon, so one is added to a copy: a trigger ending
    // in "END" is run as "END;".
    std::string batch(statement);
    batch += ';';
    VL_TRY(db.execute_batch(batch));
  }
  return tx.commit();
}

util::Result<std::vector<std::string>> columns(util::sql::Connection& db,
                                               std::string_view schema_name,
                                               std::string_view table) {
  std::string sql = "PRAGMA ";
  sql += schema_name;
  sql += ".table_info(\"";
  sql += table;
  sql += "\")";
  VL_ASSIGN_OR_RETURN(auto statement, db.prepare(sql));
  std::vector<std::string> names;
  while (true) {
    VL_ASSIGN_OR_RETURN(bool row, statement.step());
    if (!row) break;
    // Column 0 of a `table_info` row is the column's position; its name is column 1.
    names.push_back(statement.column_text(1));
  }
  return names;
}

}  // namespace schema

// Merging another library in Orlith's format into the open one: its database is
// attached read-only and its rows are copied in one transaction, keeping ours.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/schema.h"
#include "library/store.h"
#include "library/store_internal.h"
#include "library/util/unicode.h"

namespace store {

namespace {

using util::Error;
using util::sql::Connection;

// (column name, SQL expression that replaces "src.<column>").
using Override = std::pair<std::string, std::string>;

// The order matters: count_rows fills its array by these positions and merge_orlith passes them on
// to MergeReport by position, so a reordering here would swap the reported numbers.
constexpr std::array<std::string_view, 3> kCountedTables = {"item", "collection", "tag"};
// copy_tables names these same eight tables by hand, so a table added there belongs here as well.
// Otherwise check_their_tables would not look at it before it is read.
constexpr std::array<std::string_view, 8> kCopiedTables = {
    "collection", "item",      "itemCollection", "tag",
    "itemTag",    "embedding", "canvasPosition", "boardObject"};

// A text as an SQL string literal: between single quotes, each quote doubled.
std::string sql_literal(std::string_view text) {
  std::string out = "'";
  for (char ch : text) {
    // The extra quote goes in before the character itself, so it's becomes 'it''s'.
    if (ch == '\'') out += '\'';
    out += ch;
  }
  out += '\'';
  return out;
}

// Appended piece by piece: GCC 12's -Wrestrict misreads "\"" + … at -O3.
std::string ident(std::string_view name) {
  std::string out = "\"";
  out.append(name);
  out += '"';
  return out;
}

// The column as copied, with references to their Inbox turned into ours.
std::string column_expr(std::string_view column, const std::optional<std::string>& their_inbox,
                        const std::string& our_inbox) {
  std::string src = "src." + ident(column);
  // Without an Inbox on their side there is no id to map, so the plain column is enough.
  if (!their_inbox) return src;
  // With theirs 'a' and ours 'b', a row holding 'a' yields 'b' and a row holding 'c' keeps 'c'. A
  // NULL matches nothing, falls to the ELSE and stays NULL.
  return "CASE WHEN " + src + " = " + sql_literal(*their_inbox) + " THEN " +
         sql_literal(our_inbox) + " ELSE " + src + " END";
}

// Gives one expression per column in the order of `columns`, which must be the order of the
// INSERT's column list, as SQL pairs the two by position. An override for a column that is not
// listed has no effect.
std::string select_list(const std::vector<std::string>& columns,
                        const std::vector<Override>& overrides) {
  std::string out;
  for (const auto& column : columns) {
    if (!out.empty()) out += ", ";
    auto it = std::find_if(overrides.begin(), overrides.end(),
                           [&](const Override& o) { return o.first == column; });
    out += it != overrides.end() ? it->second : "src." + ident(column);
  }
  return out;
}

// Copies the rows of one table that both libraries have, in the columns both have,
// leaving rows whose key we hold already.
Status copy_table(Connection& db, std::string_view table, const std::vector<Override>& overrides,
                  const std::string& filter) {
  VL_ASSIGN_OR_RETURN(auto ours, schema::columns(db, "main", std::string(table)));
  VL_ASSIGN_OR_RETURN(auto theirs, schema::columns(db, "orlith", std::string(table)));
  std::vector<std::string> columns;
  // A column only they have is dropped, and one only we have gets its default in the copied rows.
  for (const auto& c : ours) {
    if (std::find(theirs.begin(), theirs.end(), c) != theirs.end()) columns.push_back(c);
  }
  // With no shared column there is nothing to insert, and an empty column list would not be valid
  // SQL.
  if (columns.empty()) return {};
  std::string column_list;
  for (const auto& c : columns) {
    if (!column_list.empty()) column_list += ", ";
    column_list += ident(c);
  }
  // OR IGNORE skips a row that breaks a uniqueness, NOT NULL or CHECK constraint and carries on
  // with the next. It does not cover foreign keys, so the caller's filters must keep out rows that
  // point at nothing. Overrides and filters refer to the source row by the alias src.
  std::string sql = "INSERT OR IGNORE INTO main." + ident(table) + " (" + column_list +
                    ") SELECT " + select_list(columns, overrides) + " FROM orlith." + ident(table) +
                    " AS src " + filter;
  return db.execute(sql);
}

// Turns on SQLite's defensive mode for as long as another library is attached, and
// puts the previous setting back.
class DefensiveMode {
 public:
  explicit DefensiveMode(Connection& db) : db_(db.handle()) {
    // A value of -1 changes nothing and only reports the current setting, so this must run before
    // the next call turns the mode on.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, -1, &previous_);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  }
  ~DefensiveMode() { sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, previous_, nullptr); }
  DefensiveMode(const DefensiveMode&) = delete;
  DefensiveMode& operator=(const DefensiveMode&) = delete;

 private:
  // Borrowed from the Connection, which has to outlive this object because the destructor still
  // uses the handle.
  sqlite3* db_;
  int previous_ = 0;
};

// The attached library must be Orlith's: an item and a collection table, and every
// table we read a plain table (not a view or virtual table that could run code of theirs).
// Their tables are listed once: each listing reads every table of their schema.
Status check_their_tables(Connection& db, const fs::path& other_root) {
  // Entry i belongs to kCopiedTables[i], and stays empty when their schema has no such table.
  std::array<std::optional<std::string>, kCopiedTables.size()> types;
  std::array<std::string, kCopiedTables.size()> lowered;
  for (size_t i = 0; i < kCopiedTables.size(); ++i)
    lowered[i] = util::unicode::ascii_lower(kCopiedTables[i]);
  {
    VL_ASSIGN_OR_RETURN(auto stmt, db.prepare("SELECT name, type FROM pragma_table_list WHERE "
                                              "schema = 'orlith'"));
    for (;;) {
      VL_ASSIGN_OR_RETURN(bool row, stmt.step());
      if (!row) break;
      // Table names match without regard to ASCII case, as in SQLite itself.
      const std::string name = util::unicode::ascii_lower(stmt.column_text(0));
      for (size_t i = 0; i < kCopiedTables.size(); ++i) {
        if (name == lowered[i] && !types[i]) types[i] = stmt.column_text(1);
      }
    }
  }
  for (size_t i = 0; i < kCopiedTables.size(); ++i) {
    const std::string_view table = kCopiedTables[i];
    // Anything but "table" is refused, which covers views, virtual tables and the shadow tables
    // behind them.
    if (types[i] && *types[i] != "table") {
      return Error(std::string(table) + " is not a plain table")
          .context("not an Orlith library: " + other_root.string());
    }
    // The other six tables may be absent without the library being turned down.
    if (!types[i] && (table == "item" || table == "collection")) {
      return Error("no " + std::string(table) + " table")
          .context("not an Orlith library: " + other_root.string());
    }
  }
  return {};
}

// Counts our own rows, in main. merge_orlith calls it before and after the copy and reports the
// difference.
Result<std::array<uint64_t, 3>> count_rows(Connection& db) {
  std::array<uint64_t, 3> counts{};
  for (size_t i = 0; i < kCountedTables.size(); ++i) {
    VL_ASSIGN_OR_RETURN(auto stmt,
                        db.prepare("SELECT count(*) FROM main." + ident(kCountedTables[i])));
    VL_ASSIGN_OR_RETURN(bool row, stmt.step());
    counts[i] = row ? static_cast<uint64_t>(std::max<int64_t>(stmt.column_int(0), 0)) : 0;
  }
  return counts;
}

Result<std::optional<std::string>> their_inbox(Connection& db) {
  // `deletedAt IS NOT NULL` is 0 for a live Inbox and 1 for a deleted one, so a live one comes
  // first even if it is newer. Among equals the oldest wins.
  VL_ASSIGN_OR_RETURN(auto stmt,
                      db.prepare("SELECT id FROM orlith.collection WHERE isInbox = 1 ORDER BY "
                                 "deletedAt IS NOT NULL, createdAt LIMIT 1"));
  VL_ASSIGN_OR_RETURN(bool row, stmt.step());
  // Having no Inbox is not an error: column_expr then leaves all collection ids as they are.
  if (!row) return std::optional<std::string>();
  return stmt.column_opt_text(0);
}

// Fills a temporary table with the files the copy renamed, for the item copy to use.
Status load_renamed(Connection& db,
                    const std::vector<std::pair<std::string, std::string>>& renamed) {
  // The DROP comes first because CREATE would fail if this connection still held a table of that
  // name. The primary key on `old` gives the lookup made for each item an index.
  VL_TRY(
      db.execute_batch("DROP TABLE IF EXISTS temp.merge_renamed; CREATE TEMP TABLE "
                       "merge_renamed (old TEXT PRIMARY KEY, new TEXT NOT NULL)"));
  // If an old path is listed twice, the later pair wins.
  VL_ASSIGN_OR_RETURN(
      auto insert,
      db.prepare("INSERT OR REPLACE INTO temp.merge_renamed (old, new) VALUES (?1, ?2)"));
  for (const auto& [old_path, new_path] : renamed) {
    VL_TRY(internal::rerun(insert, old_path, new_path));
  }
  return {};
}

// Copies every table in one transaction.
Status copy_tables(Connection& db, const std::optional<std::string>& theirs,
                   const std::string& ours,
                   const std::vector<std::pair<std::string, std::string>>& renamed) {
  // The order of the copies matters. Items and collections go in before the rows that link to
  // them, and tags before itemTag, because the filters look in main for what those rows refer to.
  return internal::in_transaction(db, [&]() -> Status {
    std::vector<Override> item_overrides;
    if (!renamed.empty()) {
      VL_TRY(load_renamed(db, renamed));
      // A path that was not renamed finds no row, so the subquery gives NULL and COALESCE falls
      // back to the path as stored.
      item_overrides.emplace_back(
          "filePath",
          "COALESCE((SELECT r.new FROM temp.merge_renamed r WHERE r.old = src.\"filePath\"), "
          "src.\"filePath\")");
    }
    const std::string home = column_expr("collectionId", theirs, ours);
    // Tags are matched by name, ignoring ASCII case, because our tag of the same name may have
    // another id. If their tag 'x' is named "Art" and ours 'y' is "art", a link to 'x' becomes one
    // to 'y'.
    const std::string tag =
        "(SELECT t.id FROM main.tag t WHERE t.name = (SELECT mt.name FROM orlith.tag mt WHERE "
        "mt.id = src.tagId) COLLATE NOCASE)";
    // Asked of main after the items are copied, so it holds for items just added and for those we
    // had already.
    const std::string item_exists = "EXISTS (SELECT 1 FROM main.item i WHERE i.id = src.itemId)";

    // Their Inbox is not copied, since ours stands in for it. A collection whose parent is their
    // Inbox, or is not in their library, gets a NULL parent rather than a reference to a row that
    // was not copied.
    VL_TRY(copy_table(db, "collection",
                      {{"parentId",
                        "CASE WHEN src.parentId IN (SELECT id FROM orlith.collection WHERE "
                        "isInbox = 0) THEN src.parentId ELSE NULL END"}},
                      "WHERE src.isInbox = 0"));
    VL_TRY(copy_table(db, "item", item_overrides, ""));
    // The check uses the mapped id, so a link to their Inbox is tested against ours. Testing
    // src.collectionId instead would drop those links, as their Inbox was not copied.
    VL_TRY(copy_table(db, "itemCollection", {{"collectionId", home}},
                      "WHERE " + item_exists +
                          " AND EXISTS (SELECT 1 FROM main.collection c WHERE c.id = (" + home +
                          "))"));
    VL_TRY(copy_table(db, "tag", {}, ""));
    // A link whose tag has no namesake in main is left out.
    VL_TRY(copy_table(db, "itemTag", {{"tagId", tag}},
                      "WHERE " + item_exists + " AND " + tag + " IS NOT NULL"));
    VL_TRY(copy_table(db, "embedding", {}, "WHERE " + item_exists));
    VL_TRY(copy_table(db, "canvasPosition",
                      {{"collectionKey", column_expr("collectionKey", theirs, ours)}},
                      "WHERE " + item_exists));
    // Board objects are copied without an item check, and only their Inbox key is changed.
    VL_TRY(copy_table(db, "boardObject",
                      {{"collectionKey", column_expr("collectionKey", theirs, ours)}}, ""));
    if (!renamed.empty()) VL_TRY(db.execute_batch("DROP TABLE temp.merge_renamed"));
    return {};
  });
}

}  // namespace

Result<MergeReport> Store::merge_orlith(
    const fs::path& other_root,
    const std::vector<std::pair<std::string, std::string>>& renamed_files) {
  const fs::path db_file = other_root / "library.sqlite";
  // With mode=ro SQLite refuses writes to their database, and fails on a missing file instead of
  // creating it.
  VL_ASSIGN_OR_RETURN(std::string uri, util::sql::file_uri(db_file, "mode=ro"));

  // Set up before the ATTACH and restored when the function returns, so the mode covers the whole
  // time their schema is attached.
  DefensiveMode defensive(db_);
  {
    // The lambda catches the macros' early returns, so that the path can be added to the error
    // below.
    auto attached = [&]() -> Status {
      VL_ASSIGN_OR_RETURN(auto attach, db_.prepare("ATTACH DATABASE ?1 AS orlith"));
      VL_TRY(attach.bind(1, uri));
      return attach.run();
    }();
    if (!attached.ok()) return std::move(attached).error().context("attach " + db_file.string());
  }

  // Every failure in here returns to this function and not to its caller, so the DETACH below runs
  // either way. By then the statements local to these steps are out of scope.
  auto merged = [&]() -> Result<MergeReport> {
    VL_TRY(check_their_tables(db_, other_root));
    // Points into the collections of library_, so it must not be used once reload() has run.
    const records::Collection* our_inbox = nullptr;
    for (const auto& c : library_->collections()) {
      if (c.isInbox && c.live()) {
        our_inbox = &c;
        break;
      }
    }
    if (!our_inbox) return Error("no inbox");
    VL_ASSIGN_OR_RETURN(auto theirs, their_inbox(db_));
    VL_ASSIGN_OR_RETURN(auto before, count_rows(db_));
    VL_TRY(copy_tables(db_, theirs, our_inbox->id, renamed_files));
    VL_ASSIGN_OR_RETURN(auto after, count_rows(db_));
    // The counts are unsigned, so a plain subtraction would wrap if a table had shrunk. 10 before
    // and 12 after gives 2, and 12 before and 10 after gives 0.
    auto added = [&](size_t i) { return after[i] > before[i] ? after[i] - before[i] : 0; };
    return MergeReport{added(0), added(1), added(2)};
  }();
  (void)db_.execute_batch("DETACH DATABASE orlith");
  if (!merged.ok()) return std::move(merged).error();

  // The reload comes first because write_mirror takes its lists from library_. An error from
  // either step is returned although the copied rows are already committed.
  VL_TRY(reload());
  VL_TRY(write_mirror());
  return merged;
}

}  // namespace store

// Opening, creating and reloading a library, and the connection's set-up.
#include "library/store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "library/schema.h"
#include "library/store_internal.h"
#include "library/util/clock.h"
#include "library/util/file_offsets.h"
#include "library/util/uuid.h"

namespace store {

namespace {

using util::Error;

// Read-write, created when missing, URI file names, no per-connection mutex.
constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(kOpenFlags == 0x8046);

// An empty folder path would be the current folder.
constexpr const char* kEmptyRoot = "the library path is empty";
using internal::entry_exists;
using internal::kDatabaseName;
constexpr int kBusyTimeoutMs = static_cast<int>(kBusyWait.count());
// An extended SQLite result code's primary code is its low byte.
constexpr int kPrimaryCodeMask = 0xff;

bool metadata_readable(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Result<util::sql::Connection> open_connection(const fs::path& db_path) {
  std::string name = db_path.native();
  // URI names are on for ATTACH; a folder named "file:…" must still be a plain path.
  if (name.starts_with("file:")) name.insert(0, "./");
  return util::sql::Connection::open(name, kOpenFlags);
}

// Whether this SQLite lets the schema's own full-text triggers run with the schema
// distrusted. Where FTS5 is not marked innocuous, distrusting the schema would make
// every insert, update and delete of an item fail ("unsafe use of virtual table").
// Tried once on a scratch database.
bool full_text_runs_untrusted() {
  static const bool runs = [] {
    auto db = util::sql::Connection::open(
        ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    if (!db.ok()) return false;
    return db
        ->execute_batch(
            "PRAGMA trusted_schema = OFF;"
            "CREATE TABLE t (a);"
            "CREATE VIRTUAL TABLE f USING fts5(a, content='t', content_rowid='rowid');"
            "CREATE TRIGGER t_ai AFTER INSERT ON t BEGIN "
            "INSERT INTO f(rowid, a) VALUES (new.rowid, new.a); END;"
            "INSERT INTO t VALUES ('x');")
        .ok();
  }();
  return runs;
}

// A library folder may come from anywhere (an Orlith folder, `--library`): SQL
// cannot corrupt the file on purpose, extensions are never loaded, and the schema
// is not trusted to run functions or virtual tables on its own wherever SQLite
// still runs the full-text triggers then.
Status harden(util::sql::Connection& db) {
  int rc = sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  if (rc != SQLITE_OK) return util::sql::db_error(db.handle(), rc);
  rc = sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  if (rc != SQLITE_OK) return util::sql::db_error(db.handle(), rc);
  if (full_text_runs_untrusted()) return db.execute_batch("PRAGMA trusted_schema = OFF");
  return {};
}

Status configure_session(util::sql::Connection& db) {
  VL_TRY(db.busy_timeout(kBusyTimeoutMs));
  return db.execute_batch("PRAGMA foreign_keys = ON");
}

// The page cache of the library's one writer, in KiB. A transaction whose changed pages outgrow
// its cache writes some to the log before its commit and reads them back, writing them again at
// the commit: a part of an emptied Trash's rows changes a page or so for each row it deletes,
// some thousands (SQLite's default is 2,000 KiB).
constexpr int kWriterCacheKiB = 16 * 1024;

Status configure_journal(util::sql::Connection& db) {
  {
    VL_ASSIGN_OR_RETURN(auto wal, db.prepare("PRAGMA journal_mode = WAL"));
    VL_TRY(wal.step());  // the new mode's row; its value does not matter
  }
  VL_TRY(db.execute_batch(fmt::format("PRAGMA cache_size = -{}", kWriterCacheKiB)));
  return db.execute_batch("PRAGMA synchronous = NORMAL");
}

// A connection that only looks at an existing database and cannot write, neither to it nor
// to its side files, not even for SQLite's own recovery: a read-write connection would roll
// back a hot journal, recover and checkpoint a log and remove them before any check. A
// database in WAL mode with its log and shared memory is read with the shared memory
// read-only, so the log's commits count and nothing is marked; anything else is read as an
// immutable file, so a hot journal stays as it is.
Result<util::sql::Connection> open_look(const fs::path& db_path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(db_path, ec);
  if (ec) return util::errno_error(fmt::format("resolve {}", db_path.string()), ec.value());
  const bool wal_with_memory = entry_exists(fs::path(absolute.native() + "-wal")) &&
                               entry_exists(fs::path(absolute.native() + "-shm"));
  VL_ASSIGN_OR_RETURN(
      std::string uri,
      util::sql::file_uri(absolute, wal_with_memory ? "mode=ro&readonly_shm=1" : "immutable=1"));
  return util::sql::Connection::open(uri,
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

// The snapshot read on `db` alone, in one read transaction: another program's commit between
// two of its tables would otherwise show in some tables and not in others.
Result<records::Library> load_in_one_read(util::sql::Connection& db, const fs::path& root) {
  VL_ASSIGN_OR_RETURN(auto read, util::sql::Transaction::begin(db));
  auto library = records::Library::load(db, root);
  if (!library.ok()) {
    read.rollback();
    return library;
  }
  VL_TRY(read.commit());
  return library;
}

// The snapshot of an opened library, its tables read on several connections at once. Each
// reader begins its read transaction while `db` holds the write lock, so that no other
// program's commit comes between their beginnings and all of them read one state; the lock goes
// as soon as they have begun, before the reading, so that another program's writes wait for
// no more than that. Where the lock is not to be had at once (another program is writing), or
// a reader cannot be opened, the library is read on `db` alone as before.
Result<records::Library> load_library(util::sql::Connection& db, const fs::path& db_path,
                                      const fs::path& root) {
  std::vector<util::sql::Connection> readers;
  for (size_t i = 0; i < records::Library::kLoadConnections; ++i) {
    Result<util::sql::Connection> reader = internal::open_reader(db_path);
    if (!reader.ok()) return load_in_one_read(db, root);
    readers.push_back(std::move(*reader));
  }
  VL_TRY(db.busy_timeout(0));
  const bool locked = db.execute_batch("BEGIN IMMEDIATE").ok();
  VL_TRY(db.busy_timeout(kBusyTimeoutMs));
  if (!locked) return load_in_one_read(db, root);
  // A read transaction begins with its first read of the file.
  Status begun;
  for (util::sql::Connection& reader : readers) {
    begun = reader.execute_batch("BEGIN; SELECT count(*) FROM sqlite_schema");
    if (!begun.ok()) break;
  }
  VL_TRY(db.execute_batch("COMMIT"));  // nothing was written: only the lock goes
  VL_TRY(std::move(begun).context(fmt::format("begin reading {}", db_path.string())));
  // Each reader's transaction ends as it closes.
  std::atomic<size_t> next{1};
  return records::Library::load_parallel(
      readers.front(), root,
      [&]() -> Result<util::sql::Connection> { return std::move(readers.at(next++)); });
}

// Decides whether an existing file is a library; the checks only read. A file that is no
// database at all fails here too.
Status check_library(util::sql::Connection& db, const fs::path& db_path) {
  const std::string refusal = fmt::format("{} is not a library", db_path.string());
  auto gap = schema::library_gap(db);
  if (!gap.ok()) {
    if ((gap.error().code() & kPrimaryCodeMask) == SQLITE_NOTADB)
      return gap.error().context(refusal);
    return gap.error().context(fmt::format("open {}", db_path.string()));
  }
  if (*gap) return Error(**gap).context(refusal);
  return {};
}

// Removes what a failed create made, and nothing that was there before it.
class CreateUndo {
 public:
  explicit CreateUndo(const fs::path& root) {
    for (const fs::path& folder : {root / "items", root / "favicons"}) {
      std::vector<fs::path> missing;
      for (fs::path p = folder; !p.empty() && !entry_exists(p); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
      }
      // Outermost first, so removal can go innermost first.
      folders_.insert(folders_.end(), missing.rbegin(), missing.rend());
    }
    const fs::path db = root / kDatabaseName;
    for (const fs::path& file : {db, fs::path(db.native() + "-wal"), fs::path(db.native() + "-shm"),
                                 fs::path(db.native() + "-journal"), root / "library.orlith.json",
                                 root / ".library.orlith.json.tmp"}) {
      if (!entry_exists(file)) files_.push_back(file);
    }
  }
  CreateUndo(const CreateUndo&) = delete;
  CreateUndo& operator=(const CreateUndo&) = delete;

  ~CreateUndo() {
    if (!armed_) return;
    std::error_code ec;
    for (const auto& file : files_) fs::remove(file, ec);
    // Removes only folders that are empty again.
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) fs::remove(*it, ec);
  }

  void disarm() { armed_ = false; }

 private:
  std::vector<fs::path> folders_;
  std::vector<fs::path> files_;
  bool armed_ = true;
};

Status make_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return util::errno_error(fmt::format("create {}", folder.string()), ec.value());
  return {};
}

}  // namespace

namespace {

// Another connection to an open library's database, read-only or not.
Result<util::sql::Connection> open_beside(const fs::path& db_path, int access) {
  std::string name = db_path.native();
  if (name.starts_with("file:")) name.insert(0, "./");  // as in `open_connection`
  VL_ASSIGN_OR_RETURN(
      auto db, util::sql::Connection::open(name, access | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX));
  VL_TRY(harden(db));
  VL_TRY(db.busy_timeout(kBusyTimeoutMs));
  return db;
}

}  // namespace

Result<util::sql::Connection> internal::open_reader(const fs::path& db_path) {
  return open_beside(db_path, SQLITE_OPEN_READONLY);
}

Result<bool> internal::copy_log(const fs::path& db_path) {
  VL_ASSIGN_OR_RETURN(auto db, open_beside(db_path, SQLITE_OPEN_READWRITE));
  // A new connection learns that the database keeps a log as it first reads it; until then a
  // checkpoint finds no log and copies nothing.
  VL_TRY(db.execute_batch("SELECT count(*) FROM sqlite_schema"));
  // Passive: it waits for no one, and copies what no reader or writer holds back.
  int frames = 0;
  int copied = 0;
  const int rc =
      sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
  if (rc != SQLITE_OK) return util::sql::db_error(db.handle(), rc);
  return copied >= frames;  // both -1 without a log
}

Result<std::pair<Store, bool>> Store::open_or_create(const fs::path& root) {
  if (metadata_readable(root / kDatabaseName)) {
    VL_ASSIGN_OR_RETURN(Store store, open(root));
    return std::pair<Store, bool>(std::move(store), false);
  }
  VL_ASSIGN_OR_RETURN(Store store, create(root));
  return std::pair<Store, bool>(std::move(store), true);
}

Result<Store> Store::open(const fs::path& root) {
  if (root.empty()) return Error(kEmptyRoot);
  const fs::path db_path = root / kDatabaseName;
  if (!metadata_readable(db_path)) return Error(fmt::format("no library at {}", root.string()));
  const std::string context = fmt::format("open {}", db_path.string());
  {
    // Decided before anything can write to a file that may be another program's.
    VL_ASSIGN_OR_RETURN(auto look, open_look(db_path).context(context));
    VL_TRY(harden(look));
    VL_TRY(look.busy_timeout(kBusyTimeoutMs));
    VL_TRY(check_library(look, db_path));
  }
  VL_ASSIGN_OR_RETURN(auto db, open_connection(db_path).context(context));
  // SQLite opens a file it may not write for reading alone. A library on a read-only disk, or
  // one this user may read but not write, then opens wherever another program's log and shared
  // memory are beside it (a session still open, or one that ended without closing), and no
  // edit could be kept: it is refused here, as it is without them.
  if (db.read_only())
    return util::errno_error(context, internal::write_refusal(db_path).value_or(EACCES));
  VL_TRY(harden(db));
  VL_TRY(configure_session(db));
  // Again once recovered: a rolled back journal may take back a change to the schema. Before
  // the journal switch, which rewrites the header of any SQLite database.
  VL_TRY(check_library(db, db_path));
  VL_TRY(configure_journal(db));
  VL_ASSIGN_OR_RETURN(auto library, load_library(db, db_path, root));
  Store store(root, std::move(db), std::make_shared<records::Library>(std::move(library)));
  VL_TRY(store.ensure_inbox());
  return store;
}

Result<Store> Store::create(const fs::path& root) {
  if (root.empty()) return Error(kEmptyRoot);
  const fs::path db_path = root / kDatabaseName;
  if (metadata_readable(db_path))
    return Error(fmt::format("a library already exists at {}", root.string()));
  // Declared first so that it runs last, after the connection below is closed.
  CreateUndo undo(root);
  VL_TRY(make_folder(root / "items"));
  VL_TRY(make_folder(root / "favicons"));
  VL_ASSIGN_OR_RETURN(auto db,
                      open_connection(db_path).context(fmt::format("create {}", db_path.string())));
  VL_TRY(harden(db));
  VL_TRY(configure_session(db));
  VL_TRY(configure_journal(db));
  VL_TRY(schema::create(db));
  VL_ASSIGN_OR_RETURN(auto library, load_in_one_read(db, root));
  Store store(root, std::move(db), std::make_shared<records::Library>(std::move(library)));
  VL_TRY(store.ensure_inbox());
  VL_TRY(store.write_mirror());
  undo.disarm();
  return store;
}

Status Store::set_busy_wait(std::chrono::milliseconds wait) {
  VL_TRY(db_.busy_timeout(static_cast<int>(wait.count())));
  busy_wait_ = wait;
  return {};
}

Status Store::reload() {
  VL_ASSIGN_OR_RETURN(auto library, load_in_one_read(db_, root_));
  // Emptied already, though their rows are still being deleted.
  library.remove_items(rows_going_);
  library_ = std::make_shared<records::Library>(std::move(library));
  return {};
}

records::Library& Store::library_mut() {
  if (library_.use_count() != 1) {
    library_ = std::make_shared<records::Library>(*library_);
  } else {
    // Sole holder: the last reads of a reader that just let go come first.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  // Every snapshot is made non-const (make_shared<records::Library>), so writing
  // through the handle is sound once nobody else holds it.
  return const_cast<records::Library&>(*library_);
}

Status Store::ensure_inbox() {
  if (library_->inbox()) return {};
  const std::string id = util::uuid_v4();
  const double now = util::now_seconds();
  {
    VL_ASSIGN_OR_RETURN(auto insert,
                        db_.prepare("INSERT INTO collection (id, name, sortIndex, isInbox, "
                                    "createdAt, modifiedAt) VALUES (?1, 'Inbox', -1, 1, ?2, ?2)"));
    VL_TRY(insert.bind(1, id));
    VL_TRY(insert.bind(2, now));
    VL_TRY(insert.run());
  }
  records::Collection inbox;
  inbox.id = id;
  inbox.name = "Inbox";
  inbox.sortIndex = -1;
  inbox.isInbox = true;
  inbox.createdAt = now;
  inbox.modifiedAt = now;
  auto& collections = library_mut().collections_mut();
  collections.insert(collections.begin(), std::move(inbox));
  return {};
}

}  // namespace store

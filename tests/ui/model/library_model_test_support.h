// A library model over a new library in a temporary home, on virtual time, whose background
// jobs wait until the test releases them.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "../temp_home.h"
#include "kit/app.h"
#include "library/support/store_access.h"
#include "library/util/sqlite.h"
#include "support/files.h"
#include "ui/model/library_model.h"

namespace fs = std::filesystem;

namespace model {
// The tests' way to the model's Store, for seeding a library the model has open.
struct LibraryModelTestAccess {
  static store::Store& store(LibraryModel& m) { return m.store_; }
  // One part of the emptied Trashes' rows, ahead of its turn.
  static void delete_row_part(LibraryModel& m, ModelContext& cx) { m.remove_row_part(cx); }
  // Whether the next part of the emptied Trashes' rows waits for its turn.
  static bool row_part_waits(const LibraryModel& m) { return m.row_part_armed_; }
};
}  // namespace model
using test_support::read_file;
using test_support::write_file;

// Holds every job until the test releases it; a released job and its completion run at once.
class HeldRunner final : public model::JobRunner {
 public:
  void run(kit::App&, model::JobKind kind, Job job) override {
    held_.emplace_back(kind, std::move(job));
  }

  size_t count(model::JobKind kind) const {
    size_t n = 0;
    for (const auto& entry : held_) n += entry.first == kind;
    return n;
  }
  size_t size() const { return held_.size(); }

  // Runs the oldest held job of the kind; false when there is none.
  bool release(model::JobKind kind) {
    for (auto it = held_.begin(); it != held_.end(); ++it) {
      if (it->first != kind) continue;
      Job job = std::move(it->second);
      held_.erase(it);
      job()();
      return true;
    }
    return false;
  }
  // Runs the oldest held job's job without its completion, which it returns.
  Completion run_job_only(model::JobKind kind) {
    for (auto it = held_.begin(); it != held_.end(); ++it) {
      if (it->first != kind) continue;
      Job job = std::move(it->second);
      held_.erase(it);
      return job();
    }
    return {};
  }
  // Runs held jobs, and the jobs their completions start, until none is left.
  void release_all() {
    while (!held_.empty()) {
      auto job = std::move(held_.front().second);
      held_.pop_front();
      job()();
    }
  }

 private:
  std::deque<std::pair<model::JobKind, Job>> held_;
};

// Another program's connection to a library's database that holds its write lock from its
// making until `release` (or its end), as Orlith does while it writes.
class OtherWriter {
 public:
  explicit OtherWriter(const fs::path& root) {
    auto db = util::sql::Connection::open((root / "library.sqlite").string(),
                                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    EXPECT_TRUE(db.ok()) << db.error().full();
    if (!db.ok()) return;
    db_ = std::move(db).value();
    EXPECT_TRUE(
        db_.execute_batch("BEGIN IMMEDIATE; UPDATE collection SET modifiedAt = modifiedAt").ok());
  }
  void release() {
    if (db_.handle() && !sqlite3_get_autocommit(db_.handle())) {
      EXPECT_TRUE(db_.execute_batch("COMMIT").ok());
    }
  }

 private:
  util::sql::Connection db_;
};

// Regular files under the library's items folder, relative to it.
inline std::set<std::string> item_files(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root / "items"))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), root / "items").generic_string());
  return out;
}

// The bytes of a w × h picture in one colour, PNG unless another format is named.
inline std::string png_bytes(int w, int h, QColor colour, const char* format = "PNG") {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = store::Store::create(root());
    ASSERT_TRUE(created.ok()) << created.error().full();
    pending_store_.emplace(std::move(created).value());
  }
  void TearDown() override {
    subscriptions_.clear();
    model_ = {};
  }

  fs::path root() const { return home_.home() / "lib"; }
  fs::path files() const { return home_.root() / "files"; }

  // The Store before the model takes it, for seeding.
  store::Store& seed() { return *pending_store_; }

  // Makes the model over the library (seeded or not).
  void open(bool remember = false) {
    model::Services services;
    if (!use_app_pool_) services.runner = runner_;
    services.enrich_link = [this](const fs::path&, const std::string& address, const std::string&,
                                  bool) { return enrich_answer(address); };
    services.fetch = [this](const std::string& address, size_t, const std::atomic<bool>*) {
      return fetch_answer(address);
    };
    services.capture.use_portal = false;
    services.capture.search_path = {home_.root() / "tools"};
    services.temp_dir = home_.root() / "tmp";
    services.copy_file = copy_file_;
    services.walk = walk_;
    fs::create_directories(home_.root() / "no-data");
    thumbs::ThumbCache cache{home_.root() / "thumbs", {home_.root() / "no-data"}};
    model_ = model::new_library_model(app_, std::move(*pending_store_), cache, remember, services,
                                      start_work_);
    // The start's tidying of the thumbnail cache, done before the tests' steps.
    if (!use_app_pool_) runner_->release(model::JobKind::CacheLeftovers);
    pending_store_.reset();
    using Handle = kit::Entity<model::LibraryModel>;
    subscriptions_.push_back(app_.subscribe<model::ModelEvent, model::LibraryModel>(
        model_, [this](const Handle&, const model::ModelEvent& e, kit::App&) {
          events_.push_back(describe(e));
        }));
    subscriptions_.push_back(app_.observe<model::LibraryModel>(
        model_, [this](const Handle&, kit::App&) { ++notifies_; }));
  }

  // Runs f(LibraryModel&, ModelContext&) in an update of the model.
  template <class F>
  decltype(auto) with(F&& f) {
    return model_.update(app_,
                         [&](model::LibraryModel& m, model::ModelContext& cx) -> decltype(auto) {
                           return f(m, cx);
                         });
  }
  const model::LibraryModel& m() const { return model_.read(app_); }
  const records::Library& lib() const { return *m().library(); }

  // Events as "toast: …", "undo: …", "select: a b".
  static std::string describe(const model::ModelEvent& e) {
    if (auto* t = std::get_if<model::ModelEvent::Toast>(&e.value)) return "toast: " + t->text;
    if (auto* u = std::get_if<model::ModelEvent::UndoToast>(&e.value)) return "undo: " + u->text;
    std::string out = "select:";
    for (const auto& id : std::get<model::ModelEvent::Select>(e.value).ids) out += " " + id;
    return out;
  }
  std::vector<std::string> take_events() { return std::exchange(events_, {}); }

  // An item of the seeded library; returns its id.
  std::string seed_item(records::ItemKind kind, std::optional<std::string> title = std::nullopt,
                        std::optional<std::string> source = std::nullopt) {
    records::NewItem item = records::NewItem::new_(kind);
    item.title = std::move(title);
    item.sourceURL = std::move(source);
    auto st = store_now().insert_item(item, std::nullopt);
    EXPECT_TRUE(st.ok()) << st.error().full();
    return item.id;
  }
  // A picture file of the library; returns the item's id.
  std::string seed_picture(const std::string& name, QColor colour, int w = 40, int h = 30) {
    fs::path file = files() / name;
    write_file(file, png_bytes(w, h, colour));
    auto outcome = ingest::ingest_file(root(), file, nullptr);
    EXPECT_TRUE(outcome.ok());
    auto item = std::get<records::NewItem>(std::move(outcome).value());
    auto st = store_now().insert_item(item, std::nullopt);
    EXPECT_TRUE(st.ok()) << st.error().full();
    return item.id;
  }
  // The Store in use now: the seeded one before `open`, the model's after.
  store::Store& store_now() {
    if (pending_store_) return *pending_store_;
    return model_.update(app_, [](model::LibraryModel& m, model::ModelContext&) -> store::Store& {
      return model::LibraryModelTestAccess::store(m);
    });
  }

  // The rows of the item table, emptied items still waiting for their parts included.
  int64_t item_rows() {
    auto stmt =
        store::StoreTestAccess::connection(store_now()).prepare("SELECT count(*) FROM item");
    EXPECT_TRUE(stmt.ok());
    if (!stmt.ok() || !stmt->step().ok()) return -1;
    return stmt->column_int(0);
  }
  // Lets the parts of the emptied Trashes' rows run, each on its own turn after its gap.
  void run_row_parts() {
    note_emptyings();
    do {
      app_.advance_clock(kit::milliseconds(model::kTrashRowsGapMs));
    } while (model::LibraryModelTestAccess::row_part_waits(m()));
  }
  // Writes the journals of the emptied Trashes, after which their rows go.
  void note_emptyings() {
    while (runner_->release(model::JobKind::NoteRemoval)) {
    }
  }
  // Deletes the next part of the emptied Trashes' rows alone.
  void run_one_row_part() {
    note_emptyings();
    with([](model::LibraryModel& m, model::ModelContext& cx) {
      model::LibraryModelTestAccess::delete_row_part(m, cx);
    });
  }
  // Items with a file each, "<folder>/<n>.txt", in the Trash of the seeded library; their ids.
  std::vector<std::string> seed_trashed_files(const std::string& folder, size_t count) {
    std::vector<std::string> ids;
    for (size_t n = 0; n < count; ++n) {
      records::NewItem item = records::NewItem::new_(records::ItemKind::File);
      item.filePath = folder + "/" + std::to_string(n) + ".txt";
      write_file(root() / "items" / *item.filePath, "bytes");
      auto st = seed().insert_item(item, std::nullopt);
      EXPECT_TRUE(st.ok()) << st.error().full();
      ids.push_back(item.id);
    }
    auto st = seed().set_trashed(ids, true);
    EXPECT_TRUE(st.ok()) << st.error().full();
    return ids;
  }
  // Ends the model as a kill would, without a word to it, and opens the library again for the
  // next `open`.
  void reopen_library() {
    TearDown();
    auto reopened = store::Store::open(root());
    ASSERT_TRUE(reopened.ok()) << reopened.error().full();
    pending_store_.emplace(std::move(reopened).value());
  }
  // Stands in a full disk for the model's database: it may not grow by one page, it has no free
  // page left, and deleting an item's row makes it grow, as writing the database's log does on a
  // disk. `make_room` ends it.
  void fill_database() {
    other_program("VACUUM");
    room_ = query_text("PRAGMA max_page_count");
    auto& db = store::StoreTestAccess::connection(store_now());
    ASSERT_TRUE(db.execute("PRAGMA max_page_count = 1").ok());  // kept at its present size
    ASSERT_TRUE(db.execute_batch("CREATE TEMP TRIGGER grow BEFORE DELETE ON item BEGIN "
                                 "UPDATE collection SET name = name || hex(randomblob(4096)); END")
                    .ok());
  }
  void make_room() {
    auto& db = store::StoreTestAccess::connection(store_now());
    ASSERT_TRUE(db.execute_batch("DROP TRIGGER grow; PRAGMA max_page_count = " + room_).ok());
  }
  // Runs SQL on a connection of its own, as another program writing the library (Orlith) does.
  void other_program(const std::string& sql) {
    auto db = util::sql::Connection::open((root() / "library.sqlite").string(),
                                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    ASSERT_TRUE(db.ok()) << db.error().full();
    auto run = db->execute_batch(sql);
    ASSERT_TRUE(run.ok()) << run.error().full();
  }
  // The first value of a query on the model's database, as text.
  std::string query_text(const std::string& sql) {
    auto stmt = store::StoreTestAccess::connection(store_now()).prepare(sql);
    EXPECT_TRUE(stmt.ok());
    if (!stmt.ok()) return {};
    auto row = stmt->step();
    if (!row.ok() || !*row) return {};
    return stmt->column_text(0);
  }

  // What the injected web answers; tests set them.
  std::function<util::Result<records::LinkUpdate>(const std::string&)> enrich_answer =
      [](const std::string& address) -> util::Result<records::LinkUpdate> {
    return util::Error("no network in tests: " + address);
  };
  std::function<util::Result<enrich::FetchedBody>(const std::string&)> fetch_answer =
      [](const std::string& address) -> util::Result<enrich::FetchedBody> {
    return util::Error("no network in tests: " + address);
  };

  TempHome home_;
  kit::App app_{kit::AppOptions::for_testing()};
  std::shared_ptr<HeldRunner> runner_ = std::make_shared<HeldRunner>();
  bool use_app_pool_ = false;  // jobs on the application's own background executor
  model::StartWork start_work_ = model::StartWork::Now;
  ingest::CopyBytes copy_file_;  // how added files are copied; empty: as the application does
  ingest::WalkBounds walk_{};    // how far the walk of added folders goes
  std::optional<store::Store> pending_store_;
  std::string room_;  // the pages the database may have but for `fill_database`
  kit::Entity<model::LibraryModel> model_;
  std::vector<kit::Subscription> subscriptions_;
  std::vector<std::string> events_;
  int notifies_ = 0;
};

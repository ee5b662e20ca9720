// The library model: the one entity through which the application changes the open library,
// with its undo stack, its notices to the library windows, the adding paths, the Orlith import
// and the background queues of link details, thumbnails, previews and colours.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "kit/app.h"
#include "kit/entity.h"
#include "library/enrich.h"
#include "library/ingest.h"
#include "library/orlith.h"
#include "library/records.h"
#include "library/store.h"
#include "library/thumbs.h"
#include "library/url.h"
#include "library/util/cow.h"
#include "library/util/error.h"
#include "ui/desktop/drop_payload.h"
#include "ui/desktop/screenshot.h"
#include "ui/model/model_notices.h"
#include "ui/model/thumb_queue.h"

namespace model {

namespace fs = std::filesystem;

class LibraryModel;
struct ThumbLookup;
struct SliceLookUp;
struct ImportRun;
struct ImportTally;
using ModelContext = kit::Context<LibraryModel>;

// What the model tells the library windows.
struct ModelEvent {
  // A passing notice.
  struct Toast {
    std::string text;
  };
  // A notice with an Undo button that calls `LibraryModel::undo`.
  struct UndoToast {
    std::string text;
  };
  // Makes exactly these items the selection and closes the preview.
  struct Select {
    std::vector<std::string> ids;
  };
  std::variant<Toast, UndoToast, Select> value;
};

// The handle of the one library model; set once at start-up, never replaced.
struct LibraryHandle {
  kit::Entity<LibraryModel> model;
};

// The result of every import job.
struct ImportBatch {
  std::vector<records::NewItem> added;  // in the order the job made them
  uint64_t duplicates = 0;             // things whose content was already in the library
  uint64_t failed = 0;                 // files that could not be read
  uint64_t missing = 0;                // files that were gone when their turn came
  uint64_t changed = 0;                // files that changed while they were copied
  uint64_t hidden = 0;                 // hidden files given by name, left out
  bool nothing_found = false;          // the given paths held no file at all
  uint64_t unsaved = 0;                // files read but not written into the library
  uint64_t linked_folders = 0;         // links to folders inside the given ones, not followed
  uint64_t left_out = 0;               // files of the given folders past the walk's bound
  bool more_left_out = false;          // more than that: their count stopped at its own bound
  // Why every one of `failed` and `unsaved` failed, when one cause explains them all.
  std::optional<std::string> reason;
  // The first refusal of the thumbnail cache to keep a thumbnail the job made (its disk is
  // full), which the model has to know of before it tells what the add did.
  std::optional<util::Error> cache_refusal;
};

// A staged item whose row met another program's lock: its file keeps its temporary name
// until the row is written or given up.
struct HeldRow {
  records::NewItem item;
  std::optional<std::string> target;
};

// The result of a picture download job.
struct DownloadOutcome {
  struct Picture {
    ImportBatch batch;
  };
  struct NotAPicture {};
  struct Failed {
    util::Error error;
  };
  std::variant<Picture, NotAPicture, Failed> value;
};

// The result of a screenshot job: the picture (no item when the capture was cancelled), or that
// this desktop has no way to capture.
struct ScreenshotOutcome {
  ImportBatch batch{};
  bool no_tool = false;
};

// One step of the undo stack.
struct UndoEntry {
  store::Snapshot snapshot;
  std::string label;
  uint64_t serial = 0;  // names the step while it is on the stack; never reused
};

// One editing of a note, from its editor's opening to its leaving. Its text is written as it is
// typed, and the whole editing is one undo step, recorded by its first write.
struct NoteEditing {
  // The step that first write recorded.
  std::optional<uint64_t> step;
  // Whether a note item's title follows its note, as it did before that first write.
  bool title_follows = false;
};
// How a write of a note being typed stores it: as typed while its editor is open, so that
// another window typing on in it keeps the spaces and line breaks at its ends; trimmed of them
// once the editor is left.
enum class NoteWrite { Typed, Left };
// The steps the undo stack keeps: recording one more lets the oldest go.
inline constexpr size_t kUndoLimit = 50;

// Shared thumbnails by item id: readers keep the map they took; the model changes a copy (which
// shares the unchanged shards).
using ThumbMemo = util::CowStringMap<std::shared_ptr<const thumbs::Thumb>>;
using ThumbMemoPtr = std::shared_ptr<const ThumbMemo>;

// The kinds of background job, so that a test can step each kind by hand.
enum class JobKind {
  Import,
  Download,
  Screenshot,
  OrlithCopy,
  Enrich,
  Thumb,
  Lookup,
  Preview,
  // The thumbnail cache's files that runs ended by a crash or a kill left part-written.
  CacheLeftovers,
  // The journal of an emptied Trash, written before its rows go.
  NoteRemoval,
  // A part of the files of items removed for good.
  RemoveFiles
};

// Where the model's slow jobs run. A job runs off the main thread and returns its completion,
// which the runner then calls on the main thread (never inside `run`).
class JobRunner {
 public:
  using Completion = std::function<void()>;
  using Job = std::function<Completion()>;
  virtual ~JobRunner() = default;
  virtual void run(kit::App& app, JobKind kind, Job job) = 0;
};

// Jobs on the application's background executor.
class BackgroundRunner final : public JobRunner {
 public:
  void run(kit::App& app, JobKind kind, Job job) override;
};

// What the model's jobs reach outside the process; tests replace them.
struct Services {
  // Null: `BackgroundRunner`.
  std::shared_ptr<JobRunner> runner;
  // `enrich::enrich_link` (library root, address, file base name, wants icon).
  std::function<util::Result<records::LinkUpdate>(const fs::path&, const std::string&,
                                                  const std::string&, bool)>
      enrich_link;
  // `enrich::fetch` (address, byte limit, a stop that ends it part-way or null).
  std::function<util::Result<enrich::FetchedBody>(const std::string&, size_t,
                                                  const std::atomic<bool>*)>
      fetch;
  // The interactive capture.
  screenshot::Options capture;
  // The folder of the screenshots' temporary folders; empty: the system's temporary folder.
  fs::path temp_dir;
  // Copies an added file's bytes into the library; empty: `ingest::copy_bytes`.
  ingest::CopyBytes copy_file;
  // How far the walk of added folders goes.
  ingest::WalkBounds walk{};
};

// How many background jobs of each queue may run at once.
inline constexpr size_t kMaxEnrichments = 4;
inline constexpr size_t kMaxThumbnails = 3;
// While the thumbnail cache refuses to keep thumbnails (its disk is full), the queue makes none
// but one after this wait, to see whether there is room again; once one is saved, it goes on.
inline constexpr double kCacheRetryMs = 10000;
// Palettes that arrive within this time of the first are written together.
inline constexpr double kColourFlushMs = 600;
// The rows of an emptied Trash go a part at a time (store::TrashRows), the next part after this
// wait: the window draws and takes input between them, and another program's write that met the
// lock finds it free (store::kRowPartGap).
inline constexpr double kTrashRowsGapMs =
    std::chrono::duration<double, std::milli>(store::kRowPartGap).count();
// The rows of adds that met another program's lock on the database are tried again after
// the first wait, each later wait twice the one before up to the longest, until this long
// after the lock was met; then those adds are given up.
inline constexpr double kBusyRetryFirstMs = 1000;
inline constexpr double kBusyRetryLongestMs = 16000;
inline constexpr double kBusyRetryGiveUpMs = 120000;
// How long one such try waits for the lock: short, as the main thread waits with it.
inline constexpr std::chrono::milliseconds kBusyRetryWait{250};
// The busy status while such rows wait, why adds were given up and the notice of an edit that
// met the lock: kBusyAddStatus, kBusyReason and kBusyEditNotice (model_notices.h).

// When a new model begins its start-up work (thumbnails of every item, details of the links
// that still need them): at once, or when `start_work` is called.
enum class StartWork { Now, WhenAsked };

class LibraryModel {
 public:
  // Builds the model inside the framework's entity creation and queues the start-up work.
  static LibraryModel create(store::Store store, thumbs::ThumbCache thumbs, bool remember,
                             ModelContext& cx, Services services = {},
                             StartWork start = StartWork::Now);
  // Queues the start-up work of a model made with `StartWork::WhenAsked`; later calls do
  // nothing. A start calls it once the window has shown the library: the work's threads would
  // otherwise take the processor from that first frame.
  void start_work(ModelContext& cx);

  LibraryModel(LibraryModel&&) noexcept = default;
  LibraryModel& operator=(LibraryModel&&) noexcept = default;

  // --- State ---
  const store::Store& store() const { return store_; }
  const records::LibraryPtr& library() const { return store_.library(); }
  const thumbs::ThumbCache& thumb_cache() const { return thumbs_; }
  // The busy status the library windows show, e.g. "Adding to your library…".
  const std::optional<std::string>& status() const { return status_; }
  bool remember() const { return remember_; }
  ThumbMemoPtr thumb_memo() const { return thumb_memo_; }
  std::shared_ptr<const thumbs::Thumb> thumb(std::string_view id) const;
  // Whether the item's own file was not there when the model last looked for it (the look for
  // its thumbnail, at start-up, when it is added and when its file changes). The file system
  // is not asked again: a file removed behind the model's back counts as there until then.
  bool file_missing(const records::Item& item) const;
  // Grows whenever what `file_missing` says changes.
  uint64_t missing_files_changes() const { return missing_files_changes_; }
  const std::deque<UndoEntry>& undo_stack() const { return undo_; }

  // --- Undo and the end of every write ---
  void undo(ModelContext& cx);
  // The step's serial, or nothing when no id was known and no step recorded. `parts`: those the
  // edit changes of the items, the only ones its undo writes back.
  std::optional<uint64_t> record_undo(const std::string& label,
                                      const std::vector<std::string>& item_ids,
                                      const std::vector<std::string>& collection_ids,
                                      store::ItemParts parts);
  // Logs and shows a failed write; tells the observers in both cases. True on success.
  bool report_store_error(const util::Status& outcome, ModelContext& cx);

  // --- Edits ---
  void move_items(const std::vector<std::string>& ids, const std::string& collection_id,
                  ModelContext& cx);
  void trash(const std::vector<std::string>& ids, ModelContext& cx);
  void restore(const std::vector<std::string>& ids, ModelContext& cx);
  void set_hidden(const std::vector<std::string>& ids, bool hidden, ModelContext& cx);
  void set_favourite(const std::vector<std::string>& ids, bool favourite, ModelContext& cx);
  void rename_item(const std::string& id, const std::string& title, ModelContext& cx);
  void set_note(const std::string& id, const std::string& note, ModelContext& cx);
  // A write of a note being typed, as it is typed and when its editor is left (`write`): no
  // notice, and an undo step only for the editing's first write, so that one Undo brings back
  // the note as it was before the editing. A write records a step again when the editing's step
  // was undone meanwhile, or when a later step holds the note (another window's editing of it,
  // written since): each Undo then takes back the note's edits one after another, the latest
  // first. A write that changes only the white space at the note's ends records no step, and a
  // step brings the note back trimmed. True when the library holds the note as given now
  // (written, or so already); false when the item is gone or the write failed.
  bool set_note(const std::string& id, const std::string& note, NoteEditing& editing,
                NoteWrite write, ModelContext& cx);
  void add_tag(const std::string& id, const std::string& name, ModelContext& cx);
  void remove_tag(const std::string& id, const std::string& tag_id, ModelContext& cx);
  void pin_collection(const std::string& id, bool pinned, ModelContext& cx);
  void move_collection(const std::string& id, const std::optional<std::string>& parent,
                       ModelContext& cx);
  void rename_collection(const std::string& id, const std::string& name, ModelContext& cx);
  void delete_collection(const std::string& id, ModelContext& cx);
  // A new collection (no undo step); its id, or nothing when the store refused it (reported).
  std::optional<std::string> create_collection(const std::string& name,
                                               const std::optional<std::string>& parent,
                                               ModelContext& cx);
  void empty_trash(ModelContext& cx);
  void set_canvas_positions(
      const std::string& board,
      const std::vector<std::pair<std::string, records::CanvasPos>>& positions, ModelContext& cx);
  // Counts an opening of the item from outside the window (the shelf, the launcher): its open
  // count and last-opened time; no undo step, an unknown id changes nothing.
  void record_open(const std::string& id, ModelContext& cx);

  // --- Machine results (no undo step; an unknown id changes nothing) ---
  // A picture's text and labels (the labels become AI tags).
  void store_reading(const std::string& id, const std::string& text,
                     const std::vector<std::string>& labels, ModelContext& cx);
  // Adds labels as AI tags of an item read before, leaving its text as it is.
  void store_labels(const std::string& id, const std::vector<std::string>& labels,
                    ModelContext& cx);
  // A picture's image embedding.
  void store_embedding(const std::string& id, const std::vector<float>& vector, ModelContext& cx);
  // An AI description: the caption, then, only when that was written, the tags.
  void store_description(const std::string& id, const std::string& caption,
                         const std::vector<std::string>& tags, ModelContext& cx);

  // --- Adding things (the target: a collection id, else the Inbox) ---
  using Target = std::optional<std::string>;
  void add_drop(desktop::drop::DropPayload payload, const Target& target, ModelContext& cx);
  void add_url(const url::Url& address, const std::optional<std::string>& title,
               const Target& target, ModelContext& cx);
  void add_link(const std::string& address, const std::optional<std::string>& title,
                const Target& target, ModelContext& cx);
  // The new note's id; the New Note command opens its editor.
  std::optional<std::string> add_text(const std::string& text,
                                      const std::optional<std::string>& source,
                                      const Target& target, ModelContext& cx);
  void add_paths(const std::vector<std::string>& paths, const Target& target, ModelContext& cx);
  void add_image_url(const url::Url& address, const std::optional<std::string>& source,
                     const std::optional<std::string>& title, const Target& target,
                     ModelContext& cx);
  // `name` is "Dropped Image" for drops and "Pasted Image" for pastes.
  void add_image_bytes(std::vector<uint8_t> bytes, const std::string& name,
                       const std::optional<std::string>& source, const Target& target,
                       ModelContext& cx);
  void capture_screenshot(const Target& target, ModelContext& cx);
  std::optional<std::string> insert_new(records::NewItem item, const Target& target,
                                        const std::optional<std::string>& label, ModelContext& cx);
  void finish_import(ImportBatch batch, const Target& target, ModelContext& cx);
  void finish_download(DownloadOutcome outcome, const std::string& address, const Target& target,
                       const std::optional<std::string>& title, ModelContext& cx);
  void finish_screenshot(util::Result<ScreenshotOutcome> result, const Target& target,
                         ModelContext& cx);

  // --- Orlith import ---
  void import_orlith(const fs::path& source, ModelContext& cx);
  void finish_orlith_import(util::Result<orlith::CopyReport> copy, const fs::path& source,
                            ModelContext& cx);

  // --- Background queues ---
  void pump_enrichment(ModelContext& cx);
  void finish_enrichment(const std::string& id, util::Result<records::LinkUpdate> result,
                         ModelContext& cx);
  void queue_thumbs(const std::vector<std::string>& ids, ModelContext& cx);
  // The items a library window builds now, those on screen first: the thumbnails still to be
  // made of them are made before the rest of the library's, in this order, until the window
  // shows others (the window drawn last is the one followed).
  void show_thumbs(const std::vector<std::string>& ids, ModelContext& cx);
  void pump_thumbs(ModelContext& cx);
  void finish_thumb(const std::string& id, const fs::path& path, util::Result<thumbs::Thumb> result,
                    ModelContext& cx);
  void thumb_ready(const std::string& id, thumbs::Thumb thumb, ModelContext& cx);
  void flush_colours(ModelContext& cx);
  void warm_preview(const std::string& id, const fs::path& path, ModelContext& cx);
  // The picture the preview shows now; starts making the preview when it is still missing.
  std::optional<fs::path> preview_image(const std::string& id, ModelContext& cx);

  // Rows of adds waiting for another program to let go of the database, in order.
  const std::vector<HeldRow>& held_rows() const { return held_rows_; }

  // --- Adds under way (the quit asks about them, and stops them) ---
  // The things being added and not yet in the library: the files of imports whose rows are
  // not written yet, pictures being saved or downloaded, rows waiting for another program's
  // lock. Nothing once the adds are stopped.
  size_t adds_left() const;
  // Stops every add, for the quit: queued ones never start, running ones stop at their next
  // chunk of work, and every copy whose row is not written is removed, now or as its job
  // ends; what is written stays. Adds asked for later are refused, and no thumbnail or link
  // detail is started any more. Written rows are never touched. The rows and files of an
  // emptied Trash still waiting for their turn are left to the next open, which deletes them.
  void stop_adds(ModelContext& cx);
  bool adds_stopped() const { return add_stop_->load(std::memory_order_relaxed); }
  // Ready once no job that adds things runs (at once when none does); after `stop_adds`,
  // their copies are gone by then.
  kit::Future<kit::Unit> adds_ended();

  // Queue sizes, for the windows' and tests' curiosity.
  size_t enrichments_running() const { return enrich_running_; }
  size_t enrichments_queued() const { return enrich_queue_.size(); }
  size_t thumbnails_running() const { return thumbs_running_; }
  size_t thumbnails_queued() const { return thumb_queue_.size(); }
  bool colour_flush_armed() const { return colour_flush_armed_; }

 private:
  LibraryModel(store::Store store, thumbs::ThumbCache thumbs, bool remember, Services services);
  // Tests seed the library through the model's Store (library_model_test_support.h).
  friend struct LibraryModelTestAccess;

  // Runs job() through the runner; done(LibraryModel&, result, ModelContext&) applies its
  // result on the main thread unless the model is gone (library_model_jobs.h).
  template <class Job, class Done>
  void start_job(JobKind kind, Job job, Done done, ModelContext& cx);
  void toast(std::string text, ModelContext& cx);
  void undo_toast(std::string text, ModelContext& cx);
  void select(std::vector<std::string> ids, ModelContext& cx);
  void set_status(std::optional<std::string> status, ModelContext& cx);
  ThumbMemo& memo_mut();
  void queue_startup(ModelContext& cx);
  void look_up_thumbs(std::vector<std::pair<std::string, fs::path>> wanted, ModelContext& cx);
  void finish_look_up(std::vector<ThumbLookup> found, ModelContext& cx);
  // Start-up: every item of a large library, looked up in the background.
  void look_up_library(const records::LibraryPtr& lib, ModelContext& cx);
  void finish_library_look_up(SliceLookUp slice, ModelContext& cx);
  // Takes in whether the item's file, its path's `path_key`, was there when looked for.
  void note_file(const std::string& id, size_t key, bool there);
  // Calls `step` once `ms` have passed on the application's clock, unless the flag `armed` says
  // that it is coming already; the flag is cleared as the step begins.
  void arm_step(bool LibraryModel::*armed, double ms, void (LibraryModel::*step)(ModelContext&),
                ModelContext& cx);
  void start_thumb(ThumbQueue::Entry entry, ModelContext& cx);
  // Whether a thumbnail's or a preview's failure is the cache refusing to keep it (a full disk);
  // each cause is told once, in the log and the windows. While a busy notice shows, which would
  // hide it, the windows are told by the notice of the add that ends while the cache refuses,
  // else by the next refusal met with no busy notice.
  bool cache_refused(const util::Error& error, ModelContext& cx);
  // A thumbnail or a preview was saved: the cache has room again, and the queue goes on.
  void cache_has_room(ModelContext& cx);
  void retry_cache(ModelContext& cx);
  // Writes the rows of one part of an import of paths and starts the next part.
  void continue_import(std::shared_ptr<ImportRun> run, std::shared_ptr<ImportTally> tally,
                       ImportBatch batch, const Target& target, ModelContext& cx);
  void announce_import(const ImportTally& tally, ModelContext& cx);
  // Starts trying the held rows again, unless that is under way.
  void await_held_rows(ModelContext& cx);
  void retry_held_rows(ModelContext& cx);

  store::Store store_;
  thumbs::ThumbCache thumbs_;
  std::shared_ptr<ThumbMemo> thumb_memo_;
  // The items whose file was not there when looked for, by id, with the hash of the path looked
  // for (`path_key`): a library whose files are gone holds one for each item.
  std::unordered_map<std::string, size_t> missing_files_;
  uint64_t missing_files_changes_ = 0;
  std::deque<UndoEntry> undo_;
  uint64_t undo_serial_ = 0;  // the last step's
  std::optional<std::string> status_;
  std::deque<std::pair<std::string, std::string>> enrich_queue_;
  size_t enrich_running_ = 0;
  ThumbQueue thumb_queue_;
  std::unordered_set<std::string> thumbs_pending_;
  size_t thumbs_running_ = 0;
  // While the thumbnail cache refuses to keep thumbnails, the notice of why: the queue waits
  // (`cache_has_room`), and the notice of every add that ends meanwhile says it.
  std::optional<std::string> cache_refusal_;
  // The causes of its refusal met (their notices' texts), each logged as it was met and with
  // whether the windows were told it yet, until every thumbnail that waited for room is made, so
  // that a disk at the edge of full is not told again and again.
  std::map<std::string, bool> cache_causes_;
  bool cache_retry_armed_ = false;
  // Background jobs whose continuation has not run yet; when the last one ends, the memory
  // the workers freed goes back to the system.
  size_t jobs_running_ = 0;
  void job_ended();
  // Of those, the jobs that add things (`is_add`), and who waits for their end.
  size_t add_jobs_ = 0;
  std::vector<kit::Promise<kit::Unit>> adds_ended_;
  void add_job_ended();
  // Imports of files and folders under way, and pictures being saved or downloaded.
  std::vector<std::shared_ptr<ImportRun>> imports_;
  size_t picture_adds_ = 0;
  // Set once by `stop_adds`; every add job holds it.
  std::shared_ptr<ingest::AddStop> add_stop_ = std::make_shared<ingest::AddStop>(false);
  // Removes the files of items whose rows will not be written (the adds were stopped).
  void drop_copies(const std::vector<records::NewItem>& items);
  // Deletes the rows of an emptied Trash a part per turn of the event loop, after those of the
  // Trashes emptied before; once they are all gone, the files of those deleted go. `said`: the
  // number of items its notice said were removed, none when it had no notice. An item another
  // program took out of the Trash meanwhile shows again, and the notice is said again with the
  // number that went. A part that fails is said once and stops them all: the items of the rows
  // left show again, in the Trash, their rows still name their files, which stay, and the next
  // open takes the emptying up again. Once adds are stopped (the program is ending) no further
  // part starts: the next open deletes the rest.
  void remove_rows(store::EmptiedTrash emptied, ModelContext& cx, size_t said = 0);
  // Notes the rows and files of the items an emptying took in a journal, in the background, then
  // deletes the rows (`remove_rows`).
  void note_rows(store::TakenTrash taken, size_t said, ModelContext& cx);
  void remove_row_part(ModelContext& cx);
  // Deletes the next part of the oldest rows waiting; when that was their last, the removal of
  // their files goes into `done`.
  util::Status next_row_part(std::vector<store::FileRemoval>& done, ModelContext& cx);
  // Deletes every row still waiting, now; the removals of the files whose rows all went. A
  // failure is logged and leaves the rest to the next open.
  std::vector<store::FileRemoval> finish_rows(ModelContext& cx);
  // Stops every emptying after a part failed: the items of their rows left show again.
  void keep_rows();
  // Removes the files of items removed for good in the background, part after part in one job,
  // and logs what was done on the word of each journal an earlier run left. Once adds are
  // stopped (the program is ending) no further part starts, and the next open removes the rest.
  void remove_file_part(std::shared_ptr<store::FileRemoval> files, ModelContext& cx);
  // Emptied Trashes whose rows are still being deleted, the oldest first, each with the number
  // of items its notice said were removed.
  struct Emptying {
    store::TrashRows rows;
    size_t said = 0;
  };
  std::deque<Emptying> emptyings_;
  bool row_part_armed_ = false;
  // The emptyings that a crash, a kill or a quit cut short, found as the model was made; their
  // rows and files go with the start-up work.
  std::optional<store::EmptiedTrash> left_over_;
  std::unordered_set<std::string> previews_pending_;
  std::vector<std::pair<std::string, std::vector<std::string>>> colour_batch_;
  bool colour_flush_armed_ = false;
  std::vector<HeldRow> held_rows_;
  kit::Instant held_since_{};  // when the lock was met
  int held_tries_ = 0;         // tries since then
  bool held_retry_armed_ = false;
  bool remember_ = false;
  bool work_started_ = false;
  Services services_;
};

// Makes the model entity (start-up stores it in the `LibraryHandle` global).
kit::Entity<LibraryModel> new_library_model(kit::App& app, store::Store store,
                                            thumbs::ThumbCache thumbs, bool remember,
                                            Services services = {},
                                            StartWork start = StartWork::Now);

// The notice of a write that failed: its error's message, or `kBusyEditNotice` when another
// program held the database.
std::string write_failure_notice(const util::Error& error);

}  // namespace model

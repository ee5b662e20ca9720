// The intelligence entity: the one `Intel` of the process and the global that holds it. It
// follows the library model and the preferences, and owns the AI provider side: the providers'
// statuses, signing in, the API key, and the describe and art-prompt requests whose answers it
// writes into the library. It also prepares the on-device image-text model (download, check,
// the clip thread) and runs the pumps that read and embed the library's pictures. All of its
// state lives on the main thread; blocking work runs on other threads that hand back values.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/app.h"
#include "kit/entity.h"
#include "library/ai.h"
#include "library/clip/files.h"
#include "library/clip/worker.h"
#include "ui/intel/claude_job.h"
#include "ui/intel/intel_pumps.h"
#include "ui/intel/intel_services.h"
#include "ui/intel/intel_threads.h"
#include "ui/intel/model_services.h"
#include "ui/intel/model_state.h"
#include "ui/intel/pump_progress.h"
#include "ui/intel/stop_on_drop.h"

namespace model {
class LibraryModel;
}
namespace vision {
class Labeler;
}

namespace intel {

class Intel;
using IntelContext = kit::Context<Intel>;

class Intel {
 public:
  // Follows `model` and the preferences, prepares the model when search by meaning is on,
  // runs the pumps and starts a refresh of the providers' statuses. Never fails.
  static Intel create(const kit::Entity<model::LibraryModel>& model, IntelContext& cx,
                      ProviderServices services = {}, ModelServices model_services = {});

  // How many changes of the model and the preferences it has seen.
  uint64_t model_changes() const { return model_changes_; }
  uint64_t prefs_changes() const { return prefs_changes_; }

  // --- Providers (intel_providers.cpp) ---
  // The last statuses, in the order claude-code, codex, claude-api once the first refresh came.
  const std::vector<std::pair<ai::Provider, ai::Status>>& providers() const { return providers_; }
  // The preferred provider when it is installed and signed in, else the first that is.
  std::optional<ai::Provider> active_provider(const kit::App& app) const;
  // Reads every provider's status on a thread; the list that arrives replaces the stored one.
  void refresh_providers(IntelContext& cx);
  // The stored status; the empty status before the first refresh.
  ai::Status status_of(ai::Provider provider) const;

  // --- Signing in (intel_sign_in.cpp) ---
  const std::optional<ai::Provider>& signing_in() const { return signing_in_; }
  // The provider and text of the last sign-in whose launch failed.
  const std::optional<std::pair<ai::Provider, std::string>>& sign_in_error() const {
    return sign_in_error_;
  }
  // Starts the provider's own sign-in, then polls its status every 2 s, at most 90 times.
  void sign_in(ai::Provider provider, IntelContext& cx);

  // --- The API key (intel_key.cpp), stored and removed on a thread of their own ---
  // The text of the last failed save or removal; cleared by the next one that succeeds.
  const std::optional<std::string>& key_error() const { return key_error_; }
  // Told the outcome of a save or removal on the main thread, after the entity took it in.
  using KeyDone = std::function<void(const util::Status&, kit::App&)>;
  void save_key(std::string key, IntelContext& cx, KeyDone done = {});
  void forget_key(IntelContext& cx, KeyDone done = {});

  // --- Asking (intel_ask.cpp) ---
  const std::map<std::string, ClaudeJob>& jobs() const { return jobs_; }
  // Asks the provider in use to describe the item's picture (or, with `art`, to write an art
  // prompt for it); a description becomes the item's caption and AI tags.
  void ask(const std::string& item_id, bool art, IntelContext& cx);

  // --- The on-device model (intel_model.cpp) ---
  const ModelState& model_state() const { return model_state_; }
  // The size in bytes of the model's files together: the total the last install reported
  // (what the source actually serves, or what is in place), else the default source's
  // figure.
  uint64_t model_bytes() const { return model_bytes_; }
  // Tests of what shows the state: takes `state` as it is, preparing and stopping nothing.
  void show_model_state_for_testing(ModelState state, IntelContext& cx) {
    model_state_ = std::move(state);
    cx.notify();
  }
  // The clip thread's handle; present exactly while the model is Ready.
  worker::ClipWorker* worker() { return worker_.get(); }
  // Applies the searchByMeaning preference: from Off or Failed with it on, starts the
  // preparation (download when the files are missing, check, open on the clip thread); with it
  // off, drops the clip thread and the preparation. Then runs the pumps and `keep_awake`.
  void prepare_model(IntelContext& cx);
  // Holds one stay-awake request while a reading or an embedding runs or the model downloads or
  // loads, and none otherwise.
  void keep_awake();
  // Whether this entity holds its stay-awake request.
  bool awake() const { return awake_; }
  // (done, total) over the picture-bearing items (live images and links with a file, videos
  // and files). Reading: those read, out of those read or still to be read by the reading pump
  // (`wants_reading` and a picture to read), so that a file without a thumbnail, a file the
  // model or the pump found gone, or a reading that failed in this run is not waited for.
  // Embedding: those with a stored embedding, out of all of them. No file-system call: what the
  // model knows of the files stands for them. Moved by what changed since the last count: the
  // snapshot's items and embeddings, the thumbnails and the pump's state (progress_tally.h).
  std::pair<uint64_t, uint64_t> reading_progress(const kit::App& app) const;
  std::pair<uint64_t, uint64_t> embedding_progress(const kit::App& app) const;
  // The same counts with the total by kind (pictures, videos, documents).
  PumpProgress reading_by_kind(const kit::App& app) const;
  PumpProgress embedding_by_kind(const kit::App& app) const;
  // Sends a query text to the clip thread; none when the model is not ready.
  std::optional<worker::Reply<worker::Embedding>> embed_text(std::string query);

  // --- Reading and embedding pumps (intel_pumps.cpp) ---
  const PumpState& pumps() const { return pumps_; }
  // Starts the reading of the newest picture without one, unless a reading runs or
  // `instantAi` is off; once labels can be made and every picture is read, labels the newest
  // picture read without them (its text is not read again).
  void pump_reading(IntelContext& cx);
  // Starts the embedding of the newest picture without one, unless one runs or the model is
  // not ready.
  void pump_embeddings(IntelContext& cx);
  // Whether the text engine's English data was there when last looked for: as the entity
  // started, when the instantAi preference changed, and at each `look_for_text_data` (as the
  // Intelligence page is reached). A frame never looks for it.
  bool text_data() const { return text_data_; }
  void look_for_text_data(IntelContext& cx);

 private:
  // Runs the pumps again shortly, once, after a look through the pictures was cut.
  void resume_scan(IntelContext& cx);
  // Embeds the label vocabulary through the clip thread on a thread of its own; the labeler is
  // kept while the same clip thread is.
  void make_labeler(IntelContext& cx);
  void reading_done(const std::string& item_id, util::Result<Reading> result, IntelContext& cx);
  void embedding_done(const std::string& item_id, util::Result<worker::Embedding> result,
                      IntelContext& cx);
  // Runs `job` on a thread named `name`; none when the thread could not be made.
  template <class T, class Job>
  std::optional<kit::Future<std::optional<T>>> on_thread(const char* name, Job job);
  // Runs `job` through `run` (a thread starter or a kept thread); none when it refused.
  template <class T, class Job>
  std::optional<kit::Future<std::optional<T>>> on_runner(
      const std::function<util::Status(std::function<void()>)>& run, Job job);

  void apply_status(ai::Provider provider, const ai::Status& status);
  void ask_done(const std::string& item_id, bool art, util::Result<std::string> answer,
                IntelContext& cx);
  void set_job(const std::string& item_id, ClaudeJob job, IntelContext& cx);
  void await_key(kit::Future<std::optional<util::Status>> outcome, KeyDone done,
                 IntelContext& cx);
  void key_done(const util::Status& outcome, IntelContext& cx);

  kit::WeakEntity<model::LibraryModel> model_;
  kit::Subscription model_sub_;
  kit::Subscription prefs_sub_;
  uint64_t model_changes_ = 0;
  uint64_t prefs_changes_ = 0;

  std::vector<std::pair<ai::Provider, ai::Status>> providers_;
  std::optional<ai::Provider> signing_in_;
  std::optional<std::pair<ai::Provider, std::string>> sign_in_error_;
  std::map<std::string, ClaudeJob> jobs_;
  std::optional<std::string> key_error_;
  ProviderServices services_;
  ThreadRelay relay_;

  // The on-device model (intel_model.cpp).
  using WorkerResult = util::Result<std::shared_ptr<worker::ClipWorker>>;
  void model_progress(uint64_t done, uint64_t total, IntelContext& cx);
  void model_installed(IntelContext& cx);
  void model_started(WorkerResult started, IntelContext& cx);
  void start_model_task(const std::filesystem::path& folder, IntelContext& cx);

  ModelServices model_services_;
  ModelState model_state_;
  uint64_t model_bytes_ = clip::kDefaultSourceBytes;
  // Present exactly while Ready; shared so that the labeler's encoder can hold it weakly.
  std::shared_ptr<worker::ClipWorker> worker_;
  kit::Task model_task_;  // the running preparation; replacing or clearing it cancels it
  bool awake_ = false;
  // The readings' labels, made once per ready model; none before.
  std::shared_ptr<const vision::Labeler> labeler_;
  kit::Task labeler_task_;

  // The pumps: one reading and one embedding at a time, each item started at most once per
  // pump while the process runs.
  PumpState pumps_;
  // What `look_for_text_data` found, and the instantAi preference it was looked for under.
  bool text_data_ = true;
  bool text_data_instant_ai_ = true;
  // The progress counts, kept from one state of the model and the pumps to the next
  // (intel_progress.cpp); made at the first count.
  struct Tallies;
  Tallies& tallies() const;
  mutable std::shared_ptr<Tallies> tallies_;

  // Asks the jobs on other threads to stop as the entity ends. Last, so that it goes first:
  // the members before it (the clip thread, the services' threads) wait for their threads.
  StopOnDrop ending_;
};

// The one Intel entity; set once by start-up.
struct IntelHandle {
  kit::Entity<Intel> intel;
};

kit::Entity<Intel> new_intel(kit::App& app, const kit::Entity<model::LibraryModel>& model,
                             ProviderServices services = {}, ModelServices model_services = {});

}  // namespace intel

// Preparing the on-device image-text model: the searchByMeaning preference applied to the model
// state, the install on a thread of its own with its progress passed to the main thread, the
// clip thread's start, the labels the readings use, and the stay-awake rule.
#include <deque>
#include <memory>

#include "library/util/owned_threads.h"
#include "library/vision_labels.h"
#include "ui/core/app_prefs.h"
#include "ui/core/log_target.h"
#include "ui/core/prefs.h"
#include "ui/core/settings.h"
#include "ui/desktop/stay_awake.h"
#include "ui/intel/intel.h"
#include "ui/intel/intel_on_thread.h"
#include "ui/intel/stop_on_drop.h"

namespace intel {

namespace {

auto intel_log() {
  return core::log_target("velloran::intel");
}

// What one install sends to the main thread, in the order it sent it: progress values, then
// the install's outcome. Lives in the preparation's task; a value that arrives after the task
// ended finds nothing and is dropped.
struct InstallInbox {
  std::deque<std::pair<uint64_t, uint64_t>> progress;
  std::optional<util::Status> outcome;
  kit::Promise<kit::Unit> wake;  // resolved when something arrived; renewed after each wait

  void arrived() {
    if (!wake.resolved()) wake.resolve(kit::Unit{});
  }
};

}  // namespace

bool InstallProgress::pass(uint64_t done, uint64_t total) {
  const uint64_t step = total / 100;
  const uint64_t since = done > last_sent_ ? done - last_sent_ : 0;
  if (done != total && since <= step) return false;
  last_sent_ = done;
  return true;
}

ModelServices ModelServices::with_defaults() const {
  ModelServices out = *this;
  if (!out.folder) out.folder = [] { return clip::default_dir(); };
  // Options named by the caller keep their own sources unless `sources` is given too.
  if (out.install && !out.sources) {
    out.sources = [given = out.install->sources] { return given; };
  }
  if (!out.install) out.install.emplace();
  if (!out.sources) {
    out.sources = [] {
      const std::optional<std::string> chosen = settings::Settings::load().clipModelSource;
      return clip::configured_sources(chosen ? std::optional<std::string_view>(*chosen)
                                             : std::nullopt);
    };
  }
  if (!out.start_thread) {
    out.start_thread = [threads =
                            std::make_shared<util::OwnedThreads>()](std::function<void()> job) {
      return threads->start("clip-install", std::move(job));
    };
  }
  return out;
}

void Intel::prepare_model(IntelContext& cx) {
  const bool wanted = core::current_prefs(cx.app()).searchByMeaning;
  if (wanted && (model_state_.is<ModelState::Off>() || model_state_.is<ModelState::Failed>())) {
    auto folder = model_services_.folder();
    if (!folder) {
      model_started(folder.error(), cx);
      return;
    }
    if (clip::installed(*folder)) {
      model_state_ = {ModelState::Loading{}};
    } else {
      model_state_ = {ModelState::Downloading{}};
    }
    if (!awake_) {
      awake_ = true;
      desktop::stay_awake(true);
    }
    cx.notify();
    start_model_task(*folder, cx);
  } else if (!wanted && !model_state_.is<ModelState::Off>()) {
    worker_.reset();      // the clip thread ends after its running request
    labeler_.reset();
    labeler_task_ = {};
    model_task_.reset();  // stops the install and drops a clip thread still opening
    model_state_ = {ModelState::Off{}};
    cx.notify();
  }
  pump_reading(cx);
  pump_embeddings(cx);
  keep_awake();
}

// The preparation: the install on its own thread (which only checks the files when they are
// all there), its progress applied as it arrives, then the clip thread's start and its ready
// signal. Dropping the task stops the install at its next piece and drops a clip thread that
// is still opening the model.
void Intel::start_model_task(const std::filesystem::path& folder, IntelContext& cx) {
  auto inbox = std::make_shared<InstallInbox>();
  // Asks the install to stop when the preparation that started it is dropped.
  auto stop = std::make_shared<StopOnDrop>();
  clip::InstallOptions options = *model_services_.install;
  options.sources = model_services_.sources();
  options.stop = stop->token();
  std::weak_ptr<InstallInbox> mailbox = inbox;
  auto post = relay_.poster();
  util::Status started = model_services_.start_thread([folder, options, mailbox, post]() {
    InstallProgress gate;
    util::Status outcome = clip::install(
        folder,
        [&](uint64_t done, uint64_t total) {
          if (!gate.pass(done, total)) return;
          post([mailbox, done, total] {
            if (auto box = mailbox.lock()) {
              box->progress.emplace_back(done, total);
              box->arrived();
            }
          });
        },
        options);
    post([mailbox, outcome = std::move(outcome)]() mutable {
      if (auto box = mailbox.lock()) {
        box->outcome = std::move(outcome);
        box->arrived();
      }
    });
  });
  if (!started.ok()) {
    model_started(started.error(), cx);
    return;
  }

  worker::Options worker_options = model_services_.worker;
  model_task_ = cx.spawn([inbox, stop, folder, worker_options](kit::WeakEntity<Intel> weak,
                                                               kit::App& app) -> kit::Task {
    // 1. The install's progress, until its outcome arrives.
    for (;;) {
      co_await inbox->wake.future();
      inbox->wake = {};
      while (!inbox->progress.empty()) {
        auto [done, total] = inbox->progress.front();
        inbox->progress.pop_front();
        bool alive = weak.update(
            app, [&](Intel& self, IntelContext& cx) { self.model_progress(done, total, cx); });
        if (!alive) co_return;
      }
      if (inbox->outcome) break;
    }
    if (!inbox->outcome->ok()) {
      util::Error error = inbox->outcome->error();
      weak.update(app, [&](Intel& self, IntelContext& cx) { self.model_started(error, cx); });
      co_return;
    }
    if (!weak.update(app, [](Intel& self, IntelContext& cx) { self.model_installed(cx); }))
      co_return;

    // 2. The clip thread, and its word on whether the model opened.
    auto started = worker::ClipWorker::start(folder, worker_options);
    if (!started) {
      util::Error error = started.error();
      weak.update(app, [&](Intel& self, IntelContext& cx) { self.model_started(error, cx); });
      co_return;
    }
    auto ready = std::make_shared<worker::Reply<void>>(std::move(started->ready));
    auto clip_thread = std::make_shared<worker::ClipWorker>(std::move(started->worker));
    // Waiting for the word blocks: on the background pool, never on the main thread. The job is
    // named before the await: GCC 12 destroys a capturing closure written inside a co_await
    // operand twice.
    auto wait_ready = [ready] { return ready->get(); };
    util::Status opened = co_await app.background(std::move(wait_ready));
    WorkerResult result = util::Error("the model thread stopped");
    if (opened.ok()) {
      result = std::move(clip_thread);
    } else {
      result = opened.error();
    }
    clip_thread.reset();
    weak.update(app, [&](Intel& self, IntelContext& cx) {
      self.model_started(std::move(result), cx);
    });
  });
}

void Intel::model_progress(uint64_t done, uint64_t total, IntelContext& cx) {
  // The install learns the files' sizes from the server (or from the files in place) before
  // its first report: from then on the settings tell that figure.
  if (total > 0) model_bytes_ = total;
  if (!model_state_.is<ModelState::Downloading>()) return;
  if (done < total) {
    model_state_ = {ModelState::Downloading{done, total}};
  } else {
    model_state_ = {ModelState::Loading{}};
  }
  cx.notify();
}

void Intel::model_installed(IntelContext& cx) {
  model_state_ = {ModelState::Loading{}};
  cx.notify();
}

void Intel::model_started(WorkerResult started, IntelContext& cx) {
  if (started) {
    worker_ = std::move(*started);
    model_state_ = {ModelState::Ready{}};
    make_labeler(cx);
  } else {
    std::string message = started.error().full();
    intel_log()->warn("search by meaning: {}", message);
    model_state_ = {ModelState::Failed{std::move(message)}};
  }
  cx.notify();
  pump_reading(cx);
  pump_embeddings(cx);
  keep_awake();
}

void Intel::make_labeler(IntelContext& cx) {
  using Made = util::Result<std::shared_ptr<const vision::Labeler>>;
  std::weak_ptr<worker::ClipWorker> weak_worker = worker_;
  auto made = on_thread<Made>("clip-labels", [weak_worker]() -> Made {
    return vision::Labeler::create(vision::worker_encoder(weak_worker));
  });
  if (!made) return;
  labeler_task_ = cx.spawn(
      [made = *made, weak_worker](kit::WeakEntity<Intel> weak, kit::App& app) mutable -> kit::Task {
        std::optional<Made> labeler = co_await made;
        weak.update(app, [&](Intel& self, IntelContext& cx) {
          if (self.worker_ != weak_worker.lock()) return;
          if (labeler && labeler->ok()) {
            self.labeler_ = std::move(*labeler).value();
            // What was read before labels could be made gets them now.
            self.pump_reading(cx);
            self.keep_awake();
          } else if (labeler) {
            intel_log()->warn("could not prepare labels: {}", labeler->error().full());
          }
        });
      });
}

std::optional<worker::Reply<worker::Embedding>> Intel::embed_text(std::string query) {
  if (!worker_ || !model_state_.is<ModelState::Ready>()) return std::nullopt;
  return worker_->text(std::move(query));
}

void Intel::keep_awake() {
  if (pumps_.reading || pumps_.embedding) {
    if (!awake_) {
      awake_ = true;
      desktop::stay_awake(true);
    }
    return;
  }
  const bool wanted =
      model_state_.is<ModelState::Downloading>() || model_state_.is<ModelState::Loading>();
  if (wanted == awake_) return;
  awake_ = wanted;
  desktop::stay_awake(wanted);
}

}  // namespace intel

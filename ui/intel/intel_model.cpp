// The on-device model as the pumps and the searches need it: `searchByMeaning` on starts the
// clip worker on the model folder (Loading, then Ready or Failed); off drops it (Off).
#include "library/clip_files.h"
#include "library/vision_labels.h"
#include "ui/core/log_target.h"
#include "ui/core/prefs.h"
#include "ui/desktop/stay_awake.h"
#include "ui/intel/intel.h"
#include "ui/intel/intel_on_thread.h"

namespace intel {

namespace {

namespace fs = std::filesystem;
constexpr const char* kModelStopped = "the model thread stopped";

}  // namespace

void Intel::prepare_model(IntelContext& cx) {
  const PrefFlags prefs = pref_flags(cx.app());
  if (prefs.search_by_meaning &&
      (model_state_.is<ModelState::Off>() || model_state_.is<ModelState::Failed>())) {
    model_state_.value = ModelState::Loading{};
    keep_awake();
    cx.notify();
    fs::path folder = services_.model_dir;
    util::Status found;
    if (folder.empty()) {
      auto dir = clip::default_dir();
      if (dir.ok()) {
        folder = *dir;
      } else {
        found = dir.error();
      }
    }
    using Started = util::Result<std::shared_ptr<worker::ClipWorker>>;
    std::optional<kit::Future<std::optional<Started>>> waiting;
    if (found.ok()) {
      waiting = on_thread<Started>("clip-ready", [folder, options = services_.worker]() -> Started {
        auto started = worker::ClipWorker::start(folder, options);
        if (!started.ok()) return started.error();
        auto ready = std::move(started->ready).get();
        if (!ready.ok()) return ready.error();
        return std::make_shared<worker::ClipWorker>(std::move(started->worker));
      });
    }
    model_task_ =
        cx.spawn([waiting, found](kit::WeakEntity<Intel> weak, kit::App& app) mutable -> kit::Task {
          Started result = util::Error(kModelStopped);
          if (!found.ok()) {
            result = found.error();
          } else if (waiting) {
            std::optional<Started> answer = co_await *waiting;
            if (answer) result = std::move(*answer);
          }
          weak.update(app, [&](Intel& self, IntelContext& cx) {
            self.model_started(std::move(result), cx);
          });
        });
  } else if (!prefs.search_by_meaning && !model_state_.is<ModelState::Off>()) {
    worker_.reset();
    labeler_.reset();
    labeler_task_ = {};
    model_task_ = {};
    model_state_.value = ModelState::Off{};
    cx.notify();
  }
  pump_reading(cx);
  pump_embeddings(cx);
  keep_awake();
}

void Intel::model_started(util::Result<std::shared_ptr<worker::ClipWorker>> started,
                          IntelContext& cx) {
  if (started.ok()) {
    worker_ = std::move(started).value();
    model_state_.value = ModelState::Ready{};
    make_labeler(cx);
  } else {
    const std::string text = started.error().full();
    lib::log_target("velloran::intel")->warn("search by meaning: {}", text);
    model_state_.value = ModelState::Failed{text};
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
        weak.update(app, [&](Intel& self, IntelContext&) {
          if (self.worker_ != weak_worker.lock()) return;
          if (labeler && labeler->ok()) {
            self.labeler_ = std::move(*labeler).value();
          } else if (labeler) {
            lib::log_target("velloran::intel")
                ->warn("could not prepare labels: {}", labeler->error().full());
          }
        });
      });
}

void Intel::keep_awake() {
  if (pumps_.reading || pumps_.embedding) {
    if (!awake_) {
      awake_ = true;
      macos::stay_awake(true);
    }
    return;
  }
  const bool wanted =
      model_state_.is<ModelState::Downloading>() || model_state_.is<ModelState::Loading>();
  if (wanted != awake_) {
    awake_ = wanted;
    macos::stay_awake(wanted);
  }
}

std::optional<worker::Reply<worker::Embedding>> Intel::embed_text(std::string query) {
  if (!worker_ || !model_state_.is<ModelState::Ready>()) return std::nullopt;
  return worker_->text(std::move(query));
}

}  // namespace intel

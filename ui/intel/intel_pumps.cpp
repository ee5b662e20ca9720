// The reading and embedding pumps: each looks for the newest picture still to do and starts
// it when nothing of its kind runs; the answer comes back through a foreground task, is
// written through the library model, and that write runs the pumps again.
#include "ui/intel/intel_pumps.h"

#include <algorithm>

#include "library/util/owned_threads.h"
#include "library/util/serial_thread.h"
#include "library/vision_labels.h"
#include "ui/core/app_prefs.h"
#include "ui/core/log_target.h"
#include "ui/core/prefs.h"
#include "ui/intel/intel.h"
#include "ui/intel/intel_on_thread.h"
#include "ui/model/library_model.h"

namespace intel {

namespace {

namespace fs = std::filesystem;
constexpr const char* kReadingStopped = "the reading thread stopped";

std::shared_ptr<spdlog::logger> intel_log() {
  return core::log_target("velloran::intel");
}

// Files a pump looks for in one turn of the main thread; the look goes on in the next turn.
constexpr int kFilesLookedForPerTurn = 256;
constexpr double kScanResumeDelayMs = 1;

// A look through the pictures in one turn: the files it may still look for, and whether it
// stopped because it looked for them all.
struct Scan {
  int files_left = kFilesLookedForPerTurn;
  bool cut = false;
};

// An image or link whose own file is not there (looked for once a run, at most `scan`'s count
// a turn); false when the look was cut.
bool file_missing(const records::Item& item, PumpState& pumps, Scan& scan) {
  if (!item.live() || !item.path ||
      (item.kind != records::ItemKind::Image && item.kind != records::ItemKind::Link)) {
    return false;
  }
  if (pumps.missing.contains(item.id)) return true;
  if (scan.files_left == 0) {
    scan.cut = true;
    return false;
  }
  --scan.files_left;
  std::error_code error;
  if (fs::exists(*item.path, error) && !error) return false;
  pumps.missing.insert(item.id);
  return true;
}

// The item ids of the snapshot, newest first, that pass `wanted`; the first whose picture
// exists, with that picture. Nothing when `scan` was cut before one was found.
template <class Wanted>
std::optional<std::pair<const records::Item*, fs::path>> next_picture(
    const model::LibraryModel& model, PumpState& pumps, Scan& scan, Wanted wanted) {
  const records::Library& library = *model.library();
  for (const records::ItemPtr& item : library.items()) {
    if (!wanted(*item) || file_missing(*item, pumps, scan)) continue;
    if (scan.cut) return std::nullopt;
    if (auto picture = picture_of(*item, model)) return std::make_pair(item.get(), *picture);
  }
  return std::nullopt;
}

constexpr std::string_view kAiTagSource = "ai";

// Whether the item carries tags that a reading or a description gave it.
bool has_ai_tags(const records::Library& library, const std::string& id) {
  const auto* links = library.links_of(id);
  return links && std::any_of(links->begin(), links->end(), [](const records::TagLink& link) {
           return link.source == kAiTagSource;
         });
}

}  // namespace

PumpServices PumpServices::with_defaults() const {
  PumpServices out = *this;
  if (!out.read) {
    out.read = [](const fs::path& picture, const vision::Labeler* labeler, std::stop_token stop) {
      return vision::read(picture, labeler, std::move(stop));
    };
  }
  if (!out.run_reading && out.start_thread) {
    out.run_reading = [start = out.start_thread](std::function<void()> job) {
      return start("vision", std::move(job));
    };
  }
  if (!out.run_reading) {
    out.run_reading = [thread = std::make_shared<util::SerialThread>("vision")](
                          std::function<void()> job) { return thread->post(std::move(job)); };
  }
  if (!out.start_thread) {
    out.start_thread = [threads = std::make_shared<util::OwnedThreads>()](
                           const char* name, std::function<void()> job) {
      return threads->start(name, std::move(job));
    };
  }
  if (!out.text_data_present) out.text_data_present = [] { return vision::text_data_present(); };
  return out;
}

PrefFlags pref_flags(const kit::App& app) {
  const prefs::Prefs& current = core::current_prefs(app);
  return {current.instantAi, current.searchByMeaning};
}

bool bears_picture(const records::Item& item) {
  if (!item.live()) return false;
  switch (item.kind) {
    case records::ItemKind::Image:
    case records::ItemKind::Link:
      return item.path.has_value();
    case records::ItemKind::Video:
    case records::ItemKind::File:
      return true;
    default:
      return false;
  }
}

bool wants_reading(const records::Item& item, const PumpState& pumps) {
  return !item.ocrText && (!pumps.read_tried.contains(item.id) || pumps.reading == item.id);
}

std::optional<fs::path> thumbnail_of(const model::LibraryModel& model, const records::Item& item) {
  if (auto thumb = model.thumb(item.id)) return thumb->path;
  return std::nullopt;
}

std::optional<fs::path> picture_of(const records::Item& item, const model::LibraryModel& model) {
  const auto own_file_there = [&] {
    std::error_code error;
    return fs::exists(*item.path, error) && !error;
  };
  switch (picture_from(item, own_file_there)) {
    case PictureFrom::OwnFile:
      return *item.path;
    case PictureFrom::Thumbnail:
      return thumbnail_of(model, item);
    case PictureFrom::Nowhere:
      break;
  }
  return std::nullopt;
}

void Intel::pump_reading(IntelContext& cx) {
  if (pumps_.reading || !pref_flags(cx.app()).instant_ai) return;
  auto model = model_.upgrade();
  if (!model) return;
  const model::LibraryModel& m = model.read(cx.app());
  using Answer = util::Result<Reading>;
  std::function<Answer()> job;
  std::string id;
  Scan scan;
  if (auto next = next_picture(m, pumps_, scan, [&](const records::Item& item) {
        return wants_reading(item, pumps_);
      })) {
    id = next->first->id;
    pumps_.read_tried.insert(id);
    job = [read = services_.pumps.read, picture = next->second, labeler = labeler_,
           stop = ending_.token()]() -> Answer {
      auto seen = read(picture, labeler.get(), stop);
      if (!seen.ok()) return std::move(seen).error();
      Reading reading{std::move(seen->text), {}};
      for (const auto& label : seen->labels) {
        if (reading.labels.size() == kReadingLabels) break;
        reading.labels.push_back(label.name);
      }
      return reading;
    };
  } else if (scan.cut) {
    resume_scan(cx);
    return;
  } else if (labeler_) {
    // Items read while no labeler existed get their labels now; their text stays as read.
    const records::Library& library = *m.library();
    auto unlabelled = next_picture(m, pumps_, scan, [&](const records::Item& item) {
      return item.ocrText && !has_ai_tags(library, item.id) &&
             !pumps_.label_tried.contains(item.id);
    });
    if (!unlabelled) {
      if (scan.cut) resume_scan(cx);
      return;
    }
    id = unlabelled->first->id;
    pumps_.label_tried.insert(id);
    job = [picture = unlabelled->second, labeler = labeler_]() -> Answer {
      auto labels = labeler->label(picture);
      if (!labels.ok()) return std::move(labels).error();
      Reading reading{{}, {}, /*labels_only=*/true};
      for (const auto& label : *labels) {
        if (reading.labels.size() == kReadingLabels) break;
        reading.labels.push_back(label.name);
      }
      return reading;
    };
  } else {
    return;
  }
  pumps_.reading = id;

  auto answered = on_runner<Answer>(services_.pumps.run_reading, std::move(job));
  if (!answered) {
    pumps_.reading.reset();
    return;
  }
  cx.spawn([answered = *answered, id](kit::WeakEntity<Intel> weak,
                                      kit::App& app) mutable -> kit::Task {
      std::optional<Answer> answer = co_await answered;
      weak.update(app, [&](Intel& self, IntelContext& cx) {
        self.reading_done(id, answer ? std::move(*answer) : Answer(util::Error(kReadingStopped)),
                          cx);
      });
    }).detach();
}

void Intel::reading_done(const std::string& item_id, util::Result<Reading> result,
                         IntelContext& cx) {
  pumps_.reading.reset();
  if (!result.ok()) {
    intel_log()->debug("could not read {}: {}", item_id, result.error().full());
  } else if (auto model = model_.upgrade()) {
    model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
      if (result->labels_only) {
        m.store_labels(item_id, result->labels, mcx);
      } else {
        m.store_reading(item_id, result->text, result->labels, mcx);
      }
    });
  }
  pump_reading(cx);
  keep_awake();
}

void Intel::look_for_text_data(IntelContext& cx) {
  const bool present = services_.pumps.text_data_present();
  text_data_instant_ai_ = pref_flags(cx.app()).instant_ai;
  if (present == text_data_) return;
  text_data_ = present;
  cx.notify();
}

void Intel::resume_scan(IntelContext& cx) {
  if (pumps_.scan_resuming) return;
  pumps_.scan_resuming = true;
  cx.spawn([](kit::WeakEntity<Intel> weak, kit::App& app) -> kit::Task {
      co_await app.timer(kit::milliseconds(kScanResumeDelayMs));
      weak.update(app, [](Intel& self, IntelContext& cx) {
        self.pumps_.scan_resuming = false;
        self.pump_reading(cx);
        self.pump_embeddings(cx);
      });
    }).detach();
}

void Intel::pump_embeddings(IntelContext& cx) {
  if (pumps_.embedding || !model_state_.is<ModelState::Ready>() || !worker_) return;
  auto model = model_.upgrade();
  if (!model) return;
  const model::LibraryModel& m = model.read(cx.app());
  const records::Library& library = *m.library();
  Scan scan;
  auto next = next_picture(m, pumps_, scan, [&](const records::Item& item) {
    return !library.embeddings().contains(item.id) && !pumps_.embed_tried.contains(item.id);
  });
  if (!next) {
    if (scan.cut) resume_scan(cx);
    return;
  }
  const std::string id = next->first->id;
  // A thumbnail stands for the picture whenever there is one.
  fs::path picture = thumbnail_of(m, *next->first).value_or(next->second);
  pumps_.embedding = true;
  pumps_.embed_tried.insert(id);

  // The clip thread hands its answer straight to the main thread: nobody waits for it.
  using Answer = util::Result<worker::Embedding>;
  kit::Promise<Answer> promise;
  kit::Future<Answer> answered = promise.future();
  worker_->image(picture.native(), [post = relay_.poster(), promise](Answer answer) {
    post([promise, answer = std::move(answer)]() mutable { promise.resolve(std::move(answer)); });
  });
  cx.spawn([answered = std::move(answered), id](kit::WeakEntity<Intel> weak,
                                                kit::App& app) mutable -> kit::Task {
      Answer answer = co_await answered;
      weak.update(app, [&](Intel& self, IntelContext& cx) {
        self.embedding_done(id, std::move(answer), cx);
      });
    }).detach();
}

void Intel::embedding_done(const std::string& item_id, util::Result<worker::Embedding> result,
                           IntelContext& cx) {
  pumps_.embedding = false;
  if (!result.ok()) {
    intel_log()->debug("could not embed {}: {}", item_id, result.error().full());
  } else if (auto model = model_.upgrade()) {
    model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
      m.store_embedding(item_id, *result, mcx);
    });
  }
  pump_embeddings(cx);
  keep_awake();
}

}  // namespace intel

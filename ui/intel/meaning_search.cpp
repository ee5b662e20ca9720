/*
 * Turns the search text into an embedding through the Intel entity and keeps the outcome as a
 * state that views read as a status line or a vector. Edits of the text and changes of the
 * preferences or of Intel all end in `refresh`, which starts a query only from Idle. The query
 * waits out a pause, asks Intel, waits for the answer in the background and hands it back through
 * `query_done`. A generation number, raised whenever the text or the readiness changes, keeps late
 * answers out.
 */
#include "ui/intel/meaning_search.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "library/util/unicode.h"
#include "ui/core/count_text.h"
#include "ui/core/log_target.h"
#include "ui/core/prefs.h"
#include "ui/intel/intel.h"

namespace intel {

namespace {

constexpr const char* kModelStopped = "the model thread stopped";

// Counts UTF-8 code points by passing over continuation bytes (10xxxxxx), so "é", two bytes long,
// counts as one towards the minimum length.
size_t scalar_count(std::string_view text) {
  size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

const Intel* intel_of(const kit::App& app) {
  const auto* handle = app.try_global<IntelHandle>();
  return handle && handle->intel ? &handle->intel.read(app) : nullptr;
}

bool searching_on(const kit::App& app) {
  return pref_flags(app).search_by_meaning;
}

}  // namespace

uint64_t download_percent(uint64_t done, uint64_t total) {
  if (total == 0) return 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // Capped before multiplying, as `done * 100` could overflow. 50 of 200 gives 5000 / 200 = 25; 3
  // of 2 gives 150, cut to 100.
  const uint64_t scaled = done > kMax / 100 ? kMax : done * 100;
  return std::min<uint64_t>(scaled / total, 100);
}

bool meaning_ready(const kit::App& app) {
  if (!searching_on(app)) return false;
  const Intel* intel = intel_of(app);
  return intel && intel->model_state().is<ModelState::Ready>();
}

MeaningSearch MeaningSearch::create(MeaningContext& cx) {
  MeaningSearch search;
  search.subscriptions_.push_back(cx.template observe_global<prefs::Prefs>(
      [](MeaningSearch& self, MeaningContext& cx) { self.refresh(cx); }));
  // Intel is observed only if its handle is already set here, so the handle has to come first.
  if (const auto* handle = cx.app().template try_global<IntelHandle>()) {
    search.subscriptions_.push_back(
        cx.observe(handle->intel, [](MeaningSearch& self, const kit::Entity<Intel>&,
                                     MeaningContext& cx) { self.refresh(cx); }));
  }
  return search;
}

void MeaningSearch::set_query(std::string_view text, MeaningContext& cx) {
  std::string trimmed = util::unicode::trim(text);
  // Text that differs only in outer whitespace keeps its state and any running query.
  if (trimmed != query_) {
    query_ = std::move(trimmed);
    ++generation_;
    state_.value = SearchState::Idle{};
    task_ = {};
  }
  refresh(cx);
}

void MeaningSearch::refresh(MeaningContext& cx) {
  const bool now = meaning_ready(cx.app());
  // A flip either way drops the old outcome: a vector goes when the model does, and a return to
  // ready starts afresh from Idle.
  if (now != ready_) {
    ready_ = now;
    ++generation_;
    state_.value = SearchState::Idle{};
    task_ = {};
  }
  // Searching is set before the query starts, so further notifications don't start a second one.
  // Failed also stays put until the text or the readiness changes.
  if (ready_ && scalar_count(query_) >= kMeaningMinChars && state_.is<SearchState::Idle>()) {
    state_.value = SearchState::Searching{};
    start_query(cx);
  }
  cx.notify();
}

void MeaningSearch::start_query(MeaningContext& cx) {
  // Both are copied, as the members may change while the task waits.
  task_ = cx.spawn([generation = generation_, query = query_](kit::WeakEntity<MeaningSearch> weak,
                                                              kit::App& app) -> kit::Task {
    co_await app.timer(kMeaningDebounce);
    std::optional<worker::Reply<worker::Embedding>> reply;
    bool asked = false;
    weak.update(app, [&](MeaningSearch& self, MeaningContext&) {
      // Text edited during the pause has raised the generation, so the model is never asked about
      // the older text.
      if (self.generation_ != generation || !meaning_ready(app)) return;
      const auto* handle = app.try_global<IntelHandle>();
      if (!handle) return;
      asked = true;
      handle->intel.update(app,
                           [&](Intel& intel, IntelContext&) { reply = intel.embed_text(query); });
    });
    if (!asked) co_return;
    using Answer = util::Result<worker::Embedding>;
    // Stands as the answer when Intel was asked but gave no reply, so the search ends as Failed
    // instead of staying in Searching.
    Answer answer = util::Error(kModelStopped);
    if (reply) {
      auto waiting = std::make_shared<worker::Reply<worker::Embedding>>(std::move(*reply));
      // Named before the await: GCC 12 destroys a capturing closure written inside a co_await
      // operand twice.
      auto wait_answer = [waiting] { return waiting->get(); };
      answer = co_await app.background(std::move(wait_answer));
    }
    weak.update(app, [&](MeaningSearch& self, MeaningContext& cx) {
      self.query_done(generation, std::move(answer), cx);
    });
  });
}

void MeaningSearch::query_done(uint64_t generation, util::Result<std::vector<float>> result,
                               MeaningContext& cx) {
  // Asks for the readiness afresh, since `ready_` is only as recent as the last `refresh`.
  if (!meaning_ready(cx.app())) return;
  if (!finish(generation, std::move(result))) return;
  if (const auto* failed = state_.get<SearchState::Failed>()) {
    core::log_target("velloran::intel")->warn("local image search: {}", failed->message);
  }
  cx.notify();
}

bool MeaningSearch::finish(uint64_t generation, util::Result<std::vector<float>> result) {
  // If "cat" went out as generation 1 and an edit made it 2, the answer carrying 1 is dropped here
  // and the state stays untouched.
  if (generation != generation_ || !ready_ || !state_.is<SearchState::Searching>()) return false;
  if (result.ok()) {
    state_.value = SearchState::Ready{std::move(result).value()};
  } else {
    state_.value = SearchState::Failed{result.error().full()};
  }
  return true;
}

// The order matters: the setting and the model's state are reported before the query's own, so the
// user sees what holds the search up first.
std::optional<std::string> MeaningSearch::status(const kit::App& app) const {
  if (scalar_count(query_) < kMeaningMinChars) return std::nullopt;
  if (!searching_on(app)) return "Enable Search by Meaning in Settings › Intelligence";
  const Intel* intel = intel_of(app);
  if (!intel) return "Local image search is unavailable";
  const ModelState& model = intel->model_state();
  if (model.is<ModelState::Off>()) return "Preparing local image search…";
  if (const auto* downloading = model.get<ModelState::Downloading>()) {
    return "Downloading image model · " +
           std::to_string(download_percent(downloading->done, downloading->total)) + "%";
  }
  if (model.is<ModelState::Loading>()) return "Preparing image model…";
  if (model.is<ModelState::Failed>()) return "Image model failed · Check Settings › Intelligence";
  if (state_.is<SearchState::Failed>()) return "Image search failed · Edit the query to retry";
  if (state_.is<SearchState::Ready>()) {
    // The query vector is there already, but pictures still without an embedding can't match yet,
    // hence the progress.
    auto [done, total] = intel->embedding_progress(app);
    if (done < total) {
      return "Indexing images on this device · " + core::count_text(done) + " of " +
             core::count_text(total);
    }
    return "On-device image search";
  }
  return "Searching images on this device…";
}

const std::vector<float>* MeaningSearch::vector(const kit::App& app) const {
  const auto* found = state_.get<SearchState::Ready>();
  if (!found || !ready_ || !meaning_ready(app)) return nullptr;
  // Points into `state_`, so it holds only until the state next changes.
  return &found->vector;
}

kit::Entity<MeaningSearch> new_meaning_search(kit::App& app) {
  return app.new_entity<MeaningSearch>(
      [](MeaningContext& cx) { return MeaningSearch::create(cx); });
}

}  // namespace intel

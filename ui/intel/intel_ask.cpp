// Intel's requests: an item's cached thumbnail sent to the provider in use on a thread of its
// own; a description written into the library as caption and AI tags, an art prompt kept.
#include "ui/intel/intel.h"
#include "ui/model/library_model.h"

namespace intel {

namespace {

constexpr const char* kNoProvider = "Choose an AI provider in Settings › Intelligence.";
constexpr const char* kNoPicture = "This item has no picture yet.";
constexpr const char* kStopped = "the request stopped";

}  // namespace

// Each item has a single job entry, so a new state replaces the previous one, and observers are
// notified on every change.
void Intel::set_job(const std::string& item_id, ClaudeJob job, IntelContext& cx) {
  jobs_[item_id] = std::move(job);
  cx.notify();
}

// Both preconditions are checked before any thread starts, and a failed one is recorded as the
// item's job instead of being returned to the caller.
void Intel::ask(const std::string& item_id, bool art, IntelContext& cx) {
  auto provider = active_provider(cx.app());
  if (!provider) {
    set_job(item_id, {ClaudeJob::Failed{kNoProvider}}, cx);
    return;
  }
  // Stays null both when the library model is gone and when the item has no thumbnail, so either
  // case ends in kNoPicture.
  std::shared_ptr<const thumbs::Thumb> thumb;
  if (auto model = model_.upgrade()) thumb = model.read(cx.app()).thumb(item_id);
  if (!thumb) {
    set_job(item_id, {ClaudeJob::Failed{kNoPicture}}, cx);
    return;
  }
  if (art) {
    set_job(item_id, {ClaudeJob::WritingPrompt{}}, cx);
  } else {
    set_job(item_id, {ClaudeJob::Describing{}}, cx);
  }

  using Answer = util::Result<std::string>;
  // The job captures the ask function, provider, picture path and stop token itself, so the other
  // thread never reads the entity.
  auto answered = relay_.run<Answer>(
      services_,
      [ask = services_.ask, p = *provider, picture = thumb->path, art, stop = ending_.token()] {
        return ask(p, picture, art ? ai::kArtPrompt : ai::kDescribePrompt, stop);
      });
  cx.spawn([answered, item_id, art](kit::WeakEntity<Intel> weak,
                                    kit::App& app) mutable -> kit::Task {
      std::optional<Answer> answer = co_await answered;
      weak.update(app, [&](Intel& self, IntelContext& cx) {
        // An empty optional means the job ended without an answer; turning it into an error keeps
        // the item from staying in its running state.
        self.ask_done(item_id, art, answer ? std::move(*answer) : Answer(util::Error(kStopped)),
                      cx);
      });
    }).detach();
}

// An art prompt stays in jobs_ as the result, while a description goes to the library and leaves
// no job behind. Text that doesn't parse as a description becomes Failed, with nothing stored.
void Intel::ask_done(const std::string& item_id, bool art, util::Result<std::string> answer,
                     IntelContext& cx) {
  if (!answer.ok()) {
    set_job(item_id, {ClaudeJob::Failed{answer.error().full()}}, cx);
    return;
  }
  if (art) {
    set_job(item_id, {ClaudeJob::Prompt{std::move(answer).value()}}, cx);
    return;
  }
  auto description = claude::parse_description(*answer);
  if (!description.ok()) {
    set_job(item_id, {ClaudeJob::Failed{description.error().full()}}, cx);
    return;
  }
  if (auto model = model_.upgrade()) {
    model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
      m.store_description(item_id, description->caption, description->tags, mcx);
    });
  }
  jobs_.erase(item_id);
  cx.notify();
}

}  // namespace intel

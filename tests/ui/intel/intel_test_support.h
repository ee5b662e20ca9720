// An Intel over a test library whose picture readings and clip model are stand-ins: readings
// answer from a table, the model embeds pictures and texts as set by the test, and threads
// either run their job at once or wait until the test releases them.
#pragma once

#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../model/library_model_test_support.h"
#include "library/clip/files.h"
#include "ui/core/prefs.h"
#include "ui/intel/intel.h"

// A unit vector of the model's length at cosine `score` from the first axis, its remainder on
// axis `axis` (1 or more), so that two such vectors on different axes meet at score × score.
inline std::vector<float> unit_at(float score, size_t axis = 1) {
  std::vector<float> v(records::kEmbeddingSize, 0.0f);
  v[0] = score;
  v[axis] = std::sqrt(std::max(0.0f, 1.0f - score * score));
  return v;
}

// What the stand-in model was asked, shared with its thread.
struct ModelLog {
  std::mutex mutex;
  std::vector<std::string> images;   // picture paths, in order
  std::vector<std::string> queries;  // texts, in order
  std::function<util::Result<std::vector<float>>(const std::string&)> image_answer =
      [](const std::string&) -> util::Result<std::vector<float>> { return unit_at(0.5f); };
  std::function<util::Result<std::vector<float>>(const std::string&)> text_answer =
      [](const std::string&) -> util::Result<std::vector<float>> { return unit_at(1.0f); };
};

class StandInModel final : public intel::worker::Model {
 public:
  explicit StandInModel(std::shared_ptr<ModelLog> log) : log_(std::move(log)) {}
  util::Result<intel::worker::Embedding> embed_query(const std::string& text) override {
    std::lock_guard lock(log_->mutex);
    log_->queries.push_back(text);
    return log_->text_answer(text);
  }
  util::Result<intel::worker::Embedding> embed_image(const std::string& path) override {
    std::lock_guard lock(log_->mutex);
    log_->images.push_back(path);
    return log_->image_answer(path);
  }
  void unload() override {}

 private:
  std::shared_ptr<ModelLog> log_;
};

class IntelTest : public ModelTest {
 protected:
  void TearDown() override {
    held_.clear();
    app_.set_global(intel::IntelHandle{});
    intel_ = {};
    ModelTest::TearDown();
  }

  // Starts the Intel over the opened model, stored in the IntelHandle global.
  void start_intel() {
    intel::ProviderServices services;
    services.status = [](ai::Provider) { return ai::Status{}; };
    services.start_thread = [](std::function<void()> job) { job(); };
    services.pumps.read = [this](const fs::path& picture, const vision::Labeler*,
                                 std::stop_token) -> util::Result<vision::Reading> {
      read_.push_back(picture);
      return read_answer(picture);
    };
    services.pumps.start_thread = [this](const char* name,
                                         std::function<void()> job) -> util::Status {
      threads_.push_back(name);
      // The label vocabulary would fill the stand-in model's log.
      if (std::string(name) == "clip-labels" && !labels_) return util::Error("no labels in tests");
      if (!thread_error_.ok()) return thread_error_;
      if (hold_) {
        held_.push_back(std::move(job));
      } else {
        job();
      }
      return {};
    };
    // The model folder holds the model's files, so preparing it only checks them; the clip
    // thread opens the stand-in model.
    intel::ModelServices model;
    const fs::path folder = home_.root() / "model";
    install_model_files(folder);
    model.folder = [folder]() -> util::Result<fs::path> { return folder; };
    model.start_thread = [](std::function<void()> job) -> util::Status {
      job();
      return {};
    };
    model.worker.open =
        [log = log_, error = open_error_](
            const fs::path&) -> util::Result<std::unique_ptr<intel::worker::Model>> {
      if (!error.ok()) return error.error();
      return std::unique_ptr<intel::worker::Model>(std::make_unique<StandInModel>(log));
    };
    intel_ = intel::new_intel(app_, model_, services, model);
    app_.set_global(intel::IntelHandle{intel_});
    app_.run_until_idle();
  }

  // Puts the tiny model's files in `folder` as a finished install leaves them.
  static void install_model_files(const fs::path& folder) {
    const fs::path tiny = fs::path(VELLORAN_SOURCE_DIR) / "tests/library/fixtures/tiny-clip";
    for (const clip::ModelFile& file : clip::files_of(clip::kDefaultSource)) {
      std::string bytes = test_support::read_file(tiny / file.path);
      // The tokenizer files at the default source's sizes: preparing it finds nothing to fetch.
      if (file.size && file.path == clip::kVocabPath) bytes.resize(*file.size, ' ');
      if (file.size && file.path == clip::kMergesPath) bytes.resize(*file.size, '\n');
      test_support::write_file(folder / file.path, bytes);
    }
    ASSERT_TRUE(clip::installed(folder));
  }

  void set_prefs(bool instant_ai, bool search_by_meaning) {
    prefs::Prefs prefs;
    prefs.instantAi = instant_ai;
    prefs.searchByMeaning = search_by_meaning;
    app_.set_global(prefs);
    app_.run_until_idle();
  }

  // Runs the oldest held thread job, then lets the main thread apply what it sent.
  bool release_one() {
    if (held_.empty()) return false;
    auto job = std::move(held_.front());
    held_.pop_front();
    job();
    app_.run_until_idle();
    return true;
  }

  const intel::Intel& in() const { return intel_.read(app_); }

  std::function<util::Result<vision::Reading>(const fs::path&)> read_answer =
      [](const fs::path& picture) -> util::Result<vision::Reading> {
    return vision::Reading{"text of " + picture.filename().string(), {}};
  };
  std::vector<fs::path> read_;
  std::vector<std::string> threads_;
  util::Status thread_error_;
  util::Status open_error_;  // what opening the model folder fails with
  bool hold_ = false;
  bool labels_ = false;  // the label vocabulary is embedded once the model is ready
  std::deque<std::function<void()>> held_;
  std::shared_ptr<ModelLog> log_ = std::make_shared<ModelLog>();
  kit::Entity<intel::Intel> intel_;
};

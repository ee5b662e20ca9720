// The clip worker: one thread named "clip" that owns the image-text model and serves embedding
// requests one at a time, in arrival order. Callers send a query text or a picture path and
// get a `Reply` to wait on; sending never blocks. The thread opens the model folder once and
// announces the outcome on the ready signal, releases the encoders after 15 s without
// requests, and ends when the `ClipWorker` is destroyed, which waits for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/util/error.h"

namespace intel::worker {

using Embedding = std::vector<float>;

// What the thread runs requests on: the model of clip/clip.h, or a stand-in in tests.
class Model {
 public:
  virtual ~Model() = default;
  // Tokenises and frames the text, then embeds it.
  virtual util::Result<Embedding> embed_query(const std::string& text) = 0;
  virtual util::Result<Embedding> embed_image(const std::string& path) = 0;
  // Releases the encoders.
  virtual void unload() = 0;
};

// The time the idle release is measured on; tests drive their own.
class IdleClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~IdleClock() = default;
  virtual TimePoint now() = 0;
  // Waits on `cv` (its mutex held by `lock`) until notified or until `deadline` has passed;
  // may return early, the caller checks again.
  virtual void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                          TimePoint deadline) = 0;
};

// The encoders are released after this long without a request.
inline constexpr std::chrono::seconds kIdleRelease{15};

struct Options {
  std::chrono::nanoseconds idle = kIdleRelease;
  std::shared_ptr<IdleClock> clock;  // null: the steady clock
  // Opens the model folder; null: `clip::Clip::load` (the real model).
  std::function<util::Result<std::unique_ptr<Model>>(const std::filesystem::path&)> open;
};

// A one-shot answer from the thread.
template <typename T>
class Reply {
 public:
  explicit Reply(std::future<util::Result<T>> future) : future_(std::move(future)) {}

  // True once the answer is there (or the thread is gone).
  bool ready() const {
    return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // Waits for the answer; "the model thread stopped" when the thread went without answering.
  util::Result<T> get() {
    try {
      return future_.get();
    } catch (const std::future_error&) {
      return util::Error("the model thread stopped");
    }
  }

 private:
  std::future<util::Result<T>> future_;
};

struct Queue;

class ClipWorker {
 public:
  struct Started;

  // Starts the thread on the model folder and returns at once, before the model is opened;
  // the ready reply carries the outcome of opening it. An error only when the system refuses
  // to create the thread.
  static util::Result<Started> start(const std::filesystem::path& folder, Options options = {});

  ClipWorker(ClipWorker&&) noexcept;
  ClipWorker& operator=(ClipWorker&&) noexcept;
  // Closes the request queue, drops the requests not started yet (they answer that the thread
  // stopped) and waits for the thread to finish the running one and end.
  ~ClipWorker();

  Reply<Embedding> text(std::string query);
  Reply<Embedding> image(std::string path);

  // Called once with the request's answer: on the clip thread as soon as it is computed, or
  // with "the model thread stopped" wherever the request is dropped unanswered. It must only
  // hand the answer on.
  using Done = std::function<void(util::Result<Embedding>)>;
  // Sends a picture request whose answer goes to `done`, with no thread waiting for it.
  void image(std::string path, Done done);

 private:
  ClipWorker(std::shared_ptr<Queue> queue, std::thread thread);
  std::shared_ptr<Queue> queue_;
  std::thread thread_;
};

struct ClipWorker::Started {
  ClipWorker worker;
  Reply<void> ready;  // success once the model folder opened; else the opening's error
};

// A duration in the largest fitting unit among s, ms, µs and ns with the decimals needed
// ("845.3ms", "1.5s", "12µs").
std::string format_duration(std::chrono::nanoseconds duration);

}  // namespace intel::worker

// Hand-overs from other threads to the main thread: a short-lived thread runs a blocking job and
// its value resolves a main-thread future (a job that ends without a value resolves it with
// nothing), and a thread may queue work on the main thread as it goes. Posting stops once the
// relay's owner is gone.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "kit/app.h"
#include "kit/executor.h"
#include "ui/intel/intel_services.h"

namespace intel {

// The main thread's executor as the threads see it; cleared when the owner goes.
class ThreadRelay {
 public:
  ThreadRelay() = default;
  explicit ThreadRelay(kit::Executor& executor) : shared_(std::make_shared<Shared>()) {
    shared_->executor = &executor;
  }
  ThreadRelay(ThreadRelay&&) noexcept = default;
  ThreadRelay& operator=(ThreadRelay&& other) noexcept {
    if (this != &other) {
      close();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  ~ThreadRelay() { close(); }

  // Runs `job` through `start_thread`; its value resolves the returned future on the main thread.
  template <class T, class Job>
  kit::Future<std::optional<T>> run(const ProviderServices& services, Job job) const {
    kit::Promise<std::optional<T>> promise;
    auto future = promise.future();
    // Resolves the promise on the main thread with whatever was sent, once.
    struct Sender {
      std::shared_ptr<Shared> shared;
      kit::Promise<std::optional<T>> promise;
      std::optional<T> value;
      ~Sender() {
        if (!shared) return;
        std::lock_guard lock(shared->mutex);
        if (!shared->executor) return;
        shared->executor->post([promise = std::move(promise), value = std::move(value)]() mutable {
          promise.resolve(std::move(value));
        });
      }
    };
    auto sender = std::make_shared<Sender>();
    sender->shared = shared_;
    sender->promise = std::move(promise);
    services.start_thread([sender = std::move(sender), job = std::move(job)]() mutable {
      sender->value.emplace(job());
      sender.reset();
    });
    return future;
  }

  // Queues work on the main thread from any thread, for a thread to keep; what it posts once
  // the owner is gone is dropped.
  std::function<void(std::function<void()>)> poster() const {
    return [shared = shared_](std::function<void()> f) { post_through(shared, std::move(f)); };
  }

 private:
  struct Shared {
    std::mutex mutex;
    kit::Executor* executor = nullptr;
  };
  static void post_through(const std::shared_ptr<Shared>& shared, std::function<void()> f) {
    if (!shared) return;
    std::lock_guard lock(shared->mutex);
    if (shared->executor) shared->executor->post(std::move(f));
  }
  void close() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->executor = nullptr;
  }
  std::shared_ptr<Shared> shared_;
};

}  // namespace intel
